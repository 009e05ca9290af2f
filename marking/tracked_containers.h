// The containers with automatic repair switched on, in the order they were switched on.
#pragma once

#include <arkapi/api.h>

#include "host/engine_array.h"

namespace mendwell {

// Weak references: an entry whose container the game destroyed reads as empty.
using TrackedList = host::Array<FWeakObjectPtr>;

TrackedList& TrackedContainers();

// A place in the list that a walk over several calls goes on from: a position and the entry that
// stood there, so that a list replaced or cut short in between is noticed. The start is {}.
struct ListPlace {
  int32_t index = 0;
  FWeakObjectPtr entry;
};
// The position a place still names in the list, or 0 (the start) once it names nothing there.
int32_t ValidIndex(const ListPlace& place);

// Appends without looking for the container first: duplicates are possible.
void Track(APrimalStructureItemContainer* container);
// Removes every entry equal to `entry` in one pass; `keep`, if given, stays on the same entry or
// moves to the next one kept. Returns how many went.
int32_t Untrack(const FWeakObjectPtr& entry, ListPlace* keep = nullptr);
// The container an entry refers to, or null once it is gone.
APrimalStructureItemContainer* ContainerOf(const FWeakObjectPtr& entry);

}  // namespace mendwell

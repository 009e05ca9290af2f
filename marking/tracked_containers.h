// The containers with automatic repair switched on, in the order they were switched on.
#pragma once

#include <arkapi/api.h>

#include "host/engine_array.h"

namespace mendwell {

// Weak references: an entry whose container the game destroyed reads as empty.
using TrackedList = host::Array<FWeakObjectPtr>;

TrackedList& TrackedContainers();

// Appends without looking for the container first: duplicates are possible.
void Track(APrimalStructureItemContainer* container);
// Removes every entry equal to `entry` in one pass; the sweep's resume point stays on the same
// entry, or moves to the next one kept. Returns how many went.
int32_t Untrack(const FWeakObjectPtr& entry);
// The container an entry refers to, or null once it is gone.
APrimalStructureItemContainer* ContainerOf(const FWeakObjectPtr& entry);

// Where a sweep that stopped at its time budget goes on at the next call: a position in the list
// and the entry that stood there, so that a list replaced or cut short in between is noticed.
struct ResumePoint {
  int32_t index = 0;
  FWeakObjectPtr entry;
};
ResumePoint& SweepResumePoint();
// The position to go on from: the saved one while it still names its entry, else the start.
int32_t ValidResumeIndex();

}  // namespace mendwell

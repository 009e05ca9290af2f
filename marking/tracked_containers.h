// The containers with automatic repair switched on, in the order they were switched on.
#pragma once

#include <arkapi/api.h>

#include <functional>
#include <optional>
#include <vector>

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
// Where a walk left at `place` goes on past the start: the place's position while its entry still
// stands there. None when the place is the start or names nothing in the list now: the walk then
// begins at the first entry.
std::optional<int32_t> GoesOnAt(const ListPlace& place);

// A walk's place as what changes the list sees it: a removal keeps it on its entry, and nothing
// else reads or sets it. Made by the place's owner; the default keeps no place.
class KeptPlace {
 public:
  KeptPlace() = default;
  explicit KeptPlace(ListPlace& place) : place_(&place) {}

 private:
  friend int32_t UntrackIf(const std::function<bool(const FWeakObjectPtr&)>& matches,
                           KeptPlace keep);
  ListPlace* place_ = nullptr;
};

// Appends without looking for the container first: duplicates are possible.
void Track(APrimalStructureItemContainer* container);
// Removes every entry equal to `entry` in one pass; `keep` stays on the same entry or moves to the
// next one kept. Returns how many went.
int32_t Untrack(const FWeakObjectPtr& entry, KeptPlace keep = {});
// The same for every entry `matches` picks, however many boxes they name, in one pass.
int32_t UntrackIf(const std::function<bool(const FWeakObjectPtr&)>& matches, KeptPlace keep = {});
// Entries name the same box when their weak references are equal, so boxes are told apart
// without a game call: this order puts such entries side by side.
bool EntryBefore(const FWeakObjectPtr& a, const FWeakObjectPtr& b);
// `entries` in that order, each box once: n log n, for a list of any length.
std::vector<FWeakObjectPtr> DistinctEntries(std::vector<FWeakObjectPtr> entries);
// The container an entry refers to, or null once it is gone.
APrimalStructureItemContainer* ContainerOf(const FWeakObjectPtr& entry);

}  // namespace mendwell

// The containers with automatic repair switched on, in the order they were switched on.
#include "marking/tracked_containers.h"

#include <algorithm>

#include "host/game.h"
#include "host/never_destroyed.h"

namespace mendwell {

TrackedList& TrackedContainers() {
  // Never destroyed, as its blocks are the game's: see host::NeverDestroyed; Unload empties it.
  static host::NeverDestroyed<TrackedList> list;
  return list.Get();
}

void Track(APrimalStructureItemContainer* container) {
  TrackedContainers().Add(host::MakeWeak(reinterpret_cast<UObject*>(container)));
}

int32_t Untrack(const FWeakObjectPtr& entry, KeptPlace kept) {
  // A copy: the caller's reference may point into the list that is about to move.
  const FWeakObjectPtr gone = entry;
  return UntrackIf([&gone](const FWeakObjectPtr& e) { return e == gone; }, kept);
}

int32_t UntrackIf(const std::function<bool(const FWeakObjectPtr&)>& matches, KeptPlace kept) {
  TrackedList& list = TrackedContainers();
  ListPlace* const keep = kept.place_;
  if (keep == nullptr) return list.RemoveIf(matches);
  const bool inside = GoesOnAt(*keep).has_value();
  const int32_t removed = list.RemoveIf(matches, &keep->index);
  if (inside && keep->index < list.Num()) {
    keep->entry = list[keep->index];
  } else {
    *keep = {};
  }
  return removed;
}

bool EntryBefore(const FWeakObjectPtr& a, const FWeakObjectPtr& b) {
  return a.ObjectIndex != b.ObjectIndex ? a.ObjectIndex < b.ObjectIndex
                                        : a.ObjectSerialNumber < b.ObjectSerialNumber;
}

std::vector<FWeakObjectPtr> DistinctEntries(std::vector<FWeakObjectPtr> entries) {
  std::sort(entries.begin(), entries.end(), EntryBefore);
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}

APrimalStructureItemContainer* ContainerOf(const FWeakObjectPtr& entry) {
  return reinterpret_cast<APrimalStructureItemContainer*>(host::Resolve(entry));
}

std::optional<int32_t> GoesOnAt(const ListPlace& place) {
  const TrackedList& list = TrackedContainers();
  if (place.index <= 0 || place.index >= list.Num()) return std::nullopt;
  if (!(list[place.index] == place.entry)) return std::nullopt;
  return place.index;
}

}  // namespace mendwell

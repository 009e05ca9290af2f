// The containers with automatic repair switched on, in the order they were switched on.
#include "marking/tracked_containers.h"

#include "host/game.h"

namespace mendwell {

TrackedList& TrackedContainers() {
  static TrackedList list;
  return list;
}

void Track(APrimalStructureItemContainer* container) {
  TrackedContainers().Add(host::MakeWeak(reinterpret_cast<UObject*>(container)));
}

int32_t Untrack(const FWeakObjectPtr& entry) {
  // A copy: the caller's reference may point into the list that is about to move.
  const FWeakObjectPtr gone = entry;
  TrackedList& list = TrackedContainers();
  ResumePoint& resume = SweepResumePoint();
  const bool resuming = ValidResumeIndex() != 0;
  const int32_t removed =
      list.RemoveIf([&](const FWeakObjectPtr& e) { return e == gone; }, &resume.index);
  if (resuming && resume.index < list.Num()) {
    resume.entry = list[resume.index];
  } else {
    resume = {};
  }
  return removed;
}

APrimalStructureItemContainer* ContainerOf(const FWeakObjectPtr& entry) {
  return reinterpret_cast<APrimalStructureItemContainer*>(host::Resolve(entry));
}

ResumePoint& SweepResumePoint() {
  static ResumePoint point;
  return point;
}

int32_t ValidResumeIndex() {
  const ResumePoint& resume = SweepResumePoint();
  const TrackedList& list = TrackedContainers();
  if (resume.index <= 0 || resume.index >= list.Num()) return 0;
  return list[resume.index] == resume.entry ? resume.index : 0;
}

}  // namespace mendwell

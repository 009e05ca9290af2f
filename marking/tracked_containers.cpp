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

APrimalStructureItemContainer* ContainerOf(const FWeakObjectPtr& entry) {
  return reinterpret_cast<APrimalStructureItemContainer*>(host::Resolve(entry));
}

}  // namespace mendwell

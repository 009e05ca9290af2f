// The timer callback: asks the game to repair the items of every switched-on container.
#include "repair/sweep.h"

#include "config/config.h"
#include "host/engine_array.h"
#include "host/game.h"
#include "host/string.h"
#include "marking/marks.h"
#include "marking/tracked_containers.h"

namespace mendwell {
namespace {

enum class Outcome { kContinue, kEndSweep };

bool InCraftQueue(UPrimalInventoryComponent* inventory, const FItemNetID& id) {
  const TArray<host::CraftQueueEntry>& queue = host::CraftQueue(inventory);
  for (int32_t i = 0; i < queue.ArrayNum; ++i) {
    if (queue.Data[i].ItemID == id) return true;
  }
  return false;
}

bool PassesRepairTests(UPrimalItem* item, UPrimalInventoryComponent* inventory) {
  return item != nullptr && !host::Bit(item, "UPrimalItem.bIsBlueprint") &&
         !host::Bit(item, "UPrimalItem.bIsEngram") &&
         !host::Bit(item, "UPrimalItem.bIsRepairing") && host::CanRepair(item) &&
         host::MeetRepairingRequirements(item, inventory);
}

Outcome RepairItems(UPrimalInventoryComponent* inventory) {
  // The game may change its own list while it repairs; walk a copy.
  const auto items = host::Array<UPrimalItem*>::CopyOf(host::InventoryItems(inventory));
  for (UPrimalItem* item : items) {
    if (!PassesRepairTests(item, inventory)) continue;
    FItemNetID& id = host::ItemId(item);
    if (InCraftQueue(inventory, id)) return Outcome::kEndSweep;
    host::ServerRepairItem(inventory, id);
  }
  return Outcome::kContinue;
}

}  // namespace

void RepairSweep() {
  if (!IsEnabled()) return;
  TrackedList& list = TrackedContainers();
  const FCharString marker = host::Widen(kMarkerText);

  int32_t next = 0;
  while (next < list.Num()) {
    const FWeakObjectPtr entry = list[next];
    APrimalStructureItemContainer* container = ContainerOf(entry);
    if (container == nullptr) {
      list.RemoveIf([](const FWeakObjectPtr& e) { return ContainerOf(e) == nullptr; }, &next);
      continue;
    }
    if (host::Find(host::View(host::DescriptiveName(container)), marker, true) < 0) {
      list.RemoveIf([&](const FWeakObjectPtr& e) { return e == entry; }, &next);
      continue;
    }
    ++next;
    // A container without an inventory stays listed and is passed over.
    UPrimalInventoryComponent* inventory = host::Inventory(container);
    if (inventory == nullptr || !host::IsRepairingAllowed(inventory)) continue;
    if (RepairItems(inventory) == Outcome::kEndSweep) return;
  }
}

}  // namespace mendwell

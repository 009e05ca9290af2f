// The plugin's sweep as bare by-name calls, with none of the plugin's code around them.
#include "test_support/bare_sweep.h"

#include <arkapi/game_functions.h>

#include <cstdint>
#include <vector>

#include "host/game.h"
#include "host/string.h"
#include "marking/marks.h"

namespace mendwell::testing {
namespace {

template <ArkApi::Game::MemberName Name>
ArkApi::Game::FunctionType<Name>* Function() {
  return reinterpret_cast<ArkApi::Game::FunctionType<Name>*>(GetAddress(host::NameOf<Name>()));
}

template <typename T, ArkApi::Game::MemberName Name>
T& Field(const void* object) {
  return *reinterpret_cast<T*>(static_cast<uintptr_t>(GetAddress(object, host::NameOf<Name>())));
}

// The game's bit fields are single bits of 32-bit words.
template <ArkApi::Game::MemberName Name>
bool Bit(const void* object) {
  const BitField field = GetBitField(object, host::NameOf<Name>());
  return ((*reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(field.offset)) >>
           field.bit_position) &
          1u) != 0;
}

// Kept from sweep to sweep, as the plugin keeps its copy's storage.
std::vector<UPrimalItem*>& ItemCopy() {
  static std::vector<UPrimalItem*> copy;
  return copy;
}

}  // namespace

void BareSweep(const FWeakObjectPtr* entries, int32_t count) {
  std::vector<UPrimalItem*>& copy = ItemCopy();
  for (int32_t e = 0; e < count; ++e) {
    UObject* box = Function<"FWeakObjectPtr.Get">()(&entries[e], false);
    if (box == nullptr) continue;
    if (host::Find(host::View(Field<FString, "APrimalTargetableActor.DescriptiveName">(box)),
                   kMarkerWide, true) < 0) {
      continue;
    }
    auto* inventory =
        Field<UPrimalInventoryComponent*, "APrimalStructureItemContainer.MyInventoryComponent">(
            box);
    if (inventory == nullptr ||
        !Function<"UPrimalInventoryComponent.IsRepairingAllowed">()(inventory)) {
      continue;
    }
    const auto& items =
        Field<TArray<UPrimalItem*>, "UPrimalInventoryComponent.InventoryItems">(inventory);
    copy.assign(items.Data, items.Data + items.ArrayNum);
    const TArray<FItemCraftQueueEntry>* queue = nullptr;
    for (UPrimalItem* item : copy) {
      if (item == nullptr || Bit<"UPrimalItem.bIsBlueprint">(item) ||
          Bit<"UPrimalItem.bIsEngram">(item) || Bit<"UPrimalItem.bIsRepairing">(item) ||
          !Function<"UPrimalItem.CanRepair">()(item, false) ||
          !Function<"UPrimalItem.MeetRepairingRequirements">()(item, inventory, false)) {
        continue;
      }
      // What the plugin does with the queue (no item asked for twice) is the plugin's own code.
      if (queue == nullptr) {
        queue =
            &Field<TArray<FItemCraftQueueEntry>, "UPrimalInventoryComponent.ItemCraftQueueEntries">(
                inventory);
      }
      auto& id = Field<FItemNetID, "UPrimalItem.ItemID">(item);
      Function<"UPrimalInventoryComponent.ServerRepairItem">()(inventory, &id, nullptr, false, 1.0f,
                                                               1.0f);
    }
  }
}

}  // namespace mendwell::testing

// The plugin's sweep as bare by-name calls, and its floor with every member resolved once.
#include "bare_sweep/bare_sweep.h"

#include <arkapi/game_fields.h>
#include <arkapi/game_functions.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/game.h"
#include "host/string.h"
#include "marking/marks.h"

namespace mendwell::testing {
namespace {

// Both sweeps reach the game through the by-name helpers that start here: a member's name picks
// its type at compile time and its address at run time. BareSweep goes through them at every use,
// while FloorSweep resolves each member before its loop and from then on uses kept function
// pointers and byte offsets. Either way an entry passes from weak reference to box, marker,
// inventory and items, and each item that passes the tests is handed to the game for repair. The
// two share one item buffer, which each box refills.
template <ArkApi::Game::MemberName Name>
ArkApi::Game::FunctionType<Name>* Function() {
  return reinterpret_cast<ArkApi::Game::FunctionType<Name>*>(GetAddress(host::NameOf<Name>()));
}

// Gives a reference into the object itself, not a copy, so a later read through it sees what the
// game has written since.
template <ArkApi::Game::MemberName Name>
ArkApi::Game::FieldType<Name>& Field(const void* object) {
  return *reinterpret_cast<ArkApi::Game::FieldType<Name>*>(
      static_cast<uintptr_t>(GetAddress(object, host::NameOf<Name>())));
}

// The game's bit fields are single bits of 32-bit words.
template <ArkApi::Game::MemberName Name>
bool Bit(const void* object) {
  static_assert(ArkApi::Game::kIsBitField<Name>, "a bit field of arkapi/game_fields.h");
  const BitField field = GetBitField(object, host::NameOf<Name>());
  // `offset` is already an absolute address, so the object is not added again. With bit_position
  // 3, a word of 0x0A shifts to 1 and gives true; 0x07 shifts to 0 and gives false.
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
    // A negative result means the marker is absent. Testing it first spares unmarked boxes the
    // inventory lookup and the game call.
    if (host::Find(host::View(Field<"APrimalTargetableActor.DescriptiveName">(box)), kMarkerWide,
                   true) < 0) {
      continue;
    }
    auto* inventory = Field<"APrimalStructureItemContainer.MyInventoryComponent">(box);
    if (inventory == nullptr ||
        !Function<"UPrimalInventoryComponent.IsRepairingAllowed">()(inventory)) {
      continue;
    }
    const auto& items = Field<"UPrimalInventoryComponent.InventoryItems">(inventory);
    // The loop below calls into the game with this same inventory, so it walks a copy: a change to
    // the game's array then cannot shift the range under it.
    copy.assign(items.Data, items.Data + items.ArrayNum);
    const TArray<FItemCraftQueueEntry>* queue = nullptr;
    for (UPrimalItem* item : copy) {
      // The order matters: null is ruled out before any read, and the bit reads can reject an item
      // before the two game calls are made.
      if (item == nullptr || Bit<"UPrimalItem.bIsBlueprint">(item) ||
          Bit<"UPrimalItem.bIsEngram">(item) || Bit<"UPrimalItem.bIsRepairing">(item) ||
          !Function<"UPrimalItem.CanRepair">()(item, false) ||
          !Function<"UPrimalItem.MeetRepairingRequirements">()(item, inventory, false)) {
        continue;
      }
      // What the plugin does with the queue (no item asked for twice) is the plugin's own code.
      if (queue == nullptr) {
        // Looked up at the first passing item only, so a box with nothing to repair never costs
        // this lookup.
        queue = &Field<"UPrimalInventoryComponent.ItemCraftQueueEntries">(inventory);
      }
      auto& id = Field<"UPrimalItem.ItemID">(item);
      Function<"UPrimalInventoryComponent.ServerRepairItem">()(inventory, &id, nullptr, false, 1.0f,
                                                               1.0f);
    }
  }
}

namespace {

// Unlike Field, nothing ties T to the member: the caller must name the type that the field table
// gives.
template <typename T>
T& At(const void* object, size_t offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(object) + offset);
}

// Undoes the addition the host made: an object at 0x1000 whose field is at 0x1048 gives 0x48. An
// unknown name gives 0.
size_t OffsetOf(const void* object, const char* name) {
  return static_cast<size_t>(GetAddress(object, name) - reinterpret_cast<uintptr_t>(object));
}

// The floor reads the craft queue once per box, where its first item passes the tests, as the
// plugin reads it (what the plugin does with it is its own code): into this, or nothing reads it.
volatile int32_t g_queue_read = 0;

}  // namespace

void FloorSweep(const FWeakObjectPtr* entries, int32_t count) {
  // The first entry is read before the loop, so there must be one.
  if (count <= 0) return;
  std::vector<UPrimalItem*>& copy = ItemCopy();
  auto* get = Function<"FWeakObjectPtr.Get">();
  auto* allowed = Function<"UPrimalInventoryComponent.IsRepairingAllowed">();
  auto* can_repair = Function<"UPrimalItem.CanRepair">();
  auto* meets = Function<"UPrimalItem.MeetRepairingRequirements">();
  auto* repair = Function<"UPrimalInventoryComponent.ServerRepairItem">();
  const UObject* first_box = get(&entries[0], false);
  const size_t desc = OffsetOf(first_box, "APrimalTargetableActor.DescriptiveName");
  const size_t inventory_at =
      OffsetOf(first_box, "APrimalStructureItemContainer.MyInventoryComponent");
  // Offsets are measured from an object of the class that has the member, hence the walk from box
  // to inventory to first item.
  const auto* first_inventory = At<UPrimalInventoryComponent*>(first_box, inventory_at);
  const size_t items_at = OffsetOf(first_inventory, "UPrimalInventoryComponent.InventoryItems");
  const size_t queue_at =
      OffsetOf(first_inventory, "UPrimalInventoryComponent.ItemCraftQueueEntries");
  const UPrimalItem* first_item = At<TArray<UPrimalItem*>>(first_inventory, items_at).Data[0];
  const size_t id_at = OffsetOf(first_item, "UPrimalItem.ItemID");
  // Turns the host's absolute address into an offset from the item, paired with the bit's
  // position, so that it can be applied to other items.
  const auto bit_at = [first_item](const char* name) {
    const BitField field = GetBitField(first_item, name);
    return std::pair<size_t, uint32_t>(
        static_cast<size_t>(field.offset - reinterpret_cast<uintptr_t>(first_item)),
        field.bit_position);
  };
  const auto blueprint = bit_at("UPrimalItem.bIsBlueprint");
  const auto engram = bit_at("UPrimalItem.bIsEngram");
  const auto repairing = bit_at("UPrimalItem.bIsRepairing");
  const auto set = [](const UPrimalItem* item, std::pair<size_t, uint32_t> bit) {
    return ((At<uint32_t>(item, bit.first) >> bit.second) & 1u) != 0;
  };

  for (int32_t e = 0; e < count; ++e) {
    UObject* box = get(&entries[e], false);
    if (box == nullptr) continue;
    if (host::Find(host::View(At<FString>(box, desc)), kMarkerWide, true) < 0) continue;
    auto* inventory = At<UPrimalInventoryComponent*>(box, inventory_at);
    if (inventory == nullptr || !allowed(inventory)) continue;
    const auto& items = At<TArray<UPrimalItem*>>(inventory, items_at);
    copy.assign(items.Data, items.Data + items.ArrayNum);
    // Starts again for each box, so the queue is read at most once per box.
    bool queue_seen = false;
    for (UPrimalItem* item : copy) {
      if (item == nullptr || set(item, blueprint) || set(item, engram) || set(item, repairing) ||
          !can_repair(item, false) || !meets(item, inventory, false)) {
        continue;
      }
      if (!queue_seen) {
        // The store to a volatile keeps the compiler from dropping the read.
        g_queue_read = At<TArray<FItemCraftQueueEntry>>(inventory, queue_at).ArrayNum;
        queue_seen = true;
      }
      repair(inventory, &At<FItemNetID>(item, id_at), nullptr, false, 1.0f, 1.0f);
    }
  }
}

}  // namespace mendwell::testing

// The game members the plugin uses, each resolved by name through the host at every use.
#pragma once

#include <arkapi/api.h>
#include <arkapi/game_fields.h>
#include <arkapi/game_functions.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/os.h"
#include "host/string.h"

// What every item of every swept box goes through: inlined whatever the compiler would weigh, so
// that the plugin's own cost around each by-name lookup is a few compares.
#if defined(_MSC_VER) && !defined(__clang__)
#define MENDWELL_HOT_PATH __forceinline
#else
#define MENDWELL_HOT_PATH inline __attribute__((always_inline))
#endif

namespace mendwell::host {

// Thrown instead of calling or reading through a member that the host cannot resolve.
class MissingMember : public std::runtime_error {
 public:
  explicit MissingMember(std::string_view name);
};

// A member's name as the host takes it, made once when the module starts: a lookup by name
// allocates nothing and asks no guard whether the name is made yet.
template <ArkApi::Game::MemberName Name>
inline const std::string kMemberName{Name.View()};

template <ArkApi::Game::MemberName Name>
MENDWELL_HOT_PATH const std::string& NameOf() {
  return kMemberName<Name>;
}

// The refusals, out of line, so that the way through stays short: the sweep resolves every
// member of every item by name.
[[noreturn]] void ThrowMissing(std::string_view name);
// The host would give the member's bare offset, an address that is no object's.
[[noreturn]] void ThrowNoObject(std::string_view name);
[[noreturn]] void ThrowUnreadable(std::string_view name);

inline bool IsUnknownFunction(const void* address) {
  static const uintptr_t code_start = base::GameCodeStart();
  return address == nullptr || reinterpret_cast<uintptr_t>(address) == code_start;
}

// The game function of that name, typed as the game defines it; null when the host does not
// know the name.
template <ArkApi::Game::MemberName Name>
MENDWELL_HOT_PATH ArkApi::Game::FunctionType<Name>* FindFunction() {
  void* address = GetAddress(NameOf<Name>());
  if (IsUnknownFunction(address)) return nullptr;
  return reinterpret_cast<ArkApi::Game::FunctionType<Name>*>(address);
}

template <ArkApi::Game::MemberName Name>
MENDWELL_HOT_PATH ArkApi::Game::FunctionType<Name>* ResolveFunction() {
  auto* function = FindFunction<Name>();
  if (function == nullptr) ThrowMissing(Name.View());
  return function;
}

// A field of `object`, of the type the game declares it with. Every field the game has lies past
// the object's own start, where its table of virtual operations is; the object's own address is
// what an unknown name gives.
template <ArkApi::Game::MemberName Name>
MENDWELL_HOT_PATH ArkApi::Game::FieldType<Name>& Field(const void* object) {
  if (object == nullptr) ThrowNoObject(Name.View());
  const DWORD64 address = GetAddress(object, NameOf<Name>());
  if (address == reinterpret_cast<uintptr_t>(object)) ThrowMissing(Name.View());
  return *reinterpret_cast<ArkApi::Game::FieldType<Name>*>(static_cast<uintptr_t>(address));
}

// Whether the bit field's value is nonzero, read from the bytes the host names: little-endian,
// as the game's platform, so the field's first byte holds its lowest bits. Every bit field the
// game has is one bit of a 32-bit word: that shape is read here with a fixed-size copy; any other,
// and a name the host does not know, goes out of line.
bool ReadUnusualBit(const BitField& field, std::string_view name);

MENDWELL_HOT_PATH bool ReadBit(const BitField& field, std::string_view name) {
  if (field.num_bits == 1 && field.length == sizeof(uint32_t) && field.bit_position < 32) {
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(static_cast<uintptr_t>(field.offset)),
                sizeof word);
    return ((word >> field.bit_position) & 1u) != 0;
  }
  return ReadUnusualBit(field, name);
}

template <ArkApi::Game::MemberName Name>
MENDWELL_HOT_PATH bool Bit(const void* object) {
  static_assert(ArkApi::Game::kIsBitField<Name>, "a bit field of arkapi/game_fields.h");
  if (object == nullptr) ThrowNoObject(Name.View());
  return ReadBit(GetBitField(object, NameOf<Name>()), Name.View());
}

// The game allocator. Free is a release path and never throws: when "FMemory.Free" does not
// resolve, the block is left allocated and that is logged once.
void* Malloc(size_t size);
void* Realloc(void* block, size_t size);
void Free(void* block) noexcept;

// Weak references, which read as null once the object is gone or being destroyed.
FWeakObjectPtr MakeWeak(const UObject* object);
UObject* Resolve(const FWeakObjectPtr& weak);

// Whether the host says the world is loaded and played (its status is Ready from the game mode's
// begin-play on), and has the world.
bool WorldIsReady();

// Game functions.
APrimalCharacter* GetPlayerCharacter(AShooterPlayerController* controller);
// The name the game shows for the player; the game makes the string, which the caller frees.
String PlayerCharacterName(AShooterPlayerController* controller);
AActor* GetAimedActor(APrimalCharacter* character);
bool IsA(const UObject* object, UClass* cls);
UClass* ContainerClass();
void GetAllActorsOfClass(UWorld* world, UClass* cls, TArray<AActor*>* out);
// The game copies the name, which stays the caller's.
void NetUpdateBoxName(APrimalStructureItemContainer* container, FString& name);
bool IsRepairingAllowed(UPrimalInventoryComponent* inventory);
MENDWELL_HOT_PATH bool CanRepair(UPrimalItem* item) {
  return ResolveFunction<"UPrimalItem.CanRepair">()(item, /*ignore_inventory_requirement=*/false);
}
MENDWELL_HOT_PATH bool MeetRepairingRequirements(UPrimalItem* item,
                                                 UPrimalInventoryComponent* inventory) {
  return ResolveFunction<"UPrimalItem.MeetRepairingRequirements">()(
      item, inventory, /*for_craft_queue_addition=*/false);
}
MENDWELL_HOT_PATH void ServerRepairItem(UPrimalInventoryComponent* inventory, FItemNetID& item_id) {
  ResolveFunction<"UPrimalInventoryComponent.ServerRepairItem">()(
      inventory, &item_id, /*by_player=*/nullptr, /*ignore_inventory_requirement=*/false,
      /*repair_percentage=*/1.0f, /*repair_speed_multiplier=*/1.0f);
}

// Game fields.
int32_t TargetingTeam(AActor* actor);
bool IsAdmin(AShooterPlayerController* controller);
// The root component, which holds the actor's place; null for an actor without one.
USceneComponent* RootComponent(AActor* actor);
// For a root component without a parent: the actor's place in the world.
FVector RelativeLocation(USceneComponent* component);
FString& DescriptiveName(APrimalStructureItemContainer* container);
FString& BoxName(APrimalStructureItemContainer* container);
UPrimalInventoryComponent* Inventory(APrimalStructureItemContainer* container);
bool AllowsRemoteRepairing(UPrimalInventoryComponent* inventory);
MENDWELL_HOT_PATH bool IsBlueprint(UPrimalItem* item) {
  return Bit<"UPrimalItem.bIsBlueprint">(item);
}
MENDWELL_HOT_PATH bool IsEngram(UPrimalItem* item) { return Bit<"UPrimalItem.bIsEngram">(item); }
MENDWELL_HOT_PATH bool IsRepairing(UPrimalItem* item) {
  return Bit<"UPrimalItem.bIsRepairing">(item);
}
TArray<UPrimalItem*>& InventoryItems(UPrimalInventoryComponent* inventory);

TArray<FItemCraftQueueEntry>& CraftQueue(UPrimalInventoryComponent* inventory);
MENDWELL_HOT_PATH FItemNetID& ItemId(UPrimalItem* item) {
  return Field<"UPrimalItem.ItemID">(item);
}

}  // namespace mendwell::host

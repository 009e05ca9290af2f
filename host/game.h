// The game members the plugin uses, each resolved by name through the host at every use.
#pragma once

#include <arkapi/api.h>
#include <arkapi/game_functions.h>

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace mendwell::host {

// Thrown instead of calling or reading through a member that the host cannot resolve.
class MissingMember : public std::runtime_error {
 public:
  explicit MissingMember(std::string_view name);
};

// The game function of that name, typed as the game defines it; null when it does not resolve.
template <ArkApi::Game::MemberName Name>
ArkApi::Game::FunctionType<Name>* FindFunction() {
  return reinterpret_cast<ArkApi::Game::FunctionType<Name>*>(GetAddress(Name.View()));
}

template <ArkApi::Game::MemberName Name>
ArkApi::Game::FunctionType<Name>* ResolveFunction() {
  auto* function = FindFunction<Name>();
  if (function == nullptr) throw MissingMember(Name.View());
  return function;
}

template <typename T>
T& Field(const void* object, std::string_view name) {
  void* address = GetAddress(object, name);
  if (address == nullptr) throw MissingMember(name);
  return *static_cast<T*>(address);
}

bool Bit(const void* object, std::string_view name);

// The game allocator. Free is a release path and never throws: when "FMemory.Free" does not
// resolve, the block is left allocated and that is logged once.
void* Malloc(size_t size);
void* Realloc(void* block, size_t size);
void Free(void* block) noexcept;

// Weak references, which read as null once the object is gone.
FWeakObjectPtr MakeWeak(const UObject* object);
UObject* Resolve(const FWeakObjectPtr& weak);

// Game functions.
APrimalCharacter* GetPlayerCharacter(AShooterPlayerController* controller);
AActor* GetAimedActor(APrimalCharacter* character);
bool IsA(const UObject* object, const UClass* cls);
const UClass* ContainerClass();
void GetAllActorsOfClass(UWorld* world, const UClass* cls, TArray<AActor*>* out);
void NetUpdateBoxName(APrimalStructureItemContainer* container, const FString& name);
bool IsRepairingAllowed(UPrimalInventoryComponent* inventory);
bool CanRepair(UPrimalItem* item);
bool MeetRepairingRequirements(UPrimalItem* item, UPrimalInventoryComponent* inventory);
void ServerRepairItem(UPrimalInventoryComponent* inventory, FItemNetID& item_id);

// Game fields.
FString& DescriptiveName(APrimalStructureItemContainer* container);
FString& BoxName(APrimalStructureItemContainer* container);
UPrimalInventoryComponent* Inventory(APrimalStructureItemContainer* container);
bool AllowsRemoteRepairing(UPrimalInventoryComponent* inventory);
TArray<UPrimalItem*>& InventoryItems(UPrimalInventoryComponent* inventory);

// The game's craft queue entry: the queued item's id in its first 8 bytes.
struct CraftQueueEntry {
  FItemNetID ItemID;
  unsigned char Rest[16];
};
static_assert(sizeof(CraftQueueEntry) == 24);
TArray<CraftQueueEntry>& CraftQueue(UPrimalInventoryComponent* inventory);
FItemNetID& ItemId(UPrimalItem* item);

}  // namespace mendwell::host

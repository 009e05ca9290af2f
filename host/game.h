// The game members the plugin uses, each resolved by name through the host at every use.
#pragma once

#include <arkapi/api.h>

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace mendwell::host {

// Thrown instead of calling or reading through a member that the host cannot resolve.
class MissingMember : public std::runtime_error {
 public:
  explicit MissingMember(std::string_view name);
};

template <typename Signature>
Signature* ResolveFunction(std::string_view name) {
  void* address = GetAddress(name);
  if (address == nullptr) throw MissingMember(name);
  return reinterpret_cast<Signature*>(address);
}

template <typename T>
T& Field(const void* object, std::string_view name) {
  void* address = GetAddress(object, name);
  if (address == nullptr) throw MissingMember(name);
  return *static_cast<T*>(address);
}

bool Bit(const void* object, std::string_view name);

// The game allocator.
void* Malloc(size_t size);
void* Realloc(void* block, size_t size);
void Free(void* block);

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

// The game members the plugin uses, each resolved by name through the host at every use.
#include "host/game.h"

#include <string>

#include "host/logger.h"

namespace mendwell::host {

MissingMember::MissingMember(std::string_view name)
    : std::runtime_error("Game member not found: " + std::string(name)) {}

bool Bit(const void* object, std::string_view name) {
  const BitField field = GetBitField(object, name);
  if (field.Word == nullptr) throw MissingMember(name);
  const uint32_t mask = field.NumBits >= 32 ? ~0u : (1u << field.NumBits) - 1u;
  return ((*field.Word >> field.BitPosition) & mask) != 0;
}

void* Malloc(size_t size) { return ResolveFunction<"FMemory.Malloc">()(size, 0); }

void* Realloc(void* block, size_t size) {
  return ResolveFunction<"FMemory.Realloc">()(block, size);
}

void Free(void* block) noexcept {
  if (block == nullptr) return;
  // Called from destructors, where an exception would end the server.
  static bool logged = false;
  try {
    if (auto* free = FindFunction<"FMemory.Free">()) {
      free(block);
      return;
    }
    if (!logged && Logger() != nullptr) {
      logged = true;
      Logger()->error("Game member not found: FMemory.Free; game memory is left allocated");
    }
  } catch (...) {
  }
}

FWeakObjectPtr MakeWeak(const UObject* object) {
  FWeakObjectPtr weak;
  ResolveFunction<"FWeakObjectPtr.operator=">()(&weak, object);
  return weak;
}

UObject* Resolve(const FWeakObjectPtr& weak) {
  return ResolveFunction<"FWeakObjectPtr.Get">()(&weak);
}

APrimalCharacter* GetPlayerCharacter(AShooterPlayerController* controller) {
  return ResolveFunction<"AShooterPlayerController.GetPlayerCharacter">()(controller);
}

AActor* GetAimedActor(APrimalCharacter* character) {
  return ResolveFunction<"APrimalCharacter.GetAimedActor">()(character, 6, nullptr, 0.0f, 0.0f,
                                                             nullptr, nullptr, false, false, false);
}

bool IsA(const UObject* object, const UClass* cls) {
  return ResolveFunction<"UObjectBaseUtility.IsA">()(object, cls);
}

const UClass* ContainerClass() {
  return ResolveFunction<"APrimalStructureItemContainer.GetPrivateStaticClass">()();
}

void GetAllActorsOfClass(UWorld* world, const UClass* cls, TArray<AActor*>* out) {
  ResolveFunction<"UGameplayStatics.GetAllActorsOfClass">()(reinterpret_cast<const UObject*>(world),
                                                            cls, out);
}

void NetUpdateBoxName(APrimalStructureItemContainer* container, const FString& name) {
  ResolveFunction<"APrimalStructureItemContainer.NetUpdateBoxName">()(container, &name);
}

bool IsRepairingAllowed(UPrimalInventoryComponent* inventory) {
  return ResolveFunction<"UPrimalInventoryComponent.IsRepairingAllowed">()(inventory);
}

bool CanRepair(UPrimalItem* item) {
  return ResolveFunction<"UPrimalItem.CanRepair">()(item, false);
}

bool MeetRepairingRequirements(UPrimalItem* item, UPrimalInventoryComponent* inventory) {
  return ResolveFunction<"UPrimalItem.MeetRepairingRequirements">()(item, inventory, false);
}

void ServerRepairItem(UPrimalInventoryComponent* inventory, FItemNetID& item_id) {
  ResolveFunction<"UPrimalInventoryComponent.ServerRepairItem">()(inventory, &item_id, nullptr,
                                                                  false, 1.0f, 1.0f);
}

FString& DescriptiveName(APrimalStructureItemContainer* container) {
  return Field<FString>(container, "APrimalTargetableActor.DescriptiveName");
}

FString& BoxName(APrimalStructureItemContainer* container) {
  return Field<FString>(container, "APrimalStructureItemContainer.BoxName");
}

UPrimalInventoryComponent* Inventory(APrimalStructureItemContainer* container) {
  return Field<UPrimalInventoryComponent*>(container,
                                           "APrimalStructureItemContainer.MyInventoryComponent");
}

bool AllowsRemoteRepairing(UPrimalInventoryComponent* inventory) {
  return Bit(inventory, "UPrimalInventoryComponent.bAllowRemoteRepairing");
}

TArray<UPrimalItem*>& InventoryItems(UPrimalInventoryComponent* inventory) {
  return Field<TArray<UPrimalItem*>>(inventory, "UPrimalInventoryComponent.InventoryItems");
}

TArray<CraftQueueEntry>& CraftQueue(UPrimalInventoryComponent* inventory) {
  return Field<TArray<CraftQueueEntry>>(inventory,
                                        "UPrimalInventoryComponent.ItemCraftQueueEntries");
}

FItemNetID& ItemId(UPrimalItem* item) { return Field<FItemNetID>(item, "UPrimalItem.ItemID"); }

}  // namespace mendwell::host

// The game members the plugin uses, each resolved by name through the host at every use.
#include "host/game.h"

#include <string>

namespace mendwell::host {

MissingMember::MissingMember(std::string_view name)
    : std::runtime_error("Game member not found: " + std::string(name)) {}

bool Bit(const void* object, std::string_view name) {
  const BitField field = GetBitField(object, name);
  if (field.Word == nullptr) throw MissingMember(name);
  const uint32_t mask = field.NumBits >= 32 ? ~0u : (1u << field.NumBits) - 1u;
  return ((*field.Word >> field.BitPosition) & mask) != 0;
}

void* Malloc(size_t size) {
  return ResolveFunction<void*(size_t, uint32_t)>("FMemory.Malloc")(size, 0);
}

void* Realloc(void* block, size_t size) {
  return ResolveFunction<void*(void*, size_t)>("FMemory.Realloc")(block, size);
}

void Free(void* block) {
  if (block != nullptr) ResolveFunction<void(void*)>("FMemory.Free")(block);
}

FWeakObjectPtr MakeWeak(const UObject* object) {
  FWeakObjectPtr weak;
  ResolveFunction<void(FWeakObjectPtr*, const UObject*)>("FWeakObjectPtr.operator=")(&weak, object);
  return weak;
}

UObject* Resolve(const FWeakObjectPtr& weak) {
  return ResolveFunction<UObject*(const FWeakObjectPtr*)>("FWeakObjectPtr.Get")(&weak);
}

APrimalCharacter* GetPlayerCharacter(AShooterPlayerController* controller) {
  return ResolveFunction<APrimalCharacter*(AShooterPlayerController*)>(
      "AShooterPlayerController.GetPlayerCharacter")(controller);
}

AActor* GetAimedActor(APrimalCharacter* character) {
  using Signature = AActor*(APrimalCharacter*, int, const void*, float, float, const void*,
                            const void*, bool, bool, bool);
  return ResolveFunction<Signature>("APrimalCharacter.GetAimedActor")(
      character, 6, nullptr, 0.0f, 0.0f, nullptr, nullptr, false, false, false);
}

bool IsA(const UObject* object, const UClass* cls) {
  return ResolveFunction<bool(const UObject*, const UClass*)>("UObjectBaseUtility.IsA")(object,
                                                                                        cls);
}

const UClass* ContainerClass() {
  return ResolveFunction<const UClass*()>("APrimalStructureItemContainer.GetPrivateStaticClass")();
}

void GetAllActorsOfClass(UWorld* world, const UClass* cls, TArray<AActor*>* out) {
  ResolveFunction<void(const UObject*, const UClass*, TArray<AActor*>*)>(
      "UGameplayStatics.GetAllActorsOfClass")(reinterpret_cast<const UObject*>(world), cls, out);
}

void NetUpdateBoxName(APrimalStructureItemContainer* container, const FString& name) {
  ResolveFunction<void(APrimalStructureItemContainer*, const FString*)>(
      "APrimalStructureItemContainer.NetUpdateBoxName")(container, &name);
}

bool IsRepairingAllowed(UPrimalInventoryComponent* inventory) {
  return ResolveFunction<bool(UPrimalInventoryComponent*)>(
      "UPrimalInventoryComponent.IsRepairingAllowed")(inventory);
}

bool CanRepair(UPrimalItem* item) {
  return ResolveFunction<bool(UPrimalItem*, bool)>("UPrimalItem.CanRepair")(item, false);
}

bool MeetRepairingRequirements(UPrimalItem* item, UPrimalInventoryComponent* inventory) {
  return ResolveFunction<bool(UPrimalItem*, UPrimalInventoryComponent*, bool)>(
      "UPrimalItem.MeetRepairingRequirements")(item, inventory, false);
}

void ServerRepairItem(UPrimalInventoryComponent* inventory, FItemNetID& item_id) {
  using Signature =
      void(UPrimalInventoryComponent*, FItemNetID*, AShooterPlayerController*, bool, float, float);
  ResolveFunction<Signature>("UPrimalInventoryComponent.ServerRepairItem")(
      inventory, &item_id, nullptr, false, 1.0f, 1.0f);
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

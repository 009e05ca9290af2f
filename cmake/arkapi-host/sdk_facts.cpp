// What the host's own headers say of the interface a plugin uses, written into this object's
// symbol names (each an instantiation that names a fact and its type or value), from which the
// build writes sdk_facts.h for declarations_check.cpp: the SDK's headers and ours cannot be read
// in one file, as both name the same classes.
#include <API/ARK/Ark.h>

#include <cstddef>
#include <type_traits>
#include <utility>

template <typename Fact, typename T>
void Type() {}
template <typename Fact, size_t Value>
void Value() {}
// A game member's type, its fact named Class_Member for "Class.Member" (an operator's name spelt
// out: operator_assign for "operator=").
template <typename Fact, typename T>
void Member() {}

#define SDK_TYPE(fact, ...) \
  struct fact;              \
  template void Type<fact, __VA_ARGS__>();
#define SDK_VALUE(fact, ...) \
  struct fact;               \
  template void Value<fact, (__VA_ARGS__)>();
#define SDK_MEMBER(fact, ...) \
  struct fact;                \
  template void Member<fact, __VA_ARGS__>();

// The records that cross, by size and by each field's offset.
SDK_VALUE(FString_size, sizeof(FString))
SDK_VALUE(TArray_size, sizeof(TArray<int>))
SDK_VALUE(FWeakObjectPtr_size, sizeof(FWeakObjectPtr))
SDK_VALUE(FWeakObjectPtr_ObjectSerialNumber, offsetof(FWeakObjectPtr, ObjectSerialNumber))
SDK_VALUE(FItemNetID_size, sizeof(FItemNetID))
SDK_VALUE(FItemNetID_ItemID2, offsetof(FItemNetID, ItemID2))
SDK_VALUE(FLinearColor_size, sizeof(FLinearColor))
SDK_VALUE(BitField_size, sizeof(BitField))
SDK_VALUE(BitField_bit_position, offsetof(BitField, bit_position))
SDK_VALUE(BitField_num_bits, offsetof(BitField, num_bits))
SDK_VALUE(BitField_length, offsetof(BitField, length))
SDK_VALUE(RCONPacket_size, sizeof(RCONPacket))
SDK_VALUE(RCONPacket_Id, offsetof(RCONPacket, Id))
SDK_VALUE(RCONPacket_Type, offsetof(RCONPacket, Type))
SDK_VALUE(RCONPacket_Body, offsetof(RCONPacket, Body))
SDK_VALUE(FItemCraftQueueEntry_size, sizeof(FItemCraftQueueEntry))
SDK_VALUE(FItemCraftQueueEntry_Quantity, offsetof(FItemCraftQueueEntry, Quantity))
SDK_VALUE(FItemCraftQueueEntry_bIsRepair, offsetof(FItemCraftQueueEntry, bIsRepair))
SDK_VALUE(FItemCraftQueueEntry_RepairPercentage, offsetof(FItemCraftQueueEntry, RepairPercentage))
SDK_VALUE(FItemCraftQueueEntry_RepairSpeedMultiplier,
          offsetof(FItemCraftQueueEntry, RepairSpeedMultiplier))
SDK_VALUE(FChatMessage_size, sizeof(FChatMessage))
SDK_VALUE(FChatMessage_SenderSteamName, offsetof(FChatMessage, SenderSteamName))
SDK_VALUE(FChatMessage_SenderTribeName, offsetof(FChatMessage, SenderTribeName))
SDK_VALUE(FChatMessage_SenderId, offsetof(FChatMessage, SenderId))
SDK_VALUE(FChatMessage_Message, offsetof(FChatMessage, Message))
SDK_VALUE(FChatMessage_Receiver, offsetof(FChatMessage, Receiver))
SDK_VALUE(FChatMessage_SenderTeamIndex, offsetof(FChatMessage, SenderTeamIndex))
SDK_VALUE(FChatMessage_ReceivedTime, offsetof(FChatMessage, ReceivedTime))
SDK_VALUE(FChatMessage_SendMode, offsetof(FChatMessage, SendMode))
SDK_VALUE(FChatMessage_RadioFrequency, offsetof(FChatMessage, RadioFrequency))
SDK_VALUE(FChatMessage_ChatType, offsetof(FChatMessage, ChatType))
SDK_VALUE(FChatMessage_SenderIcon, offsetof(FChatMessage, SenderIcon))
SDK_VALUE(FChatMessage_UserId, offsetof(FChatMessage, UserId))

// Each game function a plugin calls, as the SDK declares it (the member function's type; a
// static one's as a plain function): one for each row of arkapi/'s table, which
// declarations_check.cpp compares with it.
SDK_MEMBER(FMemory_Malloc, decltype(&FMemory::Malloc))
// Its NativeCall passes two arguments of the engine's three (the alignment is whatever its
// register holds); the declaration is the engine's.
SDK_MEMBER(FMemory_Realloc, decltype(&FMemory::Realloc))
SDK_MEMBER(FMemory_Free, decltype(&FMemory::Free))
// The SDK declares Get on TWeakObjectPtr<T> only, returning T*: its parameters are checked.
SDK_MEMBER(FWeakObjectPtr_Get, decltype(&TWeakObjectPtr<UObject>::Get))
SDK_MEMBER(
    FWeakObjectPtr_operator_assign,
    decltype(static_cast<void (FWeakObjectPtr::*)(UObject const*)>(&FWeakObjectPtr::operator=)))
SDK_MEMBER(AShooterPlayerController_GetPlayerCharacter,
           decltype(&AShooterPlayerController::GetPlayerCharacter))
SDK_MEMBER(AShooterPlayerController_GetPlayerCharacterName,
           decltype(&AShooterPlayerController::GetPlayerCharacterName))
SDK_MEMBER(
    APrimalCharacter_GetAimedActor,
    decltype(static_cast<AActor* (APrimalCharacter::*)(ECollisionChannel, UActorComponent**, float,
                                                       float, int*, FHitResult*, bool, bool, bool)>(
        &APrimalCharacter::GetAimedActor)))
SDK_MEMBER(UObjectBaseUtility_IsA, decltype(&UObjectBaseUtility::IsA))
SDK_MEMBER(
    APrimalStructureItemContainer_GetPrivateStaticClass,
    decltype(static_cast<UClass* (*)()>(&APrimalStructureItemContainer::GetPrivateStaticClass)))
SDK_MEMBER(UGameplayStatics_GetAllActorsOfClass, decltype(&UGameplayStatics::GetAllActorsOfClass))
SDK_MEMBER(APrimalStructureItemContainer_NetUpdateBoxName,
           decltype(&APrimalStructureItemContainer::NetUpdateBoxName))
SDK_MEMBER(UPrimalInventoryComponent_IsRepairingAllowed,
           decltype(&UPrimalInventoryComponent::IsRepairingAllowed))
SDK_MEMBER(UPrimalInventoryComponent_ServerRepairItem,
           decltype(&UPrimalInventoryComponent::ServerRepairItem))
SDK_MEMBER(UPrimalItem_CanRepair, decltype(&UPrimalItem::CanRepair))
SDK_MEMBER(UPrimalItem_MeetRepairingRequirements, decltype(&UPrimalItem::MeetRepairingRequirements))
SDK_MEMBER(AShooterPlayerController_ClientChatMessage,
           decltype(&AShooterPlayerController::ClientChatMessage))
SDK_MEMBER(AShooterPlayerController_ClientServerChatDirectMessage,
           decltype(&AShooterPlayerController::ClientServerChatDirectMessage))
SDK_MEMBER(RCONClientConnection_SendMessageW, decltype(&RCONClientConnection::SendMessageW))

// Each game field a plugin reads, one for each row of arkapi/'s tables, by the type its accessor
// gives (without the reference some add); of an array, its element's type, as the SDK's array has
// an allocator ours leaves out. A bit field's accessor gives a bool in a 32-bit word, read as bool;
// any other shape does not compile.
template <typename T>
struct Stored {
  using Type = T;
};
template <typename T, typename Allocator>
struct Stored<TArray<T, Allocator>> {
  using Type = T;
};
template <>
struct Stored<BitFieldValue<bool, unsigned __int32>> {
  using Type = bool;
};
template <typename T>
struct Stored<BitFieldValue<T, unsigned __int32>>;
#define SDK_FIELD(fact, Class, accessor) \
  SDK_MEMBER(fact,                       \
             Stored<std::remove_reference_t<decltype(std::declval<Class&>().accessor())>>::Type)
SDK_FIELD(AActor_TargetingTeam, AActor, TargetingTeamField)
SDK_FIELD(AActor_RootComponent, AActor, RootComponentField)
SDK_FIELD(USceneComponent_RelativeLocation, USceneComponent, RelativeLocationField)
SDK_FIELD(APrimalTargetableActor_DescriptiveName, APrimalTargetableActor, DescriptiveNameField)
SDK_FIELD(AShooterCharacter_PlayerName, AShooterCharacter, PlayerNameField)
SDK_FIELD(APrimalStructureItemContainer_BoxName, APrimalStructureItemContainer, BoxNameField)
SDK_FIELD(APrimalStructureItemContainer_MyInventoryComponent, APrimalStructureItemContainer,
          MyInventoryComponentField)
SDK_FIELD(UPrimalInventoryComponent_InventoryItems, UPrimalInventoryComponent, InventoryItemsField)
SDK_FIELD(UPrimalInventoryComponent_ItemCraftQueueEntries, UPrimalInventoryComponent,
          ItemCraftQueueEntriesField)
SDK_FIELD(UPrimalItem_ItemID, UPrimalItem, ItemIDField)
SDK_FIELD(APlayerController_bIsAdmin, APlayerController, bIsAdmin)
SDK_FIELD(UPrimalInventoryComponent_bAllowRemoteRepairing, UPrimalInventoryComponent,
          bAllowRemoteRepairing)
SDK_FIELD(UPrimalItem_bIsBlueprint, UPrimalItem, bIsBlueprint)
SDK_FIELD(UPrimalItem_bIsEngram, UPrimalItem, bIsEngram)
SDK_FIELD(UPrimalItem_bIsRepairing, UPrimalItem, bIsRepairing)

// The host's interfaces' operations, each by its type.
#define SDK_OPERATION(interface, operation) \
  SDK_TYPE(interface##_##operation, decltype(&ArkApi::interface::operation))
SDK_OPERATION(ICommands, AddChatCommand)
SDK_OPERATION(ICommands, AddConsoleCommand)
SDK_OPERATION(ICommands, AddRconCommand)
SDK_OPERATION(ICommands, AddOnTickCallback)
SDK_OPERATION(ICommands, AddOnTimerCallback)
SDK_OPERATION(ICommands, AddOnChatMessageCallback)
SDK_OPERATION(ICommands, RemoveChatCommand)
SDK_OPERATION(ICommands, RemoveConsoleCommand)
SDK_OPERATION(ICommands, RemoveRconCommand)
SDK_OPERATION(ICommands, RemoveOnTickCallback)
SDK_OPERATION(ICommands, RemoveOnTimerCallback)
SDK_OPERATION(ICommands, RemoveOnChatMessageCallback)
SDK_OPERATION(IApiUtils, GetWorld)
SDK_OPERATION(IApiUtils, GetShooterGameMode)
SDK_OPERATION(IApiUtils, GetStatus)
SDK_OPERATION(IApiUtils, GetCheatManager)

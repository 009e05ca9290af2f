// Our declarations of the host's interface (arkapi/) against what the host's own headers say
// (sdk_facts.h, read from them at build time): a declaration that drifts fails the build.
#include <arkapi/api.h>
#include <arkapi/game_fields.h>
#include <arkapi/game_functions.h>

#include <cstddef>
#include <type_traits>

// The SDK's game classes, which ours leave opaque, by their own names.
struct UActorComponent;
struct FHitResult;
struct FMemory;
struct UObjectBaseUtility;
struct UGameplayStatics;
template <typename T>
struct TWeakObjectPtr;

#include "sdk_facts.h"

namespace {

// A game function as the plugin calls it (the object first) in the SDK's member form.
template <typename Free, typename Class>
struct AsMember;
template <typename Result, typename Object, typename... Args, typename Class>
struct AsMember<Result(Object*, Args...), Class> {
  using type = std::conditional_t<std::is_const_v<Object>, Result (Class::*)(Args...) const,
                                  Result (Class::*)(Args...)>;
};

template <ArkApi::Game::MemberName Name, typename Class>
using Member = typename AsMember<ArkApi::Game::FunctionType<Name>, Class>::type;
template <ArkApi::Game::MemberName Name>
using Static = ArkApi::Game::FunctionType<Name>*;

}  // namespace

static_assert(sizeof(FString) == sdk::FString_size);
static_assert(sizeof(TArray<int>) == sdk::TArray_size);
static_assert(sizeof(FWeakObjectPtr) == sdk::FWeakObjectPtr_size);
static_assert(offsetof(FWeakObjectPtr, ObjectSerialNumber) ==
              sdk::FWeakObjectPtr_ObjectSerialNumber);
static_assert(sizeof(FItemNetID) == sdk::FItemNetID_size);
static_assert(offsetof(FItemNetID, ItemID2) == sdk::FItemNetID_ItemID2);
static_assert(sizeof(FLinearColor) == sdk::FLinearColor_size);
static_assert(sizeof(BitField) == sdk::BitField_size);
static_assert(offsetof(BitField, bit_position) == sdk::BitField_bit_position);
static_assert(offsetof(BitField, num_bits) == sdk::BitField_num_bits);
static_assert(offsetof(BitField, length) == sdk::BitField_length);
static_assert(sizeof(RCONPacket) == sdk::RCONPacket_size);
static_assert(offsetof(RCONPacket, Id) == sdk::RCONPacket_Id);
static_assert(offsetof(RCONPacket, Type) == sdk::RCONPacket_Type);
static_assert(offsetof(RCONPacket, Body) == sdk::RCONPacket_Body);
static_assert(sizeof(FItemCraftQueueEntry) == sdk::FItemCraftQueueEntry_size);
static_assert(offsetof(FItemCraftQueueEntry, Quantity) == sdk::FItemCraftQueueEntry_Quantity);
static_assert(offsetof(FItemCraftQueueEntry, bIsRepair) == sdk::FItemCraftQueueEntry_bIsRepair);
static_assert(offsetof(FItemCraftQueueEntry, RepairPercentage) ==
              sdk::FItemCraftQueueEntry_RepairPercentage);
static_assert(offsetof(FItemCraftQueueEntry, RepairSpeedMultiplier) ==
              sdk::FItemCraftQueueEntry_RepairSpeedMultiplier);
static_assert(sizeof(FChatMessage) == sdk::FChatMessage_size);
static_assert(offsetof(FChatMessage, SenderSteamName) == sdk::FChatMessage_SenderSteamName);
static_assert(offsetof(FChatMessage, SenderTribeName) == sdk::FChatMessage_SenderTribeName);
static_assert(offsetof(FChatMessage, SenderId) == sdk::FChatMessage_SenderId);
static_assert(offsetof(FChatMessage, Message) == sdk::FChatMessage_Message);
static_assert(offsetof(FChatMessage, Receiver) == sdk::FChatMessage_Receiver);
static_assert(offsetof(FChatMessage, SenderTeamIndex) == sdk::FChatMessage_SenderTeamIndex);
static_assert(offsetof(FChatMessage, ReceivedTime) == sdk::FChatMessage_ReceivedTime);
static_assert(offsetof(FChatMessage, SendMode) == sdk::FChatMessage_SendMode);
static_assert(offsetof(FChatMessage, RadioFrequency) == sdk::FChatMessage_RadioFrequency);
static_assert(offsetof(FChatMessage, ChatType) == sdk::FChatMessage_ChatType);
static_assert(offsetof(FChatMessage, SenderIcon) == sdk::FChatMessage_SenderIcon);
static_assert(offsetof(FChatMessage, UserId) == sdk::FChatMessage_UserId);

static_assert(std::is_same_v<Static<"FMemory.Malloc">, sdk::FMemory_Malloc>);
static_assert(std::is_same_v<Static<"FMemory.Free">, sdk::FMemory_Free>);
// The SDK's Get is TWeakObjectPtr<UObject>'s (not const, its result typed), so its parameters.
static_assert(std::is_same_v<UObject* (TWeakObjectPtr<UObject>::*)(bool), sdk::FWeakObjectPtr_Get>);
static_assert(std::is_same_v<ArkApi::Game::FunctionType<"FWeakObjectPtr.Get">,
                             UObject*(const FWeakObjectPtr*, bool)>);
static_assert(std::is_same_v<Member<"FWeakObjectPtr.operator=", FWeakObjectPtr>,
                             sdk::FWeakObjectPtr_operator_assign>);
static_assert(
    std::is_same_v<Member<"AShooterPlayerController.GetPlayerCharacter", AShooterPlayerController>,
                   sdk::AShooterPlayerController_GetPlayerCharacter>);
static_assert(std::is_same_v<
              Member<"AShooterPlayerController.GetPlayerCharacterName", AShooterPlayerController>,
              sdk::AShooterPlayerController_GetPlayerCharacterName>);
static_assert(std::is_same_v<Member<"APrimalCharacter.GetAimedActor", APrimalCharacter>,
                             sdk::APrimalCharacter_GetAimedActor>);
static_assert(std::is_same_v<Static<"APrimalStructureItemContainer.GetPrivateStaticClass">,
                             sdk::APrimalStructureItemContainer_GetPrivateStaticClass>);
static_assert(std::is_same_v<Static<"UGameplayStatics.GetAllActorsOfClass">,
                             sdk::UGameplayStatics_GetAllActorsOfClass>);
static_assert(std::is_same_v<Member<"APrimalStructureItemContainer.NetUpdateBoxName",
                                    APrimalStructureItemContainer>,
                             sdk::APrimalStructureItemContainer_NetUpdateBoxName>);
static_assert(std::is_same_v<
              Member<"UPrimalInventoryComponent.IsRepairingAllowed", UPrimalInventoryComponent>,
              sdk::UPrimalInventoryComponent_IsRepairingAllowed>);
static_assert(
    std::is_same_v<Member<"UPrimalInventoryComponent.ServerRepairItem", UPrimalInventoryComponent>,
                   sdk::UPrimalInventoryComponent_ServerRepairItem>);
static_assert(
    std::is_same_v<Member<"UPrimalItem.CanRepair", UPrimalItem>, sdk::UPrimalItem_CanRepair>);
static_assert(std::is_same_v<Member<"UPrimalItem.MeetRepairingRequirements", UPrimalItem>,
                             sdk::UPrimalItem_MeetRepairingRequirements>);
static_assert(
    std::is_same_v<Member<"AShooterPlayerController.ClientChatMessage", AShooterPlayerController>,
                   sdk::AShooterPlayerController_ClientChatMessage>);
static_assert(std::is_same_v<Member<"AShooterPlayerController.ClientServerChatDirectMessage",
                                    AShooterPlayerController>,
                             sdk::AShooterPlayerController_ClientServerChatDirectMessage>);
static_assert(std::is_same_v<Member<"RCONClientConnection.SendMessageW", RCONClientConnection>,
                             sdk::RCONClientConnection_SendMessageW>);

// The SDK declares IsA on UObjectBaseUtility without const; the game's is const, as ours.
static_assert(std::is_same_v<bool (UObjectBaseUtility::*)(UClass*), sdk::UObjectBaseUtility_IsA>);
static_assert(std::is_same_v<ArkApi::Game::FunctionType<"UObjectBaseUtility.IsA">,
                             bool(const UObject*, UClass*)>);

// The game's fields: an array's element, as the SDK's array has an allocator ours leaves out.
template <typename T>
struct Stored {
  using Type = T;
};
template <typename T>
struct Stored<TArray<T>> {
  using Type = T;
};
#define CHECK_FIELD(Class, Member)                                                        \
  static_assert(std::is_same_v<Stored<ArkApi::Game::FieldType<#Class "." #Member>>::Type, \
                               sdk::Class##_##Member>,                                    \
                #Class "." #Member " as the host declares it")
CHECK_FIELD(AActor, TargetingTeam);
CHECK_FIELD(AActor, RootComponent);
CHECK_FIELD(USceneComponent, RelativeLocation);
CHECK_FIELD(APrimalTargetableActor, DescriptiveName);
CHECK_FIELD(AShooterCharacter, PlayerName);
CHECK_FIELD(APrimalStructureItemContainer, BoxName);
CHECK_FIELD(APrimalStructureItemContainer, MyInventoryComponent);
CHECK_FIELD(UPrimalInventoryComponent, InventoryItems);
CHECK_FIELD(UPrimalInventoryComponent, ItemCraftQueueEntries);
CHECK_FIELD(UPrimalItem, ItemID);
#define CHECK_BIT_FIELD(Class, Member)                           \
  static_assert(ArkApi::Game::kIsBitField<#Class "." #Member> && \
                    std::is_same_v<sdk::Class##_##Member, bool>, \
                #Class "." #Member " as the host declares it")
CHECK_BIT_FIELD(APlayerController, bIsAdmin);
CHECK_BIT_FIELD(UPrimalInventoryComponent, bAllowRemoteRepairing);
CHECK_BIT_FIELD(UPrimalItem, bIsBlueprint);
CHECK_BIT_FIELD(UPrimalItem, bIsEngram);
CHECK_BIT_FIELD(UPrimalItem, bIsRepairing);

// The host's interfaces: each operation's type.
#define CHECK_OPERATION(interface, operation)                                                \
  static_assert(                                                                             \
      std::is_same_v<decltype(&ArkApi::interface::operation), sdk::interface##_##operation>, \
      "ArkApi::" #interface "::" #operation " as the host declares it")
CHECK_OPERATION(ICommands, AddChatCommand);
CHECK_OPERATION(ICommands, AddConsoleCommand);
CHECK_OPERATION(ICommands, AddRconCommand);
CHECK_OPERATION(ICommands, AddOnTickCallback);
CHECK_OPERATION(ICommands, AddOnTimerCallback);
CHECK_OPERATION(ICommands, AddOnChatMessageCallback);
CHECK_OPERATION(ICommands, RemoveChatCommand);
CHECK_OPERATION(ICommands, RemoveConsoleCommand);
CHECK_OPERATION(ICommands, RemoveRconCommand);
CHECK_OPERATION(ICommands, RemoveOnTickCallback);
CHECK_OPERATION(ICommands, RemoveOnTimerCallback);
CHECK_OPERATION(ICommands, RemoveOnChatMessageCallback);
CHECK_OPERATION(IApiUtils, GetWorld);
CHECK_OPERATION(IApiUtils, GetShooterGameMode);
CHECK_OPERATION(IApiUtils, GetStatus);
CHECK_OPERATION(IApiUtils, GetCheatManager);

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

#include "member_function.h"
#include "sdk_facts.h"

namespace {

using arkapi_host::MemberFunction;
template <ArkApi::Game::MemberName Name>
using Static = ArkApi::Game::FunctionType<Name>*;

// A member of arkapi/'s tables that has its fact in sdk_facts.cpp.
template <ArkApi::Game::MemberName Name>
concept HasFact = requires {
  typename sdk::Member<Name>::Type;
};

// Where the host's headers declare a game function otherwise than the game does, on purpose: the
// form ours must have, for the SDK's declaration as it stands (another one is compared as it is).
template <ArkApi::Game::MemberName Name, typename Sdk>
struct AsTheGame {
  using Type = Sdk;
};
// The SDK's Get is TWeakObjectPtr<UObject>'s (not const, its result typed), so its parameters.
template <>
struct AsTheGame<"FWeakObjectPtr.Get", UObject* (TWeakObjectPtr<UObject>::*)(bool)> {
  using Type = UObject* (FWeakObjectPtr::*)(bool) const;
};
// The SDK declares IsA on UObjectBaseUtility without const; the game's is const, as ours.
template <>
struct AsTheGame<"UObjectBaseUtility.IsA", bool (UObjectBaseUtility::*)(UClass*)> {
  using Type = bool (UObjectBaseUtility::*)(UClass*) const;
};

// A game function as the host declares it: a member function of its class where the SDK's is
// one, else a plain function. True without a fact, which its own assertion reports.
template <ArkApi::Game::MemberName Name, typename Class>
consteval bool FunctionAsTheHostDeclares() {
  if constexpr (HasFact<Name>) {
    using Sdk = typename AsTheGame<Name, typename sdk::Member<Name>::Type>::Type;
    if constexpr (std::is_member_function_pointer_v<Sdk>) {
      return std::is_same_v<MemberFunction<Name, Class>, Sdk>;
    } else {
      return std::is_same_v<Static<Name>, Sdk>;
    }
  }
  return true;
}

// The game's fields: an array's element, as the SDK's array has an allocator ours leaves out.
template <typename T>
struct Stored {
  using Type = T;
};
template <typename T>
struct Stored<TArray<T>> {
  using Type = T;
};
template <ArkApi::Game::MemberName Name>
consteval bool FieldAsTheHostDeclares() {
  if constexpr (HasFact<Name>) {
    return std::is_same_v<typename Stored<ArkApi::Game::FieldType<Name>>::Type,
                          typename sdk::Member<Name>::Type>;
  }
  return true;
}
// A bit field's accessor gives a bool.
template <ArkApi::Game::MemberName Name>
consteval bool BitFieldAsTheHostDeclares() {
  if constexpr (HasFact<Name>) return std::is_same_v<typename sdk::Member<Name>::Type, bool>;
  return true;
}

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

// Every row of arkapi/'s tables, against its fact.
#define HAS_FACT(Class, Member)              \
  static_assert(HasFact<#Class "." #Member>, \
                #Class "." #Member " has no fact of the host's headers: add it to sdk_facts.cpp");
#define CHECK_FUNCTION(Class, Member, ...)                              \
  HAS_FACT(Class, Member)                                               \
  static_assert(FunctionAsTheHostDeclares<#Class "." #Member, Class>(), \
                #Class "." #Member " as the host declares it");
ARKAPI_GAME_FUNCTIONS(CHECK_FUNCTION)
#define CHECK_FIELD(Class, Member, ...)                       \
  HAS_FACT(Class, Member)                                     \
  static_assert(FieldAsTheHostDeclares<#Class "." #Member>(), \
                #Class "." #Member " as the host declares it");
ARKAPI_GAME_FIELDS(CHECK_FIELD)
#define CHECK_BIT_FIELD(Class, Member)                           \
  HAS_FACT(Class, Member)                                        \
  static_assert(BitFieldAsTheHostDeclares<#Class "." #Member>(), \
                #Class "." #Member " as the host declares it");
ARKAPI_GAME_BIT_FIELDS(CHECK_BIT_FIELD)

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

// The type of every game field a plugin reads, and the name of every bit field, by member name:
// the one declaration that the plugin reads through and the game's side is defined against.
#pragma once

#include <arkapi/api.h>
#include <arkapi/game_functions.h>

#include <cstdint>

namespace ArkApi::Game {

// Only the fields of the table below have a type; any other name does not compile.
template <MemberName Name>
struct Field;

// The table, a row FIELD(Class, Member, type) for "Class.Member", each under the class that
// declares it (a derived class's object has it at the same place). The check against the host's
// own headers reads the rows too.
// clang-format off
#define ARKAPI_GAME_FIELDS(FIELD)                                                                  \
  FIELD(AActor, TargetingTeam, int32_t)                                                            \
  /* Null for an actor without one. */                                                             \
  FIELD(AActor, RootComponent, USceneComponent*)                                                   \
  /* For a root component without a parent: the actor's place in the world. */                     \
  FIELD(USceneComponent, RelativeLocation, FVector)                                                \
  FIELD(APrimalTargetableActor, DescriptiveName, FString)                                          \
  /* Declared by the game; nothing says it is kept equal to the name the game shows for the */     \
  /* player (that is "AShooterPlayerController.GetPlayerCharacterName"). */                        \
  FIELD(AShooterCharacter, PlayerName, FString)                                                    \
  FIELD(APrimalStructureItemContainer, BoxName, FString)                                           \
  FIELD(APrimalStructureItemContainer, MyInventoryComponent, UPrimalInventoryComponent*)           \
  FIELD(UPrimalInventoryComponent, InventoryItems, TArray<UPrimalItem*>)                           \
  FIELD(UPrimalInventoryComponent, ItemCraftQueueEntries, TArray<FItemCraftQueueEntry>)            \
  FIELD(UPrimalItem, ItemID, FItemNetID)
// clang-format on

#define ARKAPI_GAME_FIELD_TYPE(Class, Member, ...) \
  template <>                                      \
  struct Field<#Class "." #Member> {               \
    using Type = __VA_ARGS__;                      \
  };
ARKAPI_GAME_FIELDS(ARKAPI_GAME_FIELD_TYPE)
#undef ARKAPI_GAME_FIELD_TYPE

template <MemberName Name>
using FieldType = typename Field<Name>::Type;

// The bit fields, each one bit of a 32-bit word that the host's GetBitField names: a row
// BIT_FIELD(Class, Member) for "Class.Member". Any other name does not compile.
template <MemberName Name>
inline constexpr bool kIsBitField = false;

// clang-format off
#define ARKAPI_GAME_BIT_FIELDS(BIT_FIELD)                                                          \
  BIT_FIELD(APlayerController, bIsAdmin)                                                           \
  BIT_FIELD(UPrimalInventoryComponent, bAllowRemoteRepairing)                                      \
  BIT_FIELD(UPrimalItem, bIsBlueprint)                                                             \
  BIT_FIELD(UPrimalItem, bIsEngram)                                                                \
  BIT_FIELD(UPrimalItem, bIsRepairing)
// clang-format on

#define ARKAPI_GAME_BIT_FIELD_NAME(Class, Member) \
  template <>                                     \
  inline constexpr bool kIsBitField<#Class "." #Member> = true;
ARKAPI_GAME_BIT_FIELDS(ARKAPI_GAME_BIT_FIELD_NAME)
#undef ARKAPI_GAME_BIT_FIELD_NAME

}  // namespace ArkApi::Game

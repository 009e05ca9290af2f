// The type of every game field a plugin reads, and the name of every bit field, by member name:
// the one declaration that the plugin reads through and the game's side is defined against.
#pragma once

#include <arkapi/api.h>
#include <arkapi/game_functions.h>

#include <cstdint>

namespace ArkApi::Game {

// Only the fields declared below have a type; any other name does not compile.
template <MemberName Name>
struct Field;

#define ARKAPI_GAME_FIELD(name, ...) \
  template <>                        \
  struct Field<name> {               \
    using Type = __VA_ARGS__;        \
  }

// Each under the class that declares it; a derived class's object has it at the same place.
ARKAPI_GAME_FIELD("AActor.TargetingTeam", int32_t);
// Null for an actor without one.
ARKAPI_GAME_FIELD("AActor.RootComponent", USceneComponent*);
// For a root component without a parent: the actor's place in the world.
ARKAPI_GAME_FIELD("USceneComponent.RelativeLocation", FVector);
ARKAPI_GAME_FIELD("APrimalTargetableActor.DescriptiveName", FString);
// Declared by the game; nothing says it is kept equal to the name the game shows for the player
// (that is "AShooterPlayerController.GetPlayerCharacterName").
ARKAPI_GAME_FIELD("AShooterCharacter.PlayerName", FString);
ARKAPI_GAME_FIELD("APrimalStructureItemContainer.BoxName", FString);
ARKAPI_GAME_FIELD("APrimalStructureItemContainer.MyInventoryComponent", UPrimalInventoryComponent*);
ARKAPI_GAME_FIELD("UPrimalInventoryComponent.InventoryItems", TArray<UPrimalItem*>);
ARKAPI_GAME_FIELD("UPrimalInventoryComponent.ItemCraftQueueEntries", TArray<FItemCraftQueueEntry>);
ARKAPI_GAME_FIELD("UPrimalItem.ItemID", FItemNetID);

#undef ARKAPI_GAME_FIELD

template <MemberName Name>
using FieldType = typename Field<Name>::Type;

// The bit fields, each one bit of a 32-bit word that the host's GetBitField names; any other name
// does not compile.
template <MemberName Name>
inline constexpr bool kIsBitField = false;

#define ARKAPI_GAME_BIT_FIELD(name) \
  template <>                       \
  inline constexpr bool kIsBitField<name> = true

ARKAPI_GAME_BIT_FIELD("APlayerController.bIsAdmin");
ARKAPI_GAME_BIT_FIELD("UPrimalInventoryComponent.bAllowRemoteRepairing");
ARKAPI_GAME_BIT_FIELD("UPrimalItem.bIsBlueprint");
ARKAPI_GAME_BIT_FIELD("UPrimalItem.bIsEngram");
ARKAPI_GAME_BIT_FIELD("UPrimalItem.bIsRepairing");

#undef ARKAPI_GAME_BIT_FIELD

}  // namespace ArkApi::Game

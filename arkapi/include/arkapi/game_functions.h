// The type of every game function a plugin calls, by member name: the one declaration that the
// plugin calls through and the game's side is defined against.
#pragma once

#include <arkapi/api.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ArkApi::Game {

// A member name ("UPrimalItem.CanRepair") as a template argument.
template <size_t N>
struct MemberName {
  constexpr MemberName(const char (&text)[N]) { std::copy_n(text, N, chars); }  // NOLINT
  constexpr std::string_view View() const { return {chars, N - 1}; }
  char chars[N];
};

// Only the members declared below have a type; any other name does not compile.
template <MemberName Name>
struct Function;

#define ARKAPI_GAME_FUNCTION(name, ...) \
  template <>                           \
  struct Function<name> {               \
    using Type = __VA_ARGS__;           \
  }

// Each as the game declares it: the object first where the game's is a member function, then
// every parameter the game takes, in its order. A parameter left out would be whatever its
// register holds when the game reads it.
ARKAPI_GAME_FUNCTION("FMemory.Malloc", void*(size_t count, uint32_t alignment));
// An alignment of 0 is the allocator's default.
ARKAPI_GAME_FUNCTION("FMemory.Realloc", void*(void* original, size_t count, uint32_t alignment));
ARKAPI_GAME_FUNCTION("FMemory.Free", void(void* original));
// False: an object that is being destroyed reads as null.
ARKAPI_GAME_FUNCTION("FWeakObjectPtr.Get",
                     UObject*(const FWeakObjectPtr* weak, bool even_if_pending_kill));
ARKAPI_GAME_FUNCTION("FWeakObjectPtr.operator=", void(FWeakObjectPtr* weak, const UObject* object));
ARKAPI_GAME_FUNCTION("AShooterPlayerController.GetPlayerCharacter",
                     AShooterCharacter*(AShooterPlayerController* controller));
// The name the game shows for the player. The game writes a new string into `result`, made with
// its allocator, and returns `result`: the string is the caller's to free.
ARKAPI_GAME_FUNCTION("AShooterPlayerController.GetPlayerCharacterName",
                     FString*(AShooterPlayerController* controller, FString* result));
// The game has a second overload of this name (the hit result first, returning nothing); the
// host's table holds one entry per name, and this is the form the host's plugins call.
ARKAPI_GAME_FUNCTION("APrimalCharacter.GetAimedActor",
                     AActor*(APrimalCharacter* character, ECollisionChannel channel,
                             UActorComponent** hit_component, float max_distance,
                             float check_radius, int* hit_body_index, FHitResult* out_hit,
                             bool camera_location, bool update_aimed_actors, bool actor_location));
ARKAPI_GAME_FUNCTION("UObjectBaseUtility.IsA", bool(const UObject* object, UClass* cls));
// The game has a second overload of this name, taking a package name; this is the one without.
ARKAPI_GAME_FUNCTION("APrimalStructureItemContainer.GetPrivateStaticClass", UClass*());
ARKAPI_GAME_FUNCTION("UGameplayStatics.GetAllActorsOfClass",
                     void(UObject* world_context, TSubclassOf<AActor> actor_class,
                          TArray<AActor*>* out));
// The caller keeps the name; the game copies it.
ARKAPI_GAME_FUNCTION("APrimalStructureItemContainer.NetUpdateBoxName",
                     void(APrimalStructureItemContainer* container, FString* new_name));
ARKAPI_GAME_FUNCTION("UPrimalInventoryComponent.IsRepairingAllowed",
                     bool(UPrimalInventoryComponent* inventory));
ARKAPI_GAME_FUNCTION("UPrimalInventoryComponent.ServerRepairItem",
                     void(UPrimalInventoryComponent* inventory, FItemNetID* item_id,
                          AShooterPlayerController* by_player, bool ignore_inventory_requirement,
                          float repair_percentage, float repair_speed_multiplier));
ARKAPI_GAME_FUNCTION("UPrimalItem.CanRepair",
                     bool(UPrimalItem* item, bool ignore_inventory_requirement));
ARKAPI_GAME_FUNCTION("UPrimalItem.MeetRepairingRequirements",
                     bool(UPrimalItem* item, UPrimalInventoryComponent* compare_inventory,
                          bool for_craft_queue_addition));
// The record is the game's once passed: it frees every FString in it, through FMemory.Free.
ARKAPI_GAME_FUNCTION("AShooterPlayerController.ClientChatMessage",
                     void(AShooterPlayerController* controller, FChatMessage message));
// The caller keeps the text; the game copies it.
ARKAPI_GAME_FUNCTION("AShooterPlayerController.ClientServerChatDirectMessage",
                     void(AShooterPlayerController* controller, FString* text, FLinearColor color,
                          bool bold));

// The answer to an RCON request: its id, 0, the text, which the caller keeps.
ARKAPI_GAME_FUNCTION("RCONClientConnection.SendMessageW",
                     void(RCONClientConnection* connection, int id, int type, FString* message));

#undef ARKAPI_GAME_FUNCTION

template <MemberName Name>
using FunctionType = typename Function<Name>::Type;

}  // namespace ArkApi::Game

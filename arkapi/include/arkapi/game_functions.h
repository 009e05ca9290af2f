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

ARKAPI_GAME_FUNCTION("FMemory.Malloc", void*(size_t size, uint32_t alignment));
ARKAPI_GAME_FUNCTION("FMemory.Realloc", void*(void* block, size_t size));
ARKAPI_GAME_FUNCTION("FMemory.Free", void(void* block));
ARKAPI_GAME_FUNCTION("FWeakObjectPtr.Get", UObject*(const FWeakObjectPtr* weak));
ARKAPI_GAME_FUNCTION("FWeakObjectPtr.operator=", void(FWeakObjectPtr* weak, const UObject* object));
ARKAPI_GAME_FUNCTION("AShooterPlayerController.GetPlayerCharacter",
                     APrimalCharacter*(AShooterPlayerController* controller));
ARKAPI_GAME_FUNCTION("APrimalCharacter.GetAimedActor",
                     AActor*(APrimalCharacter* character, int channel, const void* hit_component,
                             float max_distance, float check_radius, const void* hit_body_index,
                             const void* hit_location, bool force_use_camera_location,
                             bool force_trace_all_components, bool use_xy_distance));
ARKAPI_GAME_FUNCTION("UObjectBaseUtility.IsA", bool(const UObject* object, const UClass* cls));
ARKAPI_GAME_FUNCTION("APrimalStructureItemContainer.GetPrivateStaticClass", const UClass*());
ARKAPI_GAME_FUNCTION("UGameplayStatics.GetAllActorsOfClass",
                     void(const UObject* world_context, const UClass* cls, TArray<AActor*>* out));
// The caller keeps the name; the game copies it.
ARKAPI_GAME_FUNCTION("APrimalStructureItemContainer.NetUpdateBoxName",
                     void(APrimalStructureItemContainer* container, const FString* name));
ARKAPI_GAME_FUNCTION("UPrimalInventoryComponent.IsRepairingAllowed",
                     bool(UPrimalInventoryComponent* inventory));
ARKAPI_GAME_FUNCTION("UPrimalInventoryComponent.ServerRepairItem",
                     void(UPrimalInventoryComponent* inventory, FItemNetID* item_id,
                          AShooterPlayerController* by_player, bool ignore_requirements,
                          float percentage, float speed));
ARKAPI_GAME_FUNCTION("UPrimalItem.CanRepair", bool(UPrimalItem* item, bool ignore_inventory));
ARKAPI_GAME_FUNCTION("UPrimalItem.MeetRepairingRequirements",
                     bool(UPrimalItem* item, UPrimalInventoryComponent* inventory,
                          bool is_for_craft_queue_add));
// The record is the game's once passed: it frees every FString in it, through FMemory.Free.
ARKAPI_GAME_FUNCTION("AShooterPlayerController.ClientChatMessage",
                     void(AShooterPlayerController* controller, FChatMessage message));
// The caller keeps the text; the game copies it.
ARKAPI_GAME_FUNCTION("AShooterPlayerController.ClientServerChatDirectMessage",
                     void(AShooterPlayerController* controller, const FString* text,
                          FLinearColor color, bool bold));

// The answer to an RCON request: its id, 0, the text, which the caller keeps.
ARKAPI_GAME_FUNCTION("RCONClientConnection.SendMessageW",
                     void(RCONClientConnection* connection, int id, int type,
                          FString* message));

#undef ARKAPI_GAME_FUNCTION

template <MemberName Name>
using FunctionType = typename Function<Name>::Type;

}  // namespace ArkApi::Game

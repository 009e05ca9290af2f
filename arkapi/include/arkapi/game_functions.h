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

// Only the members of the table below have a type; any other name does not compile.
template <MemberName Name>
struct Function;

// The table, a row FUNCTION(Class, Member, type) for "Class.Member", each as the game declares
// it: the object first where the game's is a member function, then every parameter the game
// takes, in its order. A parameter left out would be whatever its register holds when the game
// reads it. The check against the host's own headers and the game program's definitions read the
// rows too.
// clang-format off
#define ARKAPI_GAME_FUNCTIONS(FUNCTION)                                                            \
  FUNCTION(FMemory, Malloc, void*(size_t count, uint32_t alignment))                               \
  /* An alignment of 0 is the allocator's default. */                                              \
  FUNCTION(FMemory, Realloc, void*(void* original, size_t count, uint32_t alignment))              \
  FUNCTION(FMemory, Free, void(void* original))                                                    \
  /* False: an object that is being destroyed reads as null. */                                    \
  FUNCTION(FWeakObjectPtr, Get, UObject*(const FWeakObjectPtr* weak, bool even_if_pending_kill))   \
  FUNCTION(FWeakObjectPtr, operator=, void(FWeakObjectPtr* weak, const UObject* object))           \
  FUNCTION(AShooterPlayerController, GetPlayerCharacter,                                           \
           AShooterCharacter*(AShooterPlayerController* controller))                               \
  /* The name the game shows for the player. The game writes a new string into `result`, */        \
  /* made with its allocator, and returns `result`: the string is the caller's to free. */         \
  FUNCTION(AShooterPlayerController, GetPlayerCharacterName,                                       \
           FString*(AShooterPlayerController* controller, FString* result))                        \
  /* The game has a second overload of this name (the hit result first, returning nothing); */     \
  /* the host's table holds one entry per name, and this is the form the host's plugins call. */   \
  FUNCTION(APrimalCharacter, GetAimedActor,                                                        \
           AActor*(APrimalCharacter* character, ECollisionChannel channel,                         \
                   UActorComponent** hit_component, float max_distance, float check_radius,        \
                   int* hit_body_index, FHitResult* out_hit, bool camera_location,                 \
                   bool update_aimed_actors, bool actor_location))                                 \
  FUNCTION(UObjectBaseUtility, IsA, bool(const UObject* object, UClass* cls))                      \
  /* The game has a second overload of this name, taking a package name; this is the one */        \
  /* without. */                                                                                   \
  FUNCTION(APrimalStructureItemContainer, GetPrivateStaticClass, UClass*())                        \
  FUNCTION(UGameplayStatics, GetAllActorsOfClass,                                                  \
           void(UObject* world_context, TSubclassOf<AActor> actor_class, TArray<AActor*>* out))    \
  /* The caller keeps the name; the game copies it. */                                             \
  FUNCTION(APrimalStructureItemContainer, NetUpdateBoxName,                                        \
           void(APrimalStructureItemContainer* container, FString* new_name))                      \
  FUNCTION(UPrimalInventoryComponent, IsRepairingAllowed,                                          \
           bool(UPrimalInventoryComponent* inventory))                                             \
  FUNCTION(UPrimalInventoryComponent, ServerRepairItem,                                            \
           void(UPrimalInventoryComponent* inventory, FItemNetID* item_id,                         \
                AShooterPlayerController* by_player, bool ignore_inventory_requirement,            \
                float repair_percentage, float repair_speed_multiplier))                           \
  FUNCTION(UPrimalItem, CanRepair, bool(UPrimalItem* item, bool ignore_inventory_requirement))     \
  FUNCTION(UPrimalItem, MeetRepairingRequirements,                                                 \
           bool(UPrimalItem* item, UPrimalInventoryComponent* compare_inventory,                   \
                bool for_craft_queue_addition))                                                    \
  /* The record is the game's once passed: it frees every FString in it, through */                \
  /* FMemory.Free. */                                                                              \
  FUNCTION(AShooterPlayerController, ClientChatMessage,                                            \
           void(AShooterPlayerController* controller, FChatMessage message))                       \
  /* The caller keeps the text; the game copies it. */                                             \
  FUNCTION(AShooterPlayerController, ClientServerChatDirectMessage,                                \
           void(AShooterPlayerController* controller, FString* text, FLinearColor color,           \
                bool bold))                                                                        \
  /* The answer to an RCON request: its id, 0, the text, which the caller keeps. */                \
  FUNCTION(RCONClientConnection, SendMessageW,                                                     \
           void(RCONClientConnection* connection, int id, int type, FString* message))
// clang-format on

#define ARKAPI_GAME_FUNCTION_TYPE(Class, Member, ...) \
  template <>                                         \
  struct Function<#Class "." #Member> {               \
    using Type = __VA_ARGS__;                         \
  };
ARKAPI_GAME_FUNCTIONS(ARKAPI_GAME_FUNCTION_TYPE)
#undef ARKAPI_GAME_FUNCTION_TYPE

template <MemberName Name>
using FunctionType = typename Function<Name>::Type;

}  // namespace ArkApi::Game

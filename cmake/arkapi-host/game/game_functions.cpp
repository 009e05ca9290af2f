// The game's functions that plugins call, under the game's own names, so that the game program's
// PDB gives the host their offsets: each is the stand-in's game function of that name.
#include <arkapi/game_functions.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <unordered_set>

#include "engine.h"
#include "member_function.h"
#include "members.h"

// After the standard library: wine's headers define what it refuses.
#include <intrin.h>
#include <windows.h>

namespace {

// The stand-in's function of that name, found once, called with the object first as the game's
// member functions take it.
template <ArkApi::Game::MemberName Name, typename... Args>
auto Call(Args... args) {
  using Function = ArkApi::Game::FunctionType<Name>*;
  static const auto function =
      reinterpret_cast<Function>(standin::LookupFunction(std::string(Name.View())));
  return function(args...);
}

// The blocks the host's own code took (its command names, among them), which a check of the
// allocator's balance counts as held.
std::unordered_set<void*>& HostBlocks() {
  static auto* blocks = new std::unordered_set<void*>;
  return *blocks;
}

bool FromHost(const void* return_address) {
  static const HMODULE host = GetModuleHandleW(L"version.dll");
  HMODULE caller = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<LPCWSTR>(return_address), &caller);
  return caller != nullptr && caller == host;
}

}  // namespace

size_t HostHeldBlocks() { return HostBlocks().size(); }

void* FMemory::Malloc(size_t count, uint32_t alignment) {
  void* block = Call<"FMemory.Malloc">(count, alignment);
  if (block != nullptr && FromHost(_ReturnAddress())) HostBlocks().insert(block);
  return block;
}
// The host's own FMemory::Realloc (its UnrealMemory.h) passes two arguments: the alignment the
// engine reads is whatever its register holds. A call from the host's module is taken with the
// engine's default alignment; any other caller's alignment is checked as the stand-in checks it.
void* FMemory::Realloc(void* original, size_t count, uint32_t alignment) {
  const bool from_host = FromHost(_ReturnAddress());
  if (from_host) alignment = 0;
  void* block = Call<"FMemory.Realloc">(original, count, alignment);
  if (block != nullptr || count == 0) HostBlocks().erase(original);
  if (block != nullptr && from_host) HostBlocks().insert(block);
  return block;
}
void FMemory::Free(void* original) {
  HostBlocks().erase(original);
  Call<"FMemory.Free">(original);
}

UObject* FWeakObjectPtr::Get(bool even_if_pending_kill) const {
  return Call<"FWeakObjectPtr.Get">(this, even_if_pending_kill);
}
void FWeakObjectPtr::operator=(const UObject* object) {
  Call<"FWeakObjectPtr.operator=">(this, object);
}

AShooterCharacter* AShooterPlayerController::GetPlayerCharacter() {
  return Call<"AShooterPlayerController.GetPlayerCharacter">(this);
}

FString* AShooterPlayerController::GetPlayerCharacterName(FString* result) {
  return Call<"AShooterPlayerController.GetPlayerCharacterName">(this, result);
}

AActor* APrimalCharacter::GetAimedActor(ECollisionChannel channel, UActorComponent** hit_component,
                                        float max_distance, float check_radius, int* hit_body_index,
                                        FHitResult* out_hit, bool camera_location,
                                        bool update_aimed_actors, bool actor_location) {
  return Call<"APrimalCharacter.GetAimedActor">(
      this, channel, hit_component, max_distance, check_radius, hit_body_index, out_hit,
      camera_location, update_aimed_actors, actor_location);
}

bool UObjectBaseUtility::IsA(const UObject* object, UClass* cls) {
  return Call<"UObjectBaseUtility.IsA">(object, cls);
}

UClass* APrimalStructureItemContainer::GetPrivateStaticClass() {
  return Call<"APrimalStructureItemContainer.GetPrivateStaticClass">();
}

void UGameplayStatics::GetAllActorsOfClass(UObject* world_context, TSubclassOf<AActor> actor_class,
                                           TArray<AActor*>* out) {
  Call<"UGameplayStatics.GetAllActorsOfClass">(world_context, actor_class, out);
}

void APrimalStructureItemContainer::NetUpdateBoxName(FString* new_name) {
  Call<"APrimalStructureItemContainer.NetUpdateBoxName">(this, new_name);
}

bool UPrimalInventoryComponent::IsRepairingAllowed() {
  return Call<"UPrimalInventoryComponent.IsRepairingAllowed">(this);
}

void UPrimalInventoryComponent::ServerRepairItem(FItemNetID* item_id,
                                                 AShooterPlayerController* by_player,
                                                 bool ignore_inventory_requirement,
                                                 float repair_percentage,
                                                 float repair_speed_multiplier) {
  Call<"UPrimalInventoryComponent.ServerRepairItem">(this, item_id, by_player,
                                                     ignore_inventory_requirement,
                                                     repair_percentage, repair_speed_multiplier);
}

bool UPrimalItem::CanRepair(bool ignore_inventory_requirement) {
  return Call<"UPrimalItem.CanRepair">(this, ignore_inventory_requirement);
}

bool UPrimalItem::MeetRepairingRequirements(UPrimalInventoryComponent* compare_inventory,
                                            bool for_craft_queue_addition) {
  return Call<"UPrimalItem.MeetRepairingRequirements">(this, compare_inventory,
                                                       for_craft_queue_addition);
}

void AShooterPlayerController::ClientChatMessage(FChatMessage message) {
  Call<"AShooterPlayerController.ClientChatMessage">(this, message);
}

void AShooterPlayerController::ClientServerChatDirectMessage(FString* text, FLinearColor color,
                                                             bool bold) {
  Call<"AShooterPlayerController.ClientServerChatDirectMessage">(this, text, color, bold);
}

void RCONClientConnection::SendMessageW(int id, int type, FString* message) {
  Call<"RCONClientConnection.SendMessageW">(this, id, type, message);
}

namespace {

// A row's definition above: a member function of the row's class (the object first in the row's
// type), or a static one, of the row's type as it stands.
template <ArkApi::Game::MemberName Name, typename Class>
struct Definition {
  using Type = ArkApi::Game::FunctionType<Name>;
  using MemberForm = arkapi_host::MemberFunction<Name, Class>;
  constexpr Definition(MemberForm function) : member(function) {}  // NOLINT
  constexpr Definition(Type* function) : plain(function) {}        // NOLINT
  MemberForm member = nullptr;
  Type* plain = nullptr;
};

// Every row of the table, each defined above: the program links only with all of them, so that
// the host finds each name in its PDB (a name it lacks gives a plugin the start of the code).
#define DEFINITION(Class, Member, ...) Definition<#Class "." #Member, Class>(&Class::Member),
[[gnu::used]] const std::tuple kDefinitions{ARKAPI_GAME_FUNCTIONS(DEFINITION)};
#undef DEFINITION

}  // namespace

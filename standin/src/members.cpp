// The game's functions, fields and bit fields, and their lookup by "Class.Member".
#include "members.h"

#include <arkapi/game_fields.h>
#include <arkapi/game_functions.h>
#include <base/os.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "process_end.h"
#include "standin/control.h"

namespace standin {
namespace {

// ---- Functions, called with the object first -------------------------------------------------

// The engine asserts on an alignment that is neither its default (0) nor a power of two.
bool AlignmentIsValid(const char* function, uint32_t alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) == 0) return true;
  host().Violations().Add(std::string(function) + " was asked for an alignment of " +
                          std::to_string(alignment) +
                          ", neither 0 (the default) nor a power of two; the real game asserts or "
                          "hands back a block aligned to nothing the caller asked for");
  return false;
}

void* MemoryMalloc(size_t count, uint32_t alignment) {
  if (!AlignmentIsValid("FMemory.Malloc", alignment)) return nullptr;
  return allocator().Malloc(count);
}
void* MemoryRealloc(void* original, size_t count, uint32_t alignment) {
  if (!AlignmentIsValid("FMemory.Realloc", alignment)) return nullptr;
  return allocator().Realloc(original, count);
}
void MemoryFree(void* original) { allocator().Free(original); }

UObject* WeakGet(const FWeakObjectPtr* weak, bool even_if_pending_kill) {
  return world().Resolve(*weak, even_if_pending_kill);
}
void WeakAssign(FWeakObjectPtr* weak, const UObject* object) { *weak = world().MakeWeak(object); }

AShooterCharacter* GetPlayerCharacter(AShooterPlayerController* controller) {
  static const int kCall = world().CallId("AShooterPlayerController.GetPlayerCharacter");
  world().CountCall(controller, kCall);
  return dynamic_cast<AShooterCharacter*>(world().Resolve(controller->Character, false));
}

// The game makes a new string on its allocator and writes it into `result` as into storage of
// its own: whatever `result` held is overwritten, never freed, and the new string is the caller's
// to free with FMemory.Free. One that keeps it, or frees it by other means, leaves it live on the
// game's allocator; one that frees it twice makes a bad free.
FString* GetPlayerCharacterName(AShooterPlayerController* controller, FString* result) {
  static const int kCall = world().CallId("AShooterPlayerController.GetPlayerCharacterName");
  world().CountCall(controller, kCall);
  *result = FString{};
  AssignString(*result, world().PlayerName(controller));
  return result;
}

// An actor being destroyed has lost its collision: no trace meets it.
AActor* GetAimedActor(APrimalCharacter* character, ECollisionChannel channel,
                      UActorComponent** hit_component, float max_distance, float check_radius,
                      int* hit_body_index, FHitResult* out_hit, bool camera_location,
                      bool update_aimed_actors, bool actor_location) {
  static const int kCall = world().CallId("APrimalCharacter.GetAimedActor");
  world().CountCall(character, kCall);
  AimQuery& query = world().MutableAimQuery();
  query = {channel, hit_component,   max_distance,        check_radius,   hit_body_index,
           out_hit, camera_location, update_aimed_actors, actor_location, query.count + 1};
  return dynamic_cast<AActor*>(world().Resolve(character->AimedActor, false));
}

bool IsA(const UObject* object, UClass* cls) {
  static const int kCall = world().CallId("UObjectBaseUtility.IsA");
  world().CountCall(object, kCall);
  for (const UClass* c = object->Class; c != nullptr; c = c->Super) {
    if (c == cls) return true;
  }
  return false;
}

// The game's classes are its own objects; the stand-in keeps its own unchanged.
UClass* ContainerStaticClass() { return const_cast<UClass*>(ContainerClass()); }

// As the engine's actor iterator, it passes over actors that are being destroyed.
void GetAllActorsOfClass(UObject* /*world_context*/, TSubclassOf<AActor> actor_class,
                         TArray<AActor*>* out) {
  const UClass* cls = actor_class.uClass;
  for (AActor* actor : world().Actors()) {
    if (actor->PendingKill) continue;
    bool match = false;
    for (const UClass* c = actor->Class; c != nullptr && !match; c = c->Super) match = c == cls;
    if (!match) continue;
    if (out->ArrayNum == out->ArrayMax) {
      const int32_t capacity = out->ArrayMax == 0 ? 8 : out->ArrayMax * 2;
      out->Data = static_cast<AActor**>(allocator().Realloc(out->Data, sizeof(AActor*) * capacity));
      out->ArrayMax = capacity;
    }
    out->Data[out->ArrayNum++] = actor;
  }
}

void NetUpdateBoxName(APrimalStructureItemContainer* container, FString* new_name) {
  static const int kCall = world().CallId("APrimalStructureItemContainer.NetUpdateBoxName");
  world().CountCall(container, kCall);
  AssignString(container->BoxName, ToUtf8(*new_name));
}

bool IsRepairingAllowed(UPrimalInventoryComponent* inventory) {
  static const int kCall = world().CallId("UPrimalInventoryComponent.IsRepairingAllowed");
  world().CountCall(inventory, kCall);
  return inventory->RepairingAllowed;
}

bool CanRepair(UPrimalItem* item, bool /*ignore_inventory_requirement*/) {
  static const int kCall = world().CallId("UPrimalItem.CanRepair");
  world().CountCall(item, kCall);
  return !item->Unrepairable && item->Durability < item->MaxDurability;
}

bool MeetRepairingRequirements(UPrimalItem* item, UPrimalInventoryComponent* inventory,
                               bool /*for_craft_queue_addition*/) {
  static const int kCall = world().CallId("UPrimalItem.MeetRepairingRequirements");
  world().CountCall(item, kCall);
  return inventory != nullptr && inventory->Resources >= item->RepairCost;
}

void ServerRepairItem(UPrimalInventoryComponent* inventory, FItemNetID* item_id,
                      AShooterPlayerController* /*by_player*/, bool ignore_requirements,
                      float /*percentage*/, float /*speed*/) {
  static const int kCall = world().CallId("UPrimalInventoryComponent.ServerRepairItem");
  world().CountCall(inventory, kCall);
  // An id of no item of this inventory repairs nothing.
  UPrimalItem* item = world().FindItem(*item_id);
  if (item == nullptr || item->OwnerInventory != inventory) return;
  // Whatever a world holds, the sums saturate instead of overflowing.
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  if (!ignore_requirements) {
    if (inventory->Resources < item->RepairCost) return;
    int64_t left = 0;
    if (__builtin_sub_overflow(inventory->Resources, item->RepairCost, &left)) left = kMost;
    inventory->Resources = left;
  }
  const int64_t now = host().Timer().Now();
  item->Flags |= 1u << UPrimalItem::kRepairingBit;
  int64_t done_at = 0;
  if (__builtin_add_overflow(now, std::max<int64_t>(item->RepairSeconds, 1), &done_at)) {
    done_at = kMost;
  }
  item->RepairDoneAt = done_at;
  world().Queue(inventory->Owner, item);
  host().Print("repair started: " + inventory->Owner->Id + "/" + item->Id);
}

std::string PlayerName(const AShooterPlayerController* controller) { return controller->Id; }

// The record is a copy that this function owns, as on the game's platform: it frees every
// FString of it, so a caller that frees them too shows as bad frees.
void ClientChatMessage(AShooterPlayerController* controller, FChatMessage message) {
  static const int kCall = world().CallId("AShooterPlayerController.ClientChatMessage");
  world().CountCall(controller, kCall);
  ChatReply reply{ToUtf8(message.SenderName), ToUtf8(message.Message)};
  for (FString* text : {&message.SenderName, &message.SenderSteamName, &message.SenderTribeName,
                        &message.Message, &message.Receiver, &message.UserId}) {
    FreeString(*text);
  }
  host().Print("[chat to " + PlayerName(controller) + "] " + reply.sender + ": " + reply.text);
  controller->Replies.push_back(std::move(reply));
}

// The text stays the caller's: it is read here and copied, never kept or freed.
void ClientServerChatDirectMessage(AShooterPlayerController* controller, FString* text,
                                   FLinearColor color, bool bold) {
  static const int kCall = world().CallId("AShooterPlayerController.ClientServerChatDirectMessage");
  world().CountCall(controller, kCall);
  ServerMessage message{ToUtf8(*text), color, bold};
  char rgba[96];
  std::snprintf(rgba, sizeof rgba, "(%.2f, %.2f, %.2f, %.2f)%s", color.R, color.G, color.B, color.A,
                bold ? " bold" : "");
  host().Print("[server to " + PlayerName(controller) + "] " + message.text + " " + rgba);
  controller->ServerMessages.push_back(std::move(message));
}

// The text stays the caller's: it is read here and copied, never kept or freed.
void RconSendMessage(RCONClientConnection* connection, int id, int /*type*/, FString* message) {
  static const int kCall = world().CallId("RCONClientConnection.SendMessageW");
  world().CountCall(nullptr, kCall);
  const std::string text = ToUtf8(*message);
  host().Print("[rcon answer to " + std::to_string(id) + "] " + text);
  connection->Replies.push_back({id, text});
}

// What the table hands out for a game function: the game's function itself, behind a check that
// the process is not exiting (while it exits, any call is a violation). Defined against the type
// the plugin calls it through: a function of another type does not compile.
template <ArkApi::Game::MemberName Name, auto Function,
          typename Type = ArkApi::Game::FunctionType<Name>>
struct Announced;
template <ArkApi::Game::MemberName Name, auto Function, typename Result, typename... Args>
struct Announced<Name, Function, Result(Args...)> {
  static_assert(std::is_same_v<decltype(Function), Result (*)(Args...)>,
                "the game's function has the type the plugin calls it through");
  static Result Call(Args... args) {
    if (g_process_ending) host().Modules().Called("the game's ", Name.View());
    return Function(std::forward<Args>(args)...);
  }
};

template <ArkApi::Game::MemberName Name, auto Function>
std::pair<const std::string_view, void*> Entry() {
  return {Name.View(), reinterpret_cast<void*>(&Announced<Name, Function>::Call)};
}

const std::unordered_map<std::string_view, void*>& Functions() {
  static const std::unordered_map<std::string_view, void*> table{
      Entry<"FMemory.Malloc", &MemoryMalloc>(),
      Entry<"FMemory.Realloc", &MemoryRealloc>(),
      Entry<"FMemory.Free", &MemoryFree>(),
      Entry<"FWeakObjectPtr.Get", &WeakGet>(),
      Entry<"FWeakObjectPtr.operator=", &WeakAssign>(),
      Entry<"AShooterPlayerController.GetPlayerCharacter", &GetPlayerCharacter>(),
      Entry<"AShooterPlayerController.GetPlayerCharacterName", &GetPlayerCharacterName>(),
      Entry<"APrimalCharacter.GetAimedActor", &GetAimedActor>(),
      Entry<"UObjectBaseUtility.IsA", &IsA>(),
      Entry<"APrimalStructureItemContainer.GetPrivateStaticClass", &ContainerStaticClass>(),
      Entry<"UGameplayStatics.GetAllActorsOfClass", &GetAllActorsOfClass>(),
      Entry<"APrimalStructureItemContainer.NetUpdateBoxName", &NetUpdateBoxName>(),
      Entry<"UPrimalInventoryComponent.IsRepairingAllowed", &IsRepairingAllowed>(),
      Entry<"UPrimalInventoryComponent.ServerRepairItem", &ServerRepairItem>(),
      Entry<"UPrimalItem.CanRepair", &CanRepair>(),
      Entry<"UPrimalItem.MeetRepairingRequirements", &MeetRepairingRequirements>(),
      Entry<"AShooterPlayerController.ClientChatMessage", &ClientChatMessage>(),
      Entry<"AShooterPlayerController.ClientServerChatDirectMessage",
            &ClientServerChatDirectMessage>(),
      Entry<"RCONClientConnection.SendMessageW", &RconSendMessage>(),
  };
  return table;
}

// A field is found only on an object of its class, as a wrong cast would read garbage.
template <typename Class, typename Field>
void* FieldOf(const void* object, Field Class::*member) {
  auto* typed = dynamic_cast<Class*>(static_cast<UObject*>(const_cast<void*>(object)));
  return typed ? static_cast<void*>(&(typed->*member)) : nullptr;
}

using FieldGetter = void* (*)(const void*);

template <typename Pointer>
struct MemberOf;
template <typename Class, typename Field>
struct MemberOf<Field Class::*> {
  using Type = Field;
};

// A field of the game's objects, defined against the type the plugin reads it as: a member of
// another type, or a name without one, does not compile.
template <ArkApi::Game::MemberName Name, auto Member>
std::pair<const std::string_view, FieldGetter> FieldEntry() {
  static_assert(
      std::is_same_v<typename MemberOf<decltype(Member)>::Type, ArkApi::Game::FieldType<Name>>,
      "the game's field has the type the plugin reads it as");
  return {Name.View(), [](const void* object) { return FieldOf(object, Member); }};
}

const std::unordered_map<std::string_view, FieldGetter>& Fields() {
  static const std::unordered_map<std::string_view, FieldGetter> table{
      FieldEntry<"APrimalTargetableActor.DescriptiveName",
                 &APrimalTargetableActor::DescriptiveName>(),
      FieldEntry<"AActor.TargetingTeam", &AActor::TargetingTeam>(),
      FieldEntry<"AActor.RootComponent", &AActor::RootComponent>(),
      FieldEntry<"USceneComponent.RelativeLocation", &USceneComponent::RelativeLocation>(),
      FieldEntry<"AShooterCharacter.PlayerName", &AShooterCharacter::PlayerName>(),
      FieldEntry<"APrimalStructureItemContainer.BoxName",
                 &APrimalStructureItemContainer::BoxName>(),
      FieldEntry<"APrimalStructureItemContainer.MyInventoryComponent",
                 &APrimalStructureItemContainer::MyInventoryComponent>(),
      FieldEntry<"UPrimalInventoryComponent.InventoryItems",
                 &UPrimalInventoryComponent::InventoryItems>(),
      FieldEntry<"UPrimalInventoryComponent.ItemCraftQueueEntries",
                 &UPrimalInventoryComponent::ItemCraftQueueEntries>(),
      FieldEntry<"UPrimalItem.ItemID", &UPrimalItem::ItemID>(),
  };
  return table;
}

// Every bit field the game has is one bit of a 32-bit word.
struct BitSpec {
  FieldGetter word;
  uint32_t position;
};

// A bit field of the game's objects, by a name the plugin reads as one: any other does not
// compile.
template <ArkApi::Game::MemberName Name, auto Word, uint32_t Position>
std::pair<const std::string_view, BitSpec> BitEntry() {
  static_assert(ArkApi::Game::kIsBitField<Name>, "a bit field of arkapi/game_fields.h");
  static_assert(std::is_same_v<typename MemberOf<decltype(Word)>::Type, uint32_t>);
  return {Name.View(), {[](const void* object) { return FieldOf(object, Word); }, Position}};
}

const std::unordered_map<std::string_view, BitSpec>& Bits() {
  static const std::unordered_map<std::string_view, BitSpec> table{
      BitEntry<"UPrimalInventoryComponent.bAllowRemoteRepairing", &UPrimalInventoryComponent::Flags,
               UPrimalInventoryComponent::kAllowRemoteRepairingBit>(),
      BitEntry<"UPrimalItem.bIsBlueprint", &UPrimalItem::Flags, UPrimalItem::kBlueprintBit>(),
      BitEntry<"UPrimalItem.bIsEngram", &UPrimalItem::Flags, UPrimalItem::kEngramBit>(),
      BitEntry<"APlayerController.bIsAdmin", &APlayerController::Flags,
               APlayerController::kAdminBit>(),
      BitEntry<"UPrimalItem.bIsRepairing", &UPrimalItem::Flags, UPrimalItem::kRepairingBit>(),
  };
  return table;
}

}  // namespace

// Out of the lookup's way: a lookup costs what the host's costs unless a test counts them.
void Members::CountLookup(std::string_view name) { ++lookups_[std::string(name)]; }

// The host's table: a name it does not know is added with offset 0, so it reads as the start of
// the game's code.
void* LookupFunction(const std::string& name) {
  Members& members = host().Members();
  members.NoteLookup(name);
  auto it = Functions().find(name);
  if (it == Functions().end() || members.IsHidden(name)) {
    members.NoteUnknown(name);
    return reinterpret_cast<void*>(mendwell::base::GameCodeStart());
  }
  return it->second;
}

DWORD64 LookupField(const void* object, const std::string& name) {
  Members& members = host().Members();
  members.NoteLookup(name);
  const auto base = static_cast<DWORD64>(reinterpret_cast<uintptr_t>(object));
  // Whatever the name: a read through what the host gives for a null object crashes.
  if (object == nullptr) {
    host().Violations().Add("the field " + name +
                            " was asked of a null object; the real host gives its bare offset, and "
                            "a read through it crashes the server");
    return base;
  }
  auto it = Fields().find(name);
  if (it == Fields().end() || members.IsHidden(name)) {
    members.NoteUnknown(name);
    return base;
  }
  void* field = it->second(object);
  if (field == nullptr) {
    host().Violations().Add(
        "the field " + name +
        " was asked of an object of another class; the real host gives an "
        "address inside whatever that object is, and a read through it is garbage");
    return base;
  }
  return static_cast<DWORD64>(reinterpret_cast<uintptr_t>(field));
}

BitField LookupBitField(const void* object, const std::string& name) {
  Members& members = host().Members();
  members.NoteLookup(name);
  const auto base = static_cast<DWORD64>(reinterpret_cast<uintptr_t>(object));
  const auto wrong_object = [&](const char* what) {
    host().Violations().Add("the bit field " + name + " was asked of " + what +
                            "; the real host gives an address that is not that field's");
    return BitField{base, 0, 0, 0};
  };
  // Whatever the name: a read through what the host gives for a null object crashes.
  if (object == nullptr) return wrong_object("a null object");
  auto it = Bits().find(name);
  if (it == Bits().end() || members.IsHidden(name)) {
    members.NoteUnknown(name);
    return {base, 0, 0, 0};
  }
  void* word = it->second.word(object);
  if (word == nullptr) return wrong_object("an object of another class");
  return {static_cast<DWORD64>(reinterpret_cast<uintptr_t>(word)), it->second.position, 1,
          sizeof(uint32_t)};
}

}  // namespace standin

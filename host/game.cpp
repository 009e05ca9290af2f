// The game members the plugin uses, each resolved by name through the host at every use.
#include "host/game.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "host/logger.h"

namespace mendwell::host {
namespace {

// The allocator's own alignment.
constexpr uint32_t kDefaultAlignment = 0;
// The trace channel the aim is traced on.
constexpr auto kAimChannel = static_cast<ECollisionChannel>(6);

}  // namespace

// Wraps engine functions and fields in ordinary C++ calls, so that callers need not deal with
// lookup by name. Function wrappers go through ResolveFunction and field wrappers through Field or
// Bit; an unknown name ends in one of the throwing helpers here, and so does a null object given
// to a field wrapper. Free alone uses FindFunction and swallows failure, as it runs in
// destructors. Addresses are not kept between calls, so a wrapper can throw on any call, not just
// the first.
MissingMember::MissingMember(std::string_view name)
    : std::runtime_error("Game member not found: " + std::string(name)) {}

void ThrowMissing(std::string_view name) { throw MissingMember(name); }

void ThrowNoObject(std::string_view name) {
  throw std::invalid_argument("Game member read on no object: " + std::string(name));
}

void ThrowUnreadable(std::string_view name) {
  throw std::runtime_error("Game member has a layout the plugin cannot read: " + std::string(name));
}

bool ReadUnusualBit(const BitField& field, std::string_view name) {
  // A width of zero is taken as a name the host does not know, so it is reported as missing before
  // the layout is judged.
  if (field.num_bits == 0) ThrowMissing(name);
  // The field must lie wholly within at most eight bytes, or the copy below would overrun `bytes`
  // or the shift would miss part of it. With length 2 and bit_position 14, two bits fit (16 <= 16)
  // and three are refused (17 > 16).
  if (field.length == 0 || field.length > sizeof(uint64_t) ||
      field.bit_position + field.num_bits > field.length * 8) {
    ThrowUnreadable(name);
  }
  // Zeroed first, because a field shorter than eight bytes fills only the low end. `offset` is
  // used as a full address, not as a distance from the object.
  uint64_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const void*>(static_cast<uintptr_t>(field.offset)),
              static_cast<size_t>(field.length));
  // Shifting a 64-bit value by 64 is undefined, so a full-width field gets its mask directly. For
  // three bits at position 4, the mask is 7 and bytes 0x50 give 5, which reads as true.
  const uint64_t mask = field.num_bits >= 64 ? ~0ull : (1ull << field.num_bits) - 1ull;
  return ((bytes >> field.bit_position) & mask) != 0;
}

void* Malloc(size_t size) { return ResolveFunction<"FMemory.Malloc">()(size, kDefaultAlignment); }

void* Realloc(void* block, size_t size) {
  return ResolveFunction<"FMemory.Realloc">()(block, size, kDefaultAlignment);
}

void Free(void* block) noexcept {
  // Empty and moved-from strings arrive here with null, so they cost no lookup.
  if (block == nullptr) return;
  // Called from destructors, where an exception would end the server.
  try {
    if (auto* free = FindFunction<"FMemory.Free">()) {
      free(block);
      return;
    }
    // Stays inside the try because building the log entry can allocate and throw, and an exception
    // leaving a noexcept function ends the process.
    LogErrorOnce("Game member not found: FMemory.Free; game memory is left allocated");
  } catch (...) {
  }
}

bool WorldIsReady() {
  const ArkApi::IApiUtils& utils = ArkApi::GetApiUtils();
  // The world is asked for only once the status is Ready; both must hold.
  return utils.GetStatus() == ArkApi::ServerStatus::Ready && utils.GetWorld() != nullptr;
}

FWeakObjectPtr MakeWeak(const UObject* object) {
  FWeakObjectPtr weak;
  // The game's own assignment fills the reference in, so its inner layout is not relied on here.
  ResolveFunction<"FWeakObjectPtr.operator=">()(&weak, object);
  return weak;
}

UObject* Resolve(const FWeakObjectPtr& weak) {
  return ResolveFunction<"FWeakObjectPtr.Get">()(&weak, /*even_if_pending_kill=*/false);
}

APrimalCharacter* GetPlayerCharacter(AShooterPlayerController* controller) {
  // A shooter character begins with its APrimalCharacter part.
  return reinterpret_cast<APrimalCharacter*>(
      ResolveFunction<"AShooterPlayerController.GetPlayerCharacter">()(controller));
}

String PlayerCharacterName(AShooterPlayerController* controller) {
  auto* get = ResolveFunction<"AShooterPlayerController.GetPlayerCharacterName">();
  // The game writes into an empty string, as the host's own helper hands it one; what it returns
  // is that string, whose storage is then ours.
  String name;
  get(controller, name.Ptr());
  // Ownership moves out with the return value, so the storage is freed once, by the caller's
  // String.
  return name;
}

AActor* GetAimedActor(APrimalCharacter* character) {
  return ResolveFunction<"APrimalCharacter.GetAimedActor">()(
      character, kAimChannel, /*hit_component=*/nullptr, /*max_distance=*/0.0f,
      /*check_radius=*/0.0f, /*hit_body_index=*/nullptr, /*out_hit=*/nullptr,
      /*camera_location=*/false, /*update_aimed_actors=*/false, /*actor_location=*/false);
}

bool IsA(const UObject* object, UClass* cls) {
  return ResolveFunction<"UObjectBaseUtility.IsA">()(object, cls);
}

UClass* ContainerClass() {
  return ResolveFunction<"APrimalStructureItemContainer.GetPrivateStaticClass">()();
}

void GetAllActorsOfClass(UWorld* world, UClass* cls, TArray<AActor*>* out) {
  ResolveFunction<"UGameplayStatics.GetAllActorsOfClass">()(reinterpret_cast<UObject*>(world),
                                                            TSubclassOf<AActor>{cls}, out);
}

void NetUpdateBoxName(APrimalStructureItemContainer* container, FString& name) {
  ResolveFunction<"APrimalStructureItemContainer.NetUpdateBoxName">()(container, &name);
}

bool IsRepairingAllowed(UPrimalInventoryComponent* inventory) {
  return ResolveFunction<"UPrimalInventoryComponent.IsRepairingAllowed">()(inventory);
}

// Field gives a reference into the actor; returning by value makes this a snapshot that does not
// follow later changes.
int32_t TargetingTeam(AActor* actor) { return Field<"AActor.TargetingTeam">(actor); }

bool IsAdmin(AShooterPlayerController* controller) {
  return Bit<"APlayerController.bIsAdmin">(controller);
}

USceneComponent* RootComponent(AActor* actor) { return Field<"AActor.RootComponent">(actor); }

FVector RelativeLocation(USceneComponent* component) {
  // An actor's root component can be null, and passing that on throws std::invalid_argument, so
  // callers test RootComponent's result first.
  return Field<"USceneComponent.RelativeLocation">(component);
}

FString& DescriptiveName(APrimalStructureItemContainer* container) {
  // Refers to the string inside the container: writing through it changes the game's object, and
  // it must not be kept beyond the container's life. The other accessors that return references
  // work the same way.
  return Field<"APrimalTargetableActor.DescriptiveName">(container);
}

FString& BoxName(APrimalStructureItemContainer* container) {
  return Field<"APrimalStructureItemContainer.BoxName">(container);
}

UPrimalInventoryComponent* Inventory(APrimalStructureItemContainer* container) {
  return Field<"APrimalStructureItemContainer.MyInventoryComponent">(container);
}

bool AllowsRemoteRepairing(UPrimalInventoryComponent* inventory) {
  return Bit<"UPrimalInventoryComponent.bAllowRemoteRepairing">(inventory);
}

TArray<UPrimalItem*>& InventoryItems(UPrimalInventoryComponent* inventory) {
  // This is the game's live array, not a copy, so anything that makes the game add or remove items
  // can invalidate iterators and element references held by the caller.
  return Field<"UPrimalInventoryComponent.InventoryItems">(inventory);
}

TArray<FItemCraftQueueEntry>& CraftQueue(UPrimalInventoryComponent* inventory) {
  return Field<"UPrimalInventoryComponent.ItemCraftQueueEntries">(inventory);
}

}  // namespace mendwell::host

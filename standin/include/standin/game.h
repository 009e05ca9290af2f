// The simulated game's objects, whole: for the stand-in itself, its control side and the tests.
#pragma once

#include <arkapi/api.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "standin/export.h"

namespace standin {

struct ChatReply {
  std::string sender;
  std::string text;
};

struct ServerMessage {
  std::string text;
  FLinearColor color;
  bool bold = false;
};

}  // namespace standin

struct UClass {
  const char* Name;
  const UClass* Super;
};

struct UObject {
  virtual ~UObject() = default;
  const UClass* Class = nullptr;
  int32_t InternalIndex = -1;
  int32_t SerialNumber = 0;
  // Being destroyed: still there, but weak references read it as null unless asked otherwise.
  bool PendingKill = false;
  std::string Id;  // the name scripts and tests know the object by
};

struct UWorld : UObject {};

// One RCON client's connection; what is sent back to it is kept here, with the id it went with.
struct RCONClientConnection {
  std::vector<std::pair<int, std::string>> Replies;
};

struct UActorComponent : UObject {};

struct USceneComponent : UActorComponent {
  FVector RelativeLocation;  // a root component's: its actor's place in the world
};

struct AActor : UObject {
  int32_t TargetingTeam = 0;  // a tribe's, or a player's own when tribeless
  USceneComponent* RootComponent = nullptr;
};

struct APrimalTargetableActor : AActor {
  FString DescriptiveName;
};

struct APrimalCharacter : APrimalTargetableActor {
  FWeakObjectPtr AimedActor;
};

struct APrimalDinoCharacter : APrimalCharacter {};

struct AShooterCharacter : APrimalCharacter {
  FString PlayerName;  // the name the game shows for the player
};

struct APlayerController : AActor {
  static constexpr uint32_t kAdminBit = 2;
  uint32_t Flags = 0;  // bIsAdmin among them
};

struct AShooterPlayerController : APlayerController {
  FWeakObjectPtr Character;
  // What this player has been sent, oldest first (the stand-in's own record).
  std::vector<standin::ChatReply> Replies;
  std::vector<standin::ServerMessage> ServerMessages;
};

struct UPrimalInventoryComponent : UObject {
  static constexpr uint32_t kAllowRemoteRepairingBit = 3;
  uint32_t Flags = 0;
  TArray<UPrimalItem*> InventoryItems;
  TArray<FItemCraftQueueEntry> ItemCraftQueueEntries;
  bool RepairingAllowed = true;
  int64_t Resources = 0;
  APrimalStructureItemContainer* Owner = nullptr;
};

struct APrimalStructureItemContainer : APrimalTargetableActor {
  FString BoxName;
  UPrimalInventoryComponent* MyInventoryComponent = nullptr;
};

struct UPrimalItem : UObject {
  static constexpr uint32_t kBlueprintBit = 0;
  static constexpr uint32_t kEngramBit = 1;
  static constexpr uint32_t kRepairingBit = 5;
  FItemNetID ItemID;
  uint32_t Flags = 0;
  float Durability = 100;
  float MaxDurability = 100;
  bool Unrepairable = false;
  int64_t RepairCost = 1;
  int64_t RepairSeconds = 1;
  int64_t RepairDoneAt = 0;  // game second at which the repair under way finishes
  UPrimalInventoryComponent* OwnerInventory = nullptr;
};

namespace standin {

// The game's classes, for building objects and for tests of IsA.
STANDIN_EXPORT const UClass* ContainerClass();
STANDIN_EXPORT const UClass* CreatureClass();

}  // namespace standin

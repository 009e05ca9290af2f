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

// The game's member functions below are declared as the game declares them (the parameters the
// host's SDK gives them) and defined only by the game program that the real host runs in
// (cmake/arkapi-host/game/), which is named by them in its PDB; the stand-in itself never calls
// them. The game's bit fields lie in each class's Flags word, at the positions of its constants.
struct APawn;

// The bit fields' words are anonymous unions of the word and its bits, as the game's headers lay
// them out.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wnested-anon-types"
#pragma clang diagnostic ignored "-Wgnu-anonymous-struct"
#endif

struct UWorld : UObject {
  double TimeSeconds = 0;  // the game's clock, which the host's chat hook reads

  void InitWorld(DWORD64 initialization_values);
  void Tick(int32_t tick_type, float delta_seconds);
};

// One RCON client's connection; what is sent back to it is kept here, with the id it went with.
struct RCONClientConnection {
  std::vector<std::pair<int, std::string>> Replies;
  bool IsAuthenticated = false;

  void ProcessRCONPacket(RCONPacket* packet, UWorld* in_world);
  void SendMessageW(int id, int type, FString* message);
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

  AActor* GetAimedActor(ECollisionChannel channel, UActorComponent** hit_component,
                        float max_distance, float check_radius, int* hit_body_index,
                        FHitResult* out_hit, bool camera_location, bool update_aimed_actors,
                        bool actor_location);
};

struct APrimalDinoCharacter : APrimalCharacter {};

struct AShooterCharacter : APrimalCharacter {
  FString PlayerName;  // the name the game shows for the player
};

struct APlayerController : AActor {
  static constexpr uint32_t kAdminBit = 2;
  union {
    uint32_t Flags = 0;
    __extension__ struct {
      uint32_t : 2;
      uint32_t bIsAdmin : 1;
    };
  };

  FString* ConsoleCommand(FString* result, FString* command, bool write_to_log);
  void ServerReceivedPlayerControllerAck_Implementation();
};

struct AShooterPlayerController : APlayerController {
  FWeakObjectPtr Character;
  // What this player has been sent, oldest first (the stand-in's own record).
  std::vector<standin::ChatReply> Replies;
  std::vector<standin::ServerMessage> ServerMessages;
  double LastChatMessageTime = 0;  // the game's clock at the player's last chat line

  void ServerSendChatMessage_Implementation(FString* message, EChatSendMode::Type mode);
  FString* ConsoleCommand(FString* result, FString* command, bool write_to_log);
  void Possess(APawn* pawn);
  uint64_t GetUniqueNetIdAsUINT64();
  AShooterCharacter* GetPlayerCharacter();
  FString* GetPlayerCharacterName(FString* result);
  void ClientChatMessage(FChatMessage message);
  void ClientServerChatDirectMessage(FString* text, FLinearColor color, bool bold);
};

struct UPrimalInventoryComponent : UObject {
  static constexpr uint32_t kAllowRemoteRepairingBit = 3;
  union {
    uint32_t Flags = 0;
    __extension__ struct {
      uint32_t : 3;
      uint32_t bAllowRemoteRepairing : 1;
    };
  };
  TArray<UPrimalItem*> InventoryItems;
  TArray<FItemCraftQueueEntry> ItemCraftQueueEntries;
  bool RepairingAllowed = true;
  int64_t Resources = 0;
  APrimalStructureItemContainer* Owner = nullptr;

  bool IsRepairingAllowed();
  void ServerRepairItem(FItemNetID* item_id, AShooterPlayerController* by_player,
                        bool ignore_inventory_requirement, float repair_percentage,
                        float repair_speed_multiplier);
};

struct APrimalStructureItemContainer : APrimalTargetableActor {
  FString BoxName;
  UPrimalInventoryComponent* MyInventoryComponent = nullptr;

  static UClass* GetPrivateStaticClass();
  void NetUpdateBoxName(FString* new_name);
};

struct UPrimalItem : UObject {
  static constexpr uint32_t kBlueprintBit = 0;
  static constexpr uint32_t kEngramBit = 1;
  static constexpr uint32_t kRepairingBit = 5;
  FItemNetID ItemID;
  union {
    uint32_t Flags = 0;
    __extension__ struct {
      uint32_t bIsBlueprint : 1;
      uint32_t bIsEngram : 1;
      uint32_t : 3;
      uint32_t bIsRepairing : 1;
    };
  };
  float Durability = 100;
  float MaxDurability = 100;
  bool Unrepairable = false;
  int64_t RepairCost = 1;
  int64_t RepairSeconds = 1;
  int64_t RepairDoneAt = 0;  // game second at which the repair under way finishes
  UPrimalInventoryComponent* OwnerInventory = nullptr;

  bool CanRepair(bool ignore_inventory_requirement);
  bool MeetRepairingRequirements(UPrimalInventoryComponent* compare_inventory,
                                 bool for_craft_queue_addition);
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace standin {

// The game's classes, for building objects and for tests of IsA.
STANDIN_EXPORT const UClass* ContainerClass();
STANDIN_EXPORT const UClass* CreatureClass();

}  // namespace standin

// The stand-in's control side: builds the world, drives the host piece by piece and reads back what
// it received.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "standin/export.h"
#include "standin/game.h"
#include "standin/log.h"
#include "standin/members.h"
#include "standin/modules.h"
#include "standin/rcon.h"
#include "standin/registry.h"
#include "standin/timer.h"
#include "standin/violations.h"

namespace standin {

// ---- Game allocator ------------------------------------------------------------------------

class STANDIN_EXPORT Allocator {
 public:
  void* Malloc(size_t size);
  void* Realloc(void* block, size_t size);
  // Fills the block with a pattern and keeps it out of reuse for a while. A bad free is a
  // violation of the host's (HostControl::Violations) as well as an entry of Errors().
  void Free(void* block);

  size_t LiveBlocks() const { return live_.size(); }
  // Blocks handed out since the start, by Malloc or Realloc: what benchmarks count.
  uint64_t Taken() const { return taken_; }
  // Frees of a block that was never taken or is already gone.
  const std::vector<std::string>& Errors() const { return errors_; }
  void ClearErrors() { errors_.clear(); }

  // The end of a process (Modules::EndProcess) marks every live block. The marked blocks
  // still live once the world that shared them is gone (World::Clear) are what the ended
  // modules held, which the end of a real process takes back: they go, unreported; how many.
  void MarkProcessEnd();
  size_t TakeBackWhatEndedProcessesHeld();

 private:
  struct Block {
    size_t size;
    bool live_at_process_end = false;
  };
  std::map<void*, Block> live_;
  std::deque<std::pair<void*, size_t>> quarantine_;
  size_t quarantined_bytes_ = 0;
  std::vector<std::string> errors_;
  uint64_t taken_ = 0;
};

STANDIN_EXPORT Allocator& allocator();

// FStrings on the game's allocator, for the stand-in's side of the boundary.
STANDIN_EXPORT void AssignString(FString& target, std::string_view utf8);
STANDIN_EXPORT void FreeString(FString& target);
STANDIN_EXPORT std::string ToUtf8(const FString& text);
STANDIN_EXPORT std::string ToUtf8(FCharView text);

// ---- The world -----------------------------------------------------------------------------

struct ContainerSetup {
  std::string desc;
  std::string box;
  bool remote = true;     // bAllowRemoteRepairing of its inventory
  bool repairing = true;  // what IsRepairingAllowed answers
  bool inventory = true;  // false: MyInventoryComponent is null
  int64_t resources = INT64_MAX / 2;
  int32_t team = 0;  // AActor.TargetingTeam
  // Its place, held by a root component of its own; none: it has no root component.
  std::optional<FVector> place;
};

struct ItemSetup {
  float durability = 100;
  float max_durability = 100;
  bool blueprint = false;
  bool engram = false;
  bool repairing = false;
  bool unrepairable = false;
  int64_t cost = 1;
  int64_t seconds = 1;
};

// The arguments of the latest GetAimedActor call.
struct AimQuery {
  int channel = -1;
  const void* hit_component = reinterpret_cast<const void*>(1);
  float max_distance = -1;
  float check_radius = -1;
  const void* hit_body_index = reinterpret_cast<const void*>(1);
  const void* out_hit = reinterpret_cast<const void*>(1);
  bool camera_location = true;
  bool update_aimed_actors = true;
  bool actor_location = true;
  int count = 0;
};

class STANDIN_EXPORT World {
 public:
  AShooterPlayerController* AddPlayer(const std::string& id, bool with_character = true);
  APrimalStructureItemContainer* AddContainer(const std::string& id,
                                              const ContainerSetup& setup = {});
  UPrimalItem* AddItem(APrimalStructureItemContainer* container, const std::string& id,
                       const ItemSetup& setup = {});
  APrimalDinoCharacter* AddCreature(const std::string& id);

  void Aim(AShooterPlayerController* player, AActor* target);  // null: aims at nothing
  // A player's team is its character's; the controller takes it too.
  void SetTeam(AShooterPlayerController* player, int32_t team);
  int32_t TeamOf(const AShooterPlayerController* player) const;
  void SetAdmin(AShooterPlayerController* player, bool admin);
  bool IsAdmin(const AShooterPlayerController* player) const;
  // The name the game shows (what AShooterPlayerController.GetPlayerCharacterName gives), kept
  // with its character; empty until set, and for a player without a character.
  void SetPlayerName(AShooterPlayerController* player, std::string_view name);
  std::string PlayerName(const AShooterPlayerController* player) const;
  void Queue(APrimalStructureItemContainer* container, UPrimalItem* item);
  void Rename(APrimalTargetableActor* actor, std::string_view desc);
  // Begins destroying the actor (a container with its inventory and items): it stays in the
  // world, but weak references read it as null and actor queries pass it over, until Destroy.
  void BeginDestroy(UObject* object);
  void Destroy(UObject* object);
  // Destroys every object, as the game does when it shuts down.
  void Clear();

  // The actor with this id (a player, character, creature or container), the first made when
  // two share it; items and inventories are reached through their container.
  UObject* Find(const std::string& id) const;
  template <typename T>
  T* FindAs(const std::string& id) const {
    return dynamic_cast<T*>(Find(id));
  }
  // Actors in the order they were made.
  std::vector<AActor*> Actors() const;
  // Player controllers in the order they were made.
  std::vector<AShooterPlayerController*> Players() const;
  std::vector<UPrimalItem*> Items(const APrimalStructureItemContainer* container) const;
  // The item with this id, wherever it is, or null: as the game finds it, without a walk over an
  // inventory.
  UPrimalItem* FindItem(const FItemNetID& id) const;
  AActor* AimedActor(const AShooterPlayerController* player) const;
  bool HasCharacter(const AShooterPlayerController* player) const;

  std::string DescriptiveName(const APrimalTargetableActor* actor) const;
  std::string BoxName(const APrimalStructureItemContainer* container) const;

  // Calls of a game function ("UPrimalItem.CanRepair") on the object with this id, counted
  // since the last ClearCalls, also for objects destroyed or cleared away since.
  int Calls(const std::string& id, std::string_view member) const;
  // The number CountCall knows a member by; a name keeps its number for the process's life.
  int CallId(std::string_view member);
  // Counts by the object's slot and the member's number: no allocation per game call.
  void CountCall(const UObject* object, int member);
  void ClearCalls();
  const AimQuery& LastAimQuery() const { return aim_query_; }
  AimQuery& MutableAimQuery() { return aim_query_; }

  // Ends the repairs whose time has come.
  void FinishRepairs(int64_t now);

  // As the game's FWeakObjectPtr.Get: an object being destroyed is null unless
  // `even_if_pending_kill`.
  UObject* Resolve(const FWeakObjectPtr& weak, bool even_if_pending_kill) const;
  FWeakObjectPtr MakeWeak(const UObject* object) const;
  UWorld* GameWorld();

 private:
  template <typename T>
  T* Make(const std::string& id, const UClass* cls);

  // Destroys the object in that slot, fills its storage with a pattern and keeps the storage
  // from reuse for a while, so that a module's stale pointer reads the pattern.
  void Bury(int32_t index);

  std::vector<std::unique_ptr<UObject>> slots_;  // index: UObject::InternalIndex
  std::vector<size_t> slot_sizes_;               // of each slot's object
  std::deque<UObject*> graveyard_;
  // Actors and players in the order they were made; an emptied slot is skipped until the next
  // compaction.
  std::vector<int32_t> order_;
  std::vector<int32_t> players_;
  size_t dead_actors_ = 0;
  std::unordered_map<std::string, std::vector<int32_t>> actor_ids_;
  // Inventories that may hold a repair under way: every one with a repairing item or a queue.
  std::set<int32_t> under_repair_;
  std::unordered_map<uint64_t, int32_t> item_slots_;  // by item id
  int32_t next_serial_ = 1;
  uint32_t next_item_id_ = 1;
  // Moves an object's counts to retired_calls_ before its slot is given up.
  void RetireCalls(const UObject* object);

  std::vector<std::string> call_names_;    // index: member number
  std::vector<std::vector<int>> calls_;    // [member number][object slot]
  std::vector<int> calls_without_object_;  // [member number]
  std::map<std::pair<std::string, std::string>, int, std::less<>> retired_calls_;  // by id
  AimQuery aim_query_;
  std::unique_ptr<UWorld> world_;
};

STANDIN_EXPORT World& world();

// ---- The host ------------------------------------------------------------------------------

struct HostOptions {
  std::string current_dir = ".";
  bool console_log = false;
  std::string log_file;  // empty: no file sink
  // How to run what loads the other platform's modules, said when a plugin's folder holds only
  // such a module.
  std::string other_platform_advice;
};

// The stand-in host as tests and the simulator drive it, one piece of the host each: the game's
// and the operator's side of it, and what it received. Plugins reach the host behind it through
// the host's interface.
class STANDIN_EXPORT HostControl {
 public:
  HostControl();
  ~HostControl();
  HostControl(const HostControl&) = delete;
  HostControl& operator=(const HostControl&) = delete;

  // Rebuilds the log sinks; do it before loading plugins, which keep the sinks they got.
  void Configure(const HostOptions& options);
  const HostOptions& Options() const { return options_; }

  // Commands and callbacks as plugins register them, and the chat and console lines they take.
  standin::Registry& Registry() { return registry_; }
  // Game time and the delayed runs.
  standin::Timer& Timer() { return timer_; }
  // Plugin modules, loaded, unloaded and ended with the process.
  standin::Modules& Modules() { return modules_; }
  // The host's logger and sinks, and every line they received.
  standin::Log& Log() { return log_; }
  // Commands over RCON and the answers they got.
  standin::Rcon& Rcon() { return rcon_; }
  // The game's members by name: the hidden ones and the unknown ones asked for.
  standin::Members& Members() { return members_; }
  // What the real host would crash or corrupt on, each one also an error line of the log.
  standin::Violations& Violations() { return violations_; }

  // The host's status (IApiUtils::GetStatus), as the host sets it: Loading from the process's
  // start, Ready from the game mode's begin-play on, which comes once the world is loaded.
  void BeginPlay() { status_ = ArkApi::ServerStatus::Ready; }
  // Loading again, as in a server process started anew.
  void ResetStatus() { status_ = ArkApi::ServerStatus::Loading; }
  ArkApi::ServerStatus Status() const { return status_; }

  // Receives a readable line for each thing that happens in the game (replies, repairs...).
  void SetEventPrinter(std::function<void(const std::string&)> printer);
  void Print(const std::string& line) const;

  // Drops every registration, pending run, violation and record, and the status goes back to
  // Loading: a fresh host for the next test, or a process started again. Loaded modules stay
  // loaded.
  void Reset();

 private:
  HostOptions options_;
  ArkApi::ServerStatus status_ = ArkApi::ServerStatus::Loading;
  std::function<void(const std::string&)> printer_;
  // Each piece reaches the others through the host: all are made before any is called.
  standin::Log log_;
  standin::Violations violations_;
  standin::Modules modules_;
  standin::Registry registry_;
  standin::Timer timer_;
  standin::Rcon rcon_;
  standin::Members members_;
};

STANDIN_EXPORT HostControl& host();

}  // namespace standin

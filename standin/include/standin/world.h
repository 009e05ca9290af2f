// The stand-in's game world: its players, creatures, containers and items, made and changed by
// tests and the simulator, and what the game's functions were called on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "standin/export.h"
#include "standin/game.h"

namespace standin {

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

}  // namespace standin

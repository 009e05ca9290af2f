// The simulated world: its objects, their lifetimes, weak references and repairs under way.
#include "standin/world.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <fmt/format.h>

#include "standin/control.h"

namespace standin {
namespace {

// Keeps each simulated object in a slot whose index is its InternalIndex, and reaches it elsewhere
// by that index: the lists of actors and players, the item ids, the inventories under repair and
// the call counts. Make fills a slot, Destroy and Clear empty it, and Resolve turns an index and
// serial number back into a pointer or null. A destroyed object's memory is overwritten and held
// back for a while. Call counts are kept by slot while the object lives and by id afterwards.
// FinishRepairs is driven by the timer, once per second of game time.
const UClass kActorClass{"AActor", nullptr};
const UClass kTargetableClass{"APrimalTargetableActor", &kActorClass};
const UClass kContainerClass{"APrimalStructureItemContainer", &kTargetableClass};
const UClass kCharacterClass{"APrimalCharacter", &kTargetableClass};
const UClass kShooterCharacterClass{"AShooterCharacter", &kCharacterClass};
const UClass kDinoClass{"APrimalDinoCharacter", &kCharacterClass};
const UClass kControllerClass{"AShooterPlayerController", &kActorClass};
const UClass kInventoryClass{"UPrimalInventoryComponent", nullptr};
const UClass kActorComponentClass{"UActorComponent", nullptr};
const UClass kSceneComponentClass{"USceneComponent", &kActorComponentClass};
const UClass kItemClass{"UPrimalItem", nullptr};
const UClass kWorldClass{"UWorld", nullptr};

// Capacity goes 4, 8, 16 and so on, through the game's allocator. Realloc moves elements as raw
// bytes, so T has to be a type that survives that, such as a pointer or a plain struct.
template <typename T>
void Push(TArray<T>& array, const T& value) {
  if (array.ArrayNum == array.ArrayMax) {
    const int32_t capacity = array.ArrayMax == 0 ? 4 : array.ArrayMax * 2;
    array.Data = static_cast<T*>(allocator().Realloc(array.Data, sizeof(T) * capacity));
    array.ArrayMax = capacity;
  }
  array.Data[array.ArrayNum++] = value;
}

// Keeps the order of what remains and lowers only ArrayNum; the storage and ArrayMax stay, so a
// later Push reuses the room.
template <typename T, typename Pred>
void EraseIf(TArray<T>& array, Pred pred) {
  T* end = std::remove_if(array.Data, array.Data + array.ArrayNum, pred);
  array.ArrayNum = static_cast<int32_t>(end - array.Data);
}

// Frees the storage only: items listed in an inventory belong to their own slots. Emptying the
// array afterwards leaves no pointer to freed memory.
template <typename T>
void Release(TArray<T>& array) {
  allocator().Free(array.Data);
  array = {};
}

// ItemID1 fills the high 32 bits and ItemID2 the low ones, so {1, 7919} becomes 4294967296 + 7919
// = 4294975215. Without widening before the shift, ItemID1 would be lost.
uint64_t ItemKey(const FItemNetID& id) { return (uint64_t{id.ItemID1} << 32) | id.ItemID2; }

bool SameId(const FItemNetID& a, const FItemNetID& b) {
  return a.ItemID1 == b.ItemID1 && a.ItemID2 == b.ItemID2;
}

// Gives back the strings and arrays an object holds on the game's allocator. The casts are tried
// in turn, not as alternatives, because a container has both a DescriptiveName and a BoxName. It
// needs a live object, so it has to run before Bury.
void ReleaseObject(UObject* object) {
  if (auto* actor = dynamic_cast<APrimalTargetableActor*>(object))
    FreeString(actor->DescriptiveName);
  if (auto* container = dynamic_cast<APrimalStructureItemContainer*>(object)) {
    FreeString(container->BoxName);
  }
  if (auto* character = dynamic_cast<AShooterCharacter*>(object)) {
    FreeString(character->PlayerName);
  }
  if (auto* inventory = dynamic_cast<UPrimalInventoryComponent*>(object)) {
    Release(inventory->InventoryItems);
    Release(inventory->ItemCraftQueueEntries);
  }
}

// What a read of a destroyed object finds, kept out of reuse for the last this many: never a
// pointer, count or name that a live object could hold.
constexpr unsigned char kDestroyedPattern = 0xDD;
constexpr size_t kGraveyardObjects = 4096;

}  // namespace

const UClass* ContainerClass() { return &kContainerClass; }
const UClass* CreatureClass() { return &kDinoClass; }

// The index is read before the push, which makes it the new object's own slot. The size is stored
// because Bury later sees only a UObject. Objects that are not actors, such as items and
// components, go into no list here, so Find can't return them.
template <typename T>
T* World::Make(const std::string& id, const UClass* cls) {
  auto object = std::make_unique<T>();
  T* raw = object.get();
  raw->Class = cls;
  raw->Id = id;
  raw->SerialNumber = next_serial_++;
  raw->InternalIndex = static_cast<int32_t>(slots_.size());
  slots_.push_back(std::move(object));
  slot_sizes_.push_back(sizeof(T));
  if constexpr (std::is_base_of_v<AActor, T>) {
    order_.push_back(raw->InternalIndex);
    actor_ids_[id].push_back(raw->InternalIndex);
  }
  if constexpr (std::is_same_v<T, AShooterPlayerController>) {
    players_.push_back(raw->InternalIndex);
  }
  return raw;
}

// The character is an actor of its own, with ".character" added to the player's id, and the player
// refers to it only weakly. The second Make may move the slot list, but not the objects, so
// `player` stays valid.
AShooterPlayerController* World::AddPlayer(const std::string& id, bool with_character) {
  auto* player = Make<AShooterPlayerController>(id, &kControllerClass);
  if (with_character) {
    auto* character = Make<AShooterCharacter>(id + ".character", &kShooterCharacterClass);
    player->Character = MakeWeak(character);
  }
  return player;
}

// The team is stored on the player and on the character, so both are written; a character already
// marked for destruction is included.
void World::SetTeam(AShooterPlayerController* player, int32_t team) {
  player->TargetingTeam = team;
  if (UObject* character = Resolve(player->Character, true)) {
    static_cast<AActor*>(character)->TargetingTeam = team;
  }
}

int32_t World::TeamOf(const AShooterPlayerController* player) const {
  return player->TargetingTeam;
}

void World::SetAdmin(AShooterPlayerController* player, bool admin) {
  const uint32_t bit = 1u << APlayerController::kAdminBit;
  player->Flags = admin ? player->Flags | bit : player->Flags & ~bit;
}

bool World::IsAdmin(const AShooterPlayerController* player) const {
  return (player->Flags >> APlayerController::kAdminBit & 1u) != 0;
}

// The name lives on the character: without one the name is dropped, and PlayerName gives an empty
// string.
void World::SetPlayerName(AShooterPlayerController* player, std::string_view name) {
  if (auto* character = dynamic_cast<AShooterCharacter*>(Resolve(player->Character, true))) {
    AssignString(character->PlayerName, name);
  }
}

std::string World::PlayerName(const AShooterPlayerController* player) const {
  const auto* character = dynamic_cast<const AShooterCharacter*>(Resolve(player->Character, true));
  return character != nullptr ? ToUtf8(character->PlayerName) : std::string();
}

// The root component is made only when a place is given, and the inventory only when asked for, so
// other code has to expect either pointer to be null. The inventory's Owner link is what
// FinishRepairs follows back to the container.
APrimalStructureItemContainer* World::AddContainer(const std::string& id,
                                                   const ContainerSetup& setup) {
  auto* container = Make<APrimalStructureItemContainer>(id, &kContainerClass);
  AssignString(container->DescriptiveName, setup.desc);
  AssignString(container->BoxName, setup.box);
  container->TargetingTeam = setup.team;
  if (setup.place) {
    auto* root = Make<USceneComponent>(id + ".root", &kSceneComponentClass);
    root->RelativeLocation = *setup.place;
    container->RootComponent = root;
  }
  if (setup.inventory) {
    auto* inventory = Make<UPrimalInventoryComponent>(id + ".inventory", &kInventoryClass);
    if (setup.remote) inventory->Flags |= 1u << UPrimalInventoryComponent::kAllowRemoteRepairingBit;
    inventory->RepairingAllowed = setup.repairing;
    inventory->Resources = setup.resources;
    inventory->Owner = container;
    container->MyInventoryComponent = inventory;
  }
  return container;
}

UPrimalItem* World::AddItem(APrimalStructureItemContainer* container, const std::string& id,
                            const ItemSetup& setup) {
  auto* item = Make<UPrimalItem>(id, &kItemClass);
  // The first item gets {1, 7919}, the second {2, 15838}. ItemID1 is the counter itself, so ids
  // differ even where the product wraps round.
  item->ItemID = {next_item_id_, next_item_id_ * 7919u};
  ++next_item_id_;
  item_slots_[ItemKey(item->ItemID)] = item->InternalIndex;
  item->Durability = setup.durability;
  item->MaxDurability = setup.max_durability;
  if (setup.blueprint) item->Flags |= 1u << UPrimalItem::kBlueprintBit;
  if (setup.engram) item->Flags |= 1u << UPrimalItem::kEngramBit;
  if (setup.repairing) {
    item->Flags |= 1u << UPrimalItem::kRepairingBit;
    if (container != nullptr && container->MyInventoryComponent != nullptr) {
      under_repair_.insert(container->MyInventoryComponent->InternalIndex);
    }
  }
  item->Unrepairable = setup.unrepairable;
  item->RepairCost = setup.cost;
  item->RepairSeconds = setup.seconds;
  // Without a container, or with one that has no inventory, the item still exists and FindItem
  // finds it, but no inventory lists it.
  if (container != nullptr && container->MyInventoryComponent != nullptr) {
    item->OwnerInventory = container->MyInventoryComponent;
    Push(item->OwnerInventory->InventoryItems, item);
  }
  return item;
}

APrimalDinoCharacter* World::AddCreature(const std::string& id) {
  return Make<APrimalDinoCharacter>(id, &kDinoClass);
}

void World::Aim(AShooterPlayerController* player, AActor* target) {
  auto* character = dynamic_cast<APrimalCharacter*>(Resolve(player->Character, true));
  if (character != nullptr) character->AimedActor = MakeWeak(target);
}

// The entry names the item by id and not by pointer, which is how FinishRepairs matches it later.
// A container without an inventory is left as it is.
void World::Queue(APrimalStructureItemContainer* container, UPrimalItem* item) {
  if (container->MyInventoryComponent == nullptr) return;
  FItemCraftQueueEntry entry;
  entry.ItemID = item->ItemID;
  entry.Quantity = 1;
  Push(container->MyInventoryComponent->ItemCraftQueueEntries, entry);
  // A repair the game starts queues the item, so a queued inventory is one FinishRepairs visits.
  under_repair_.insert(container->MyInventoryComponent->InternalIndex);
}

void World::Rename(APrimalTargetableActor* actor, std::string_view desc) {
  AssignString(actor->DescriptiveName, desc);
}

// Only marks: the objects keep their slots and contents, and Resolve returns them just to callers
// that accept pending-kill objects. The root component, the inventory and its items are marked
// along with their owner.
void World::BeginDestroy(UObject* object) {
  if (object == nullptr) return;
  object->PendingKill = true;
  if (auto* actor = dynamic_cast<AActor*>(object); actor && actor->RootComponent) {
    actor->RootComponent->PendingKill = true;
  }
  if (auto* container = dynamic_cast<APrimalStructureItemContainer*>(object)) {
    if (auto* inventory = container->MyInventoryComponent) {
      inventory->PendingKill = true;
      for (UPrimalItem* item : Items(container)) item->PendingKill = true;
    }
  }
}

void World::Destroy(UObject* object) {
  if (object == nullptr) return;
  // Everything that goes with the object is gathered before any of it is destroyed, since the
  // links are read from objects that the loop below overwrites.
  std::vector<UObject*> doomed{object};
  if (auto* actor = dynamic_cast<AActor*>(object); actor && actor->RootComponent) {
    doomed.push_back(actor->RootComponent);
  }
  if (auto* container = dynamic_cast<APrimalStructureItemContainer*>(object)) {
    if (auto* inventory = container->MyInventoryComponent) {
      for (UPrimalItem* item : Items(container)) doomed.push_back(item);
      doomed.push_back(inventory);
    }
  }
  if (auto* player = dynamic_cast<AShooterPlayerController*>(object)) {
    if (UObject* character = Resolve(player->Character, true)) doomed.push_back(character);
  }
  // An item destroyed by itself must leave its inventory's array, or the array would keep a
  // pointer to overwritten memory. When a container goes, the whole array goes with it.
  if (auto* item = dynamic_cast<UPrimalItem*>(object); item && item->OwnerInventory) {
    EraseIf(item->OwnerInventory->InventoryItems, [item](UPrimalItem* i) { return i == item; });
  }
  // Slots are never reused, so the lists of actors and players skip an emptied slot, and are
  // compacted once half of them is gone: a destroy costs what it destroys.
  for (UObject* gone : doomed) {
    const int32_t index = gone->InternalIndex;
    // The order matters: RetireCalls reads the id, ReleaseObject and the cast need the live type,
    // and Bury ends all of that. The index is copied first for the same reason.
    RetireCalls(gone);
    ReleaseObject(gone);
    if (dynamic_cast<AActor*>(gone) != nullptr) ++dead_actors_;
    Bury(index);
  }
  // Strictly more than half: with 10 entries, 5 dead ones leave the lists alone (10 > 10 is false)
  // and the sixth compacts them (12 > 10). Ids with no actor left are dropped as well.
  if (dead_actors_ * 2 > order_.size()) {
    const auto dead = [this](int32_t index) { return !slots_[index]; };
    order_.erase(std::remove_if(order_.begin(), order_.end(), dead), order_.end());
    players_.erase(std::remove_if(players_.begin(), players_.end(), dead), players_.end());
    for (auto it = actor_ids_.begin(); it != actor_ids_.end();) {
      std::vector<int32_t>& same = it->second;
      same.erase(std::remove_if(same.begin(), same.end(), dead), same.end());
      it = same.empty() ? actor_ids_.erase(it) : std::next(it);
    }
    dead_actors_ = 0;
  }
}

// Empties the slot without freeing the memory: the destructor is called by hand, then the bytes
// are overwritten. The item's id has to be taken out first, while it can still be read. The fill
// starts at the UObject address and runs for the stored size, so UObject has to lie at the start
// of each type made.
void World::Bury(int32_t index) {
  UObject* object = slots_[index].release();
  if (const auto* item = dynamic_cast<const UPrimalItem*>(object)) {
    item_slots_.erase(ItemKey(item->ItemID));
  }
  object->~UObject();
  std::memset(static_cast<void*>(object), kDestroyedPattern, slot_sizes_[index]);
  graveyard_.push_back(object);
  // The 4097th burial frees the oldest object's memory. The destructor has already run, so only
  // the raw storage is given back.
  if (graveyard_.size() > kGraveyardObjects) {
    ::operator delete(graveyard_.front());
    graveyard_.pop_front();
  }
}

// Call counts move to their ids and stay readable until ClearCalls. The serial counter is not
// reset, so a weak reference from before doesn't match a new object that lands in the same slot.
void World::Clear() {
  for (size_t index = 0; index < slots_.size(); ++index) {
    if (!slots_[index]) continue;
    RetireCalls(slots_[index].get());
    ReleaseObject(slots_[index].get());
    Bury(static_cast<int32_t>(index));
  }
  // Slots are handed out again from the first: counts by slot start afresh.
  for (std::vector<int>& by_slot : calls_) by_slot.clear();
  slots_.clear();
  slot_sizes_.clear();
  order_.clear();
  players_.clear();
  actor_ids_.clear();
  under_repair_.clear();
  item_slots_.clear();
  dead_actors_ = 0;
  next_item_id_ = 1;
  aim_query_ = {};
}

// Bury removes an item's id as it empties the slot, so an id found here leads to a live item; an
// unknown id gives null.
UPrimalItem* World::FindItem(const FItemNetID& id) const {
  auto it = item_slots_.find(ItemKey(id));
  return it == item_slots_.end() ? nullptr : static_cast<UPrimalItem*>(slots_[it->second].get());
}

// Several actors may share an id; the earliest made that is still live is returned, even if it is
// marked for destruction.
UObject* World::Find(const std::string& id) const {
  auto it = actor_ids_.find(id);
  if (it == actor_ids_.end()) return nullptr;
  for (int32_t index : it->second) {
    if (slots_[index]) return slots_[index].get();
  }
  return nullptr;
}

std::vector<AActor*> World::Actors() const {
  std::vector<AActor*> actors;
  actors.reserve(order_.size());
  for (int32_t index : order_) {
    if (slots_[index]) actors.push_back(static_cast<AActor*>(slots_[index].get()));
  }
  return actors;
}

std::vector<AShooterPlayerController*> World::Players() const {
  std::vector<AShooterPlayerController*> players;
  for (int32_t index : players_) {
    if (slots_[index])
      players.push_back(static_cast<AShooterPlayerController*>(slots_[index].get()));
  }
  return players;
}

// Returns a copy of the pointers, so a caller can change the inventory's array while it walks the
// result.
std::vector<UPrimalItem*> World::Items(const APrimalStructureItemContainer* container) const {
  const UPrimalInventoryComponent* inventory = container->MyInventoryComponent;
  if (inventory == nullptr) return {};
  return {inventory->InventoryItems.Data,
          inventory->InventoryItems.Data + inventory->InventoryItems.ArrayNum};
}

AActor* World::AimedActor(const AShooterPlayerController* player) const {
  auto* character = dynamic_cast<APrimalCharacter*>(Resolve(player->Character, true));
  return character ? dynamic_cast<AActor*>(Resolve(character->AimedActor, true)) : nullptr;
}

bool World::HasCharacter(const AShooterPlayerController* player) const {
  return Resolve(player->Character, true) != nullptr;
}

std::string World::DescriptiveName(const APrimalTargetableActor* actor) const {
  return ToUtf8(actor->DescriptiveName);
}

std::string World::BoxName(const APrimalStructureItemContainer* container) const {
  return ToUtf8(container->BoxName);
}

// Adds up the counts of destroyed objects with this id, those of live ones and, for an empty id,
// the calls made without an object. A box called twice, destroyed, made again under the same id
// and called three times gives 5.
int World::Calls(const std::string& id, std::string_view member) const {
  int count = 0;
  if (auto it = retired_calls_.find(std::pair<std::string, std::string>(id, member));
      it != retired_calls_.end()) {
    count += it->second;
  }
  const auto name = std::find(call_names_.begin(), call_names_.end(), member);
  if (name == call_names_.end()) return count;
  const auto number = static_cast<size_t>(name - call_names_.begin());
  if (id.empty()) count += calls_without_object_[number];
  const std::vector<int>& by_slot = calls_[number];
  for (size_t slot = 0; slot < by_slot.size() && slot < slots_.size(); ++slot) {
    if (by_slot[slot] != 0 && slots_[slot] && slots_[slot]->Id == id) count += by_slot[slot];
  }
  return count;
}

// Gives a member a number at its first use and the same one from then on. The names, the counts by
// slot and the counts without an object are indexed by it, so they have to grow together.
int World::CallId(std::string_view member) {
  const auto name = std::find(call_names_.begin(), call_names_.end(), member);
  if (name != call_names_.end()) return static_cast<int>(name - call_names_.begin());
  call_names_.emplace_back(member);
  calls_.emplace_back();
  calls_without_object_.push_back(0);
  return static_cast<int>(call_names_.size() - 1);
}

void World::CountCall(const UObject* object, int member) {
  const auto number = static_cast<size_t>(member);
  if (object == nullptr) {
    ++calls_without_object_[number];
    return;
  }
  std::vector<int>& by_slot = calls_[number];
  const auto slot = static_cast<size_t>(object->InternalIndex);
  // Grows to cover the slots in use in one step, so that calls on later slots seldom need another
  // resize.
  if (slot >= by_slot.size()) by_slot.resize(std::max(slot + 1, slots_.size()));
  ++by_slot[slot];
}

// The names stay, so numbers already handed out by CallId remain valid.
void World::ClearCalls() {
  for (std::vector<int>& by_slot : calls_) by_slot.clear();
  std::fill(calls_without_object_.begin(), calls_without_object_.end(), 0);
  retired_calls_.clear();
}

// Moves the counts from the slot to the object's id. The slot's count is set to zero so that Calls
// doesn't add it twice.
void World::RetireCalls(const UObject* object) {
  const auto slot = static_cast<size_t>(object->InternalIndex);
  for (size_t number = 0; number < calls_.size(); ++number) {
    std::vector<int>& by_slot = calls_[number];
    if (slot >= by_slot.size() || by_slot[slot] == 0) continue;
    retired_calls_[{object->Id, call_names_[number]}] += by_slot[slot];
    by_slot[slot] = 0;
  }
}

void World::FinishRepairs(int64_t now) {
  // Only an inventory that holds a repairing item or a queue can have a repair to finish; the
  // set's order is the order the containers were made in.
  for (auto it = under_repair_.begin(); it != under_repair_.end();) {
    // A destroyed inventory leaves a null slot, the cast passes the null on, and the entry is
    // dropped here; Destroy itself doesn't touch the set.
    auto* inventory = dynamic_cast<UPrimalInventoryComponent*>(slots_[*it].get());
    APrimalStructureItemContainer* container = inventory ? inventory->Owner : nullptr;
    if (container == nullptr) {
      it = under_repair_.erase(it);
      continue;
    }
    // Read before the items are walked: if this visit finishes the last queued repair, the
    // inventory still stays in the set, and the next visit drops it.
    bool still_repairing = inventory->ItemCraftQueueEntries.ArrayNum > 0;
    for (UPrimalItem* item : Items(container)) {
      const bool under_way = (item->Flags >> UPrimalItem::kRepairingBit) & 1u;
      // A RepairDoneAt of 0 means no end time is set, so the item stays under repair. With 30, the
      // repair is still under way at 29 and finishes at 30.
      if (!under_way || item->RepairDoneAt == 0 || item->RepairDoneAt > now) {
        still_repairing = still_repairing || under_way;
        continue;
      }
      const float before = item->Durability;
      item->Durability = item->MaxDurability;
      item->Flags &= ~(1u << UPrimalItem::kRepairingBit);
      item->RepairDoneAt = 0;
      EraseIf(inventory->ItemCraftQueueEntries,
              [item](const FItemCraftQueueEntry& e) { return SameId(e.ItemID, item->ItemID); });
      still_repairing = still_repairing || inventory->ItemCraftQueueEntries.ArrayNum > 0;
      host().Print(fmt::format("repair finished: {}/{} {:g} -> {:g}", container->Id, item->Id,
                               before, item->Durability));
    }
    it = still_repairing ? std::next(it) : under_repair_.erase(it);
  }
}

// The serial number tells apart objects that held the same slot before and after Clear. An index
// out of range, an emptied slot or another serial gives null, and so does a pending-kill object
// unless the caller accepts it.
UObject* World::Resolve(const FWeakObjectPtr& weak, bool even_if_pending_kill) const {
  if (weak.ObjectIndex < 0 || weak.ObjectIndex >= static_cast<int32_t>(slots_.size())) {
    return nullptr;
  }
  UObject* object = slots_[weak.ObjectIndex].get();
  if (object == nullptr || object->SerialNumber != weak.ObjectSerialNumber) return nullptr;
  return object->PendingKill && !even_if_pending_kill ? nullptr : object;
}

FWeakObjectPtr World::MakeWeak(const UObject* object) const {
  if (object == nullptr) return {};
  return {object->InternalIndex, object->SerialNumber};
}

// Made at first use and kept outside the slots, so Clear leaves it in place and pointers to it
// stay valid.
UWorld* World::GameWorld() {
  if (!world_) {
    world_ = std::make_unique<UWorld>();
    world_->Class = &kWorldClass;
    world_->Id = "world";
  }
  return world_.get();
}

// Never deleted, so code that runs while the process ends can still use it.
World& world() {
  static World* instance = new World;
  return *instance;
}

}  // namespace standin

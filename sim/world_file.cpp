// The world's save file: players, creatures, and containers with their names, inventories and
// items.
#include "sim/world_file.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim/quoting.h"

#include "standin/control.h"

namespace mendwell::sim {
namespace {

using Json = nlohmann::ordered_json;

bool Bit(uint32_t flags, uint32_t bit) { return ((flags >> bit) & 1u) != 0; }
const char* YesNo(bool value) { return value ? "yes" : "no"; }

// The items of the container's craft queue, in queue order.
std::vector<const UPrimalItem*> QueuedItems(const APrimalStructureItemContainer& container) {
  std::vector<const UPrimalItem*> queued;
  const TArray<FItemCraftQueueEntry>& queue = container.MyInventoryComponent->ItemCraftQueueEntries;
  for (int32_t i = 0; i < queue.ArrayNum; ++i) {
    for (const UPrimalItem* item : standin::world().Items(&container)) {
      if (item->ItemID == queue.Data[i].ItemID) queued.push_back(item);
    }
  }
  return queued;
}

Json SaveItem(const UPrimalItem& item) {
  Json saved{{"id", item.Id},
             {"durability", item.Durability},
             {"max_durability", item.MaxDurability},
             {"blueprint", Bit(item.Flags, UPrimalItem::kBlueprintBit)},
             {"engram", Bit(item.Flags, UPrimalItem::kEngramBit)},
             {"repairing", Bit(item.Flags, UPrimalItem::kRepairingBit)},
             {"unrepairable", item.Unrepairable},
             {"cost", item.RepairCost},
             {"time", item.RepairSeconds}};
  // A repair under way goes on after the restart for the seconds it had left.
  if (item.RepairDoneAt != 0) saved["repair_left"] = item.RepairDoneAt - standin::host().Now();
  return saved;
}

Json SaveContainer(const APrimalStructureItemContainer& container) {
  standin::World& world = standin::world();
  Json saved{{"id", container.Id},
             {"desc", world.DescriptiveName(&container)},
             {"box", world.BoxName(&container)}};
  const UPrimalInventoryComponent* inventory = container.MyInventoryComponent;
  if (inventory == nullptr) {
    saved["inventory"] = false;
    return saved;
  }
  saved["remote"] = Bit(inventory->Flags, UPrimalInventoryComponent::kAllowRemoteRepairingBit);
  saved["repairing"] = inventory->RepairingAllowed;
  saved["resources"] = inventory->Resources;
  Json items = Json::array();
  Json queue = Json::array();
  for (const UPrimalItem* item : world.Items(&container)) items.push_back(SaveItem(*item));
  for (int32_t i = 0; i < inventory->ItemCraftQueueEntries.ArrayNum; ++i) {
    for (const UPrimalItem* item : world.Items(&container)) {
      if (item->ItemID == inventory->ItemCraftQueueEntries.Data[i].ItemID)
        queue.push_back(item->Id);
    }
  }
  saved["items"] = std::move(items);
  saved["queue"] = std::move(queue);
  return saved;
}

void LoadContainer(const Json& saved) {
  standin::World& world = standin::world();
  standin::ContainerSetup setup;
  setup.desc = saved.value("desc", setup.desc);
  setup.box = saved.value("box", setup.box);
  setup.remote = saved.value("remote", setup.remote);
  setup.repairing = saved.value("repairing", setup.repairing);
  setup.inventory = saved.value("inventory", setup.inventory);
  setup.resources = saved.value("resources", setup.resources);
  APrimalStructureItemContainer* container =
      world.AddContainer(saved.at("id").get<std::string>(), setup);
  for (const Json& entry : saved.value("items", Json::array())) {
    standin::ItemSetup item_setup;
    item_setup.durability = entry.value("durability", item_setup.durability);
    item_setup.max_durability = entry.value("max_durability", item_setup.max_durability);
    item_setup.blueprint = entry.value("blueprint", item_setup.blueprint);
    item_setup.engram = entry.value("engram", item_setup.engram);
    item_setup.repairing = entry.value("repairing", item_setup.repairing);
    item_setup.unrepairable = entry.value("unrepairable", item_setup.unrepairable);
    item_setup.cost = entry.value("cost", item_setup.cost);
    item_setup.seconds = entry.value("time", item_setup.seconds);
    UPrimalItem* item = world.AddItem(container, entry.at("id").get<std::string>(), item_setup);
    if (entry.contains("repair_left")) {
      item->RepairDoneAt = standin::host().Now() + entry["repair_left"].get<int64_t>();
    }
  }
  for (const Json& queued : saved.value("queue", Json::array())) {
    const std::string id = queued.get<std::string>();
    UPrimalItem* found = nullptr;
    for (UPrimalItem* item : world.Items(container)) {
      if (item->Id == id) found = item;
    }
    if (found == nullptr) {
      throw std::runtime_error("the queue of " + container->Id + " names " + id);
    }
    world.Queue(container, found);
  }
}

std::string DescribeItem(const UPrimalItem& item) {
  std::string line =
      fmt::format("  item {} durability={:g}/{:g}", item.Id, item.Durability, item.MaxDurability);
  if (Bit(item.Flags, UPrimalItem::kBlueprintBit)) line += " blueprint";
  if (Bit(item.Flags, UPrimalItem::kEngramBit)) line += " engram";
  if (Bit(item.Flags, UPrimalItem::kRepairingBit)) {
    line += item.RepairDoneAt != 0
                ? fmt::format(" repairing ({}s left)", item.RepairDoneAt - standin::host().Now())
                : " repairing";
  }
  if (item.Unrepairable) line += " unrepairable";
  if (item.RepairCost != standin::ItemSetup{}.cost)
    line += fmt::format(" cost={}", item.RepairCost);
  if (item.RepairSeconds != standin::ItemSetup{}.seconds) {
    line += fmt::format(" time={}", item.RepairSeconds);
  }
  return line + "\n";
}

}  // namespace

std::filesystem::path WorldFile(const std::filesystem::path& root) {
  return root / "ShooterGame" / "Saved" / "world.json";
}

void SaveWorld(const std::filesystem::path& file) {
  Json players = Json::array();
  Json creatures = Json::array();
  Json containers = Json::array();
  standin::World& world = standin::world();
  for (AActor* actor : world.Actors()) {
    if (auto* player = dynamic_cast<AShooterPlayerController*>(actor)) {
      players.push_back({{"id", player->Id}, {"character", world.HasCharacter(player)}});
    } else if (dynamic_cast<APrimalDinoCharacter*>(actor) != nullptr) {
      creatures.push_back({{"id", actor->Id}});
    } else if (auto* container = dynamic_cast<APrimalStructureItemContainer*>(actor)) {
      containers.push_back(SaveContainer(*container));
    }
  }
  const Json saved{{"players", std::move(players)},
                   {"creatures", std::move(creatures)},
                   {"containers", std::move(containers)}};
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << saved.dump(2) << '\n';
  if (!out) throw std::runtime_error("cannot write the world to " + file.string());
}

void LoadWorld(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return;
  std::ifstream in(file, std::ios::binary);
  try {
    if (!in.is_open()) throw std::runtime_error("it cannot be opened");
    const Json saved = Json::parse(in);
    standin::World& world = standin::world();
    for (const Json& player : saved.value("players", Json::array())) {
      world.AddPlayer(player.at("id").get<std::string>(), player.value("character", true));
    }
    for (const Json& creature : saved.value("creatures", Json::array())) {
      world.AddCreature(creature.at("id").get<std::string>());
    }
    for (const Json& container : saved.value("containers", Json::array())) LoadContainer(container);
  } catch (const std::exception& error) {
    throw std::runtime_error("cannot load the world from " + file.string() + ": " + error.what());
  }
}

std::string DescribeActor(AActor* actor) {
  standin::World& world = standin::world();
  if (auto* player = dynamic_cast<AShooterPlayerController*>(actor)) {
    if (!world.HasCharacter(player)) return fmt::format("player {} (no character)\n", player->Id);
    AActor* aimed = world.AimedActor(player);
    return fmt::format("player {} aims at {}\n", player->Id, aimed ? aimed->Id : "nothing");
  }
  if (dynamic_cast<APrimalDinoCharacter*>(actor) != nullptr) {
    return fmt::format("creature {}\n", actor->Id);
  }
  auto* container = dynamic_cast<APrimalStructureItemContainer*>(actor);
  if (container == nullptr) return {};
  std::string text =
      fmt::format("container {} desc={} box={}", container->Id,
                  Quoted(world.DescriptiveName(container)), Quoted(world.BoxName(container)));
  const UPrimalInventoryComponent* inventory = container->MyInventoryComponent;
  if (inventory == nullptr) return text + " inventory=no\n";
  text +=
      fmt::format(" remote={} repairing={}",
                  YesNo(Bit(inventory->Flags, UPrimalInventoryComponent::kAllowRemoteRepairingBit)),
                  YesNo(inventory->RepairingAllowed));
  if (inventory->Resources < standin::ContainerSetup{}.resources) {
    text += fmt::format(" resources={}", inventory->Resources);
  }
  text += "\n";
  for (const UPrimalItem* item : world.Items(container)) text += DescribeItem(*item);
  for (const UPrimalItem* item : QueuedItems(*container)) text += "  queued " + item->Id + "\n";
  return text;
}

}  // namespace mendwell::sim

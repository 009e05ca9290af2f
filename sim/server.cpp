// The simulated dedicated server: a server root, its plugins, the world, and what each step did.
#include "sim/server.h"
#include "standin/plugins.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <utility>

#include <fmt/format.h>

#include "sim/game_side.h"
#include "sim/root.h"
#include "sim/world_file.h"
#include "utf8/path.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRepairMember = "UPrimalInventoryComponent.ServerRepairItem";

}  // namespace

Server::Server(fs::path root) : root_(std::move(root)) {}

void Server::Start() {
  // A server's host and world are its own, as in a process of their own: nothing an earlier
  // server in this process left (a pending run of an unloaded module, a record, a violation,
  // the game's clock) belongs to this one.
  standin::FreshHost();
  standin::HostOptions options;
  options.current_dir = utf8::Utf8Name(HostDir(root_));
  options.console_log = true;
  options.log_file = game::StandInWritesTheLogFile();
  options.other_platform_advice = OtherPlatformAdvice(root_);
  standin::host().Configure(options);
  standin::host().SetEventPrinter([](const std::string& line) {
    std::cout << fmt::format("{:>5}s  {}", standin::host().Timer().Now(), line) << std::endl;
  });
  standin::world().ClearCalls();
  try {
    game::Start([this] { LoadSavedWorld(); });
  } catch (...) {
    // A start that failed saves nothing: the caller is not to Stop it.
    game::StopPlugins();
    standin::world().Clear();
    standin::host().Configure({});
    throw;
  }
}

void Server::Stop() {
  // A save that fails does not keep the server up: it stops all the same, then says so. The
  // error is passed on with `throw;` from its own handler, never kept and thrown again later:
  // wine's msvcp140 frees a kept exception before the handler that catches it again has run.
  try {
    if (!unreadable_save_) Save();
  } catch (const std::exception&) {
    Shutdown();
    throw;
  }
  Shutdown();
}

void Server::Shutdown() {
  game::StopPlugins();
  standin::world().Clear();
  item_ids_.clear();
  // Closes the log file, which Windows would not let the root's removal delete while open.
  standin::host().Configure({});
}

void Server::Restart() {
  standin::host().Print("restart: saving the world and stopping the plugins");
  Save();
  game::StopPlugins();
  standin::world().Clear();
  // The server's process starts again: Loading until the game mode's begin-play.
  standin::host().ResetStatus();
  standin::host().Print("restart: loading the world from " + utf8::Utf8Name(WorldFile(root_)));
  game::Restart([this] { LoadSavedWorld(); });
}

void Server::Save() const {
  if (unreadable_save_) {
    throw std::runtime_error(
        fmt::format("the world is not saved: {} could not be read, and is left as it is",
                    utf8::Utf8Name(*unreadable_save_)));
  }
  SaveWorld(WorldFile(root_));
}

void Server::LoadSavedWorld() {
  // The objects of a world loaded anew are other objects, whatever their numbers.
  item_ids_.clear();
  try {
    LoadWorld(WorldFile(root_));
  } catch (...) {
    // What was read of it is no world to play on or to save over it.
    unreadable_save_ = WorldFile(root_);
    standin::world().Clear();
    throw;
  }
  RememberInventories();
}

void Server::RememberInventories() {
  for (AActor* actor : standin::world().Actors()) {
    RememberInventory(dynamic_cast<APrimalStructureItemContainer*>(actor));
  }
}

void Server::RememberInventory(const APrimalStructureItemContainer* container) {
  if (container != nullptr && container->MyInventoryComponent != nullptr) {
    inventories_[container->Id] = container->MyInventoryComponent->Id;
  }
}

void Server::BeginStep() {
  // A script asks about this step's log lines, and about each player's latest reply and server
  // message: the records of earlier steps go, so that a long run stays flat.
  standin::host().Log().Clear();
  standin::host().Registry().ClearCalls();
  log_mark_ = 0;
  step_log_.clear();
  step_log_seen_.clear();
  player_marks_.clear();
  for (AShooterPlayerController* player : standin::world().Players()) {
    const auto keep_last = [](auto& records) {
      if (records.size() > 1) records.erase(records.begin(), records.end() - 1);
    };
    keep_last(player->Replies);
    keep_last(player->ServerMessages);
    player_marks_[player->Id] = {player->SerialNumber, player->Replies.size(),
                                 player->ServerMessages.size()};
  }
}

void Server::EndRound() {
  for (const standin::LogLine& line : standin::host().Log().Lines()) {
    // The time in front of a line is the wall clock's; what the line says is the rest.
    if (step_log_seen_.insert(fmt::format("{}\n{}\n{}", line.logger, line.level, line.message))
            .second) {
      step_log_.push_back(line);
    }
  }
  standin::host().Log().Clear();
  standin::host().Registry().ClearCalls();
  for (AShooterPlayerController* player : standin::world().Players()) {
    const PlayerMark* mark = MarkOf(player);
    const auto keep_latest = [](auto& records, size_t before_step) {
      if (records.size() > before_step + 1) {
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(before_step),
                      records.end() - 1);
      }
    };
    keep_latest(player->Replies, mark ? mark->replies : 0);
    keep_latest(player->ServerMessages, mark ? mark->server_messages : 0);
  }
}

const Server::PlayerMark* Server::MarkOf(const AShooterPlayerController* player) const {
  // A player made during the step, or after a restart, has all its records from this step.
  auto it = player_marks_.find(player->Id);
  return it != player_marks_.end() && it->second.serial == player->SerialNumber ? &it->second
                                                                                : nullptr;
}

std::vector<standin::ChatReply> Server::RepliesThisStep(
    const AShooterPlayerController* player) const {
  const PlayerMark* mark = MarkOf(player);
  const auto from = static_cast<std::ptrdiff_t>(mark ? mark->replies : 0);
  return {player->Replies.begin() + from, player->Replies.end()};
}

std::vector<standin::ServerMessage> Server::ServerMessagesThisStep(
    const AShooterPlayerController* player) const {
  const PlayerMark* mark = MarkOf(player);
  const auto from = static_cast<std::ptrdiff_t>(mark ? mark->server_messages : 0);
  return {player->ServerMessages.begin() + from, player->ServerMessages.end()};
}

std::vector<standin::LogLine> Server::LogThisStep() const {
  const auto& lines = standin::host().Log().Lines();
  std::vector<standin::LogLine> step = step_log_;
  step.insert(step.end(), lines.begin() + static_cast<std::ptrdiff_t>(log_mark_), lines.end());
  return step;
}

AActor* Server::Actor(const std::string& id) const {
  if (auto* actor = standin::world().FindAs<AActor>(id)) return actor;
  throw ScriptError("there is no " + id);
}

APrimalStructureItemContainer* Server::Container(const std::string& id) const {
  auto* container = dynamic_cast<APrimalStructureItemContainer*>(Actor(id));
  if (container == nullptr) throw ScriptError(id + " is not a container");
  return container;
}

AShooterPlayerController* Server::Player(const std::string& id) const {
  auto* player = dynamic_cast<AShooterPlayerController*>(Actor(id));
  if (player == nullptr) throw ScriptError(id + " is not a player");
  return player;
}

UPrimalItem* Server::Item(const std::string& container, const std::string& item) const {
  for (UPrimalItem* candidate : standin::world().Items(Container(container))) {
    if (candidate->Id == item) return candidate;
  }
  throw ScriptError(container + " holds no item " + item);
}

void Server::CheckNewId(const std::string& id) const {
  if (auto problem = IdProblem(id)) throw ScriptError(*problem);
  if (standin::world().Find(id) != nullptr) throw ScriptError("there is already a " + id);
}

void Server::AddContainer(const std::string& id, const standin::ContainerSetup& setup) {
  CheckNewId(id);
  RememberInventory(standin::world().AddContainer(id, setup));
}

void Server::AddItem(const std::string& container, const std::string& id,
                     const standin::ItemSetup& setup) {
  APrimalStructureItemContainer* target = Container(container);
  if (auto problem = IdProblem(id)) throw ScriptError(*problem);
  UPrimalInventoryComponent* inventory = target->MyInventoryComponent;
  if (inventory == nullptr) throw ScriptError(container + " has no inventory");
  ItemIds& known = item_ids_[inventory->InternalIndex];
  const TArray<UPrimalItem*>& items = inventory->InventoryItems;
  if (known.serial != inventory->SerialNumber || known.count != items.ArrayNum) {
    known = {inventory->SerialNumber, items.ArrayNum, {}};
    for (int32_t i = 0; i < items.ArrayNum; ++i) {
      if (items.Data[i] != nullptr) known.ids.insert(items.Data[i]->Id);
    }
  }
  if (known.ids.count(id) != 0) {
    throw ScriptError(container + " holds an item " + id + " already");
  }
  standin::world().AddItem(target, id, setup);
  known.ids.insert(id);
  known.count = items.ArrayNum;
}

void Server::AddPlayer(const std::string& id, bool with_character) {
  CheckNewId(id);
  standin::world().AddPlayer(id, with_character);
}

void Server::AddCreature(const std::string& id) {
  CheckNewId(id);
  standin::world().AddCreature(id);
}

int Server::RepairRequests(const std::string& container) const {
  auto it = inventories_.find(container);
  if (it == inventories_.end()) throw ScriptError("there never was a container " + container);
  return standin::world().Calls(it->second, kRepairMember);
}

size_t Server::WorldBlocks() const {
  size_t blocks = 0;
  const auto held = [&blocks](const void* data) { blocks += data != nullptr ? 1 : 0; };
  for (AActor* actor : standin::world().Actors()) {
    if (auto* targetable = dynamic_cast<APrimalTargetableActor*>(actor)) {
      held(targetable->DescriptiveName.Chars.Data);
    }
    if (auto* character = dynamic_cast<AShooterCharacter*>(actor)) {
      held(character->PlayerName.Chars.Data);
    }
    if (auto* container = dynamic_cast<APrimalStructureItemContainer*>(actor)) {
      held(container->BoxName.Chars.Data);
      if (const UPrimalInventoryComponent* inventory = container->MyInventoryComponent) {
        held(inventory->InventoryItems.Data);
        held(inventory->ItemCraftQueueEntries.Data);
      }
    }
  }
  return blocks;
}

void Server::WritePluginFile(const std::string& file,
                             const std::optional<std::string>& content) const {
  const fs::path path = standin::PluginFolder(HostDir(root_), kPluginName) / file;
  if (!content) {
    std::error_code ignored;
    fs::remove(path, ignored);
    return;
  }
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << *content;
  if (!out) throw ScriptError("cannot write " + utf8::Utf8Name(path));
}

void Server::StageModule() const {
  const fs::path folder = standin::PluginFolder(HostDir(root_), kPluginName);
  const fs::path module = folder / fs::path(MENDWELL_SIM_MODULE).filename();
  fs::path staged = module;
  staged += ".ArkApi";
  std::error_code error;
  fs::copy_file(module, staged, fs::copy_options::overwrite_existing, error);
  if (error) throw ScriptError("cannot stage " + utf8::Utf8Name(module) + ": " + error.message());
}

std::string Server::LoadedPlugins() const {
  std::string loaded;
  for (const std::string& name : standin::host().Modules().Loaded()) {
    loaded += (loaded.empty() ? "" : ", ") + name;
  }
  return loaded.empty() ? "none" : loaded;
}

std::string Server::Describe(const std::optional<std::string>& id) const {
  if (id) return DescribeActor(Actor(*id));
  std::string text = fmt::format("game time {}s; plugins loaded: {}\n",
                                 standin::host().Timer().Now(), LoadedPlugins());
  for (AActor* actor : standin::world().Actors()) text += DescribeActor(actor);
  return text;
}

}  // namespace mendwell::sim

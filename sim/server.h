// The simulated dedicated server: a server root, its plugins, the world, and what each step did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "standin/control.h"

namespace mendwell::sim {

// A script line that cannot be parsed, or a step that cannot be carried out in this world.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The plugin this program is built with; `config` and `plugininfo` write into its folder.
inline constexpr const char* kPluginName = "Mendwell";

class Server {
 public:
  explicit Server(std::filesystem::path root);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  // Start-up: the host's log sinks, the world from its save, then every plugin folder. Throws
  // std::runtime_error when the save cannot be read or a step fails; then nothing is loaded, and
  // there is nothing to Stop or to save.
  void Start();
  // A clean exit: save, unload every plugin, forget the world. Nothing is saved once a save
  // could not be read.
  void Stop();
  // As a real restart: save, unload every plugin, forget the world, load it from the save and
  // load the plugins again. Only what the save holds survives, names included. Throws
  // std::runtime_error when the save cannot be read; the world is empty and no plugin loaded then.
  void Restart();
  // Throws std::runtime_error when the world cannot be written, or once a start or restart could
  // not read the save: the file is left for the operator to mend, never saved over.
  void Save() const;
  // The save that a start or restart could not read, if one could not.
  const std::optional<std::filesystem::path>& UnreadableSave() const { return unreadable_save_; }

  // What the game thread does between two seconds of a step that passes time (RCON's requests,
  // as a real server serves them between frames); nothing when none is set.
  void SetBetweenTicks(std::function<void()> between) { between_ticks_ = std::move(between); }
  void BetweenTicks() {
    if (!between_ticks_) return;
    passing_time_ = true;
    struct Passed {
      bool& passing;
      ~Passed() { passing = false; }
    } passed{passing_time_};
    between_ticks_();
  }
  // Within BetweenTicks: a step is under way.
  bool PassingTime() const { return passing_time_; }

  // Marks the start of a step, so that expectations can see what it produced.
  void BeginStep();
  // Ends one round of a repeated step: what the rounds produced stays as one step's, each log
  // line once and each player's latest reply and server message, so that a step of many rounds
  // stays as flat as many steps.
  void EndRound();
  std::vector<standin::ChatReply> RepliesThisStep(const AShooterPlayerController* player) const;
  std::vector<standin::ServerMessage> ServerMessagesThisStep(
      const AShooterPlayerController* player) const;
  std::vector<standin::LogLine> LogThisStep() const;

  // The world by the ids scripts use; these throw ScriptError when there is no such object.
  AActor* Actor(const std::string& id) const;
  APrimalStructureItemContainer* Container(const std::string& id) const;
  AShooterPlayerController* Player(const std::string& id) const;
  UPrimalItem* Item(const std::string& container, const std::string& item) const;

  void AddContainer(const std::string& id, const standin::ContainerSetup& setup);
  void AddItem(const std::string& container, const std::string& id,
               const standin::ItemSetup& setup);
  void AddPlayer(const std::string& id, bool with_character);
  void AddCreature(const std::string& id);

  // ServerRepairItem calls on the container's inventory since the run began, across restarts.
  int RepairRequests(const std::string& container) const;
  // Blocks of the game's allocator held by the world's own objects (names, item lists, queues).
  size_t WorldBlocks() const;

  // Copies the plugin's module to <module>.ArkApi in its folder.
  void StageModule() const;
  // Replaces a file in the plugin's folder; no content deletes it.
  void WritePluginFile(const std::string& file, const std::optional<std::string>& content) const;

  // The loaded plugins' names, "Mendwell, Other", or "none".
  std::string LoadedPlugins() const;

  // The whole world, or one actor, as text.
  std::string Describe(const std::optional<std::string>& id) const;

 private:
  struct PlayerMark {
    int32_t serial = 0;
    size_t replies = 0;
    size_t server_messages = 0;
  };

  void CheckNewId(const std::string& id) const;
  void LoadSavedWorld();
  // Unloads the plugins, clears the world and closes the log.
  void Shutdown();
  void RememberInventories();
  void RememberInventory(const APrimalStructureItemContainer* container);
  const PlayerMark* MarkOf(const AShooterPlayerController* player) const;

  std::filesystem::path root_;
  std::optional<std::filesystem::path> unreadable_save_;
  size_t log_mark_ = 0;
  // The log lines of the step's rounds before the latest, each once.
  std::vector<standin::LogLine> step_log_;
  std::unordered_set<std::string> step_log_seen_;
  std::map<std::string, PlayerMark> player_marks_;
  std::map<std::string, std::string> inventories_;  // container id -> its inventory's id
  // The item ids of the inventories that `item` added to, so that an id twice is found without
  // a walk of the whole box: by the inventory's slot, kept for as long as it is the same object
  // holding the items counted here (anything else that changes its items is read again).
  struct ItemIds {
    int32_t serial = -1;
    int32_t count = -1;
    std::unordered_set<std::string> ids;
  };
  std::unordered_map<int32_t, ItemIds> item_ids_;
  std::function<void()> between_ticks_;
  bool passing_time_ = false;
};

}  // namespace mendwell::sim

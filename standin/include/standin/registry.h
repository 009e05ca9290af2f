// The host's command registry, its ICommands: what plugins registered, the calls they made on
// it, and the chat and console lines the game hands to what they registered.
#pragma once

#include <arkapi/api.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "standin/export.h"

namespace standin {

class HostControl;

// One call a plugin made on the host's command registry or timer.
struct HostCall {
  std::string op;     // "AddChatCommand", "RemoveOnTimerCallback", "DelayExecute", ...
  std::string name;   // the command name or id; the delay for "DelayExecute"
  bool found = true;  // for removals: whether there was something to remove
};

// The lists of every kind, which only the stand-in's own code sees (registry.h of its sources).
struct RegistryLists;

class STANDIN_EXPORT Registry final : public ArkApi::ICommands {
 public:
  explicit Registry(HostControl& host);
  ~Registry() override;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // A chat line typed by the player: the chat command that the line names, then every
  // chat-message callback, told whether a command took the line; true when a command took it.
  bool Chat(AShooterPlayerController* player, std::string_view line);
  // A console command run by the player, or with no player; true when a command took it.
  bool Console(AShooterPlayerController* player, std::string_view line);

  // The names registered now, of each kind, in the order they were registered.
  std::vector<std::string> ChatCommands() const;
  std::vector<std::string> ConsoleCommands() const;
  std::vector<std::string> RconCommands() const;
  std::vector<std::string> TickCallbacks() const;
  std::vector<std::string> TimerCallbacks() const;
  std::vector<std::string> ChatMessageCallbacks() const;

  const std::vector<HostCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // ICommands, in the host's table order
  void AddChatCommand(const FString& command, const ChatCommandHandler& callback) override;
  void AddConsoleCommand(const FString& command, const ConsoleCommandHandler& callback) override;
  void AddRconCommand(const FString& command, const RconCommandHandler& callback) override;
  void AddOnTickCallback(const FString& id, const TickHandler& callback) override;
  void AddOnTimerCallback(const FString& id, const TimerHandler& callback) override;
  void AddOnChatMessageCallback(const FString& id, const ChatMessageHandler& callback) override;
  bool RemoveChatCommand(const FString& command) override;
  bool RemoveConsoleCommand(const FString& command) override;
  bool RemoveRconCommand(const FString& command) override;
  bool RemoveOnTickCallback(const FString& id) override;
  bool RemoveOnTimerCallback(const FString& id) override;
  bool RemoveOnChatMessageCallback(const FString& id) override;

  // ---- For the host's other pieces

  RegistryLists& Lists() { return *lists_; }
  const RegistryLists& Lists() const { return *lists_; }
  void Record(std::string op, std::string name, bool found = true);
  // A timer callback of the host's own code, registered as the host registers its own: at the
  // end of the list, under a name any plugin may also take, and not among a plugin's calls.
  void AddHostTimerCallback(std::string name, const TimerHandler& callback);
  // Drops every registration and record; the handlers of modules that are gone are parked.
  void Reset();

 private:
  HostControl& host_;
  std::unique_ptr<RegistryLists> lists_;
  std::vector<HostCall> calls_;
  uint64_t serial_ = 0;
};

}  // namespace standin

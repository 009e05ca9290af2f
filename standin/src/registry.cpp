// The host's registry: registrations as plugins make them, and lines as the game hands them on.
#include <algorithm>
#include <new>
#include <optional>

#include <utf8/ascii.h>

#include "registry.h"
#include "standin/control.h"

namespace standin {
namespace {

// A line the host hands a handler: the record and its text on the game's allocator, freed as
// soon as the call returns (or throws), so that a pointer kept past the call reads freed memory.
class HandedLine {
 public:
  explicit HandedLine(std::string_view text)
      : record_(new (allocator().Malloc(sizeof(FString))) FString{}) {
    AssignString(*record_, text);
  }
  ~HandedLine() {
    FreeString(*record_);
    record_->~FString();
    allocator().Free(record_);
  }
  HandedLine(const HandedLine&) = delete;
  HandedLine& operator=(const HandedLine&) = delete;
  FString* Get() const { return record_; }

 private:
  FString* record_;
};

}  // namespace

std::string Lower(std::string_view text) { return mendwell::ascii::Lower(text); }

Registry::Registry(HostControl& host) : host_(host), lists_(std::make_unique<RegistryLists>()) {}
Registry::~Registry() = default;

namespace {

// As the host: any name is taken, however often. One that another module's entry holds already
// is said in the log, as only the first entry of a name is ever called or removed.
template <typename Handler>
void Add(Registry& registry, HostControl& host, uint64_t serial, Registrations<Handler>& list,
         const char* op, const FString& name, const Handler& callback) {
  Modules& modules = host.Modules();
  modules.Called("the host's ", op);
  std::string text = ToUtf8(name);
  registry.Record(op, text);
  const uint64_t caller = modules.Running();
  if (const auto* first = list.First(text); first != nullptr && first->owner != caller) {
    host.Log().Write(kLogWarn, Who(modules, caller) + " registers the " + list.Kind() + " \"" +
                                   text + "\" under the name of the " +
                                   Describe(list, modules, *first) +
                                   ": the real host calls and removes only the first entry of "
                                   "a name, whoever added it");
  }
  list.Add(serial, std::move(text), callback, caller, modules.NameOf(caller));
}

// As the host: the first entry of the name goes, whoever added it. Where that is not the caller's
// own, a live server breaks, and so it is reported: another module loses its handler, or the
// handler of a module that is gone is destroyed, which runs its unloaded code.
template <typename Handler>
bool Remove(Registry& registry, HostControl& host, Registrations<Handler>& list, const char* op,
            const FString& name) {
  Modules& modules = host.Modules();
  modules.Called("the host's ", op);
  std::string text = ToUtf8(name);
  std::optional<Registered<Handler>> removed = list.RemoveFirst(text);
  registry.Record(op, text, removed.has_value());
  if (!removed) return false;
  const uint64_t caller = modules.Running();
  if (removed->owner != caller) {
    std::string report = Who(modules, caller) + "'s " + op + "(\"" + text + "\") took the " +
                         Describe(list, modules, *removed) + ", the first of that name";
    if (modules.IsGone(removed->owner)) {
      report += "; the real host destroys its handler, which calls unloaded code";
      Abandon(std::move(removed->handler));
    } else {
      report +=
          ": the real host removes the first entry of a name, whoever added it, so that "
          "handler is gone";
      if (list.Owns(caller, text)) report += " and the caller's own stays registered";
    }
    host.Violations().Add(report);
  }
  return true;
}

}  // namespace

void Registry::AddChatCommand(const FString& command, const ChatCommandHandler& callback) {
  Add(*this, host_, ++serial_, lists_->chat, "AddChatCommand", command, callback);
}
void Registry::AddConsoleCommand(const FString& command, const ConsoleCommandHandler& callback) {
  Add(*this, host_, ++serial_, lists_->console, "AddConsoleCommand", command, callback);
}
void Registry::AddRconCommand(const FString& command, const RconCommandHandler& callback) {
  Add(*this, host_, ++serial_, lists_->rcon, "AddRconCommand", command, callback);
}
void Registry::AddOnTickCallback(const FString& id, const TickHandler& callback) {
  Add(*this, host_, ++serial_, lists_->ticks, "AddOnTickCallback", id, callback);
}
void Registry::AddOnTimerCallback(const FString& id, const TimerHandler& callback) {
  Add(*this, host_, ++serial_, lists_->timers, "AddOnTimerCallback", id, callback);
}
void Registry::AddOnChatMessageCallback(const FString& id, const ChatMessageHandler& callback) {
  Add(*this, host_, ++serial_, lists_->chat_messages, "AddOnChatMessageCallback", id, callback);
}
bool Registry::RemoveChatCommand(const FString& command) {
  return Remove(*this, host_, lists_->chat, "RemoveChatCommand", command);
}
bool Registry::RemoveConsoleCommand(const FString& command) {
  return Remove(*this, host_, lists_->console, "RemoveConsoleCommand", command);
}
bool Registry::RemoveRconCommand(const FString& command) {
  return Remove(*this, host_, lists_->rcon, "RemoveRconCommand", command);
}
bool Registry::RemoveOnTickCallback(const FString& id) {
  return Remove(*this, host_, lists_->ticks, "RemoveOnTickCallback", id);
}
bool Registry::RemoveOnTimerCallback(const FString& id) {
  return Remove(*this, host_, lists_->timers, "RemoveOnTimerCallback", id);
}
bool Registry::RemoveOnChatMessageCallback(const FString& id) {
  return Remove(*this, host_, lists_->chat_messages, "RemoveOnChatMessageCallback", id);
}

// As the host's hook of the game's chat: the chat command that the line names, then every
// chat-message callback, told whether a command took the line.
bool Registry::Chat(AShooterPlayerController* player, std::string_view line) {
  // The host's spam check (HooksImpl.cpp): a player's line within a second of the last one it
  // took reaches no plugin and no one. The mark is the world's clock, so a line at its start
  // leaves none, as the host tests for a last time above zero.
  if (player != nullptr) {
    const auto now = static_cast<double>(host_.Timer().Now());
    if (player->LastChatMessageTime > 0 && now - player->LastChatMessageTime < 1.0) {
      host_.Print("[chat] " + player->Id + ": " + std::string(line) +
                  " (dropped by the host: within a second of the player's last line)");
      return false;
    }
    player->LastChatMessageTime = now;
  }
  bool taken = false;
  bool kept_back = false;
  {
    const HandedLine message(line);
    taken = RunCommand(host_, lists_->chat, line, [&](const ChatCommandHandler& handler) {
      handler(player, message.Get(), EChatSendMode::GlobalChat);
    });
    RunRound(host_, lists_->chat_messages, [&](const ChatMessageHandler& callback) {
      kept_back |= callback(player, message.Get(), EChatSendMode::GlobalChat, false, taken);
    });
  }
  if (!taken && !kept_back) {
    host_.Print("[chat] " + (player ? player->Id : std::string("?")) + ": " + std::string(line));
  }
  return taken;
}

bool Registry::Console(AShooterPlayerController* player, std::string_view line) {
  const HandedLine command(line);
  return RunCommand(host_, lists_->console, line, [&](const ConsoleCommandHandler& handler) {
    handler(player, command.Get(), false);
  });
}

std::vector<std::string> Registry::ChatCommands() const { return lists_->chat.Names(); }
std::vector<std::string> Registry::ConsoleCommands() const { return lists_->console.Names(); }
std::vector<std::string> Registry::RconCommands() const { return lists_->rcon.Names(); }
std::vector<std::string> Registry::TickCallbacks() const { return lists_->ticks.Names(); }
std::vector<std::string> Registry::TimerCallbacks() const { return lists_->timers.Names(); }
std::vector<std::string> Registry::ChatMessageCallbacks() const {
  return lists_->chat_messages.Names();
}

void Registry::AddHostTimerCallback(std::string name, const TimerHandler& callback) {
  lists_->timers.Add(++serial_, std::move(name), callback, 0, {});
}

void Registry::Record(std::string op, std::string name, bool found) {
  calls_.push_back({std::move(op), std::move(name), found});
}

void Registry::Reset() {
  const Modules& modules = host_.Modules();
  lists_->ForEachKind(
      [&](auto& list) { list.Clear([&](uint64_t owner) { return modules.IsGone(owner); }); });
  calls_.clear();
}

}  // namespace standin

// The host's registry: registrations as plugins make them, and lines as the game hands them on.
#include <algorithm>
#include <new>

#include <utf8/ascii.h>

#include "registry.h"
#include "standin/control.h"

namespace standin {
namespace {

// A line the host hands a handler: the record and its text on the game's allocator, freed as
// soon as the call returns (or throws), so that a pointer kept past the call reads freed memory.
class HandedLine {
 public:
  // The record's own memory comes from the game's allocator, and placement new builds an empty
  // FString in it before AssignString fills it, so AssignString never sees raw memory.
  explicit HandedLine(std::string_view text)
      : record_(new (allocator().Malloc(sizeof(FString))) FString{}) {
    AssignString(*record_, text);
  }
  // The order matters: the text is freed through the record, then the record is destroyed, and its
  // memory goes back last. Giving the memory back first would leave the other two steps working on
  // a freed block.
  ~HandedLine() {
    FreeString(*record_);
    record_->~FString();
    allocator().Free(record_);
  }
  // A copy would hold the same pointer, and both destructors would free it.
  HandedLine(const HandedLine&) = delete;
  HandedLine& operator=(const HandedLine&) = delete;
  // The record stays owned by this object; a handler may use the pointer during its call but must
  // not free it.
  FString* Get() const { return record_; }

 private:
  FString* record_;
};

}  // namespace

std::string Lower(std::string_view text) { return mendwell::ascii::Lower(text); }

Registry::Registry(HostControl& host) : host_(host), lists_(std::make_unique<RegistryLists>()) {}
Registry::~Registry() = default;

namespace {

// Shared by the six registration methods. The call is recorded with a copy of the name before the
// name is moved into the list; swapped, the record would get a moved-from string. The entry is
// tagged with the module running now, which Chat and Console later hand to RunAs as its owner.
template <typename Handler>
void Add(Registry& registry, Modules& modules, uint64_t serial, Registrations<Handler>& list,
         const char* op, const FString& name, const Handler& callback) {
  modules.Called("the host's ", op);
  std::string text = ToUtf8(name);
  registry.Record(op, text);
  list.Add(serial, std::move(text), callback, modules.Running());
}

// The counterpart of Add. The record is made after the removal because it carries the outcome, so
// a name that was not found still leaves a call, with found false. The running module is not
// passed to the list: removal goes by name alone.
template <typename Handler>
bool Remove(Registry& registry, const Modules& modules, Registrations<Handler>& list,
            const char* op, const FString& name) {
  modules.Called("the host's ", op);
  std::string text = ToUtf8(name);
  const bool found = list.RemoveFirst(text);
  registry.Record(op, std::move(text), found);
  return found;
}

}  // namespace

// One counter serves all six kinds, so serials order registrations across the lists: with the
// counter at 4, a chat command gets 5 and a timer callback added next gets 6.
void Registry::AddChatCommand(const FString& command, const ChatCommandHandler& callback) {
  Add(*this, host_.Modules(), ++serial_, lists_->chat, "AddChatCommand", command, callback);
}
void Registry::AddConsoleCommand(const FString& command, const ConsoleCommandHandler& callback) {
  Add(*this, host_.Modules(), ++serial_, lists_->console, "AddConsoleCommand", command, callback);
}
void Registry::AddRconCommand(const FString& command, const RconCommandHandler& callback) {
  Add(*this, host_.Modules(), ++serial_, lists_->rcon, "AddRconCommand", command, callback);
}
void Registry::AddOnTickCallback(const FString& id, const TickHandler& callback) {
  Add(*this, host_.Modules(), ++serial_, lists_->ticks, "AddOnTickCallback", id, callback);
}
void Registry::AddOnTimerCallback(const FString& id, const TimerHandler& callback) {
  Add(*this, host_.Modules(), ++serial_, lists_->timers, "AddOnTimerCallback", id, callback);
}
// The id names the callback for removal and listing; Chat calls these callbacks whatever the line
// says.
void Registry::AddOnChatMessageCallback(const FString& id, const ChatMessageHandler& callback) {
  Add(*this, host_.Modules(), ++serial_, lists_->chat_messages, "AddOnChatMessageCallback", id,
      callback);
}
bool Registry::RemoveChatCommand(const FString& command) {
  return Remove(*this, host_.Modules(), lists_->chat, "RemoveChatCommand", command);
}
bool Registry::RemoveConsoleCommand(const FString& command) {
  return Remove(*this, host_.Modules(), lists_->console, "RemoveConsoleCommand", command);
}
bool Registry::RemoveRconCommand(const FString& command) {
  return Remove(*this, host_.Modules(), lists_->rcon, "RemoveRconCommand", command);
}
bool Registry::RemoveOnTickCallback(const FString& id) {
  return Remove(*this, host_.Modules(), lists_->ticks, "RemoveOnTickCallback", id);
}
bool Registry::RemoveOnTimerCallback(const FString& id) {
  return Remove(*this, host_.Modules(), lists_->timers, "RemoveOnTimerCallback", id);
}
bool Registry::RemoveOnChatMessageCallback(const FString& id) {
  return Remove(*this, host_.Modules(), lists_->chat_messages, "RemoveOnChatMessageCallback", id);
}

// As the host's hook of the game's chat: the chat command that the line names, then every
// chat-message callback, told whether a command took the line.
bool Registry::Chat(AShooterPlayerController* player, std::string_view line) {
  bool taken = false;
  bool kept_back = false;
  {
    // One record serves the command and all callbacks, so a change one of them makes to the text
    // is seen by the next. The enclosing block frees it before anything is printed.
    const HandedLine message(line);
    if (const auto* entry = lists_->chat.Match(line)) {
      // Taken out of the entry before the call, since the handler may remove its own command while
      // it runs.
      auto handler = entry->handler;
      host_.Modules().RunAs(entry->owner,
                            [&] { (*handler)(player, message.Get(), EChatSendMode::GlobalChat); });
      taken = true;
    }
    lists_->chat_messages.ForEachStillThere([&](const auto& callback) {
      host_.Modules().RunAs(callback.owner, [&] {
        // The |= evaluates its right side even when kept_back is already true, so one callback's
        // answer does not stop the others: answers of true then false leave it true.
        kept_back |=
            (*callback.handler)(player, message.Get(), EChatSendMode::GlobalChat, false, taken);
      });
    });
  }
  // Printing uses the caller's line, as the handed record is gone by now. With no player, "hello"
  // prints as "[chat] ?: hello".
  if (!taken && !kept_back) {
    host_.Print("[chat] " + (player ? player->Id : std::string("?")) + ": " + std::string(line));
  }
  // Tells only whether a command matched: a line that a callback kept back still returns false.
  return taken;
}

bool Registry::Console(AShooterPlayerController* player, std::string_view line) {
  const auto* entry = lists_->console.Match(line);
  if (entry == nullptr) return false;
  // Built only after a match, so an unknown command allocates nothing. It lives until the return,
  // after the handler has finished.
  const HandedLine command(line);
  auto handler = entry->handler;
  host_.Modules().RunAs(entry->owner, [&] { (*handler)(player, command.Get(), false); });
  return true;
}

std::vector<std::string> Registry::ChatCommands() const { return lists_->chat.Names(); }
std::vector<std::string> Registry::ConsoleCommands() const { return lists_->console.Names(); }
std::vector<std::string> Registry::RconCommands() const { return lists_->rcon.Names(); }
std::vector<std::string> Registry::TickCallbacks() const { return lists_->ticks.Names(); }
std::vector<std::string> Registry::TimerCallbacks() const { return lists_->timers.Names(); }
std::vector<std::string> Registry::ChatMessageCallbacks() const {
  return lists_->chat_messages.Names();
}

void Registry::Record(std::string op, std::string name, bool found) {
  calls_.push_back({std::move(op), std::move(name), found});
}

// The serial counter is left alone, so registrations made after a reset continue the numbering.
void Registry::Reset() {
  lists_->ForEachKind([](auto& list) { list.Clear(); });
  calls_.clear();
}

}  // namespace standin

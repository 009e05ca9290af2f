// The stand-in host: registrations as plugins make them, and lines as the game hands them on.
#include <algorithm>
#include <new>

#include <utf8/ascii.h>

#include "host_impl.h"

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

HostImpl::HostImpl() : log_(current_module_, log_lines_) { Configure({}); }

void HostImpl::Configure(const HostOptions& options) {
  options_ = options;
  log_.Configure(options);
}

void HostImpl::AddChatCommand(const FString& command, const ChatCommandHandler& callback) {
  Add(registry_.chat, "AddChatCommand", command, callback);
}
void HostImpl::AddConsoleCommand(const FString& command, const ConsoleCommandHandler& callback) {
  Add(registry_.console, "AddConsoleCommand", command, callback);
}
void HostImpl::AddRconCommand(const FString& command, const RconCommandHandler& callback) {
  Add(registry_.rcon, "AddRconCommand", command, callback);
}
void HostImpl::AddOnTickCallback(const FString& id, const TickHandler& callback) {
  Add(registry_.ticks, "AddOnTickCallback", id, callback);
}
void HostImpl::AddOnTimerCallback(const FString& id, const TimerHandler& callback) {
  Add(registry_.timers, "AddOnTimerCallback", id, callback);
}
void HostImpl::AddOnChatMessageCallback(const FString& id, const ChatMessageHandler& callback) {
  Add(registry_.chat_messages, "AddOnChatMessageCallback", id, callback);
}
bool HostImpl::RemoveChatCommand(const FString& command) {
  return Remove(registry_.chat, "RemoveChatCommand", command);
}
bool HostImpl::RemoveConsoleCommand(const FString& command) {
  return Remove(registry_.console, "RemoveConsoleCommand", command);
}
bool HostImpl::RemoveRconCommand(const FString& command) {
  return Remove(registry_.rcon, "RemoveRconCommand", command);
}
bool HostImpl::RemoveOnTickCallback(const FString& id) {
  return Remove(registry_.ticks, "RemoveOnTickCallback", id);
}
bool HostImpl::RemoveOnTimerCallback(const FString& id) {
  return Remove(registry_.timers, "RemoveOnTimerCallback", id);
}
bool HostImpl::RemoveOnChatMessageCallback(const FString& id) {
  return Remove(registry_.chat_messages, "RemoveOnChatMessageCallback", id);
}

UWorld* HostImpl::GetWorld() const {
  Called("the host's GetWorld");
  return world().GameWorld();
}
AShooterGameMode* HostImpl::GetShooterGameMode() const {
  Called("the host's GetShooterGameMode");
  return nullptr;
}
ArkApi::ServerStatus HostImpl::GetStatus() const {
  Called("the host's GetStatus");
  return ArkApi::ServerStatus::Ready;
}
UShooterCheatManager* HostImpl::GetCheatManager() const {
  Called("the host's GetCheatManager");
  return nullptr;
}

// As the host's hook of the game's chat: the chat command that the line names, then every
// chat-message callback, told whether a command took the line.
bool HostImpl::Chat(AShooterPlayerController* player, std::string_view line) {
  bool taken = false;
  bool kept_back = false;
  {
    const HandedLine message(line);
    if (const auto* entry = registry_.chat.Match(line)) {
      auto handler = entry->handler;
      RunAs(entry->owner, [&] { (*handler)(player, message.Get(), EChatSendMode::GlobalChat); });
      taken = true;
    }
    registry_.chat_messages.ForEachStillThere([&](const auto& callback) {
      RunAs(callback.owner, [&] {
        kept_back |=
            (*callback.handler)(player, message.Get(), EChatSendMode::GlobalChat, false, taken);
      });
    });
  }
  if (!taken && !kept_back) {
    Print("[chat] " + (player ? player->Id : std::string("?")) + ": " + std::string(line));
  }
  return taken;
}

bool HostImpl::Console(AShooterPlayerController* player, std::string_view line) {
  const auto* entry = registry_.console.Match(line);
  if (entry == nullptr) return false;
  const HandedLine command(line);
  auto handler = entry->handler;
  RunAs(entry->owner, [&] { (*handler)(player, command.Get(), false); });
  return true;
}

bool HostImpl::Rcon(std::string_view line, int32_t id) {
  // A command that no plugin takes gets no answer: what an earlier one got is no answer to it.
  rcon_answers_.clear();
  const auto* entry = registry_.rcon.Match(line);
  if (entry == nullptr) return false;
  RCONClientConnection connection;
  RCONPacket packet;
  packet.Id = id;
  packet.Type = 2;  // SERVERDATA_EXECCOMMAND
  packet.Length = static_cast<int32_t>(line.size()) + 10;
  struct FreedAfter {
    FString& body;
    ~FreedAfter() { FreeString(body); }
  } freed{packet.Body};
  AssignString(packet.Body, line);
  auto handler = entry->handler;
  RunAs(entry->owner, [&] { (*handler)(&connection, &packet, world().GameWorld()); });
  for (const auto& [answer_id, text] : connection.Replies) {
    // The client matches an answer to its request by the id.
    if (answer_id != id) {
      Violation("an RCON answer went out with the id " + std::to_string(answer_id) +
                " to the request " + std::to_string(id) + "; the client would not match it");
    }
    rcon_answers_.push_back(text);
  }
  return true;
}

bool HostImpl::IsHidden(std::string_view name) const {
  return !hidden_.empty() && hidden_.count(name) != 0;
}

std::vector<std::string> HostImpl::UnknownMembers() const {
  return {unknown_members_.begin(), unknown_members_.end()};
}

void HostImpl::SetEventPrinter(std::function<void(const std::string&)> printer) {
  printer_ = std::move(printer);
}

void HostImpl::Print(const std::string& line) const {
  if (printer_) printer_(line);
}

void HostImpl::Record(std::string op, std::string name, bool found) {
  calls_.push_back({std::move(op), std::move(name), found});
}

void HostImpl::Reset() {
  registry_.ForEachKind([](auto& list) { list.Clear(); });
  rcon_answers_.clear();
  unknown_members_.clear();
  // Pending runs of unloaded modules hold code that is gone.
  delayed_.Clear([this](uint64_t owner) { return IsGone(owner); });
  violations_.clear();
  calls_.clear();
  log_lines_.clear();
  hidden_.clear();
  printer_ = nullptr;
  now_ = 0;
}

HostControl::HostControl() : impl_(std::make_unique<HostImpl>()) {}
HostControl::~HostControl() = default;

void HostControl::Configure(const HostOptions& options) { impl_->Configure(options); }
const HostOptions& HostControl::Options() const { return impl_->Options(); }
bool HostControl::LoadModule(const std::string& name, const std::string& path, std::string* error) {
  return impl_->LoadModule(name, path, error);
}
bool HostControl::UnloadModule(const std::string& name) { return impl_->UnloadModule(name); }
bool HostControl::IsLoaded(const std::string& name) const { return impl_->IsLoaded(name); }
std::vector<std::string> HostControl::LoadedModules() const { return impl_->LoadedModules(); }
void HostControl::EndProcess() { impl_->EndProcess(); }
bool HostControl::Chat(AShooterPlayerController* player, std::string_view line) {
  return impl_->Chat(player, line);
}
bool HostControl::Console(AShooterPlayerController* player, std::string_view line) {
  return impl_->Console(player, line);
}
bool HostControl::Rcon(std::string_view line, int32_t id) { return impl_->Rcon(line, id); }
const std::vector<std::string>& HostControl::RconAnswers() const { return impl_->RconAnswers(); }
void HostControl::Advance(int seconds) { impl_->Advance(seconds); }
int64_t HostControl::Now() const { return impl_->Now(); }
const std::vector<HostCall>& HostControl::Calls() const { return impl_->Calls(); }
void HostControl::ClearCalls() { impl_->ClearCalls(); }
std::vector<std::string> HostControl::ChatCommands() const {
  return impl_->Registered().chat.Names();
}
std::vector<std::string> HostControl::ConsoleCommands() const {
  return impl_->Registered().console.Names();
}
std::vector<std::string> HostControl::RconCommands() const {
  return impl_->Registered().rcon.Names();
}
std::vector<std::string> HostControl::TickCallbacks() const {
  return impl_->Registered().ticks.Names();
}
std::vector<std::string> HostControl::TimerCallbacks() const {
  return impl_->Registered().timers.Names();
}
std::vector<std::string> HostControl::ChatMessageCallbacks() const {
  return impl_->Registered().chat_messages.Names();
}
size_t HostControl::PendingDelayedRuns() const { return impl_->PendingDelayedRuns(); }
const std::vector<std::string>& HostControl::Violations() const { return impl_->Violations(); }
void HostControl::ClearViolations() { impl_->ClearViolations(); }
void HostControl::AddViolation(const std::string& text) { impl_->Violation(text); }
const std::vector<LogLine>& HostControl::LogLines() const { return impl_->LogLines(); }
void HostControl::ClearLog() { impl_->ClearLog(); }
void HostControl::Log(int level, std::string_view text) { impl_->Log().Write(level, text); }
void HostControl::HideMember(const std::string& name) { impl_->HideMember(name); }
void HostControl::ShowAllMembers() { impl_->ShowAllMembers(); }
void HostControl::NoteUnknownMember(const std::string& name) { impl_->NoteUnknownMember(name); }
std::vector<std::string> HostControl::UnknownMembers() const { return impl_->UnknownMembers(); }
bool HostControl::IsHidden(std::string_view name) const { return impl_->IsHidden(name); }
void HostControl::SetEventPrinter(std::function<void(const std::string&)> printer) {
  impl_->SetEventPrinter(std::move(printer));
}
void HostControl::Print(const std::string& line) const { impl_->Print(line); }
void HostControl::Reset() { impl_->Reset(); }

HostControl& host() {
  static HostControl* instance = new HostControl;
  return *instance;
}

}  // namespace standin

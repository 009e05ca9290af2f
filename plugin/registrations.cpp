// What one load registered with the host, each registration with its own way out again.
#include "plugin/registrations.h"

#include <tuple>

#include "host/string.h"

namespace mendwell {
namespace {

using Commands = ArkApi::ICommands;

// A kind of handler's entry in the host's registry: the call that puts one in, and the one that
// takes it out.
template <typename Handler>
struct HostEntry {
  void (Commands::*add)(const FString& name, const Handler& handler);
  Registration::Remove remove;
};

// One row per kind.
constexpr std::tuple kHostEntries{
    HostEntry<ConsoleCommandHandler>{&Commands::AddConsoleCommand, &Commands::RemoveConsoleCommand},
    HostEntry<RconCommandHandler>{&Commands::AddRconCommand, &Commands::RemoveRconCommand},
    HostEntry<ChatCommandHandler>{&Commands::AddChatCommand, &Commands::RemoveChatCommand},
    HostEntry<TimerHandler>{&Commands::AddOnTimerCallback, &Commands::RemoveOnTimerCallback},
};

template <typename Handler>
constexpr const HostEntry<Handler>& EntryFor() {
  return std::get<HostEntry<Handler>>(kHostEntries);
}

}  // namespace

void Registration::Withdraw() const {
  (ArkApi::GetCommands().*remove_)(host::String::FromNarrow(name_).Get());
}

template <typename Handler>
void Registrations::Add(const std::string& name, const Handler& handler) {
  (ArkApi::GetCommands().*EntryFor<Handler>().add)(host::String::FromNarrow(name).Get(), handler);
  made_.emplace_back(name, EntryFor<Handler>().remove);
}

template void Registrations::Add(const std::string&, const ConsoleCommandHandler&);
template void Registrations::Add(const std::string&, const RconCommandHandler&);
template void Registrations::Add(const std::string&, const ChatCommandHandler&);
template void Registrations::Add(const std::string&, const TimerHandler&);

void Registrations::WithdrawAll() {
  for (const Registration& registration : made_) registration.Withdraw();
  made_.clear();
}

std::string_view Registrations::ChatCommand() const {
  for (const Registration& registration : made_) {
    if (registration.RemovedBy(EntryFor<ChatCommandHandler>().remove)) return registration.Name();
  }
  return {};
}

}  // namespace mendwell

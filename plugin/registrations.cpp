// What one load registered with the host, each registration with its own way out again.
#include "plugin/registrations.h"

#include <tuple>
#include <utility>

#include "host/logger.h"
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
  if (!(ArkApi::GetCommands().*remove_)(host::String::FromEngineName(name_).Get())) {
    LogError("The host had no handler to withdraw under " + name_);
  }
}

template <typename Handler>
void Registrations::Add(const std::string& name, const Handler& handler) {
  // Everything that can fail comes first: once the host holds the handler, listing it cannot.
  Registration made(name, EntryFor<Handler>().remove);
  made_.reserve(made_.size() + 1);
  (ArkApi::GetCommands().*EntryFor<Handler>().add)(host::String::FromEngineName(name).Get(),
                                                   handler);
  made_.push_back(std::move(made));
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

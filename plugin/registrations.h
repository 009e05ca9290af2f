// What one load registered with the host, each registration with its own way out again.
#pragma once

#include <arkapi/api.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mendwell {

// One handler the host holds under `Name()`, and the one call that takes it out of the host's
// registry again.
class Registration {
 public:
  using Remove = bool (ArkApi::ICommands::*)(const FString& name);

  Registration(std::string name, Remove remove) : name_(std::move(name)), remove_(remove) {}

  const std::string& Name() const { return name_; }
  // Whether `remove` is what takes it out: which kind of handler it is.
  bool RemovedBy(Remove remove) const { return remove_ == remove; }
  // Takes the handler out of the host's registry, under the name it went in with; a host that
  // holds none there is logged as an error, as something else took it out.
  void Withdraw() const;

 private:
  std::string name_;
  Remove remove_;
};

// The registrations of one load, in the order it made them. Only what reached the host is listed,
// so that a load that fails halfway withdraws exactly what it made.
class Registrations {
 public:
  Registrations() = default;
  Registrations(const Registrations&) = delete;
  Registrations& operator=(const Registrations&) = delete;

  // Registers `handler` under `name` in the host's entry for its kind: a console, RCON or chat
  // command, or a timer callback.
  template <typename Handler>
  void Add(const std::string& name, const Handler& handler);

  // Takes every one out, in the order they were made, and forgets them.
  void WithdrawAll();

  // The name the chat command was registered under, the one players type until the next load;
  // empty before it is registered.
  std::string_view ChatCommand() const;

 private:
  std::vector<Registration> made_;
};

}  // namespace mendwell

// The registry's lists: what plugins registered, one list per kind, each kept by the same rules.
#pragma once

#include <arkapi/api.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "abandon.h"

namespace standin {

// Letter case does not count in the host's names.
std::string Lower(std::string_view text);

// Owners are module instances, so that a module loaded again under its name owns nothing of
// its earlier load; 0 is code linked into the host.
// A handler is copied once, when it is registered, and from then on reached through a shared
// pointer: moving or destroying a std::function runs the code of the module that made it, which
// must never happen once that module is gone.
template <typename Handler>
struct Registered {
  uint64_t serial;
  std::string name;
  std::shared_ptr<const Handler> handler;
  uint64_t owner;
};

// The entries of one kind, in the order they were registered.
template <typename Handler>
class Registrations {
 public:
  // `kind` names an entry in a report: "chat command", "timer callback".
  explicit Registrations(const char* kind) : kind_(kind) {}

  const char* Kind() const { return kind_; }
  bool IsEmpty() const { return entries_.empty(); }

  void Add(uint64_t serial, std::string name, const Handler& handler, uint64_t owner) {
    entries_.push_back({serial, std::move(name), std::make_shared<const Handler>(handler), owner});
  }

  // Removes the first entry of this name; false when there is none.
  bool RemoveFirst(std::string_view name) {
    const std::string key = Lower(name);
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto& entry) { return Lower(entry.name) == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }

  // The first entry named by the line's first word; null when none is.
  const Registered<Handler>* Match(std::string_view line) const {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return nullptr;
    const size_t end = line.find(' ', start);
    const std::string word =
        Lower(line.substr(start, end == std::string_view::npos ? end : end - start));
    for (const auto& entry : entries_) {
      if (Lower(entry.name) == word) return &entry;
    }
    return nullptr;
  }

  // Each entry as the list stands now, skipping any that an earlier call removed.
  template <typename Call>
  void ForEachStillThere(Call call) const {
    const std::vector<Registered<Handler>> snapshot = entries_;
    for (const auto& entry : snapshot) {
      const bool still_there = std::any_of(entries_.begin(), entries_.end(),
                                           [&](const auto& e) { return e.serial == entry.serial; });
      if (still_there) call(entry);
    }
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : entries_) names.push_back(entry.name);
    return names;
  }

  // Takes out what `owner` registered and returns their names. Their handlers are parked,
  // never destroyed: only emptied entries are.
  std::vector<std::string> TakeOutOwnedBy(uint64_t owner) {
    std::vector<std::string> names;
    for (auto& entry : entries_) {
      if (entry.owner != owner) continue;
      names.push_back(entry.name);
      Abandon(std::move(entry.handler));
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry.owner == owner; }),
                   entries_.end());
    return names;
  }

  // An unloaded module's entries went at its unload, so what is here has its code mapped.
  void Clear() { entries_.clear(); }

 private:
  const char* kind_;
  std::vector<Registered<Handler>> entries_;
};

// Every kind the host's ICommands registers, in its table's order.
struct RegistryLists {
  Registrations<ChatCommandHandler> chat{"chat command"};
  Registrations<ConsoleCommandHandler> console{"console command"};
  Registrations<RconCommandHandler> rcon{"rcon command"};
  Registrations<TickHandler> ticks{"tick callback"};
  Registrations<TimerHandler> timers{"timer callback"};
  Registrations<ChatMessageHandler> chat_messages{"chat-message callback"};

  template <typename Visit>
  void ForEachKind(Visit visit) {
    visit(chat);
    visit(console);
    visit(rcon);
    visit(ticks);
    visit(timers);
    visit(chat_messages);
  }
};

}  // namespace standin

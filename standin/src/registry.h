// The registry's lists: what plugins registered, one list per kind, each kept by the same rules.
#pragma once

#include <arkapi/api.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "abandon.h"
#include "standin/control.h"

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
  std::string module;  // the owner's name, for reports once it is gone; empty for the host
};

// The entries of one kind, in the order they were registered. As in the host, a name may be
// registered any number of times, by anyone; a lookup by name, ignoring letter case, finds the
// first entry of it, whoever added it.
template <typename Handler>
class Registrations {
 public:
  // `kind` names an entry in a report: "chat command", "timer callback".
  explicit Registrations(const char* kind) : kind_(kind) {}

  const char* Kind() const { return kind_; }
  bool IsEmpty() const { return entries_.empty(); }

  void Add(uint64_t serial, std::string name, const Handler& handler, uint64_t owner,
           std::string module) {
    entries_.push_back({serial, std::move(name), std::make_shared<const Handler>(handler), owner,
                        std::move(module)});
  }

  // The first entry of this name; null when there is none.
  const Registered<Handler>* First(std::string_view name) const {
    const auto it = FindFirst(name);
    return it == entries_.end() ? nullptr : &*it;
  }

  // Takes out the first entry of this name and hands it over; none when there is none.
  std::optional<Registered<Handler>> RemoveFirst(std::string_view name) {
    const auto it = FindFirst(name);
    if (it == entries_.end()) return std::nullopt;
    Registered<Handler> removed = std::move(*it);
    entries_.erase(it);
    return removed;
  }

  // The first entry named by the line's first word, the line split at spaces as the host splits
  // it; null when none is.
  const Registered<Handler>* Match(std::string_view line) const {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return nullptr;
    const size_t end = line.find(' ', start);
    return First(line.substr(start, end == std::string_view::npos ? end : end - start));
  }

  // The list as it stands: what a round of the host runs over.
  std::vector<Registered<Handler>> Copy() const { return entries_; }

  bool Holds(uint64_t serial) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& entry) { return entry.serial == serial; });
  }

  // True the first time only: a call into unloaded code is reported once per entry, as the
  // real host's first one would end the process.
  bool FirstReportOf(uint64_t serial) { return reported_.insert(serial).second; }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : entries_) names.push_back(entry.name);
    return names;
  }

  // Whether `owner` holds an entry of this name.
  bool Owns(uint64_t owner, std::string_view name) const {
    const std::string key = Lower(name);
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) {
      return entry.owner == owner && Lower(entry.name) == key;
    });
  }

  std::vector<std::string> NamesOwnedBy(uint64_t owner) const {
    std::vector<std::string> names;
    for (const auto& entry : entries_) {
      if (entry.owner == owner) names.push_back(entry.name);
    }
    return names;
  }

  // Takes out what the owners that `taken` picks registered. Their handlers are parked, never
  // destroyed: only emptied entries are.
  template <typename Pick>
  void TakeOut(Pick taken) {
    for (auto& entry : entries_) {
      if (taken(entry.owner)) Abandon(std::move(entry.handler));
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return taken(entry.owner); }),
                   entries_.end());
  }

  // Drops every entry; the handlers of the owners that `gone` picks are parked.
  template <typename Pick>
  void Clear(Pick gone) {
    TakeOut(gone);
    entries_.clear();
    reported_.clear();
  }

 private:
  auto FindFirst(std::string_view name) const {
    const std::string key = Lower(name);
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const auto& entry) { return Lower(entry.name) == key; });
  }

  const char* kind_;
  std::vector<Registered<Handler>> entries_;
  std::set<uint64_t> reported_;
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

// Whose an entry is, as a report names it: "the host", "module Broken", "unloaded module Broken".
inline std::string Who(const Modules& modules, uint64_t owner, const std::string& module) {
  if (owner == 0) return "the host";
  return (modules.IsGone(owner) ? "unloaded module " : "module ") + module;
}
// The same for the code that runs now, or any owner whose name the host still knows.
inline std::string Who(const Modules& modules, uint64_t owner) {
  return Who(modules, owner, modules.NameOf(owner));
}

template <typename Handler>
std::string Describe(const Registrations<Handler>& list, const Modules& modules,
                     const Registered<Handler>& entry) {
  return std::string(list.Kind()) + " \"" + entry.name + "\" of " +
         Who(modules, entry.owner, entry.module);
}

// Runs the command that the line's first word names, as the host does: the first entry of that
// name, whoever added it, called in the list itself, not in a copy, so that a command that
// withdraws itself while it runs destroys the handler that runs. False when no entry is named,
// or when the one named is of a module that is gone: that call is reported, never made.
template <typename Handler, typename Call>
bool RunCommand(HostControl& host, Registrations<Handler>& list, std::string_view line, Call call) {
  const Registered<Handler>* named = list.Match(line);
  if (named == nullptr) return false;
  Modules& modules = host.Modules();
  if (modules.IsGone(named->owner)) {
    if (list.FirstReportOf(named->serial)) {
      host.Violations().Add("the " + Describe(list, modules, *named) +
                            " is called; the real host would call unloaded code");
    }
    return false;
  }
  Registered<Handler> running = *named;
  modules.RunAs(running.owner, [&] { call(*running.handler); });
  if (!list.Holds(running.serial) && running.handler.use_count() == 1) {
    host.Violations().Add("the " + Describe(list, modules, running) +
                          " was withdrawn while it ran; the real host destroys the handler it "
                          "is running");
    if (modules.IsGone(running.owner)) Abandon(std::move(running.handler));
  }
  return true;
}

// Runs one round of callbacks as the host does: over a copy of the list taken as the round
// starts, so that a callback withdrawn during the round is still called in it, and is destroyed
// with the copy at its end. Where that callback's module is gone by then, the call and the
// destruction would run unloaded code: reported, once per entry, and never made.
template <typename Handler, typename Call>
void RunRound(HostControl& host, Registrations<Handler>& list, Call call) {
  Modules& modules = host.Modules();
  struct Round {
    Registrations<Handler>& list;
    HostControl& host;
    std::vector<Registered<Handler>> copy;
    ~Round() {
      for (auto& entry : copy) {
        if (entry.handler.use_count() != 1 || !host.Modules().IsGone(entry.owner)) continue;
        if (list.FirstReportOf(entry.serial)) {
          host.Violations().Add("the " + Describe(list, host.Modules(), entry) +
                                ", withdrawn during a round, is destroyed with the round's copy "
                                "of the list; the real host would call unloaded code");
        }
        Abandon(std::move(entry.handler));
      }
    }
  } round{list, host, list.Copy()};
  for (const auto& entry : round.copy) {
    if (!modules.IsGone(entry.owner)) {
      modules.RunAs(entry.owner, [&] { call(*entry.handler); });
    } else if (list.FirstReportOf(entry.serial)) {
      host.Violations().Add(
          "the " + Describe(list, modules, entry) +
          (list.Holds(entry.serial)
               ? " is called; the real host would call unloaded code"
               : " is called in the round it was withdrawn in, as the real host runs a round "
                 "over a copy of the list; the real host would call unloaded code"));
    }
  }
}

}  // namespace standin

// The command "Mendwell.Status", on the console and over RCON: what an operator asks first.
#include "plugin/status.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "config/config.h"
#include "host/messages.h"
#include "marking/tracked_containers.h"
#include "repair/sweep.h"

namespace mendwell {
namespace {

// Entries name the same box when their weak references are equal: no game call is needed.
int32_t DistinctBoxes(const TrackedList& list) {
  std::vector<FWeakObjectPtr> entries(list.begin(), list.end());
  const auto order = [](const FWeakObjectPtr& a, const FWeakObjectPtr& b) {
    return a.ObjectIndex != b.ObjectIndex ? a.ObjectIndex < b.ObjectIndex
                                          : a.ObjectSerialNumber < b.ObjectSerialNumber;
  };
  std::sort(entries.begin(), entries.end(), order);
  return static_cast<int32_t>(std::unique(entries.begin(), entries.end()) - entries.begin());
}

std::string SweepText(const SweepReport& sweep) {
  if (!sweep.ran) return "no sweep yet";
  std::string text = fmt::format("last sweep {} {}, asked {} {}, took {:.3f} ms", sweep.visited,
                                 sweep.visited == 1 ? "entry" : "entries", sweep.repairs,
                                 sweep.repairs == 1 ? "repair" : "repairs",
                                 static_cast<double>(sweep.nanoseconds) / 1e6);
  if (sweep.cut_short) {
    text += fmt::format(", cut short by the {} ms budget: next at entry {} of {}", *sweep.budget_ms,
                        sweep.next + 1, sweep.listed);
  } else if (sweep.budget_ms) {
    text += fmt::format(", within the {} ms budget", *sweep.budget_ms);
  }
  return text;
}

}  // namespace

std::string StatusText(const SweepReport& sweep) {
  const TrackedList& list = TrackedContainers();
  const int32_t boxes = DistinctBoxes(list);
  return fmt::format("Mendwell is {}, chat command \"{}\"; {} {} tracked ({} {}); {}",
                     IsEnabled() ? "enabled" : "disabled", ChatCommandName(), boxes,
                     boxes == 1 ? "box" : "boxes", list.Num(),
                     list.Num() == 1 ? "entry" : "entries", SweepText(sweep));
}

void StatusCommand(const SweepReport& sweep, APlayerController* controller) {
  host::SendServerMessage(reinterpret_cast<AShooterPlayerController*>(controller),
                          FColor{255, 255, 255, 255}, StatusText(sweep));
}

void StatusRconCommand(const SweepReport& sweep, RCONClientConnection* connection,
                       RCONPacket* request) {
  host::SendRconAnswer(connection, *request, StatusText(sweep));
}

}  // namespace mendwell

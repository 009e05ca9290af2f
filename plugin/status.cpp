// The command "Mendwell.Status", on the console and over RCON: what an operator asks first.
#include "plugin/status.h"

#include <optional>

#include <fmt/format.h>

#include <utf8/ascii.h>

#include "config/config.h"
#include "marking/tracked_containers.h"
#include "repair/sweep.h"
#include "text/engine_name.h"
#include "text/format.h"

namespace mendwell {
namespace {

// Reads the time against the budget: the sweep reads its clock after each item, so one that was
// not cut short may still have taken longer, by the item it was on. The place to go on from is
// the sweeper's own, which follows the list as boxes are switched off; the report's may be gone.
std::string SweepText(const Sweeper& sweeper) {
  const SweepReport& sweep = sweeper.LastReport();
  if (!sweep.ran) return "no sweep yet";
  std::string text = fmt::format("last sweep {} {}, asked {} {}, took {:.3f} ms", sweep.visited,
                                 sweep.visited == 1 ? "entry" : "entries", sweep.repairs,
                                 sweep.repairs == 1 ? "repair" : "repairs",
                                 static_cast<double>(sweep.nanoseconds) / 1e6);
  if (!sweep.budget_ms) return text;
  if (sweep.cut_short) {
    text += fmt::format(", cut short by the {} ms budget", *sweep.budget_ms);
    const std::optional<int32_t> next = ResumeIndex(sweeper.Bookmark());
    return text +
           (next ? fmt::format(": next at entry {} of {}", *next + 1, TrackedContainers().Num())
                 : std::string(": the next starts at the first entry"));
  }
  const bool within = static_cast<double>(sweep.nanoseconds) <= *sweep.budget_ms * 1e6;
  return text + fmt::format(", {} the {} ms budget", within ? "within" : "over", *sweep.budget_ms);
}

// The name the host holds against the one the configuration gives, as the host compares them: as
// registered, and ignoring letter case. A load registers the configured one, whether a
// "plugins.load" or an automatic reload of the module.
std::string CommandText(std::string_view in_use) {
  const std::string configured = text::EngineName<char>(ChatCommandName());
  if (ascii::SameIgnoringCase(configured, in_use)) {
    return fmt::format("chat command {}", text::QuotedName(in_use));
  }
  return fmt::format("chat command {} ({} from the next load)", text::QuotedName(in_use),
                     text::QuotedName(configured));
}

}  // namespace

std::string StatusText(const Sweeper& sweeper, const Registrations& registered) {
  TrackedList& list = TrackedContainers();
  // Boxes the game has destroyed are not counted, as the list leaves them out; their entries are,
  // until the sweep drops them.
  const int32_t boxes = list.LiveBoxes();
  return fmt::format("Mendwell is {}, {}; {} {} tracked ({} {}); {}",
                     IsEnabled() ? "enabled" : "disabled", CommandText(registered.ChatCommand()),
                     boxes, boxes == 1 ? "box" : "boxes", list.Num(),
                     list.Num() == 1 ? "entry" : "entries", SweepText(sweeper));
}

Answer StatusCommand(const CommandCall& call) {
  return Answer(StatusText(call.sweeper, call.registered));
}

}  // namespace mendwell

// The admin commands "Mendwell.List" and "Mendwell.Off".
#include "plugin/admin.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <utf8/ascii.h>

#include "config/config.h"
#include "host/game.h"
#include "host/logger.h"
#include "host/string.h"
#include "marking/marks.h"
#include "marking/toggle.h"
#include "marking/tracked_containers.h"
#include "text/format.h"

namespace mendwell {
namespace {

constexpr const char* kOffUsage = "Usage: Mendwell.Off <team number>|all";

// The list's boxes in its order, each once, gone ones left out: a copy, as switching off changes
// the list. Sorted aside, so that a big list costs n log n.
std::vector<std::pair<FWeakObjectPtr, APrimalStructureItemContainer*>> Boxes() {
  const TrackedList& list = TrackedContainers();
  // Kept sorted by EntryBefore, because the binary search below must use the same order; a slot's
  // position here is also its position in `seen`.
  const std::vector<FWeakObjectPtr> distinct = DistinctEntries({list.begin(), list.end()});
  std::vector<bool> seen(distinct.size());
  std::vector<std::pair<FWeakObjectPtr, APrimalStructureItemContainer*>> boxes;
  // Walking the list rather than `distinct` keeps the list's order. For a list B, A, B where A
  // sorts first, `distinct` is A, B: the first B marks slot 1 and is kept, A marks slot 0, and the
  // second B finds slot 1 marked and is skipped, giving B, A.
  for (const FWeakObjectPtr& entry : list) {
    const auto at = std::lower_bound(distinct.begin(), distinct.end(), entry, EntryBefore);
    const auto index = static_cast<size_t>(at - distinct.begin());
    if (seen[index]) continue;
    seen[index] = true;
    if (auto* container = ContainerOf(entry)) boxes.emplace_back(entry, container);
  }
  return boxes;
}

// A coordinate in whole units; "-0" would read as a place of its own.
std::string WholeUnits(float coordinate) {
  const double rounded = std::round(static_cast<double>(coordinate));
  return fmt::format("{:.0f}", rounded == 0 ? 0.0 : rounded);
}

// Where an admin finds the box: its root component's place. A list that cannot say where a box
// is still lists it.
std::string PlaceText(APrimalStructureItemContainer* container) {
  constexpr const char* kUnknown = ", place unknown";
  try {
    USceneComponent* root = host::RootComponent(reinterpret_cast<AActor*>(container));
    if (root == nullptr) return kUnknown;
    const FVector place = host::RelativeLocation(root);
    return fmt::format(" at {} {} {}", WholeUnits(place.X), WholeUnits(place.Y),
                       WholeUnits(place.Z));
  } catch (const host::MissingMember& missing) {
    LogErrorOnce(missing.what());
    return kUnknown;
  }
}

std::string BoxLine(APrimalStructureItemContainer* container) {
  int32_t items = 0;
  int32_t damaged = 0;
  if (UPrimalInventoryComponent* inventory = host::Inventory(container)) {
    // A copy: the game's list may change while the game is asked about its items.
    const TArray<UPrimalItem*>& held = host::InventoryItems(inventory);
    const std::vector<UPrimalItem*> copy(held.Data, held.Data + std::max(held.ArrayNum, 0));
    items = static_cast<int32_t>(copy.size());
    for (UPrimalItem* item : copy) {
      if (item != nullptr && !host::IsBlueprint(item) && !host::IsEngram(item) &&
          host::CanRepair(item)) {
        ++damaged;
      }
    }
  }
  return fmt::format("{} (team {}){}: {} {}, {} damaged",
                     text::QuotedName(ShownName(container).View()),
                     host::TargetingTeam(reinterpret_cast<AActor*>(container)),
                     PlaceText(container), items, items == 1 ? "item" : "items", damaged);
}

// The word after the command's name: a team number, "all" (nothing), or neither.
struct OffTarget {
  // Tells a rejected word from "all": both leave `team` empty, so a caller that looked at `team`
  // alone would take a typing error for every team. A default-made target is a rejected one.
  bool valid = false;
  std::optional<int32_t> team;  // none: every team
};

// "all" in any letter case, as the host matches the command's own name.
bool IsAll(std::string_view word) { return ascii::SameIgnoringCase(word, "all"); }

OffTarget ParseTarget(std::string_view command) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < command.size()) {
    const size_t start = command.find_first_not_of(" \t", at);
    // Only blanks are left after the last word.
    if (start == std::string_view::npos) break;
    // The last word has no blank after it, so the search gives npos, the largest size_t, and the
    // minimum brings it back to the end of the text.
    const size_t end = std::min(command.find_first_of(" \t", start), command.size());
    words.push_back(command.substr(start, end - start));
    at = end;
  }
  // A missing word or an extra one is refused, so "Mendwell.Off 12 13" gets the usage rather than
  // switching off team 12.
  if (words.size() != 2) return {};
  const std::string_view word = words[1];
  if (IsAll(word)) return {true, std::nullopt};
  int32_t team = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), team);
  // from_chars stops at the first character that doesn't fit, so "12x" reads as 12 with `end`
  // short of the word's end, and is refused. A number too large for int32_t sets `error`; "-3"
  // parses and falls to the sign test. Team 0 is accepted.
  if (error != std::errc() || end != word.data() + word.size() || team < 0) return {};
  return {true, team};
}

// The boxes an Off's log line names (as text::QuotedName quotes them), then how many more it
// switched off.
std::string NamedBoxes(const std::vector<std::string>& names, int32_t switched) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? ": " : ", ") + name;
  const int64_t more = static_cast<int64_t>(switched) - static_cast<int64_t>(names.size());
  if (more > 0) text += fmt::format(" and {} more", more);
  return text;
}

}  // namespace

Answer OffCommand(const CommandCall& call) {
  const std::string command = call.Typed();
  const OffTarget target = ParseTarget(command);
  if (!target.valid) return Answer(kOffUsage);
  const BookmarkToMove sweep_bookmark = call.sweeper.BookmarkForRemovals();
  const bool logged = IsLoggingSwitches();
  std::vector<std::string> names;
  // Every box's marks go first, then their entries in one pass over the list, whatever stops the
  // marks halfway: the list never holds a box this command has switched off.
  std::vector<FWeakObjectPtr> off;
  const auto untrack = [&off, &target, sweep_bookmark] {
    std::sort(off.begin(), off.end(), EntryBefore);
    // Entries of boxes that are gone have no team: only a switch-off of every box takes them out.
    UntrackIf(
        [&](const FWeakObjectPtr& e) {
          return std::binary_search(off.begin(), off.end(), e, EntryBefore) ||
                 (!target.team && ContainerOf(e) == nullptr);
        },
        sweep_bookmark);
  };
  try {
    for (const auto& [entry, container] : Boxes()) {
      if (target.team) {
        const int32_t team = host::TargetingTeam(reinterpret_cast<AActor*>(container));
        TrackedContainers().SeenInTeam(entry, team);
        if (team != *target.team) continue;
      }
      if (logged && names.size() < kNamedBoxes) {
        names.push_back(text::QuotedName(ShownName(container).View()));
      }
      TakeMarksOff(container, host::String::CopyOf(host::DescriptiveName(container)));
      off.push_back(entry);
    }
  } catch (...) {
    untrack();
    throw;
  }
  untrack();
  const auto switched = static_cast<int32_t>(off.size());
  const std::string whose =
      target.team ? fmt::format("of team {}", *target.team) : std::string("of every team");
  const std::string answer = fmt::format("Switched automatic repair off for {} {} {}", switched,
                                         switched == 1 ? "box" : "boxes", whose);
  if (logged) {
    LogInfo(
        fmt::format("{} by {}: {}{}", command, call.Caller(), answer, NamedBoxes(names, switched)));
  }
  return Answer(answer);
}

std::vector<std::string> ListLines() {
  const auto boxes = Boxes();
  if (boxes.empty()) return {"No boxes are tracked"};
  // Room kept for the line that counts the rest, "and 18446744073709551615 more" at the longest.
  constexpr size_t kCountLine = 32;
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (size_t i = 0; i < boxes.size() && i < kListedBoxes; ++i) {
    std::string line = BoxLine(boxes[i].second);
    if (bytes + line.size() + 1 + kCountLine > kListBytes) break;
    bytes += line.size() + 1;
    lines.push_back(std::move(line));
  }
  if (lines.size() < boxes.size()) {
    lines.push_back(fmt::format("and {} more", boxes.size() - lines.size()));
  }
  return lines;
}

Answer ListCommand(const CommandCall& /*call*/) { return Answer(ListLines()); }

}  // namespace mendwell

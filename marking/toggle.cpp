// The chat command that switches automatic repair on or off for the container a player aims at.
#include "marking/toggle.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "config/config.h"
#include "config/keys.h"
#include "host/game.h"
#include "host/logger.h"
#include "host/messages.h"
#include "host/string.h"
#include "marking/marks.h"
#include "marking/tracked_containers.h"
#include "text/format.h"

namespace mendwell {
namespace {

void Reply(AShooterPlayerController* controller, const KnownKey& key) {
  const host::String text = GetMessage(key);
  const host::String sender = GetMessage(keys::kSender);
  host::SendChatMessage(controller, sender, text);
}

// With "OwnerOnly", a box is switched by its own team, or by an admin.
bool MaySwitch(AShooterPlayerController* controller, APrimalCharacter* character,
               AActor* container) {
  if (!IsOwnerOnly() || host::IsAdmin(controller)) return true;
  return host::TargetingTeam(reinterpret_cast<AActor*>(character)) ==
         host::TargetingTeam(container);
}

// The cap a switch on must stay within, or none: admins have none.
std::optional<int64_t> CapFor(AShooterPlayerController* controller) {
  const std::optional<int64_t> cap = MaxBoxesPerTeam();
  if (!cap || host::IsAdmin(controller)) return std::nullopt;
  return cap;
}

// Who switched, as a switch's log line names them.
std::string Switcher(AShooterPlayerController* controller, APrimalCharacter* character) {
  return fmt::format("{} (team {})", PlayerForLog(controller),
                     host::TargetingTeam(reinterpret_cast<AActor*>(character)));
}

// `box` as text::QuotedName quotes it.
void LogSwitch(const std::string& who, bool on, const std::string& box,
               const std::string& refusal = {}) {
  const char* state = on ? "ON" : "OFF";
  if (refusal.empty()) {
    LogInfo(fmt::format("{} switched automatic repair {} for {}", who, state, box));
  } else {
    LogInfo(fmt::format("{} was refused switching automatic repair {} for {}: {}", who, state, box,
                        refusal));
  }
}

}  // namespace

std::string PlayerForLog(AShooterPlayerController* controller) {
  try {
    return text::QuotedName(host::PlayerCharacterName(controller).View());
  } catch (const host::MissingMember& missing) {
    LogErrorOnce(missing.what());
    return "(name unknown)";
  }
}

void ToggleRepairCommand(AShooterPlayerController* controller, BookmarkToMove sweep_bookmark) {
  if (!IsEnabled() || controller == nullptr) return;

  APrimalCharacter* character = host::GetPlayerCharacter(controller);
  AActor* actor = character != nullptr ? host::GetAimedActor(character) : nullptr;
  auto* object = reinterpret_cast<UObject*>(actor);
  if (actor == nullptr || !host::IsA(object, host::ContainerClass())) {
    Reply(controller, keys::kAimToStructure);
    return;
  }
  auto* container = reinterpret_cast<APrimalStructureItemContainer*>(actor);
  const bool logged = IsLoggingSwitches();
  // Read before the switch, so that a failed read changes nothing.
  const std::string who = logged ? Switcher(controller, character) : std::string();
  const std::string seen_as =
      logged ? text::QuotedName(ShownName(container).View()) : std::string();
  if (!MaySwitch(controller, character, actor)) {
    if (logged) LogSwitch(who, !CarriesMarker(container), seen_as, "not their team's box");
    Reply(controller, keys::kNotYourBox);
    return;
  }

  UPrimalInventoryComponent* inventory = host::Inventory(container);
  if (inventory == nullptr || !host::AllowsRemoteRepairing(inventory)) {
    Reply(controller, keys::kStructureCantRepairItems);
    return;
  }

  // Taken now, so that the list is changed through the weak reference alone.
  const FWeakObjectPtr self = host::MakeWeak(object);
  const host::String description = host::String::CopyOf(host::DescriptiveName(container));
  const bool on = !CarriesMarker(description.View());
  if (on) {
    const std::optional<int64_t> cap = CapFor(controller);
    const int32_t team = cap ? host::TargetingTeam(actor) : 0;
    if (cap && TrackedContainers().WouldPassCap(self, team, *cap)) {
      if (logged) {
        LogSwitch(
            who, on, seen_as,
            fmt::format("team {} has its cap of {} {}", team, *cap, *cap == 1 ? "box" : "boxes"));
      }
      host::SendChatMessage(controller, GetMessage(keys::kSender), GetMessage(keys::kTooManyBoxes),
                            *cap);
      return;
    }
    PutMarks(container, description);
    TrackedContainers().Add(self, cap ? std::optional<int32_t>(team) : std::nullopt);
  } else {
    SwitchOff(container, description, self, sweep_bookmark);
  }
  if (logged) LogSwitch(who, on, seen_as);
  Reply(controller, on ? keys::kMendwellOn : keys::kMendwellOff);
}

void SwitchOff(APrimalStructureItemContainer* container, const host::String& description,
               const FWeakObjectPtr& self, BookmarkToMove sweep_bookmark) {
  TakeMarksOff(container, description);
  // One pass: removing what is not listed changes nothing, so no membership test first.
  Untrack(self, sweep_bookmark);
}

}  // namespace mendwell

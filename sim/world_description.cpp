// The world's objects in the script's own words, as `show` and the trace print them.
#include "sim/world_file.h"

#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "sim/text.h"
#include "sim/world_objects.h"
#include "standin/control.h"

namespace mendwell::sim {
namespace {

// Half of what a container starts with when no bound is given: more than repairs ever spend.
constexpr int64_t kPlenty = std::numeric_limits<int64_t>::max() / 4;

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// Builds one indented line, ending in a newline, so that DescribeActor can append the items one
// after another. Durability is always printed; the words after it appear only where a flag is set
// or a value differs from the default.
std::string DescribeItem(const UPrimalItem& item) {
  std::string line =
      fmt::format("  item {} durability={:g}/{:g}", item.Id, item.Durability, item.MaxDurability);
  if (Bit(item.Flags, UPrimalItem::kBlueprintBit)) line += " blueprint";
  if (Bit(item.Flags, UPrimalItem::kEngramBit)) line += " engram";
  if (Bit(item.Flags, UPrimalItem::kRepairingBit)) {
    // A RepairDoneAt of 0 means no end time is known, so the bare word is printed. Otherwise the
    // rest is counted from the host's clock: done at 130 with the clock at 100 gives "repairing
    // (30s left)".
    line += item.RepairDoneAt != 0 ? fmt::format(" repairing ({}s left)",
                                                 item.RepairDoneAt - standin::host().Timer().Now())
                                   : " repairing";
  }
  if (item.Unrepairable) line += " unrepairable";
  // Compared with a freshly made ItemSetup rather than a number written here, so a changed default
  // there changes what is left out here too.
  if (item.RepairCost != standin::ItemSetup{}.cost)
    line += fmt::format(" cost={}", item.RepairCost);
  if (item.RepairSeconds != standin::ItemSetup{}.seconds) {
    line += fmt::format(" time={}", item.RepairSeconds);
  }
  return line + "\n";
}

}  // namespace

// Tries the actor as a player, a creature, then a container, and returns at the first that fits.
// Any other kind, and a null actor, for which every cast gives null, yields an empty text.
std::string DescribeActor(AActor* actor) {
  standin::World& world = standin::world();
  if (auto* player = dynamic_cast<AShooterPlayerController*>(actor)) {
    std::string who = player->Id;
    if (world.TeamOf(player) != 0) who += fmt::format(" team={}", world.TeamOf(player));
    if (world.IsAdmin(player)) who += " admin=yes";
    // The name is asked for only once there is a character, and left out when it merely repeats
    // the id.
    if (world.HasCharacter(player) && world.PlayerName(player) != player->Id) {
      who += " name=" + Quoted(world.PlayerName(player));
    }
    // Team and admin are already in `who`, so they show for a player without a character too.
    if (!world.HasCharacter(player)) return fmt::format("player {} (no character)\n", who);
    AActor* aimed = world.AimedActor(player);
    return fmt::format("player {} aims at {}\n", who, aimed ? aimed->Id : "nothing");
  }
  if (dynamic_cast<APrimalDinoCharacter*>(actor) != nullptr) {
    return fmt::format("creature {}\n", actor->Id);
  }
  auto* container = dynamic_cast<APrimalStructureItemContainer*>(actor);
  if (container == nullptr) return {};
  std::string text =
      fmt::format("container {} desc={} box={}", container->Id,
                  Quoted(world.DescriptiveName(container)), Quoted(world.BoxName(container)));
  if (container->TargetingTeam != 0) text += fmt::format(" team={}", container->TargetingTeam);
  if (const USceneComponent* root = container->RootComponent) {
    const FVector& at = root->RelativeLocation;
    text += fmt::format(" place={},{},{}", at.X, at.Y, at.Z);
  }
  const UPrimalInventoryComponent* inventory = container->MyInventoryComponent;
  // The line ends here, since all that follows up to the resources reads through the inventory
  // pointer.
  if (inventory == nullptr) return text + " inventory=no\n";
  text +=
      fmt::format(" remote={} repairing={}",
                  YesNo(Bit(inventory->Flags, UPrimalInventoryComponent::kAllowRemoteRepairingBit)),
                  YesNo(inventory->RepairingAllowed));
  // A container made without a bound starts with more than any repair could spend.
  if (inventory->Resources >= kPlenty) {
    text += " resources=plenty";
  } else {
    text += fmt::format(" resources={}", inventory->Resources);
  }
  text += "\n";
  for (const UPrimalItem* item : world.Items(container)) text += DescribeItem(*item);
  // Queued items follow the held ones, by id alone.
  for (const UPrimalItem* item : QueuedItems(*container)) text += "  queued " + item->Id + "\n";
  return text;
}

}  // namespace mendwell::sim

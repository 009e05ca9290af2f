// The chat command that switches automatic repair on or off for the container a player aims at.
#include "marking/toggle.h"

#include "config/config.h"
#include "config/validate.h"
#include "host/game.h"
#include "host/messages.h"
#include "host/string.h"
#include "marking/marks.h"
#include "marking/tracked_containers.h"

namespace mendwell {
namespace {

void Reply(AShooterPlayerController* controller, const std::string& key) {
  const host::String text = GetMessage(key);
  const host::String sender = GetMessage("Sender");
  host::SendChatMessage(controller, sender, text);
}

// With "OwnerOnly", a box is switched by its own team, or by an admin.
bool MaySwitch(AShooterPlayerController* controller, APrimalCharacter* character,
               AActor* container) {
  if (!IsOwnerOnly() || host::IsAdmin(controller)) return true;
  return host::TargetingTeam(reinterpret_cast<AActor*>(character)) ==
         host::TargetingTeam(container);
}

}  // namespace

void ToggleRepairCommand(AShooterPlayerController* controller, ListPlace& sweep_place) {
  if (!IsEnabled() || controller == nullptr) return;

  APrimalCharacter* character = host::GetPlayerCharacter(controller);
  AActor* actor = character != nullptr ? host::GetAimedActor(character) : nullptr;
  auto* object = reinterpret_cast<UObject*>(actor);
  if (actor == nullptr || !host::IsA(object, host::ContainerClass())) {
    Reply(controller, "AimToStructure");
    return;
  }
  auto* container = reinterpret_cast<APrimalStructureItemContainer*>(actor);
  if (!MaySwitch(controller, character, actor)) {
    Reply(controller, kNotYourBoxKey);
    return;
  }

  UPrimalInventoryComponent* inventory = host::Inventory(container);
  if (inventory == nullptr || !host::AllowsRemoteRepairing(inventory)) {
    Reply(controller, "StructureCantRepairItems");
    return;
  }

  // Taken now, so that the list is changed through the weak reference alone.
  const FWeakObjectPtr self = host::MakeWeak(object);
  const host::String description = host::String::CopyOf(host::DescriptiveName(container));
  if (CarriesMarker(description.View())) {
    TakeMarksOff(container, description);
    // One pass: removing what is not listed changes nothing, so no membership test first.
    Untrack(self, &sweep_place);
    Reply(controller, "MendwellOFF");
  } else {
    PutMarks(container, description);
    TrackedContainers().Add(self);
    Reply(controller, "MendwellON");
  }
}

}  // namespace mendwell

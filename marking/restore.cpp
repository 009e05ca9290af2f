// After a load, finds the containers whose description carries the mark and tracks them again.
#include "marking/restore.h"

#include "host/engine_array.h"
#include "host/game.h"
#include "host/logger.h"
#include "host/string.h"
#include "marking/marks.h"
#include "marking/tracked_containers.h"

namespace mendwell {

void RestoreTrackedContainers() {
  const UClass* container_class = host::ContainerClass();
  UWorld* world = ArkApi::GetApiUtils().GetWorld();
  host::Array<AActor*> actors;
  host::GetAllActorsOfClass(world, container_class, actors.Raw());

  const FCharString marker = host::Widen(kMarkerText);
  for (AActor* actor : actors) {
    if (actor == nullptr) continue;
    auto* container = reinterpret_cast<APrimalStructureItemContainer*>(actor);
    if (host::Find(host::View(host::DescriptiveName(container)), marker, /*ignore_case=*/true) >=
        0) {
      Track(container);
    }
  }
  Logger()->log(spdlog::level::info, spdlog::string_view_t("Success structures loaded"));
}

}  // namespace mendwell

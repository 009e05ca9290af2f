// After a load, finds the containers whose description carries the mark and tracks them again.
#include "marking/restore.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <fmt/format.h>

#include "host/engine_array.h"
#include "host/game.h"
#include "host/logger.h"
#include "host/string.h"
#include "marking/marks.h"
#include "marking/tracked_containers.h"

namespace mendwell {

void RestoreTrackedContainers() {
  UClass* const container_class = host::ContainerClass();
  UWorld* world = ArkApi::GetApiUtils().GetWorld();
  host::Array<AActor*> actors;
  host::GetAllActorsOfClass(world, container_class, actors.Raw());

  TrackedList& list = TrackedContainers();
  bool reserved = false;
  int64_t found = 0;
  for (int32_t i = 0; i < actors.Num(); ++i) {
    AActor* actor = actors[i];
    if (actor == nullptr) continue;
    auto* container = reinterpret_cast<APrimalStructureItemContainer*>(actor);
    if (!CarriesMarker(container)) continue;
    // Room at the first match for every actor still to come: one growth instead of many, and
    // none at all for a world without marked containers.
    if (!reserved) {
      const int64_t most = static_cast<int64_t>(list.Num()) + (actors.Num() - i);
      list.Reserve(static_cast<int32_t>(std::min<int64_t>(most, INT32_MAX)));
      reserved = true;
    }
    Track(container);
    ++found;
  }
  // The first words are the line operators know; the count says whether the world was there.
  LogInfo(fmt::format("Success structures loaded: {} {} with automatic repair switched on", found,
                      found == 1 ? "box" : "boxes"));
}

}  // namespace mendwell

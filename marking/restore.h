// After a load, finds the containers whose description carries the mark and tracks them again.
#pragma once

namespace mendwell {

void RestoreTrackedContainers();

}  // namespace mendwell

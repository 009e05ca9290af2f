// A module that asks the host's timer for a delayed run and is unloaded before it is due.
#include <arkapi/api.h>

#include "broken_module.h"

namespace broken_module {

bool Attach() {
  API::Timer::Get().DelayExecute([] {}, 1);
  return true;
}

void Detach() {}

}  // namespace broken_module

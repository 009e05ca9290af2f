// The command "Mendwell.Status", on the console and over RCON: what an operator asks first.
#pragma once

#include <arkapi/api.h>

#include <string>

#include "plugin/commands.h"
#include "plugin/registrations.h"
#include "repair/sweep.h"

namespace mendwell {

// One short line: enabled or not, the chat command in use (the one `registered` at load) and the
// one the configuration names for the next load if the host would tell them apart, the tracked
// entries and boxes, and what the latest sweep of `sweeper` did. Writes no log line and touches no
// game object.
std::string StatusText(const Sweeper& sweeper, const Registrations& registered);

// The command: StatusText of the call's load.
Answer StatusCommand(const CommandCall& call);

}  // namespace mendwell

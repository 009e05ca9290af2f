// The command "Mendwell.Reload", on the console and over RCON, which reads config.json again.
#pragma once

#include "plugin/commands.h"

namespace mendwell {

// Reads config.json again; a file refused is logged and the working configuration kept. Answers
// "Reloaded config" (green on the console), or the reason (red; the server's own console finds it
// in the log already).
Answer ReloadCommand(const CommandCall& call);

}  // namespace mendwell

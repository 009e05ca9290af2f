// The command "Mendwell.Reload", on the console and over RCON, which reads config.json again.
#include "plugin/reload.h"

#include <exception>

#include "config/config.h"
#include "host/logger.h"

namespace mendwell {

Answer ReloadCommand(const CommandCall& /*call*/) {
  try {
    ReadConfig();
  } catch (const std::exception& error) {
    LogError(error.what());
    return Answer::LoggedRefusal(error.what());
  }
  return Answer("Reloaded config", Answer::Tone::kDone);
}

}  // namespace mendwell

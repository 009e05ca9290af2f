// Fuzzes check-config: it answers 0 or 1 in a short report safe for a terminal, and a file it
// passes runs in the plugin without a warning.
#include <sstream>

#include "cli/cli.h"
#include "fuzz/harness.h"
#include "tools/check_config.h"

using mendwell::fuzz::Finding;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view config = mendwell::fuzz::AsText(data, size);
  const std::filesystem::path file = mendwell::fuzz::Scratch() / "check.json";
  mendwell::fuzz::WriteFile(file, config);
  std::ostringstream report;
  const int status = mendwell::checker::CheckConfig(file, report);
  if (status != 0 && status != 1) {
    Finding("check-config answered " + std::to_string(status) + ":\n" + report.str());
  }
  // Whatever the file holds, the report is a screen or two and safe for a terminal.
  if (report.str().size() > 16000) {
    Finding("check-config wrote " + std::to_string(report.str().size()) + " bytes:\n" +
            report.str().substr(0, 2000));
  }
  if (mendwell::cli::TerminalSafe(report.str()) != report.str()) {
    Finding("check-config wrote a control character:\n" + report.str());
  }
  if (status != 0) return 0;

  const mendwell::fuzz::PluginRun run = mendwell::fuzz::RunPlugin(config);
  const auto passed_but = [&](const std::string& what) {
    Finding("check-config passed a file that " + what + ":\n" + report.str());
  };
  if (!run.loaded_with_input) passed_but("does not load");
  if (!run.reloaded) passed_but("does not reload");
  if (!run.warning_log.empty()) passed_but("makes the plugin log a warning: " + run.warning_log);
  if (run.enabled && !run.chat_replied) passed_but("gets no reply to the chat command");
  return 0;
}

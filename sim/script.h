// The script language of mendwell-sim: one command a line, parsed whole before anything runs.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/server.h"

namespace mendwell::sim {

struct Line {
  enum class Kind { kStep, kExpect, kQuit };
  int number = 0;
  std::string text;
  Kind kind = Kind::kStep;
  bool echo = true;  // the runner prints the line before it runs the step
  std::function<void(Server&)> step;
  // Nothing when the expectation is met, otherwise what was found instead.
  std::function<std::optional<std::string>(Server&)> expect;
};

// Nothing for a blank or comment line. Files named in the line are taken relative to `base`.
// Throws ScriptError.
std::optional<Line> ParseLine(std::string_view text, int number, const std::filesystem::path& base);
// Throws ScriptError naming the first line that cannot be parsed ("line 7: ...").
std::vector<Line> ParseScript(std::string_view text, const std::filesystem::path& base);

// Every command with a few words on it, short enough for one screen, for `help`.
std::string CommandHelp();
// What one command takes and does, for `help <command>`; nothing for a name that is none.
std::optional<std::string> CommandDetails(std::string_view name);

// Runs lines against a started server, printing as it goes.
class Runner {
 public:
  // `echo`: print each step's line before it runs, as a script's reader wants.
  Runner(Server& server, bool echo) : server_(server), echo_(echo) {}

  // False once the script asked to quit. Throws ScriptError ("line 7: ...") for a step that
  // cannot be carried out.
  bool Execute(const Line& line);

  int Met() const { return met_; }
  int Failed() const { return failed_; }

 private:
  Server& server_;
  bool echo_;
  int met_ = 0;
  int failed_ = 0;
};

}  // namespace mendwell::sim

// The command line of mendwell-sim: the demo, scripts, the prompt, and check-config.
#include "sim/app.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "sim/bench.h"
#include "sim/demo.h"
#include "sim/line_input.h"
#include "sim/quoting.h"
#include "sim/root.h"
#include "sim/script.h"
#include "sim/server.h"
#include "sim/stop.h"
#include "sim/terminal.h"
#include "sim/world_file.h"
#include "tools/check_config.h"
#include "tools/console.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

constexpr const char* kUsage =
    "Usage:\n"
    "  mendwell-sim demo                          plays a short story of the plugin at work\n"
    "  mendwell-sim [--root DIR] [--script FILE]  runs a script, or the commands typed at the "
    "prompt\n"
    "  mendwell-sim check-config FILE             tells every problem of a config.json\n"
    "  mendwell-sim bench [options]               times the plugin's sweep at a server's size\n"
    "  mendwell-sim help [<command>]              this text, or one command in full (bench, or\n"
    "                                             a script command)\n"
    "\n"
    "DIR is a server root, laid out as a real server's: the host lives in\n"
    "ShooterGame/Binaries/Win64, each plugin in its ArkApi/Plugins/<Name>/ (the module,\n"
    "config.json, PluginInfo.json), the log in its ArkApi/Logs/, and the world in\n"
    "ShooterGame/Saved/world.json. An empty or new DIR is laid out with the built plugin and the\n"
    "sample config.json; without --root such a root is made in a temporary folder and removed\n"
    "at the end. A script, or the commands on standard input, is read line by line; a line\n"
    "holds at most 1 MiB (1048576 bytes). Ctrl-C or SIGTERM stops the run between steps as quit\n"
    "does, the world saved. Exit status: 0 when every expectation was met, 1 when one failed, 2\n"
    "when the script or the input could not be read, parsed or carried out, or the server could\n"
    "not start; 130 (SIGINT) or 143 (SIGTERM) when a signal stopped the run.\n";

// Serves one run: lays out or opens the root, starts, lets `drive` run the commands, stops.
int Serve(const std::optional<fs::path>& given_root, const std::string& source, bool echo,
          const std::function<void(Runner&, const Server&)>& drive, std::ostream& err) {
  // From here on a signal asks the run to stop between steps, and the world is saved.
  const StopOnSignals stop_on_signals;
  std::optional<TemporaryRoot> temporary;
  fs::path root;
  bool laid_out = false;
  std::optional<RootLock> lock;
  std::vector<fs::path> cleared;
  try {
    if (given_root) {
      root = fs::absolute(*given_root);
      OpenRoot(root);
    } else {
      temporary.emplace();
      root = temporary->Path();
    }
    // The lock comes first: two servers started at once on a new root would otherwise both lay
    // it out, one over the other's half-made files.
    lock.emplace(root);
    if (given_root) laid_out = LayOutIfNew(root);
    // What only a run of ours writes, and what none is writing now that the lock is ours.
    cleared = ClearUnfinishedSaves(WorldFile(root));
  } catch (const std::exception& error) {
    err << "mendwell-sim: " << error.what() << "\n";
    return 2;
  }
  std::cout << "Server root " << console::Utf8Name(root)
            << (temporary  ? " (temporary)"
                : laid_out ? " (laid out now, with the built plugin and the sample config.json)"
                           : "")
            << std::endl;
  for (const fs::path& file : cleared) {
    std::cout << "Removed " << console::Utf8Name(file)
              << ", a save that a stopped run left unfinished" << std::endl;
  }

  Server server(root);
  Runner runner(server, echo);
  // A save that could not be read is the operator's world all the same: say where it is, and
  // stop without writing over it.
  const auto left_unsaved = [&server, &err] {
    if (!server.UnreadableSave()) return false;
    err << "mendwell-sim: the world was not saved, so "
        << console::Utf8Name(*server.UnreadableSave())
        << " is as it was; mend it or move it aside before the next run\n";
    return true;
  };
  try {
    server.BeginStep();
    server.Start();
  } catch (const std::exception& error) {
    err << "mendwell-sim: " << error.what() << "\n";
    left_unsaved();
    return 2;
  }
  int status = 0;
  try {
    drive(runner, server);
  } catch (const std::exception& error) {
    err << source << ": " << error.what() << "\n";
    status = 2;
  }
  try {
    server.Stop();
  } catch (const std::exception& error) {
    err << "mendwell-sim: " << error.what() << "\n";
    status = 2;
  }
  if (left_unsaved()) status = 2;
  // Where the real host would have called unloaded code, the run fails whatever was expected.
  for (const std::string& violation : standin::host().Violations().All()) {
    err << "mendwell-sim: " << violation << "\n";
    status = 2;
  }
  std::cout << fmt::format("\n{}: {} expectations met, {} failed", source, runner.Met(),
                           runner.Failed())
            << std::endl;
  if (const std::optional<int> signal = StopRequested()) {
    err << "mendwell-sim: " << SignalName(*signal)
        << ": the run stopped between steps, as quit stops it; the rest of " << source
        << " did not run\n";
    if (status != 2) status = 128 + *signal;
  }
  if (status != 0) return status;
  return runner.Failed() > 0 ? 1 : 0;
}

// Each line of `in` as it arrives, parsed and handed to `take` until it answers false, the input
// ends or a stop is asked for. Throws ScriptError naming the line ("line 7: ...") and InputError.
void ForEachLine(std::istream& in, const fs::path& base, const std::function<bool(Line&)>& take) {
  std::string text;
  for (int number = 1; ReadLine(in, text, number); ++number) {
    if (StopRequested()) return;
    std::optional<Line> line;
    try {
      line = ParseLine(text, number, base);
    } catch (const ScriptError& error) {
      throw ScriptError(fmt::format("line {}: {}", number, error.what()));
    }
    if (line && !take(*line)) return;
  }
}

// A script is read twice, a line at a time: once to parse it whole before the server starts, so
// that a mistake at its end runs none of it, and once to run it. Neither holds more than a line.
int RunScript(const std::function<std::unique_ptr<std::istream>()>& open,
              const std::optional<fs::path>& root, const std::string& source, const fs::path& base,
              std::ostream& err) {
  try {
    ForEachLine(*open(), base, [](Line&) { return true; });
  } catch (const std::exception& error) {
    err << source << ": " << error.what() << "\n";
    return 2;
  }
  return Serve(
      root, source, /*echo=*/true,
      [&open, &base](Runner& runner, const Server&) {
        ForEachLine(*open(), base, [&runner](Line& line) { return runner.Execute(line); });
      },
      err);
}

int RunPrompt(const std::optional<fs::path>& root, std::ostream& err) {
  return Serve(
      root, "prompt", /*echo=*/false,
      [&err](Runner& runner, const Server& server) {
        std::cout << "Type commands; \"help\" lists them, \"quit\" ends." << std::endl;
        std::string text;
        while (!StopRequested() && ReadPromptLine("mendwell> ", text)) {
          // Line 0: errors name the typed command, which is still on the screen, not a number.
          std::optional<Line> line;
          try {
            line = ParseLine(text, 0, fs::current_path());
          } catch (const ScriptError& error) {
            err << Quoted(Trimmed(text)) << ": " << error.what() << std::endl;
            continue;
          }
          if (StopRequested()) return;
          try {
            if (line && !runner.Execute(*line)) return;
          } catch (const ScriptError& error) {
            err << error.what() << std::endl;
            if (server.UnreadableSave()) throw;  // nothing more to do on a world that is gone
          }
        }
      },
      err);
}

}  // namespace

int RunStream(std::istream& in, const std::optional<fs::path>& root, std::ostream& err) {
  return Serve(
      root, "standard input", /*echo=*/true,
      [&in](Runner& runner, const Server&) {
        ForEachLine(in, fs::current_path(), [&runner](Line& line) { return runner.Execute(line); });
      },
      err);
}

int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "demo") {
    if (args.size() != 1) {
      err << kUsage;
      return 2;
    }
    return RunScript([] { return std::make_unique<std::istringstream>(std::string(DemoScript())); },
                     std::nullopt, "demo", fs::current_path(), err);
  }
  if (!args.empty() && args[0] == "bench") {
    return RunBench({args.begin() + 1, args.end()}, out, err);
  }
  if (!args.empty() && args[0] == "check-config") {
    if (args.size() != 2) {
      err << kUsage;
      return 2;
    }
    return checker::CheckConfig(console::PathFromUtf8(args[1]), out);
  }
  if (!args.empty() && (args[0] == "help" || args[0] == "--help" || args[0] == "-h")) {
    if (args.size() == 2) {
      // The program's own commands first, then the script's.
      if (args[1] == "bench") {
        out << kBenchUsage;
        return 0;
      }
      if (const std::optional<std::string> details = CommandDetails(args[1])) {
        out << *details;
        return 0;
      }
      err << "mendwell-sim: there is no command \"" << args[1]
          << "\" (mendwell-sim help lists them)\n";
      return 2;
    }
    out << kUsage << "\nThe bench:\n" << kBenchUsage << "\nScript commands:\n" << CommandHelp();
    return 0;
  }

  std::optional<fs::path> root;
  std::optional<fs::path> script;
  for (size_t i = 0; i < args.size(); ++i) {
    std::optional<fs::path>* option = args[i] == "--root"     ? &root
                                      : args[i] == "--script" ? &script
                                                              : nullptr;
    if (option != nullptr && i + 1 < args.size()) {
      // One run has one root and one script: a second would silently replace the first.
      if (option->has_value()) {
        err << "mendwell-sim: " << args[i] << " is given twice; give it once\n" << kUsage;
        return 2;
      }
      *option = console::PathFromUtf8(args[++i]);
    } else {
      err << "mendwell-sim: unknown argument \"" << args[i] << "\"\n" << kUsage;
      return 2;
    }
  }

  if (!script) return StdinIsTerminal() ? RunPrompt(root, err) : RunStream(std::cin, root, err);
  const std::string source = console::Utf8Name(*script);
  std::error_code error;
  auto opened = std::make_unique<std::ifstream>(*script, std::ios::binary);
  if (!fs::is_regular_file(*script, error) || !*opened) {
    err << "mendwell-sim: cannot read the script " << source << "\n";
    return 2;
  }
  const fs::path path = fs::absolute(*script);
  // The first reading takes the file opened here; the second opens it again by its name.
  const auto open = [&opened, &path]() -> std::unique_ptr<std::istream> {
    if (opened) return std::move(opened);
    auto again = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*again) throw InputError("the script cannot be opened again to be run");
    return again;
  };
  return RunScript(open, root, source, path.parent_path(), err);
}

}  // namespace mendwell::sim

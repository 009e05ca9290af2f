// The command line of mendwell-sim: the demo, scripts, the prompt, and check-config.
#include "sim/app.h"

#include <chrono>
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
#include "sim/game_side.h"
#include "sim/line_feed.h"
#include "sim/line_input.h"
#include "sim/rcon_server.h"
#include "sim/rcon_settings.h"
#include "sim/root.h"
#include "sim/script.h"
#include "sim/server.h"
#include "sim/stop.h"
#include "sim/terminal.h"
#include "sim/text.h"
#include "sim/world_file.h"
#include "standin/plugins.h"
#include "tools/check_config.h"
#include "tools/console.h"
#include "utf8/path.h"
#include "utf8/utf8.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage:\n"
    "  mendwell-sim demo                          plays a short story of the plugin at work\n"
    "  mendwell-sim [--root DIR] [--script FILE]  runs a script, or the commands typed at the "
    "prompt\n"
    "               [--rcon-port PORT]            RCON on 127.0.0.1:PORT instead of the ini's\n"
    "                                             (0: a free port, printed at the start)\n"
    "  mendwell-sim check-config FILE             tells every problem of a config.json\n"
    "  mendwell-sim bench [options]               times the plugin's sweep at a server's size\n"
    "  mendwell-sim help [<command>]              this text, or one command in full (bench, or\n"
    "                                             a script command)\n"
    "\n"
    "DIR is a server root, laid out as a real server's: the host lives in\n"
    "ShooterGame/Binaries/Win64, each plugin in its ArkApi/Plugins/<Name>/ (the module,\n"
    "config.json, PluginInfo.json), the log in its ArkApi/Logs/, and the world in\n"
    "ShooterGame/Saved/world.json. An empty or new DIR is laid out with the built plugin and the\n"
    "sample config.json, and what a DIR lacks is laid out, nothing replaced (the plugin where it\n"
    "has no folder); without --root such a root is made in a temporary folder and removed at\n"
    "the end. A script, or the commands on standard input, is read line by line; a line holds at\n"
    "most 1 MiB (1048576 bytes). Ctrl-C, SIGTERM, SIGHUP (a closed terminal) and every other\n"
    "signal that would end the program stop the run between steps as quit does, the world saved.\n"
    "Exit status: 0 when every expectation was met, 1 when one failed, 2 when the script or the\n"
    "input could not be read, parsed or carried out, or the server could not start; 128 + the\n"
    "signal's number when a signal stopped the run (130 SIGINT, 143 SIGTERM, 129 SIGHUP).\n"
    "\n"
    "At the prompt and for commands on standard input the server also answers RCON, as a real\n"
    "one does with the [ServerSettings] of DIR/ShooterGame/Saved/Config/WindowsServer/\n"
    "GameUserSettings.ini: RCONEnabled=True, ServerAdminPassword=<text> and RCONPort=<port>\n"
    "(27020 when it names none). It listens on 127.0.0.1 only; a script does not serve RCON, nor\n"
    "does a run without --root.\n";

// What the game answers to a command that no one answers.
constexpr const char* kNoResponse = "Server received, But no response!! ";

// RCON as the root's GameUserSettings.ini asks for, said at the start; nothing when it is off or
// cannot listen, which the start says too.
// A command that comes while a step passes time (tick) belongs to that step's records; one
// between steps is a step of its own, so that a long run of them stays as flat as many steps.
std::unique_ptr<RconServer> StartRcon(Server& server, bool temporary_root,
                                      std::optional<uint16_t> port_override, std::ostream& err) {
  if (temporary_root) {
    std::cout << "RCON is off: it needs --root, a server root with its "
                 "ShooterGame/Saved/Config/WindowsServer/GameUserSettings.ini"
              << std::endl;
    return nullptr;
  }
  RconSettings settings = ReadRconSettings(server.Root(), port_override);
  if (!settings.enabled) {
    std::cout << "RCON is off: " << settings.off_because << std::endl;
    return nullptr;
  }
  const uint16_t port = settings.port;
  const auto run = [&server](const std::string& command, int32_t id) -> std::vector<std::string> {
    if (!server.PassingTime()) server.BeginStep();
    if (const std::optional<size_t> at = utf8::FirstInvalid(command)) {
      standin::host().Print("[rcon] not UTF-8, so not run: " + console::OneLine(command));
      return {fmt::format("The command is not UTF-8 text (byte {} is not); nothing ran.", *at + 1)};
    }
    if (!game::Rcon(command, id)) {
      standin::host().Print("[rcon] no command takes: " + console::OneLine(command));
      return {kNoResponse};
    }
    return game::RconAnswers();
  };
  try {
    auto rcon = std::make_unique<RconServer>(
        port, std::move(settings.password), run,
        [](const std::string& line) { standin::host().Print(line); },
        [](const std::string& line) { standin::host().Log().Write(standin::kLogWarn, line); });
    std::cout << "RCON listens on 127.0.0.1:" << rcon->Port() << std::endl;
    return rcon;
  } catch (const net::NetError& error) {
    err << "mendwell-sim: RCON is off: " << error.what() << std::endl;
    return nullptr;
  }
}

// RCON served for as long as this lives: between the lines, and between the seconds of a step that
// passes time.
class ServedRcon {
 public:
  ServedRcon(Server& server, bool temporary_root, std::optional<uint16_t> port_override,
             std::ostream& err)
      : server_(server), rcon_(StartRcon(server, temporary_root, port_override, err)) {
    if (rcon_) server_.SetBetweenTicks([this] { rcon_->Serve(0); });
  }
  ~ServedRcon() { server_.SetBetweenTicks({}); }
  ServedRcon(const ServedRcon&) = delete;
  ServedRcon& operator=(const ServedRcon&) = delete;

  RconServer* Get() const { return rcon_.get(); }

 private:
  Server& server_;
  std::unique_ptr<RconServer> rcon_;
};

// How long a wait for a line or a socket lasts at most: a stop that Windows' console brings on a
// thread of its own is seen within it.
constexpr int kLongestWaitMs = 20;

// Lines from `read`, each handed to `take` until it answers false, the input ends (true) or a
// stop is asked for, with RCON served between them: the lines are read on a thread of their
// own, and the game thread waits for whichever comes first, a line or a socket.
bool ServeRconBetweenLines(RconServer& rcon, LineFeed::Read read, const std::function<void()>& ask,
                           const std::function<bool(const std::string&)>& take) {
  const StopSignalsElsewhere signals_to_the_reader;
  const net::Waker line_came;
  LineFeed feed(std::move(read), [&line_came] { line_came.Signal(); });
  std::string text;
  while (!StopRequested()) {
    switch (feed.Next(text, std::chrono::milliseconds(0), ask)) {
      case LineFeed::Got::kEnd:
        return true;
      case LineFeed::Got::kLine:
        if (StopRequested() || !take(text)) return false;
        break;
      case LineFeed::Got::kNothingYet: {
        net::Watch watch{line_came.Get(), true, false};
        rcon.Serve(kLongestWaitMs, {&watch, 1});
        if (watch.readable) line_came.Drain();
        break;
      }
    }
  }
  return false;
}

// The prompt's lines from its editor, on this thread, each handed to `take` until it answers
// false, the input ends (true) or a stop is asked for, with RCON served while the operator types:
// the wait is for whichever comes first, a key or a socket, and a trace line that lands meanwhile
// takes the prompt's line, which is then drawn again below it.
bool ServeRconAtEditedPrompt(RconServer& rcon,
                             const std::function<bool(const std::string&)>& take) {
  EditedPrompt prompt("mendwell> ");
  prompt.Show();
  std::string text;
  while (!StopRequested()) {
    net::Watch keys{EditedPrompt::Input(), true, false};
    rcon.Serve(kLongestWaitMs, {&keys, 1});
    prompt.Redraw();
    if (keys.failed || keys.hung_up) return true;  // the terminal is gone
    if (!keys.readable) continue;
    switch (prompt.Take(text)) {
      case EditedPrompt::Got::kEnd:
        return true;
      case EditedPrompt::Got::kLine:
        if (StopRequested() || !take(text)) return false;
        prompt.Show();
        break;
      case EditedPrompt::Got::kNothingYet:
        break;
    }
  }
  return false;
}

// Serves one run: lays out or opens the root, starts, lets `drive` run the commands, stops.
int Serve(const std::optional<fs::path>& given_root, const std::string& source, bool echo,
          const std::function<void(Runner&, Server&)>& drive, std::ostream& err) {
  // From here on a signal asks the run to stop between steps, and the world is saved.
  const StopOnSignals stop_on_signals;
  std::optional<TemporaryRoot> temporary;
  fs::path root;
  LaidOut laid_out = LaidOut::kNothing;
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
    if (given_root) laid_out = LayOutMissing(root);
    // The save may be another root's, through a link: its folder's lock says whether another
    // server writes it, and only under that lock is what a stopped run left beside it cleared.
    if (lock->CoverSave(WorldFile(root))) cleared = ClearUnfinishedSaves(WorldFile(root));
  } catch (const std::exception& error) {
    err << "mendwell-sim: " << error.what() << "\n";
    return 2;
  }
  std::cout << "Server root " << utf8::Utf8Name(root)
            << (temporary ? " (temporary)"
                : laid_out == LaidOut::kRoot
                    ? " (laid out now, with the built plugin and the sample config.json)"
                : laid_out == LaidOut::kPlugin
                    ? " (it had no plugin folder: the built plugin and the sample config.json "
                      "are laid out now in " +
                          utf8::Utf8Name(standin::PluginFolder(HostDir(root), kPluginName)) + ")"
                    : "")
            << std::endl;
  for (const fs::path& file : cleared) {
    std::cout << "Removed " << utf8::Utf8Name(file) << ", a save that a stopped run left unfinished"
              << std::endl;
  }

  Server server(root);
  Runner runner(server, echo);
  // A save that could not be read is the operator's world all the same: say where it is, and
  // stop without writing over it.
  const auto left_unsaved = [&server, &err] {
    if (!server.UnreadableSave()) return false;
    err << "mendwell-sim: the world was not saved, so " << utf8::Utf8Name(*server.UnreadableSave())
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
  // A root without a plugin starts all the same, and its commands are then no one's: say so.
  const std::string loaded = server.LoadedPlugins();
  std::cout << "Plugins loaded: " << loaded
            << (loaded == "none" ? " (no plugin folder in " +
                                       utf8::Utf8Name(standin::PluginsDir(HostDir(root))) +
                                       " holds one that loads)"
                                 : "")
            << std::endl;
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

// ParseLine, with a ScriptError that names the line ("line 7: ...").
std::optional<Line> ParseNumberedLine(const std::string& text, int number, const fs::path& base) {
  try {
    return ParseLine(text, number, base);
  } catch (const ScriptError& error) {
    throw ScriptError(fmt::format("line {}: {}", number, error.what()));
  }
}

// Each line of `in` as it arrives, parsed and handed to `take` until it answers false, the input
// ends or a stop is asked for. Throws ScriptError naming the line ("line 7: ...") and InputError.
void ForEachLine(std::istream& in, const fs::path& base, const std::function<bool(Line&)>& take) {
  std::string text;
  for (int number = 1; ReadLine(in, text, number); ++number) {
    if (StopRequested()) return;
    std::optional<Line> line = ParseNumberedLine(text, number, base);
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
      [&open, &base](Runner& runner, Server&) {
        ForEachLine(*open(), base, [&runner](Line& line) { return runner.Execute(line); });
      },
      err);
}

int RunPrompt(const std::optional<fs::path>& root, std::optional<uint16_t> rcon_port,
              std::ostream& err) {
  return Serve(
      root, "prompt", /*echo=*/false,
      [&err, &root, rcon_port](Runner& runner, Server& server) {
        const ServedRcon served(server, !root, rcon_port, err);
        RconServer* rcon = served.Get();
        std::cout << "Type commands; \"help\" lists them, \"quit\" ends." << std::endl;
        // False once the typed line asks to end.
        const auto take = [&](const std::string& text) {
          // Line 0: errors name the typed command, which is still on the screen, not a number.
          std::optional<Line> line;
          try {
            line = ParseLine(text, 0, fs::current_path());
          } catch (const ScriptError& error) {
            err << Quoted(Trimmed(text)) << ": " << error.what() << std::endl;
            return true;
          }
          if (StopRequested()) return false;
          try {
            if (line && !runner.Execute(*line)) return false;
          } catch (const ScriptError& error) {
            err << error.what() << std::endl;
            if (server.UnreadableSave()) throw;  // nothing more to do on a world that is gone
          }
          return true;
        };
        if (rcon) {
          const bool ended =
              PromptIsEdited()
                  ? ServeRconAtEditedPrompt(*rcon, take)
                  : ServeRconBetweenLines(
                        *rcon, [](std::string& text) { return ReadTypedLine("mendwell> ", text); },
                        [] { std::cout << "mendwell> " << std::flush; }, take);
          // Ctrl-D leaves the cursor on the prompt's line: what the stop prints starts a line of
          // its own.
          if (ended && StdinIsTerminal()) std::cout << '\n' << std::flush;
          return;
        }
        std::string text;
        while (!StopRequested() && ReadPromptLine("mendwell> ", text)) {
          if (!take(text)) return;
        }
      },
      err);
}

}  // namespace

int RunStream(std::istream& in, const std::optional<fs::path>& root, std::ostream& err,
              std::optional<uint16_t> rcon_port) {
  return Serve(
      root, "standard input", /*echo=*/true,
      [&in, &err, &root, rcon_port](Runner& runner, Server& server) {
        const fs::path base = fs::current_path();
        const ServedRcon served(server, !root, rcon_port, err);
        RconServer* rcon = served.Get();
        if (!rcon) {
          ForEachLine(in, base, [&runner](Line& line) { return runner.Execute(line); });
          return;
        }
        // Counted on the reader's thread, read on this one once the line has been handed over.
        int number = 0;
        ServeRconBetweenLines(
            *rcon, [&in, &number](std::string& text) { return ReadLine(in, text, ++number); },
            [] { std::cout << std::flush; },
            [&](const std::string& text) {
              std::optional<Line> line = ParseNumberedLine(text, number, base);
              return !line || runner.Execute(*line);
            });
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
    return checker::CheckConfig(utf8::PathFromUtf8(args[1]), out);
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
  std::optional<uint16_t> rcon_port;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option at the end without its value: say which, not the whole usage.
    const char* lacking = args[i] == "--root"        ? "a folder, the server root"
                          : args[i] == "--script"    ? "a script file"
                          : args[i] == "--rcon-port" ? "a port from 0 (a free one) to 65535"
                                                     : nullptr;
    if (lacking != nullptr && i + 1 == args.size()) {
      err << "mendwell-sim: " << args[i] << " needs " << lacking
          << " after it (mendwell-sim help tells every option)\n";
      return 2;
    }
    if (args[i] == "--rcon-port") {
      const std::string& word = args[++i];
      const std::optional<uint16_t> port = ParsePort(word, 0);
      if (rcon_port || !port) {
        err << "mendwell-sim: --rcon-port takes one port from 0 (a free one) to 65535, not \""
            << console::TerminalSafe(word) << "\"\n";
        return 2;
      }
      rcon_port = port;
      continue;
    }
    std::optional<fs::path>* option = args[i] == "--root"     ? &root
                                      : args[i] == "--script" ? &script
                                                              : nullptr;
    if (option != nullptr) {
      // One run has one root and one script: a second would silently replace the first.
      if (option->has_value()) {
        err << "mendwell-sim: " << args[i] << " is given twice; give it once\n" << kUsage;
        return 2;
      }
      *option = utf8::PathFromUtf8(args[++i]);
    } else {
      err << "mendwell-sim: unknown argument \"" << args[i] << "\"\n" << kUsage;
      return 2;
    }
  }

  if (!script && rcon_port && !root) {
    err << "mendwell-sim: --rcon-port needs --root: RCON takes its password from the root's "
           "ShooterGame/Saved/Config/WindowsServer/GameUserSettings.ini, which the temporary "
           "root of a run without --root never has\n";
    return 2;
  }
  if (!script) {
    return StdinIsTerminal() ? RunPrompt(root, rcon_port, err)
                             : RunStream(std::cin, root, err, rcon_port);
  }
  if (rcon_port) {
    err << "mendwell-sim: --rcon-port is for the prompt and standard input; a script does not "
           "serve RCON\n";
    return 2;
  }
  const std::string source = utf8::Utf8Name(*script);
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

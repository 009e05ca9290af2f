// One run of the simulated server: its root laid out or opened, the plugins started, the
// commands of a script, the prompt or a pipe carried out, RCON served between them, and the stop.
#include "sim/serving.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "cli/cli.h"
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
#include "utf8/path.h"
#include "utf8/utf8.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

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
      standin::host().Print("[rcon] not UTF-8, so not run: " + cli::OneLine(command));
      return {fmt::format("The command is not UTF-8 text (byte {} is not); nothing ran.", *at + 1)};
    }
    if (!game::Rcon(command, id)) {
      standin::host().Print("[rcon] no command takes: " + cli::OneLine(command));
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

}  // namespace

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

}  // namespace mendwell::sim

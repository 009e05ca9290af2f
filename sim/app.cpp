// The command line of mendwell-sim: the demo, scripts, the prompt, bench and check-config.
#include "sim/app.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/cli.h"
#include "sim/bench.h"
#include "sim/demo.h"
#include "sim/line_input.h"
#include "sim/rcon_settings.h"
#include "sim/script.h"
#include "sim/serving.h"
#include "sim/terminal.h"
#include "tools/check_config.h"
#include "utf8/path.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

// Misuse of the command line prints this text on `err` ahead of a status of 2; help prints it on
// `out` with the bench and script command texts added behind it. The statuses and option rules it
// tells are kept by the code in RunSim, so a change there needs the same change here.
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
    "config.json, PluginInfo.json), the log in its logs/ as the host names it, and the world in\n"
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

}  // namespace

// A subcommand counts only as the first word, and its branch returns by itself. Everything else,
// an empty `args` included, goes on to the option loop, which ends in the prompt, standard input
// or a script file. Each mistake in the arguments found here returns 2 before any server is
// started.
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "demo") {
    if (args.size() != 1) {
      err << kUsage;
      return 2;
    }
    // RunScript takes a function that makes a stream, not a stream, because a script is read more
    // than once: each call here gives a new stream at the start of the text. The current folder
    // stands where a script file's own folder is passed at the end of RunSim.
    return RunScript([] { return std::make_unique<std::istringstream>(std::string(DemoScript())); },
                     std::nullopt, "demo", fs::current_path(), err);
  }
  if (!args.empty() && args[0] == "bench") {
    // With "bench" alone this is an empty list, and the bench keeps its defaults.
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
    // Only help with exactly one word after it looks up a command; "help a b" falls through to the
    // whole text and returns 0.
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

  // Unset means not given. A port of 0 is a valid value, so the tests below ask whether
  // `rcon_port` is set, not whether it is nonzero.
  std::optional<fs::path> root;
  std::optional<fs::path> script;
  std::optional<uint16_t> rcon_port;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option at the end without its value: say which, not the whole usage.
    const char* lacking = args[i] == "--root"        ? "a folder, the server root"
                          : args[i] == "--script"    ? "a script file"
                          : args[i] == "--rcon-port" ? "a port from 0 (a free one) to 65535"
                                                     : nullptr;
    // This test is what makes both uses of `args[++i]` below stay in range. It looks at the
    // position only: in "--root --script" the second word is taken as the folder's name.
    if (lacking != nullptr && i + 1 == args.size()) {
      err << "mendwell-sim: " << args[i] << " needs " << lacking
          << " after it (mendwell-sim help tells every option)\n";
      return 2;
    }
    if (args[i] == "--rcon-port") {
      const std::string& word = args[++i];
      const std::optional<uint16_t> port = ParsePort(word, 0);
      // Refuses a second port as well as a malformed one: after "--rcon-port 0" the option is set,
      // so even the same 0 again ends here.
      if (rcon_port || !port) {
        err << "mendwell-sim: --rcon-port takes one port from 0 (a free one) to 65535, not \""
            << cli::TerminalSafe(word) << "\"\n";
        return 2;
      }
      rcon_port = port;
      continue;
    }
    // Null for every other word, a subcommand that is not first included: "--root d demo" is
    // refused as an unknown argument.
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

  // With a script the port is refused further down whatever the root, so that case is left to the
  // message that fits it.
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
  // The file type is tested too, since opening a folder can succeed on some systems. With `error`
  // passed, a missing file gives false instead of an exception.
  if (!fs::is_regular_file(*script, error) || !*opened) {
    err << "mendwell-sim: cannot read the script " << source << "\n";
    return 2;
  }
  // Made absolute once, so that the second opening does not depend on the working folder by then,
  // and a bare name has a parent: "s.txt" run in /srv gives /srv/s.txt and the folder /srv.
  const fs::path path = fs::absolute(*script);
  // The first reading takes the file opened here; the second opens it again by its name.
  const auto open = [&opened, &path]() -> std::unique_ptr<std::istream> {
    // The move leaves `opened` null, which sends the next call on to open the file by name.
    if (opened) return std::move(opened);
    auto again = std::make_unique<std::ifstream>(path, std::ios::binary);
    // The file can vanish between the two readings, and a stream that failed to open would read
    // like an empty script.
    if (!*again) throw InputError("the script cannot be opened again to be run");
    return again;
  };
  return RunScript(open, root, source, path.parent_path(), err);
}

}  // namespace mendwell::sim

// What the fuzz targets share: a scratch server root, the plugin run on the stand-in, and findings.
#include "fuzz/harness.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <tuple>

#include "config/config.h"
#include "plugin/lifecycle.h"
#include "standin/control.h"
#include "test_support/host_root.h"
#include "test_support/sample_config.h"
#include "test_support/scratch.h"

namespace mendwell::fuzz {
namespace {

// Every input writes and removes files: in memory that costs a fraction of what a disk does.
std::filesystem::path ScratchParent() {
  std::error_code error;
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error) &&
      ::access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

struct ScratchDir {
  static constexpr std::string_view kScratchPrefix = "mendwell-fuzz-";
  std::filesystem::path path =
      ScratchParent() / (std::string(kScratchPrefix) + std::to_string(::getpid()));
  ScratchDir() {
    // A crash ends a run without its destructors: take away what dead runs left.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(kScratchPrefix, 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + kScratchPrefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        std::filesystem::remove_all(entry.path(), error);
      }
    }
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::string FirstWarning() {
  for (const auto& line : standin::host().Log().Lines()) {
    if (line.logger == "Mendwell" && line.level >= standin::kLogWarn) return line.formatted;
  }
  return {};
}

// Which document this is, without walking it: a config nested thousands deep would overflow a
// copy or a comparison. A document read anew sits in new storage.
std::tuple<nlohmann::json::value_t, size_t, const void*> Identity(const nlohmann::json& doc) {
  const void* first = doc.empty() || !doc.is_structured() ? nullptr : &*doc.begin();
  return {doc.type(), doc.size(), first};
}

// Runs a host callback that may throw: the chat command and the sweep let the configuration's
// type and format errors through on purpose. Returns the game blocks a throw left live.
template <typename F>
size_t LeftByThrow(F&& call) {
  const size_t before = standin::allocator().LiveBlocks();
  try {
    call();
  } catch (const std::exception&) {
    const size_t after = standin::allocator().LiveBlocks();
    return after > before ? after - before : 0;
  }
  return 0;
}

}  // namespace

const std::filesystem::path& Scratch() {
  static const ScratchDir dir;
  return dir.path;
}

std::filesystem::path FreshRoot() {
  const std::filesystem::path root = Scratch() / "root";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  return root;
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  if (!testing::WriteAll(file, bytes)) Finding("cannot write " + file.string());
}

void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void CheckUnloaded(size_t blocks_at_start, size_t host_blocks) {
  const standin::Registry& registry = standin::host().Registry();
  if (!registry.ChatCommands().empty() || !registry.ConsoleCommands().empty() ||
      !registry.RconCommands().empty() || !registry.TickCallbacks().empty() ||
      !registry.TimerCallbacks().empty() || !registry.ChatMessageCallbacks().empty()) {
    Finding("the unload left handlers with the host");
  }
  if (!standin::host().Violations().All().empty()) {
    Finding("the host saw what the real one crashes on: " +
            standin::host().Violations().All().front());
  }
  const size_t live = standin::allocator().LiveBlocks();
  if (live != blocks_at_start + host_blocks) {
    Finding("game allocator out of balance: " + std::to_string(live) + " blocks live, " +
            std::to_string(blocks_at_start + host_blocks) + " expected");
  }
  if (!standin::allocator().Errors().empty()) {
    Finding("bad free of game memory: " + standin::allocator().Errors().front());
  }
}

PluginRun RunPlugin(std::string_view config) {
  standin::HostControl& host = standin::FreshHost();
  standin::World& world = standin::world();
  const testing::HostRoot root(Scratch() / "root");
  root.Configure();
  const size_t blocks_at_start = standin::allocator().LiveBlocks();
  size_t host_blocks = 0;

  AShooterPlayerController* alice = world.AddPlayer("alice");
  APrimalStructureItemContainer* box = world.AddContainer("box", {.desc = "Tool box"});
  world.AddItem(box, "pick", {.durability = 20});
  // A second box of the same team: switching on both meets a cap of one.
  APrimalStructureItemContainer* shelf = world.AddContainer("shelf", {.desc = "Shelf"});
  // A server that has started: the world is loaded and played.
  host.BeginPlay();

  const std::filesystem::path file = root.ConfigFile();
  PluginRun run;
  WriteFile(file, config);
  try {
    Load();
    run.loaded_with_input = true;
  } catch (const std::exception&) {
    if (!host.Registry().ChatCommands().empty() || !host.Registry().ConsoleCommands().empty() ||
        !host.Registry().TimerCallbacks().empty()) {
      Finding("a failed Load left registrations behind");
    }
    WriteFile(file, testing::kConfig);
    try {
      Load();
    } catch (const std::exception& error) {
      Finding(std::string("the sample configuration does not load: ") + error.what());
    }
    WriteFile(file, config);
  }

  const auto working = Identity(PluginConfig());
  // An admin reloads: the console commands are for admins only, and the cap holds alice alone.
  AShooterPlayerController* admin = world.AddPlayer("admin");
  world.SetAdmin(admin, true);
  host.Registry().Console(admin, "Mendwell.Reload");
  for (const auto& message : admin->ServerMessages) {
    if (message.text == "Reloaded config") run.reloaded = true;
  }
  if (!run.reloaded && Identity(PluginConfig()) != working) {
    Finding("a reload that failed replaced the working configuration");
  }
  try {
    run.enabled = IsEnabled();
  } catch (const std::exception&) {
    run.enabled = false;
  }
  for (const std::string& command : host.Registry().ChatCommands()) {
    for (APrimalStructureItemContainer* aimed : {box, shelf}) {
      world.Aim(alice, aimed);
      // The host's copy of the typed line is the one block a throwing chat command may leave.
      const size_t left = LeftByThrow([&] { host.Registry().Chat(alice, command); });
      if (left > 1) Finding("a failing chat command left " + std::to_string(left) + " game blocks");
      host_blocks += left;
    }
  }
  run.chat_replied = !alice->Replies.empty();
  if (LeftByThrow([&] { host.Timer().Advance(2); }) != 0)
    Finding("a failing sweep left game blocks");
  // The admin commands read the switch log's setting too.
  for (const char* command : {"Mendwell.List", "Mendwell.Off all"}) {
    if (LeftByThrow([&] { host.Rcon().Send(command); }) != 0) {
      Finding(std::string("a failing ") + command + " left game blocks");
    }
  }
  run.warning_log = FirstWarning();

  Unload();
  world.Clear();
  CheckUnloaded(blocks_at_start, host_blocks);
  return run;
}

}  // namespace mendwell::fuzz

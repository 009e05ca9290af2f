// Server roots laid out as a real server's: the host beside the executable, saves under Saved.
#include "sim/root.h"
#include "standin/plugins.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "sim/os.h"
#include "sim/server.h"
#include "utf8/path.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

// Where the build left the plugin and its files.
const fs::path kBuiltModule = MENDWELL_SIM_MODULE;
const fs::path kPluginInfo = MENDWELL_SIM_PLUGIN_INFO;
const fs::path kExampleConfig = MENDWELL_SIM_EXAMPLE_CONFIG;

fs::path FreshDirectory() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = fs::temp_directory_path() / fmt::format("mendwell-sim-{:08x}", random());
    if (fs::create_directory(path)) return path;
  }
  throw std::runtime_error("cannot make a temporary directory in " +
                           utf8::Utf8Name(fs::temp_directory_path()));
}

}  // namespace

std::string SampleConfig() {
  std::ifstream in(kExampleConfig);
  if (!in) throw std::runtime_error("cannot read " + utf8::Utf8Name(kExampleConfig));
  const nlohmann::ordered_json config =
      nlohmann::ordered_json::parse(in, nullptr, /*allow_exceptions=*/true,
                                    /*ignore_comments=*/true);
  return config.dump(2) + "\n";
}

std::string OtherPlatformAdvice(const fs::path& root) {
  return os::OtherPlatformAdvice(utf8::Utf8Name(root));
}

fs::path HostDir(const fs::path& root) { return root / "ShooterGame" / "Binaries" / "Win64"; }

void LayOutFolders(const fs::path& root) {
  fs::create_directories(HostDir(root) / "logs");
  fs::create_directories(root / "ShooterGame" / "Saved");
}

void LayOutRoot(const fs::path& root) {
  const fs::path folder = standin::PluginFolder(HostDir(root), kPluginName);
  fs::create_directories(folder);
  LayOutFolders(root);
  fs::copy_file(kBuiltModule, folder / kBuiltModule.filename());
  fs::copy_file(kPluginInfo, folder / "PluginInfo.json");
  std::ofstream config(folder / "config.json", std::ios::binary);
  config << SampleConfig();
  if (!config) throw std::runtime_error("cannot write " + utf8::Utf8Name(folder / "config.json"));
}

void OpenRoot(const fs::path& root) {
  std::error_code error;
  const fs::file_status status = fs::status(root, error);
  if (status.type() == fs::file_type::not_found) {
    fs::create_directories(root);
    return;
  }
  if (error) {
    throw std::runtime_error(
        fmt::format("cannot open {}: {}", utf8::Utf8Name(root), error.message()));
  }
  if (!fs::is_directory(status)) {
    throw std::runtime_error(utf8::Utf8Name(root) + " is not a folder; --root takes a server root");
  }
  if (fs::is_directory(root / "ShooterGame")) return;
  if (!fs::is_empty(root)) {
    throw std::runtime_error(fmt::format(
        "{} is not a server root: it has no ShooterGame folder and it is not empty. Give the "
        "folder that holds ShooterGame/, or an empty or new folder to lay a root out in.",
        utf8::Utf8Name(root)));
  }
}

LaidOut LayOutMissing(const fs::path& root) {
  bool fresh = true;
  for (const auto& entry : fs::directory_iterator(root / "ShooterGame")) {
    const fs::path name = entry.path().filename();
    if (name != "mendwell-sim.lock" && name != "mendwell-sim.pid") fresh = false;
  }
  std::error_code missing;
  const fs::path plugin = standin::PluginFolder(HostDir(root), kPluginName);
  if (fs::symlink_status(plugin, missing).type() == fs::file_type::not_found) {
    LayOutRoot(root);
    return fresh ? LaidOut::kRoot : LaidOut::kPlugin;
  }
  fs::create_directories(standin::PluginsDir(HostDir(root)));
  LayOutFolders(root);
  return LaidOut::kNothing;
}

TemporaryRoot::TemporaryRoot() : path_(FreshDirectory()) {
  try {
    LayOutRoot(path_);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    throw;
  }
}

TemporaryRoot::~TemporaryRoot() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

fs::path LockFile(const fs::path& root) { return root / "ShooterGame" / "mendwell-sim.lock"; }
// The holder's process number, in a file of its own: nothing is ever written into the lock file,
// which wine follows through a link to whatever it names.
fs::path PidFile(const fs::path& root) { return root / "ShooterGame" / "mendwell-sim.pid"; }

// The holder's words in a pid file: the process as its operator finds it, or "(unknown)".
std::string Holder(const fs::path& pid_file) {
  std::string holder;
  std::ifstream in(pid_file, std::ios::binary);
  char text[128] = {};
  if (in.read(text, sizeof text - 1) || in.gcount() > 0) {
    holder.assign(text, static_cast<size_t>(in.gcount()));
  }
  return holder.empty() ? "(unknown)" : cli::TerminalSafe(holder);
}

std::runtime_error InUse(const fs::path& root) {
  return std::runtime_error(fmt::format(
      "the server root {} is in use by process {}: one server per root; stop that one first",
      utf8::Utf8Name(root), Holder(PidFile(root))));
}

// Writes this process, as its operator finds it, into a pid file made new: whatever had the name
// before, a link included, is removed, never written through. Only the lock's holder does it.
// False when the file could not be made (the lock holds all the same; only the number is missing).
bool WritePid(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
  const std::string text = os::ProcessName();
  const int fd = os::CreateNew(file);
  if (fd < 0) return false;
  if (os::Write(fd, text.data(), text.size()) < 0) {
    // As above: the lock holds all the same.
  }
  os::Close(fd);
  return true;
}

// The lock covers one byte far past the end of the file: the same byte on both systems, since
// wine makes a Windows lock of a POSIX record lock of its range.
constexpr uint32_t kLockedByte = 1u << 30;
// The save's folder has a byte of its own, so that a save folder that is some root's ShooterGame/
// (a link that leads there) is never taken for that root.
constexpr uint32_t kSaveLockedByte = kLockedByte + 1;

std::runtime_error NotOurs(const fs::path& file, const std::string& why) {
  return std::runtime_error(fmt::format(
      "{} is not the simulator's lock file: {}. It is left as it is; move it aside, and the "
      "next run makes its own",
      utf8::Utf8Name(file), why));
}

}  // namespace

RootLock::RootLock(const fs::path& root) {
  fs::create_directories(root / "ShooterGame");
  const fs::path file = LockFile(root);
  std::string why;
  switch (lock_.Take(file, kLockedByte, why)) {
    case os::ByteLock::Result::kHeld:
      break;
    case os::ByteLock::Result::kTaken:
      throw InUse(root);
    case os::ByteLock::Result::kNotOurs:
      throw NotOurs(file, why);
    case os::ByteLock::Result::kUnwritable:
      throw std::runtime_error(
          fmt::format("cannot make the lock file {}: {}", utf8::Utf8Name(file), why));
  }
  if (WritePid(PidFile(root))) pid_files_.push_back(PidFile(root));
}

bool RootLock::CoverSave(const fs::path& save) {
  fs::create_directories(save.parent_path());
  // Where the save really is: the file a link named world.json leads to, in its folder with every
  // link on the way resolved, as the save is written there.
  std::error_code error;
  fs::path real = fs::weakly_canonical(save, error);
  if (error) real = save;
  const fs::path folder = real.parent_path();
  const fs::path file = folder / "mendwell-sim.lock";
  std::string why;
  switch (save_lock_.Take(file, kSaveLockedByte, why)) {
    case os::ByteLock::Result::kHeld:
      break;
    case os::ByteLock::Result::kTaken:
      throw std::runtime_error(fmt::format(
          "the save {} is in use by process {}, a server on another root that reaches it "
          "through a link: two servers would write one world over each other. Give each root a "
          "save of its own, or stop that server first",
          utf8::Utf8Name(real), Holder(folder / "mendwell-sim.pid")));
    case os::ByteLock::Result::kNotOurs:
      throw NotOurs(file, why);
    case os::ByteLock::Result::kUnwritable:
      // Where no lock file can be made, no save of any server's can be written or removed
      // either: the run goes on, and its save fails in words, keeping the old one.
      return false;
  }
  if (WritePid(folder / "mendwell-sim.pid")) pid_files_.push_back(folder / "mendwell-sim.pid");
  return true;
}

// The pid files go while the locks still hold, so that no later holder's is removed. The lock
// files stay: removing one while another server opens it would give the two different files.
RootLock::~RootLock() {
  for (const fs::path& file : pid_files_) {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
}

}  // namespace mendwell::sim

// Server roots laid out as a real server's: the host beside the executable, saves under Saved.
#include "sim/root.h"
#include "standin/plugins.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#endif

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim/server.h"
#include "tools/console.h"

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
                           console::Utf8Name(fs::temp_directory_path()));
}

}  // namespace

std::string SampleConfig() {
  std::ifstream in(kExampleConfig);
  if (!in) throw std::runtime_error("cannot read " + console::Utf8Name(kExampleConfig));
  const nlohmann::ordered_json config =
      nlohmann::ordered_json::parse(in, nullptr, /*allow_exceptions=*/true,
                                    /*ignore_comments=*/true);
  return config.dump(2) + "\n";
}

std::string OtherPlatformAdvice(const fs::path& root) {
  // Under wine the override makes the program use the stand-in's version.dll beside it, not
  // wine's own.
#if defined(_WIN32)
  return "run the Linux simulator, as in build/ci/sim/mendwell-sim --root " +
         console::Utf8Name(root);
#else
  return "run the Windows simulator under wine, as in WINEDLLOVERRIDES=version=n,b wine "
         "build/windows/bin/mendwell-sim.exe --root " +
         console::Utf8Name(root);
#endif
}

fs::path HostDir(const fs::path& root) { return root / "ShooterGame" / "Binaries" / "Win64"; }

void LayOutRoot(const fs::path& root) {
  const fs::path folder = standin::PluginFolder(HostDir(root), kPluginName);
  fs::create_directories(folder);
  fs::create_directories(root / "ShooterGame" / "Saved");
  fs::copy_file(kBuiltModule, folder / kBuiltModule.filename());
  fs::copy_file(kPluginInfo, folder / "PluginInfo.json");
  std::ofstream config(folder / "config.json", std::ios::binary);
  config << SampleConfig();
  if (!config)
    throw std::runtime_error("cannot write " + console::Utf8Name(folder / "config.json"));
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
        fmt::format("cannot open {}: {}", console::Utf8Name(root), error.message()));
  }
  if (!fs::is_directory(status)) {
    throw std::runtime_error(console::Utf8Name(root) +
                             " is not a folder; --root takes a server root");
  }
  if (fs::is_directory(root / "ShooterGame")) return;
  if (!fs::is_empty(root)) {
    throw std::runtime_error(fmt::format(
        "{} is not a server root: it has no ShooterGame folder and it is not empty. Give the "
        "folder that holds ShooterGame/, or an empty or new folder to lay a root out in.",
        console::Utf8Name(root)));
  }
}

bool LayOutIfNew(const fs::path& root) {
  for (const auto& entry : fs::directory_iterator(root / "ShooterGame")) {
    const fs::path name = entry.path().filename();
    if (name != "mendwell-sim.lock" && name != "mendwell-sim.pid") return false;
  }
  LayOutRoot(root);
  return true;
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

std::runtime_error InUse(const fs::path& root) {
  std::string holder;
  std::ifstream in(PidFile(root), std::ios::binary);
  char text[32] = {};
  if (in.read(text, sizeof text - 1) || in.gcount() > 0) {
    holder.assign(text, static_cast<size_t>(in.gcount()));
  }
  return std::runtime_error(fmt::format(
      "the server root {} is in use by process {}: one server per root; stop that one first",
      console::Utf8Name(root), holder.empty() ? "(unknown)" : holder));
}

// Writes this process's number into a pid file made new: whatever had the name before, a link
// included, is removed, never written through. Only the lock's holder does it.
void WritePid(const fs::path& root, long pid) {
  const fs::path file = PidFile(root);
  std::error_code ignored;
  fs::remove(file, ignored);
  const std::string text = std::to_string(pid);
#if defined(_WIN32)
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;  // the lock holds; only the number is missing
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(handle);
#else
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;  // the lock holds; only the number is missing
  if (::write(fd, text.data(), text.size()) < 0) {
    // As above: the lock holds all the same.
  }
  ::close(fd);
#endif
}

// The lock covers one byte far past the end of the file: the same byte on both systems, since
// wine makes a Windows lock of a POSIX record lock of its range.
constexpr uint32_t kLockedByte = 1u << 30;

std::runtime_error NotOurs(const fs::path& file, const std::string& why) {
  return std::runtime_error(fmt::format(
      "{} is not the simulator's lock file: {}. It is left as it is; move it aside, and the "
      "next run makes its own",
      console::Utf8Name(file), why));
}

}  // namespace

#if defined(_WIN32)

RootLock::RootLock(const fs::path& root) {
  fs::create_directories(root / "ShooterGame");
  const fs::path file = LockFile(root);
  // A link is opened as the link where the system can; wine follows it, which is why nothing is
  // ever written into this file.
  handle_ = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + console::Utf8Name(file) + ", error " +
                             std::to_string(GetLastError()));
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool known = GetFileInformationByHandle(handle_, &info) != 0;
  const char* problem = !known ? "it cannot be examined"
                        : (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                            ? "it is a link"
                        : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "it is a folder"
                        : info.nNumberOfLinks != 1 ? "it has other names too (a hard link)"
                                                   : nullptr;
  if (problem != nullptr) {
    CloseHandle(handle_);
    throw NotOurs(file, problem);
  }
  OVERLAPPED at{};
  at.Offset = kLockedByte;
  if (!LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    CloseHandle(handle_);
    throw InUse(root);
  }
  WritePid(root, static_cast<long>(GetCurrentProcessId()));
}

RootLock::~RootLock() { CloseHandle(handle_); }

#else

RootLock::RootLock(const fs::path& root) {
  fs::create_directories(root / "ShooterGame");
  const fs::path file = LockFile(root);
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    const int error = errno;
    if (error == ELOOP) throw NotOurs(file, "it is a link");
    throw std::runtime_error(fmt::format("cannot open {}: {}", console::Utf8Name(file),
                                         std::generic_category().message(error)));
  }
  struct stat info = {};
  const char* problem = ::fstat(fd_, &info) != 0 ? "it cannot be examined"
                        : !S_ISREG(info.st_mode) ? "it is no regular file"
                        : info.st_nlink != 1 ? "it has other names too (a hard link)"
                        : info.st_uid != ::geteuid() ? "it belongs to another user"
                                                     : nullptr;
  if (problem != nullptr) {
    ::close(fd_);
    throw NotOurs(file, problem);
  }
  // An open file description's lock: held for as long as this descriptor is open, and a
  // conflict with the record locks that wine takes for a Windows simulator's LockFileEx.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockedByte;
  lock.l_len = 1;
  if (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
    ::close(fd_);
    throw InUse(root);
  }
  WritePid(root, static_cast<long>(::getpid()));
}

RootLock::~RootLock() { ::close(fd_); }

#endif

}  // namespace mendwell::sim

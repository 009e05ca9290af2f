// What the simulator asks of the platform: new files on the disk, the root's lock, terminals.
#include "sim/os.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fmt/format.h>

#include "tools/console.h"

namespace mendwell::sim::os {

#if defined(_WIN32)

long ProcessId() { return static_cast<long>(_getpid()); }

std::string ProcessName() {
  const std::string own = std::to_string(GetCurrentProcessId());
  // Wine's ntdll says so; a Windows process has no such export.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) return own;
  // Under wine this program is a Linux process, and /proc/self, through the drive that wine
  // maps to /, names it; its first field is the Linux number that ps and top show.
  std::string linux_pid;
  HANDLE stat = CreateFileW(L"Z:\\proc\\self\\stat", GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (stat != INVALID_HANDLE_VALUE) {
    char text[32] = {};
    DWORD read = 0;
    if (ReadFile(stat, text, sizeof text - 1, &read, nullptr)) {
      for (DWORD i = 0; i < read && text[i] >= '0' && text[i] <= '9'; ++i) linux_pid += text[i];
    }
    CloseHandle(stat);
  }
  if (linux_pid.empty()) return own + " (under wine: wine's own number, which ps does not show)";
  return linux_pid + " (a Windows program under wine, " + own + " in wine's own numbering)";
}

int CreateNew(const std::filesystem::path& file) {
  return _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long Write(int fd, const char* data, size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}

int Sync(int fd) { return _commit(fd); }

int Close(int fd) { return _close(fd); }

void SyncFolder(const std::filesystem::path&) {}

ByteLock::Result ByteLock::Take(const std::filesystem::path& file, uint32_t offset,
                                std::string& why) {
  // A link is opened as the link where the system can; wine follows it, which is why nothing is
  // ever written into this file.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
      why = "its folder cannot be written, error " + std::to_string(error);
      return Result::kUnwritable;
    }
    throw std::runtime_error("cannot open " + console::Utf8Name(file) + ", error " +
                             std::to_string(error));
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  const char* problem = !known ? "it cannot be examined"
                        : (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                            ? "it is a link"
                        : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "it is a folder"
                        : info.nNumberOfLinks != 1 ? "it has other names too (a hard link)"
                                                   : nullptr;
  if (problem != nullptr) {
    CloseHandle(handle);
    why = problem;
    return Result::kNotOurs;
  }
  OVERLAPPED at{};
  at.Offset = offset;
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    // Only this means another holder; any other failure is no lock at all, and says so.
    if (error == ERROR_LOCK_VIOLATION) return Result::kTaken;
    throw std::runtime_error("cannot lock " + console::Utf8Name(file) + ", error " +
                             std::to_string(error));
  }
  Release();
  handle_ = reinterpret_cast<intptr_t>(handle);
  return Result::kHeld;
}

void ByteLock::Release() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::string OtherPlatformAdvice(const std::string& root) {
  return "run the Linux simulator, as in build/ci/sim/mendwell-sim --root " + root;
}

#else

long ProcessId() { return static_cast<long>(::getpid()); }

std::string ProcessName() { return std::to_string(::getpid()); }

int CreateNew(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

long Write(int fd, const char* data, size_t size) {
  return static_cast<long>(::write(fd, data, size));
}

int Sync(int fd) { return ::fsync(fd); }

int Close(int fd) { return ::close(fd); }

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename stands; only its surviving a crash is less sure
  ::fsync(fd);
  ::close(fd);
}

ByteLock::Result ByteLock::Take(const std::filesystem::path& file, uint32_t offset,
                                std::string& why) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) {
      why = "it is a link";
      return Result::kNotOurs;
    }
    if (error == EROFS || error == EACCES || error == EPERM) {
      why = std::generic_category().message(error);
      return Result::kUnwritable;
    }
    throw std::runtime_error(fmt::format("cannot open {}: {}", console::Utf8Name(file),
                                         std::generic_category().message(error)));
  }
  struct stat info = {};
  const char* problem = ::fstat(fd, &info) != 0      ? "it cannot be examined"
                        : !S_ISREG(info.st_mode)     ? "it is no regular file"
                        : info.st_nlink != 1         ? "it has other names too (a hard link)"
                        : info.st_uid != ::geteuid() ? "it belongs to another user"
                                                     : nullptr;
  if (problem != nullptr) {
    ::close(fd);
    why = problem;
    return Result::kNotOurs;
  }
  // An open file description's lock: held for as long as this descriptor is open, and a
  // conflict with the record locks that wine takes for a Windows simulator's LockFileEx.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const int error = errno;
    ::close(fd);
    // Only these mean another holder; any other failure is no lock at all, and says so.
    if (error == EAGAIN || error == EACCES) return Result::kTaken;
    throw std::runtime_error(fmt::format("cannot lock {}: {}", console::Utf8Name(file),
                                         std::generic_category().message(error)));
  }
  Release();
  handle_ = fd;
  return Result::kHeld;
}

void ByteLock::Release() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

std::string OtherPlatformAdvice(const std::string& root) {
  // Under wine the override makes the program use the stand-in's version.dll beside it, not
  // wine's own.
  return "run the Windows simulator under wine, as in WINEDLLOVERRIDES=version=n,b wine "
         "build/windows/bin/mendwell-sim.exe --root " +
         root;
}

#endif

ByteLock::~ByteLock() { Release(); }

}  // namespace mendwell::sim::os

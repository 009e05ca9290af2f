// What the simulator asks of the platform: new files on the disk, the root's lock, terminals.
#include "sim/os.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string_view>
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

#include "utf8/path.h"

namespace mendwell::sim::os {

#if defined(_WIN32)

long ProcessId() { return static_cast<long>(_getpid()); }

bool UnderWineOnLinux() {
#if defined(__clang__) && defined(__x86_64__)
  // Wine's ntdll says so, and on which system it runs; Windows itself has no such export.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return false;
  using HostVersion = void(__cdecl*)(const char** sysname, const char** release);
  const auto host_version = reinterpret_cast<HostVersion>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_host_version")));
  if (host_version == nullptr) return false;
  const char* sysname = nullptr;
  const char* release = nullptr;
  host_version(&sysname, &release);
  return sysname != nullptr && std::string_view(sysname) == "Linux";
#else
  return false;
#endif
}

int64_t LinuxCall(int64_t number, int64_t a, int64_t b, int64_t c, int64_t d) {
#if defined(__clang__) && defined(__x86_64__)
  int64_t result;
  register int64_t r10 __asm__("r10") = d;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                   : "rcx", "r11", "memory");
  return result;
#else
  (void)number, (void)a, (void)b, (void)c, (void)d;
  return -38;  // ENOSYS
#endif
}

std::string ProcessName() {
  const std::string own = std::to_string(GetCurrentProcessId());
  if (!UnderWineOnLinux()) return own;
  // Wine's own number is not the one ps and top show: the kernel's getpid is.
  constexpr int64_t kGetPid = 39;
  return std::to_string(LinuxCall(kGetPid)) + " (under wine, which numbers it " + own + ")";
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
    throw std::runtime_error("cannot open " + utf8::Utf8Name(file) + ", error " +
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
    throw std::runtime_error("cannot lock " + utf8::Utf8Name(file) + ", error " +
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
  return "run the Linux simulator, as in " MENDWELL_SIM_OTHER_PROGRAM " --root " + root;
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
    throw std::runtime_error(fmt::format("cannot open {}: {}", utf8::Utf8Name(file),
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
    throw std::runtime_error(fmt::format("cannot lock {}: {}", utf8::Utf8Name(file),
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
  return "run the Windows simulator under wine, as in WINEDLLOVERRIDES=version=n,b "
         "wine " MENDWELL_SIM_OTHER_PROGRAM " --root " +
         root;
}

#endif

ByteLock::~ByteLock() { Release(); }

}  // namespace mendwell::sim::os

// What the simulator asks of the platform, all of it: files made new and put on the disk, the
// root's lock, whether a stream is a terminal, and which simulator loads the other platform's
// modules. The rest of the simulator is the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace mendwell::sim::os {

// This process's number.
long ProcessId();
// This process as its operator finds it: its number as Task Manager or ps shows it; under wine,
// whose own numbers ps does not show, the Linux one, with wine's beside it.
std::string ProcessName();

// A file made new for writing, never one that is there already, nor through a link: its
// descriptor, or -1 with errno set.
int CreateNew(const std::filesystem::path& file);
// Writes up to `size` bytes of `data`: how many it wrote, or -1 with errno set.
long Write(int fd, const char* data, size_t size);
// Has the system put what was written on the disk: 0, or -1 with errno set.
int Sync(int fd);
// 0, or -1 with errno set.
int Close(int fd);
// Has the system put a folder's entries on the disk, so that a rename in it outlives a crash.
// Windows has no such call for a folder: there it does nothing.
void SyncFolder(const std::filesystem::path& folder);

// A lock on one byte of a file, held for as long as this lives. Linux and Windows programs (under
// wine too) see each other's: both take the system's record locks, which wine makes Windows' locks
// from.
class ByteLock {
 public:
  ByteLock() = default;
  ~ByteLock();
  ByteLock(const ByteLock&) = delete;
  ByteLock& operator=(const ByteLock&) = delete;

  enum class Result { kHeld, kTaken, kNotOurs, kUnwritable };
  // Opens `file`, made when it is missing and never through a link, and locks the byte at
  // `offset` of it. kTaken: another process holds it. kNotOurs: the file is not one a lock makes
  // (a link, a folder, a file of other names too, or one of another user's), and `why` says so.
  // kUnwritable: this process may not write in the file's folder (a read-only disk, or another
  // user's folder), and `why` says so. Throws std::runtime_error when the file cannot be opened
  // for another reason. Holds nothing unless kHeld.
  Result Take(const std::filesystem::path& file, uint32_t offset, std::string& why);

 private:
  void Release();

  intptr_t handle_ = -1;
};

#if defined(_WIN32)
// Whether this Windows program runs under wine on Linux, where it is a Linux process too: wine
// makes nothing of most Linux signals, nor shows its own process numbers to ps.
bool UnderWineOnLinux();
// A call of the Linux kernel by its number, with up to four arguments (a pointer as its
// number); only UnderWineOnLinux.
int64_t LinuxCall(int64_t number, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0);
#endif

// Whether the stream is a terminal.
bool IsTerminal(std::FILE* stream);

// How to run the simulator that loads the other platform's modules on the root named so.
std::string OtherPlatformAdvice(const std::string& root);

}  // namespace mendwell::sim::os

// Replacing a file whole or not at all: written beside it, put on the disk, renamed over it.
#include "sim/durable_write.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "sim/os.h"
#include "utf8/path.h"

namespace mendwell::sim {
namespace {

std::string SystemMessage(int code) { return std::generic_category().message(code); }

// A file made new for this replacement alone, never one that is there already, nor through a
// link: "<file>.new-<process>-<n>" beside it.
int CreateAside(const std::filesystem::path& file, std::filesystem::path& aside) {
  const long process = os::ProcessId();
  static int serial = 0;
  // Files of a stopped run of ours are cleared at the start; what is left of the name is not
  // ours, and is passed over however much of it there is.
  for (int tries = 0; tries < (1 << 20); ++tries) {
    aside = file;
    aside += fmt::format(".new-{}-{}", process, ++serial);
    const int fd = os::CreateNew(aside);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes a new file whole beside `file` and has the system put it on the disk: a full disk
// shows here, while the old file is still untouched. A file it cannot finish is removed again.
// Returns the new file's path.
std::filesystem::path WriteFileToDisk(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path path;
  const int fd = CreateAside(file, path);
  if (fd < 0) {
    throw std::runtime_error(
        fmt::format("cannot create a file beside it: {}", SystemMessage(errno)));
  }
  int failure = 0;
  while (!text.empty() && failure == 0) {
    const size_t chunk = std::min<size_t>(text.size(), 1u << 20);
    const long written = os::Write(fd, text.data(), chunk);
    if (written < 0) {
      if (errno != EINTR) failure = errno;
    } else if (written == 0) {
      failure = ENOSPC;
    } else {
      text.remove_prefix(static_cast<size_t>(written));
    }
  }
  if (failure == 0 && os::Sync(fd) != 0) failure = errno;
  if (os::Close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);  // it is ours, and holds no whole text
    throw std::runtime_error(fmt::format("cannot write {}: {}", utf8::Utf8Name(path.filename()),
                                         SystemMessage(failure)));
  }
  return path;
}

// Where the new text goes: a link is followed, so that it goes beside the file it leads to and
// the link stays.
std::filesystem::path Target(const std::filesystem::path& file, std::error_code& error) {
  std::error_code missing;  // no file yet is no error: the first replacement makes it
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, missing))) {
    return std::filesystem::canonical(file, error);
  }
  error.clear();
  return file;
}

// "<file>.new-<digits>-<digits>": what CreateAside names a file.
bool IsAsideName(const std::string& name, const std::string& save) {
  const std::string prefix = save + ".new-";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string_view rest = std::string_view(name).substr(prefix.size());
  const size_t dash = rest.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string_view::npos && digits(rest.substr(0, dash)) &&
         digits(rest.substr(dash + 1));
}

}  // namespace

void ReplaceFile(const std::filesystem::path& file, std::string_view text) {
  std::error_code error;
  const std::filesystem::path target = Target(file, error);
  if (error) throw std::runtime_error("it is a link that leads nowhere");
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) throw std::runtime_error(fmt::format("cannot make its folder: {}", error.message()));
  // Beside the old file, so that the rename replaces it in one step on the same disk.
  const std::filesystem::path aside = WriteFileToDisk(target, text);
  std::filesystem::rename(aside, target, error);
  if (error) {
    const std::string why = error.message();
    std::filesystem::remove(aside, error);
    throw std::runtime_error(
        fmt::format("cannot rename {} over it: {}", utf8::Utf8Name(aside.filename()), why));
  }
  os::SyncFolder(target.parent_path());
}

std::vector<std::filesystem::path> ClearUnfinishedReplacements(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path target = Target(file, error);
  std::vector<std::filesystem::path> removed;
  if (error) return removed;
  const std::string save = utf8::Utf8Name(target.filename());
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
    const std::filesystem::path& path = entry.path();
    if (!IsAsideName(utf8::Utf8Name(path.filename()), save)) continue;
    // A link or a folder of that name is not of our making, nor a file with other names too.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)) ||
        std::filesystem::hard_link_count(path, ignored) != 1) {
      continue;
    }
    if (std::filesystem::remove(path, ignored)) removed.push_back(path);
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace mendwell::sim

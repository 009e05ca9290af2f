// Input lines read on a thread of their own, so that the game thread goes on serving RCON while
// the operator types or a pipe is quiet.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace mendwell::sim {

class LineFeed {
 public:
  // Reads one line into its argument, false at the end of the input; may throw InputError. It
  // runs on the feed's thread, one line at a time: the next is read only once the game thread
  // asks for it, so that a prompt comes after what the last line printed. It must not write
  // through std::cout, which the game thread writes meanwhile.
  using Read = std::function<bool(std::string&)>;

  // `ready` runs on the feed's thread each time a line has come or the input has ended, so that
  // the game thread may wait for it beside its sockets; never once the feed is destroyed.
  LineFeed(Read read, std::function<void()> ready);
  // Stops the reading; a read that still waits on its input (stopped by a signal on Windows) is
  // left to the end of the process.
  ~LineFeed();
  LineFeed(const LineFeed&) = delete;
  LineFeed& operator=(const LineFeed&) = delete;

  enum class Got { kLine, kNothingYet, kEnd };
  // The next line if it arrives within `wait` (0: one that is there already); kEnd once the input
  // has ended. Throws InputError with the reader's words when it failed. `ask` runs on this thread
  // just before the reader is let go on to a new line (a prompt to print), never while it reads.
  Got Next(std::string& line, std::chrono::milliseconds wait, const std::function<void()>& ask);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace mendwell::sim

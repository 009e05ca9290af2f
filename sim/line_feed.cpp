// Input lines read on a thread of their own, so that the game thread goes on serving RCON while
// the operator types or a pipe is quiet.
#include "sim/line_feed.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "sim/line_input.h"
#include "sim/stop.h"

namespace mendwell::sim {

struct LineFeed::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool wanted = false;    // the game thread asks for the next line
  bool reading = false;   // the reader is inside Read
  bool has_line = false;  // a line waits for the game thread
  bool ended = false;     // the reader is done: the input ended, failed or the feed stopped
  bool stopping = false;  // the feed is going: read nothing more
  std::string line;
  // The reader's failure in words: an error is passed across threads as its text, never as a
  // kept exception, which wine's runtime frees too early.
  std::optional<std::string> failure;
};

LineFeed::LineFeed(Read read, std::function<void()> ready) : shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_, read = std::move(read), ready = std::move(ready)] {
    // The stop signals come to this thread, whose wait for input they end; the game thread
    // keeps them off while the feed lives, and sees the stop within its next wait.
    TakeStopSignalsHere();
    while (true) {
      {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->wanted || shared->stopping; });
        if (shared->stopping) break;
        shared->wanted = false;
        shared->reading = true;
      }
      std::string line;
      bool got = false;
      std::optional<std::string> failure;
      try {
        got = read(line);
      } catch (const std::exception& error) {
        failure = error.what();
      }
      std::lock_guard lock(shared->mutex);
      shared->reading = false;
      if (!got || failure) {
        shared->failure = std::move(failure);
        break;
      }
      shared->line = std::move(line);
      shared->has_line = true;
      shared->changed.notify_all();
      // Under the lock: the feed's end, which takes it too, comes before or after, never during.
      if (!shared->stopping && ready) ready();
    }
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
    shared->changed.notify_all();
    if (!shared->stopping && ready) ready();
  }).detach();
}

LineFeed::~LineFeed() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->changed.notify_all();
  // A reader between lines ends now; one inside a read that never returns holds only the shared
  // state, which it keeps alive itself.
  if (!shared_->reading) shared_->changed.wait(lock, [&] { return shared_->ended; });
}

LineFeed::Got LineFeed::Next(std::string& line, std::chrono::milliseconds wait,
                             const std::function<void()>& ask) {
  std::unique_lock lock(shared_->mutex);
  if (!shared_->has_line && !shared_->reading && !shared_->wanted && !shared_->ended) {
    lock.unlock();
    ask();
    lock.lock();
    shared_->wanted = true;
    shared_->changed.notify_all();
  }
  shared_->changed.wait_for(lock, wait, [&] { return shared_->has_line || shared_->ended; });
  if (shared_->has_line) {
    line = std::move(shared_->line);
    shared_->has_line = false;
    return Got::kLine;
  }
  if (shared_->ended) {
    if (shared_->failure) throw InputError(*shared_->failure);
    return Got::kEnd;
  }
  return Got::kNothingYet;
}

}  // namespace mendwell::sim

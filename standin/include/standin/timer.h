// The host's timer: game time, and the runs plugins asked for after a delay.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "standin/export.h"

namespace standin {

class HostControl;

class STANDIN_EXPORT Timer {
 public:
  explicit Timer(HostControl& host) : host_(host) {}
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Game time, one second at a time: the frames' tick callbacks, repairs due, then the timer
  // callbacks, the host's own "TimerUpdate" among them, which runs the delayed runs due.
  void Advance(int seconds = 1);
  int64_t Now() const { return now_; }
  size_t PendingDelayedRuns() const { return runs_.size(); }

  // ---- For the host's other pieces

  // At each use of API::Timer: its first registers the host's timer callback "TimerUpdate".
  void Attach();
  // At the process's end, the host's API::Timer goes, and its callback with it.
  void Detach();
  // API::Timer's DelayExecute, for the module whose code runs now.
  void DelayExecute(const std::function<void()>& function, int delay);
  // When each run of `owner` falls due.
  std::vector<int64_t> DueTimesOf(uint64_t owner) const;
  // Takes out the runs of `owner`, whose code is about to go, and parks them.
  void AbandonOwnedBy(uint64_t owner);
  // Time starts again at 0, no run is pending and API::Timer is made again at its next use: a
  // run of a module that is gone holds code that is gone, and is parked.
  void Reset();

 private:
  // A handler is reached through a shared pointer: moving or destroying a std::function runs
  // the code of the module that made it, which must never happen once that module is gone.
  struct DelayedRun {
    int64_t due;
    std::shared_ptr<const std::function<void()>> handler;
    uint64_t owner;
  };

  // Takes out the runs due at `now`, in the order they were asked for.
  std::vector<DelayedRun> TakeDue();
  // What "TimerUpdate" does: the runs due, each as its module's code.
  void RunDue();

  HostControl& host_;
  int64_t now_ = 0;
  std::vector<DelayedRun> runs_;
  bool attached_ = false;
  bool running_due_ = false;
};

}  // namespace standin

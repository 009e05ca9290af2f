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

  // Game time, one second at a time: the frames' tick callbacks, repairs due, delayed runs due,
  // then the timer callbacks.
  void Advance(int seconds = 1);
  int64_t Now() const { return now_; }
  size_t PendingDelayedRuns() const { return runs_.size(); }

  // ---- For the host's other pieces

  // API::Timer's DelayExecute, for the module whose code runs now.
  void DelayExecute(const std::function<void()>& function, int delay);
  // When each run of `owner` falls due.
  std::vector<int64_t> DueTimesOf(uint64_t owner) const;
  // Takes out the runs of `owner`, whose code is about to go, and parks them.
  void AbandonOwnedBy(uint64_t owner);
  // Time starts again at 0 and no run is pending: a run of a module that is gone holds code that
  // is gone, and is parked.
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

  HostControl& host_;
  int64_t now_ = 0;
  std::vector<DelayedRun> runs_;
};

}  // namespace standin

// The host's timer: game time, and the runs plugins asked for after a delay.
#include "timer.h"

#include <algorithm>

#include "abandon.h"
#include "host_impl.h"

namespace standin {
namespace {

// Frames of the game loop in one second of game time; tick callbacks run at each.
constexpr int kFramesPerSecond = 4;

}  // namespace

void DelayedRuns::Add(uint64_t serial, int64_t due, const std::function<void()>& function,
                      uint64_t owner) {
  runs_.push_back({serial, due, std::make_shared<const std::function<void()>>(function), owner});
}

std::vector<DelayedRun> DelayedRuns::TakeDue(int64_t now) {
  std::vector<DelayedRun> due;
  for (auto it = runs_.begin(); it != runs_.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
  return due;
}

std::vector<int64_t> DelayedRuns::DueTimesOf(uint64_t owner) const {
  std::vector<int64_t> times;
  for (const auto& run : runs_) {
    if (run.owner == owner) times.push_back(run.due);
  }
  return times;
}

void DelayedRuns::Clear(const std::function<bool(uint64_t owner)>& is_gone) {
  for (auto& run : runs_) {
    if (is_gone(run.owner)) Abandon(std::move(run.handler));
  }
  runs_.clear();
}

void DelayedRuns::AbandonOwnedBy(uint64_t owner) {
  for (auto& run : runs_) {
    if (run.owner == owner) Abandon(std::move(run.handler));
  }
  runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                             [owner](const DelayedRun& run) { return run.owner == owner; }),
              runs_.end());
}

void HostImpl::DelayExecute(const std::function<void()>& function, int delay) {
  Record("DelayExecute", std::to_string(delay));
  delayed_.Add(++serial_, now_ + std::max(delay, 0), function, current_module_);
}

void HostImpl::Advance(int seconds) {
  for (int i = 0; i < seconds; ++i) {
    if (!registry_.ticks.IsEmpty()) {
      for (int frame = 0; frame < kFramesPerSecond; ++frame) {
        registry_.ticks.ForEachStillThere([this](const auto& tick) {
          RunAs(tick.owner, [&] { (*tick.handler)(1.0f / static_cast<float>(kFramesPerSecond)); });
        });
      }
    }
    ++now_;
    world().FinishRepairs(now_);
    std::vector<DelayedRun> due = delayed_.TakeDue(now_);
    for (auto& run : due) {
      if (IsGone(run.owner)) {
        Violation("a delayed run of unloaded module " + unloaded_[run.owner] +
                  " is due; the real host would call unloaded code");
        Abandon(std::move(run.handler));
      } else {
        RunAs(run.owner, *run.handler);
      }
    }
    for (const auto& run : due) {
      if (IsGone(run.owner)) ForgetIfDone(run.owner);
    }
    registry_.timers.ForEachStillThere(
        [this](const auto& timer) { RunAs(timer.owner, [&] { (*timer.handler)(); }); });
  }
}

}  // namespace standin

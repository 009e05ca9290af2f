// The host's timer: game time, and the runs plugins asked for after a delay.
#include "standin/timer.h"

#include <algorithm>

#include "abandon.h"
#include "registry.h"
#include "standin/control.h"

namespace standin {
namespace {

// Frames of the game loop in one second of game time; tick callbacks run at each.
constexpr int kFramesPerSecond = 4;

}  // namespace

// As the host's API::Timer, made at its first use: it runs the delayed runs from a timer
// callback of its own, "TimerUpdate", at the place in the list that the first use gives it.
void Timer::Attach() {
  if (attached_) return;
  attached_ = true;
  host_.Registry().AddHostTimerCallback("TimerUpdate", [this] { RunDue(); });
}

// As the static API::Timer's destructor at the process's end: it takes its callback out again.
void Timer::Detach() {
  if (!attached_) return;
  attached_ = false;
  host_.Registry().Lists().timers.RemoveFirst("TimerUpdate");
}

void Timer::DelayExecute(const std::function<void()>& function, int delay) {
  host_.Registry().Record("DelayExecute", std::to_string(delay));
  if (running_due_) {
    // The host walks its own list of runs, not a copy, and adds to it here: once the list grows,
    // its walk goes on in freed memory.
    host_.Violations().Add(
        Who(host_.Modules(), host_.Modules().Running()) +
        " asked for a delayed run from inside a delayed run; the real host adds it to the list "
        "it is walking, and walks freed memory once the list grows");
  }
  runs_.push_back({now_ + std::max(delay, 0),
                   std::make_shared<const std::function<void()>>(function),
                   host_.Modules().Running()});
}

// Due runs leave runs_ before any of them is called, so a run that calls DelayExecute adds to
// runs_ without upsetting a loop over it. They come out in the order they were asked for.
std::vector<Timer::DelayedRun> Timer::TakeDue() {
  std::vector<DelayedRun> due;
  for (auto it = runs_.begin(); it != runs_.end();) {
    if (it->due <= now_) {
      due.push_back(std::move(*it));
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
  return due;
}

std::vector<int64_t> Timer::DueTimesOf(uint64_t owner) const {
  std::vector<int64_t> times;
  for (const auto& run : runs_) {
    if (run.owner == owner) times.push_back(run.due);
  }
  return times;
}

// Handlers are parked first, so the erase below destroys only entries whose pointer is already
// empty.
void Timer::AbandonOwnedBy(uint64_t owner) {
  for (auto& run : runs_) {
    if (run.owner == owner) Abandon(std::move(run.handler));
  }
  runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                             [owner](const DelayedRun& run) { return run.owner == owner; }),
              runs_.end());
}

void Timer::Reset() {
  for (auto& run : runs_) {
    if (host_.Modules().IsGone(run.owner)) Abandon(std::move(run.handler));
  }
  runs_.clear();
  now_ = 0;
  attached_ = false;
}

void Timer::RunDue() {
  std::vector<DelayedRun> due = TakeDue();
  {
    running_due_ = true;
    struct Walked {
      bool& walking;
      ~Walked() { walking = false; }
    } walked{running_due_};
    for (auto& run : due) {
      if (host_.Modules().IsGone(run.owner)) {
        host_.Violations().Add("a delayed run of unloaded module " +
                               host_.Modules().GoneName(run.owner) +
                               " is due; the real host would call unloaded code");
        Abandon(std::move(run.handler));
      } else {
        host_.Modules().RunAs(run.owner, *run.handler);
      }
    }
  }
  for (const auto& run : due) {
    if (host_.Modules().IsGone(run.owner)) host_.Modules().ForgetIfDone(run.owner);
  }
}

void Timer::Advance(int seconds) {
  RegistryLists& lists = host_.Registry().Lists();
  for (int i = 0; i < seconds; ++i) {
    if (!lists.ticks.IsEmpty()) {
      for (int frame = 0; frame < kFramesPerSecond; ++frame) {
        RunRound(host_, lists.ticks, [](const TickHandler& tick) {
          tick(1.0f / static_cast<float>(kFramesPerSecond));
        });
      }
    }
    ++now_;
    world().FinishRepairs(now_);
    RunRound(host_, lists.timers, [](const TimerHandler& timer) { timer(); });
  }
}

}  // namespace standin

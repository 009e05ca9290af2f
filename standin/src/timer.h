// The host's timer: game time, and the runs plugins asked for after a delay.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace standin {

struct DelayedRun {
  uint64_t serial;
  int64_t due;
  std::shared_ptr<const std::function<void()>> handler;
  uint64_t owner;
};

class DelayedRuns {
 public:
  void Add(uint64_t serial, int64_t due, const std::function<void()>& function, uint64_t owner);
  // Takes out the runs due at `now`, in the order they were asked for.
  std::vector<DelayedRun> TakeDue(int64_t now);
  // When each run of `owner` falls due.
  std::vector<int64_t> DueTimesOf(uint64_t owner) const;
  size_t Pending() const { return runs_.size(); }
  // For a fresh host: a run of a module that is gone holds code that is gone, and is parked.
  void Clear(const std::function<bool(uint64_t owner)>& is_gone);
  // Takes out the runs of `owner`, whose code is about to go, and parks them.
  void AbandonOwnedBy(uint64_t owner);

 private:
  std::vector<DelayedRun> runs_;
};

}  // namespace standin

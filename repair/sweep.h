// The timer callback: asks the game to repair the items of every switched-on container.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "marking/tracked_containers.h"

namespace mendwell {

// What the latest sweep did, for the status command.
struct SweepReport {
  bool ran = false;                 // false until a sweep has walked a list
  int32_t visited = 0;              // entries looked at
  int32_t repairs = 0;              // repairs asked of the game
  int64_t nanoseconds = 0;          // on the sweep's clock
  bool cut_short = false;           // the time budget ended it before the list did
  std::optional<double> budget_ms;  // its time budget, if it had one
};

// Where in a box a sweep cut short by its budget goes on: the box's entry, and the item that
// stood next in its list, so that a box changed in between is noticed.
struct ItemBookmark {
  FWeakObjectPtr box;
  int32_t index = 0;
  UPrimalItem* item = nullptr;
};

// Nanoseconds on a steady clock: the sweep reads it at its start and end, and after each item
// and each box when it has a time budget.
using SweepClock = int64_t (*)();
int64_t SteadyClock();

// The sweep over TrackedContainers, with what it keeps from one timer call to the next: where a
// sweep cut short by its budget goes on, its report, and storage for its walk.
class Sweeper {
 public:
  // Tests step time by hand through `clock`.
  explicit Sweeper(SweepClock clock = &SteadyClock);
  ~Sweeper();
  Sweeper(const Sweeper&) = delete;
  Sweeper& operator=(const Sweeper&) = delete;

  // One timer call's sweep.
  void Run();

  const SweepReport& LastReport() const { return report_; }
  // Where the next sweep goes on; the start unless the last one was cut short.
  const ListBookmark& Bookmark() const { return resume_; }
  // The same for a change of the list (a switch-off), which moves it with its entry.
  BookmarkToMove BookmarkForRemovals() { return BookmarkToMove(resume_); }

 private:
  class Storage;

  SweepClock clock_;
  ListBookmark resume_;
  ItemBookmark resume_item_;
  SweepReport report_;
  std::unique_ptr<Storage> storage_;
};

}  // namespace mendwell

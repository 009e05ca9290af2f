// The timer callback: asks the game to repair the items of every switched-on container.
#include "repair/sweep.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "config/config.h"
#include "host/engine_array.h"
#include "host/game.h"
#include "host/string.h"
#include "marking/marks.h"
#include "marking/tracked_containers.h"

namespace mendwell {
namespace {

// What a box's walk tells the sweep.
enum class BoxResult { kGoOn, kEndSweep };

// The containers found without their mark in one call, so that their other entries go without
// another look. Open addressing over storage kept from call to call: no allocation per entry.
class EntrySet {
 public:
  void Clear() {
    if (count_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), kFree);
    count_ = 0;
  }
  bool IsEmpty() const { return count_ == 0; }

  bool Contains(const FWeakObjectPtr& entry) const {
    if (count_ == 0) return false;
    for (size_t i = Home(entry);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == entry) return true;
      if (slots_[i] == kFree) return false;
    }
  }

  void Insert(const FWeakObjectPtr& entry) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(entry);
    ++count_;
  }

 private:
  // No entry that named a container has this index.
  static constexpr FWeakObjectPtr kFree{-1, 0};

  size_t Home(const FWeakObjectPtr& entry) const {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(entry.ObjectIndex)) << 32) |
                         static_cast<uint32_t>(entry.ObjectSerialNumber);
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
  }

  void Place(const FWeakObjectPtr& entry) {
    size_t i = Home(entry);
    while (!(slots_[i] == kFree)) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = entry;
  }

  void Grow() {
    std::vector<FWeakObjectPtr> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), kFree);
    for (const FWeakObjectPtr& entry : old) {
      if (!(entry == kFree)) Place(entry);
    }
  }

  std::vector<FWeakObjectPtr> slots_;
  size_t count_ = 0;
};

bool InCraftQueue(UPrimalInventoryComponent* inventory, const FItemNetID& id) {
  const TArray<FItemCraftQueueEntry>& queue = host::CraftQueue(inventory);
  for (int32_t i = 0; i < queue.ArrayNum; ++i) {
    if (queue.Data[i].ItemID == id) return true;
  }
  return false;
}

bool PassesRepairTests(UPrimalItem* item, UPrimalInventoryComponent* inventory) {
  return item != nullptr && !host::Bit<"UPrimalItem.bIsBlueprint">(item) &&
         !host::Bit<"UPrimalItem.bIsEngram">(item) &&
         !host::Bit<"UPrimalItem.bIsRepairing">(item) && host::CanRepair(item) &&
         host::MeetRepairingRequirements(item, inventory);
}

// The game may change its own list while it repairs: `items` takes a copy, one buffer for all
// boxes.
BoxResult RepairItems(UPrimalInventoryComponent* inventory, host::ListCopy<UPrimalItem*>& items,
                      SweepReport& report) {
  items.CopyFrom(host::InventoryItems(inventory));
  for (UPrimalItem* item : items) {
    if (!PassesRepairTests(item, inventory)) continue;
    FItemNetID& id = host::ItemId(item);
    if (InCraftQueue(inventory, id)) return BoxResult::kEndSweep;
    host::ServerRepairItem(inventory, id);
    ++report.repairs;
  }
  return BoxResult::kGoOn;
}

// One call's walk over the list. Kept entries move down behind the walk as it goes, so the list
// is compacted in a single pass however many entries go at once. Whatever stops the walk, even
// a game member the host cannot resolve, the gap is closed and the list stays whole.
class Walk {
 public:
  Walk(TrackedList& list, int32_t start, EntrySet& unmarked)
      : list_(list),
        raw_(*list.Raw()),
        count_(raw_.ArrayNum),
        kept_(start),
        next_(start),
        unmarked_(unmarked) {
    unmarked_.Clear();
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() {
    if (closed_) return;
    // Cut short by an error: the other entries of an unmarked box still go, as they always
    // have; empty entries wait for the next call, since finding them means asking the game.
    Close();
    if (!unmarked_.IsEmpty()) {
      list_.RemoveIf([this](const FWeakObjectPtr& e) { return unmarked_.Contains(e); });
    }
  }

  bool AtEnd() const { return next_ >= count_; }

  // An entry counts as visited only once it is decided, so that an error while the game is
  // asked about it leaves it where it stands.
  BoxResult VisitNext(host::ListCopy<UPrimalItem*>& items, SweepReport& report) {
    const FWeakObjectPtr entry = raw_.Data[next_];
    if (unmarked_.Contains(entry)) {
      ++next_;
      return BoxResult::kGoOn;
    }
    APrimalStructureItemContainer* container = ContainerOf(entry);
    if (container == nullptr) {
      saw_empty_ = true;
      ++next_;
      return BoxResult::kGoOn;
    }
    if (!CarriesMarker(container)) {
      unmarked_.Insert(entry);
      ++next_;
      return BoxResult::kGoOn;
    }
    ++next_;
    raw_.Data[kept_++] = entry;
    // A container without an inventory stays listed and is passed over.
    UPrimalInventoryComponent* inventory = host::Inventory(container);
    if (inventory == nullptr || !host::IsRepairingAllowed(inventory)) return BoxResult::kGoOn;
    return RepairItems(inventory, items, report);
  }

  // Ends the walk: every other entry of a box found unmarked goes, and every empty entry once
  // one was seen, wherever it stands. Returns where the first entry not visited now stands.
  int32_t Finish() {
    Close();
    int32_t next = kept_;
    if (saw_empty_ || !unmarked_.IsEmpty()) {
      list_.RemoveIf(
          [this](const FWeakObjectPtr& e) {
            return unmarked_.Contains(e) || (saw_empty_ && ContainerOf(e) == nullptr);
          },
          &next);
    }
    return next;
  }

 private:
  // Moves the entries not yet visited down behind the kept ones.
  void Close() {
    closed_ = true;
    const int32_t rest = count_ - next_;
    if (rest > 0 && kept_ != next_) {
      std::memmove(raw_.Data + kept_, raw_.Data + next_, sizeof(FWeakObjectPtr) * rest);
    }
    raw_.ArrayNum = kept_ + rest;
  }

  TrackedList& list_;
  TArray<FWeakObjectPtr>& raw_;
  const int32_t count_;
  int32_t kept_;
  int32_t next_;
  EntrySet& unmarked_;
  bool saw_empty_ = false;
  bool closed_ = false;
};

int64_t Nanoseconds(double ms) { return static_cast<int64_t>(std::min(ms * 1e6, 9e18)); }

}  // namespace

int64_t SteadyClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Kept from call to call, so that a sweep allocates only while the lists it meets grow.
class Sweeper::Storage {
 public:
  EntrySet unmarked;
  host::ListCopy<UPrimalItem*> items;
};

Sweeper::Sweeper(SweepClock clock) : clock_(clock), storage_(std::make_unique<Storage>()) {}
Sweeper::~Sweeper() = default;

void Sweeper::Run() {
  if (!IsEnabled()) return;
  TrackedList& list = TrackedContainers();
  if (list.IsEmpty()) return;
  const std::optional<double> budget_ms = SweepBudgetMs();

  // Without a budget every call walks the whole list from its start.
  const int32_t start = budget_ms ? ValidIndex(resume_) : 0;
  const int64_t budget_ns = budget_ms ? Nanoseconds(*budget_ms) : 0;
  const int64_t started = clock_();
  // Cleared first: after an error the next call starts from the top.
  resume_ = {};
  report_ = {};
  report_.ran = true;
  report_.budget_ms = budget_ms;

  bool round_done = true;
  Walk walk(list, start, storage_->unmarked);
  while (!walk.AtEnd()) {
    ++report_.visited;
    if (walk.VisitNext(storage_->items, report_) == BoxResult::kEndSweep) break;
    if (budget_ms && !walk.AtEnd() && clock_() - started >= budget_ns) {
      round_done = false;
      break;
    }
  }
  const int32_t next = walk.Finish();
  if (!round_done && next < list.Num()) resume_ = {next, list[next]};
  report_.nanoseconds = clock_() - started;
  report_.cut_short = !round_done;
  report_.next = next;
  report_.listed = list.Num();
}

}  // namespace mendwell

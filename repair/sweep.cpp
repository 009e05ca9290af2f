// The timer callback: asks the game to repair the items of every switched-on container.
#include "repair/sweep.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <utility>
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
enum class BoxResult { kGoOn, kEndSweep, kOutOfTime };

uint64_t KeyOf(const FWeakObjectPtr& entry) { return EntryKey(entry); }

uint64_t KeyOf(const FItemNetID& id) { return (uint64_t{id.ItemID1} << 32) | id.ItemID2; }

// A set of 8-byte keys, by open addressing over storage kept from call to call: no allocation
// once it has grown to the most it held. Emptying it takes constant time, whatever it held
// before: a slot belongs to the round it was filled in. Its storage comes zeroed from the system,
// which hands a big one over a page at a time as it is first touched, so that room made for a
// long queue costs nothing until the queue is read into it.
class KeySet {
 public:
  KeySet() = default;
  KeySet(const KeySet&) = delete;
  KeySet& operator=(const KeySet&) = delete;

  void Clear() {
    if (count_ == 0) return;
    count_ = 0;
    if (++round_ == 0) {
      std::fill(slots_.get(), slots_.get() + size_, Slot{});
      round_ = 1;
    }
  }
  bool IsEmpty() const { return count_ == 0; }

  // Room for `keys` keys without growing, which would place every key again at once.
  void Reserve(size_t keys) {
    size_t size = std::max<size_t>(size_, 64);
    while (size < keys * 2) size *= 2;
    if (size > size_) Rebuild(size);
  }

  bool Contains(uint64_t key) const {
    if (count_ == 0) return false;
    for (size_t i = Home(key);; i = (i + 1) & (size_ - 1)) {
      if (slots_[i].round != round_) return false;
      if (slots_[i].key == key) return true;
    }
  }

  void Insert(uint64_t key) {
    if ((count_ + 1) * 2 > size_) Grow();
    if (Place(key)) ++count_;
  }

 private:
  struct Slot {
    uint64_t key;
    uint32_t round;  // 0: never filled
  };
  struct Free {
    void operator()(Slot* slots) const { std::free(slots); }
  };

  size_t Home(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (size_ - 1);
  }

  // False when the key was there already.
  bool Place(uint64_t key) {
    size_t i = Home(key);
    for (; slots_[i].round == round_; i = (i + 1) & (size_ - 1)) {
      if (slots_[i].key == key) return false;
    }
    slots_[i] = {key, round_};
    return true;
  }

  void Grow() { Rebuild(std::max<size_t>(64, size_ * 2)); }

  void Rebuild(size_t size) {
    auto* fresh = static_cast<Slot*>(std::calloc(size, sizeof(Slot)));
    if (fresh == nullptr) throw std::bad_alloc();
    std::unique_ptr<Slot[], Free> old(std::exchange(slots_, std::unique_ptr<Slot[], Free>(fresh)));
    const size_t old_size = std::exchange(size_, size);
    for (size_t i = 0; i < old_size; ++i) {
      if (old[i].round == round_) Place(old[i].key);
    }
  }

  std::unique_ptr<Slot[], Free> slots_;
  size_t size_ = 0;
  size_t count_ = 0;
  uint32_t round_ = 1;
};

// The sweep's time: read after each item and each box when there is a budget, never otherwise.
class Budget {
 public:
  Budget(SweepClock clock, std::optional<double> ms)
      : clock_(clock),
        started_(clock()),
        limited_(ms.has_value()),
        ns_(ms ? Nanoseconds(*ms) : 0) {}

  bool Limited() const { return limited_; }
  bool Spent() const { return limited_ && clock_() - started_ >= ns_; }
  int64_t Elapsed() const { return clock_() - started_; }

 private:
  static int64_t Nanoseconds(double ms) { return static_cast<int64_t>(std::min(ms * 1e6, 9e18)); }

  SweepClock clock_;
  int64_t started_;
  bool limited_;
  int64_t ns_;
};

bool PassesRepairTests(UPrimalItem* item, UPrimalInventoryComponent* inventory) {
  return item != nullptr && !host::IsBlueprint(item) && !host::IsEngram(item) &&
         !host::IsRepairing(item) && host::CanRepair(item) &&
         host::MeetRepairingRequirements(item, inventory);
}

// A box's items are copied this many at a time, and its craft queue read this many entries at a
// time, the budget checked in between: each costs less than asking the game about one item.
constexpr int32_t kItemSlice = 1024;
constexpr int32_t kQueueSlice = 256;

uint64_t LastId(const TArray<FItemCraftQueueEntry>& queue) {
  return queue.ArrayNum > 0 ? KeyOf(queue.Data[queue.ArrayNum - 1].ItemID) : 0;
}

// How far the ids of one box's craft queue are read into a set, and the queue as it stood then.
// The set is kept from call to call while the queue is as the sweep left it, changed by nothing
// but the repairs the sweep asked for, so that a box whose repairs take long is not read again
// whole at every call. The game takes a finished repair out and queues a new one at the end, so
// a queue that changed has another length, storage or last entry.
struct QueueRead {
  bool valid = false;
  uint64_t box = 0;  // the box's entry
  const FItemCraftQueueEntry* data = nullptr;
  int32_t num = 0;
  int32_t max = 0;
  uint64_t last = 0;  // the id of its last entry
  int32_t read = 0;   // entries in the set

  bool Matches(uint64_t of, const TArray<FItemCraftQueueEntry>& queue) const {
    return valid && box == of && data == queue.Data && num == queue.ArrayNum &&
           max == queue.ArrayMax && last == LastId(queue);
  }
};

// What the sweep keeps between boxes and calls, so that a sweep allocates only while the lists it
// meets grow.
struct SweepStorage {
  KeySet unmarked;  // the entries found without their mark in one call
  KeySet queued;    // the ids in one box's craft queue, as `queue` says
  QueueRead queue;
  host::ListCopy<UPrimalItem*> items;
};

// Makes `storage.queued` hold every id of the box's craft queue. A read cut short by the budget
// goes on in the next call while the queue still stands as it was; a queue that changed is read
// again from its start. False when the budget ran out first. A box whose queue changed again
// after a read was cut short is read whole at once, so that a queue changing at every call
// cannot keep its box from ever being repaired.
bool ReadQueue(uint64_t box, const TArray<FItemCraftQueueEntry>& queue, SweepStorage& storage,
               const Budget& budget) {
  QueueRead& read = storage.queue;
  bool whole = false;
  if (!read.Matches(box, queue)) {
    whole = read.valid && read.box == box && read.read < read.num;
    storage.queued.Clear();
    // Room for the queue and as many repairs again as a slice of items asks, made before the
    // read so that no slice of it has to place every key again.
    storage.queued.Reserve(static_cast<size_t>(queue.ArrayNum) + kItemSlice);
    read = {true, box, queue.Data, queue.ArrayNum, queue.ArrayMax, LastId(queue), 0};
  }
  while (read.read < read.num) {
    const int32_t end = std::min(read.num, read.read + kQueueSlice);
    for (; read.read < end; ++read.read) {
      storage.queued.Insert(KeyOf(queue.Data[read.read].ItemID));
    }
    if (read.read < read.num && !whole && budget.Spent()) return false;
  }
  return true;
}

// The repairs one walk of a box asks for, to tell at its end whether the game queued exactly
// those at the end of its queue: then the set, which holds their ids, is still the queue's for the
// next call. Anything else, a refusal included, leaves it the queue's for this call alone, which
// trusts it to its end, as the game changes its queue only when time passes.
class QueueWatch {
 public:
  explicit QueueWatch(QueueRead& read) : read_(read) {}
  QueueWatch(const QueueWatch&) = delete;
  QueueWatch& operator=(const QueueWatch&) = delete;
  ~QueueWatch() {
    if (queue_ == nullptr || expect_ == read_.num) return;
    if (expect_ < 0 || LastId(*queue_) != KeyOf(*last_)) {
      read_.valid = false;
      return;
    }
    read_.data = queue_->Data;
    read_.num = read_.read = expect_;
    read_.max = queue_->ArrayMax;
    read_.last = KeyOf(*last_);
  }

  // The set holds the whole of `queue` now.
  void Start(const TArray<FItemCraftQueueEntry>& queue) {
    queue_ = &queue;
    expect_ = queue.ArrayNum;
  }
  // After the repair of `id` was asked for, its id added to the set.
  void Asked(const FItemNetID& id) {
    expect_ = queue_->ArrayNum == expect_ + 1 ? expect_ + 1 : kLost;
    last_ = &id;
  }

 private:
  static constexpr int32_t kLost = -2;  // never a count, nor one less than a count

  QueueRead& read_;
  const TArray<FItemCraftQueueEntry>* queue_ = nullptr;
  int32_t expect_ = 0;
  const FItemNetID* last_ = nullptr;
};

// One box's items, from where `bookmark` says the last call stopped in it, and where this one stops
// when the budget runs out. The game may change its own list while it repairs: the walk goes over
// a copy, taken a slice at a time, and only while the list still holds the last item walked where
// it was; a list changed midway is walked again from its top in the box's next turn. The craft
// queue is read when the first item needs it, and the ids asked for since are added, so that the
// box costs what its items and its queue hold together.
BoxResult RepairItems(UPrimalInventoryComponent* inventory, uint64_t box, ItemBookmark& bookmark,
                      SweepStorage& storage, const Budget& budget, SweepReport& report) {
  const TArray<UPrimalItem*>& held = host::InventoryItems(inventory);
  // A box changed since the last call left it is walked again from its first item: never an item
  // twice in one call, and none passed over for good.
  int32_t first = bookmark.index < held.ArrayNum && held.Data[bookmark.index] == bookmark.item
                      ? bookmark.index
                      : 0;
  host::ListCopy<UPrimalItem*>& items = storage.items;
  const TArray<FItemCraftQueueEntry>* queue = nullptr;
  QueueWatch watch(storage.queue);
  const bool limited = budget.Limited();
  for (;;) {
    items.CopyFrom(held, first, kItemSlice);
    const int32_t count = items.Num();
    for (int32_t k = 0; k < count; ++k) {
      UPrimalItem* item = items[k];
      if (PassesRepairTests(item, inventory)) {
        if (queue == nullptr) {
          queue = &host::CraftQueue(inventory);
          if (!ReadQueue(box, *queue, storage, budget)) {
            bookmark.index = first + k;
            bookmark.item = item;
            return BoxResult::kOutOfTime;
          }
          watch.Start(*queue);
        }
        FItemNetID& id = host::ItemId(item);
        if (storage.queued.Contains(KeyOf(id))) return BoxResult::kEndSweep;
        host::ServerRepairItem(inventory, id);
        storage.queued.Insert(KeyOf(id));
        watch.Asked(id);
        ++report.repairs;
      }
      if (limited && (k + 1 < count || (count == kItemSlice && first + count < held.ArrayNum)) &&
          budget.Spent()) {
        bookmark.index = first + k + 1;
        bookmark.item = k + 1 < count ? items[k + 1] : held.Data[first + count];
        return BoxResult::kOutOfTime;
      }
    }
    if (count < kItemSlice) return BoxResult::kGoOn;
    const int32_t last = first + count - 1;
    if (last >= held.ArrayNum || held.Data[last] != items[count - 1]) return BoxResult::kGoOn;
    first = last + 1;
  }
}

// One call's walk over the list. Kept entries move down behind the walk as it goes, so the list
// is compacted in a single pass however many entries go at once. Whatever stops the walk, even
// a game member the host cannot resolve, the gap is closed and the list stays whole.
class Walk {
 public:
  Walk(TrackedList& list, int32_t start, KeySet& unmarked)
      : list_(list), pass_(list, start), unmarked_(unmarked) {
    unmarked_.Clear();
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() {
    if (finished_) return;
    // Cut short by an error: the other entries of an unmarked box still go, as they always
    // have; empty entries wait for the next call, since finding them means asking the game.
    pass_.Close();
    if (!unmarked_.IsEmpty()) {
      list_.RemoveIf([this](const FWeakObjectPtr& e) { return unmarked_.Contains(KeyOf(e)); });
    }
  }

  bool AtEnd() const { return pass_.AtEnd(); }

  // An entry counts as visited only once it is decided, so that an error while the game is
  // asked about it leaves it where it stands.
  // `bookmark` is where in the box its item walk begins, and where it stopped when out of time.
  BoxResult VisitNext(SweepStorage& storage, ItemBookmark& bookmark, const Budget& budget,
                      SweepReport& report) {
    const FWeakObjectPtr entry = pass_.Current();
    if (unmarked_.Contains(KeyOf(entry))) {
      pass_.Drop();
      return BoxResult::kGoOn;
    }
    APrimalStructureItemContainer* container = ContainerOf(entry);
    if (container == nullptr) {
      saw_empty_ = true;
      pass_.Drop();
      return BoxResult::kGoOn;
    }
    if (!CarriesMarker(container)) {
      unmarked_.Insert(KeyOf(entry));
      pass_.Drop();
      return BoxResult::kGoOn;
    }
    pass_.Keep();
    // A container without an inventory stays listed and is passed over.
    UPrimalInventoryComponent* inventory = host::Inventory(container);
    if (inventory == nullptr || !host::IsRepairingAllowed(inventory)) return BoxResult::kGoOn;
    return RepairItems(inventory, KeyOf(entry), bookmark, storage, budget, report);
  }

  // Ends the walk: every other entry of a box found unmarked goes, and every empty entry once
  // one was seen, wherever it stands. Returns where the first entry not visited now stands, or
  // the box left midway (`inside_box`), the latest kept.
  int32_t Finish(bool inside_box) {
    finished_ = true;
    pass_.Close();
    int32_t next = inside_box ? pass_.Kept() - 1 : pass_.Kept();
    if (saw_empty_ || !unmarked_.IsEmpty()) {
      list_.RemoveIf(
          [this](const FWeakObjectPtr& e) {
            return unmarked_.Contains(KeyOf(e)) || (saw_empty_ && ContainerOf(e) == nullptr);
          },
          &next);
    }
    return next;
  }

 private:
  TrackedList& list_;
  TrackedList::Compaction pass_;
  KeySet& unmarked_;
  bool saw_empty_ = false;
  bool finished_ = false;
};

}  // namespace

class Sweeper::Storage : public SweepStorage {};

int64_t SteadyClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Sweeper::Sweeper(SweepClock clock) : clock_(clock), storage_(std::make_unique<Storage>()) {}
Sweeper::~Sweeper() = default;

void Sweeper::Run() {
  if (!IsEnabled()) return;
  TrackedList& list = TrackedContainers();
  if (list.IsEmpty()) return;
  const std::optional<double> budget_ms = SweepBudgetMs();
  const Budget budget(clock_, budget_ms);

  // Without a budget every call walks the whole list from its start, each box from its first item.
  const int32_t start = budget.Limited() ? ResumeIndex(resume_).value_or(0) : 0;
  ItemBookmark bookmark = std::exchange(resume_item_, {});
  if (!budget.Limited() || !(list[start] == bookmark.box)) bookmark = {};
  // Cleared first: after an error the next call starts from the top.
  resume_ = {};
  report_ = {};
  report_.ran = true;
  report_.budget_ms = budget_ms;

  bool round_done = true;
  bool inside_box = false;
  Walk walk(list, start, storage_->unmarked);
  while (!walk.AtEnd()) {
    ++report_.visited;
    const BoxResult result = walk.VisitNext(*storage_, bookmark, budget, report_);
    if (result == BoxResult::kEndSweep) break;
    if (result == BoxResult::kOutOfTime) {
      round_done = false;
      inside_box = true;
      break;
    }
    bookmark = {};  // only the first box may go on from an item of its own
    if (!walk.AtEnd() && budget.Spent()) {
      round_done = false;
      break;
    }
  }
  const int32_t next = walk.Finish(inside_box);
  if (!round_done && next < list.Num()) {
    resume_ = {next, list[next]};
    if (inside_box) resume_item_ = {list[next], bookmark.index, bookmark.item};
  }
  report_.nanoseconds = budget.Elapsed();
  report_.cut_short = !round_done;
}

}  // namespace mendwell

// The containers with automatic repair switched on, in the order they were switched on.
#include "marking/tracked_containers.h"

#include <algorithm>
#include <utility>

#include "base/never_destroyed.h"
#include "host/game.h"

namespace mendwell {

// Holds the one list of switched-on containers and, once a cap or a box count is asked for, a
// table of distinct boxes beside it with a tally per team. Additions go through Add and removals
// through Forget, which keep the table in step with the entries, while See alone alters the
// per-team tally. A cap question must build the table first, then read teams, then count. Removals
// also carry a walk's bookmark along, so that the walk can resume through ResumeIndex.
TrackedList& TrackedContainers() {
  // Never destroyed, as its blocks are the game's: see base::NeverDestroyed; Unload empties it.
  static base::NeverDestroyed<TrackedList> list;
  return list.Get();
}

namespace {

// Removes every entry that matches; `bookmark`, when there is one, stays on the same entry or
// moves to the next one kept.
template <typename Pred>
int32_t RemoveMovingBookmark(Pred matches, ListBookmark* bookmark) {
  TrackedList& list = TrackedContainers();
  if (bookmark == nullptr) return list.RemoveIf(matches);
  // Asked before the removal, while the index and the entry still belong together. With a bookmark
  // at 3 of five entries, taking out 1 and 3 leaves it at 2, on what was entry 4.
  const bool inside = ResumeIndex(*bookmark).has_value();
  const int32_t removed = list.RemoveIf(matches, &bookmark->index);
  if (inside && bookmark->index < list.Num()) {
    bookmark->entry = list[bookmark->index];
  } else {
    *bookmark = {};
  }
  return removed;
}

}  // namespace

size_t TrackedList::BoxTable::Home(uint64_t key) const {
  // The mask works only while the slot count is a power of two and not zero. The product's upper
  // half depends on both halves of the key.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
}

size_t TrackedList::BoxTable::Locate(uint64_t key) const {
  // Ends because at least half the slots are free; callers make sure there are slots at all.
  size_t i = Home(key);
  while (slots_[i].used && EntryKey(slots_[i].box.entry) != key) i = Next(i);
  return i;
}

void TrackedList::BoxTable::Reserve(size_t boxes) {
  // Doubling from 64 keeps a power of two and the table at most half full: 100 boxes give 256
  // slots.
  size_t slots = std::max<size_t>(slots_.size(), 64);
  while (slots < boxes * 2) slots *= 2;
  if (slots == slots_.size()) return;
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
  // A box's home depends on the slot count, so each is placed anew.
  for (const Slot& slot : old) {
    if (slot.used) slots_[Locate(EntryKey(slot.box.entry))] = slot;
  }
}

const TrackedList::Box* TrackedList::BoxTable::Find(uint64_t key) const {
  // A table never filled has no slots for Locate to look at.
  if (count_ == 0) return nullptr;
  const Slot& slot = slots_[Locate(key)];
  return slot.used ? &slot.box : nullptr;
}

TrackedList::Box* TrackedList::BoxTable::Find(uint64_t key) {
  return const_cast<Box*>(std::as_const(*this).Find(key));
}

TrackedList::Box& TrackedList::BoxTable::FindOrAdd(uint64_t key) {
  // Grown before the slot is located, as growing moves the boxes. With 64 slots, the 33rd box
  // doubles them.
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  Slot& slot = slots_[Locate(key)];
  if (!slot.used) {
    // The new box has no entry yet: the caller must set it before the next lookup, which goes by
    // that entry. Zero `entries` tells the caller it is new.
    slot = {Box{}, true};
    ++count_;
  }
  return slot.box;
}

void TrackedList::BoxTable::Erase(uint64_t key) {
  if (count_ == 0) return;
  size_t hole = Locate(key);
  if (!slots_[hole].used) return;
  slots_[hole].used = false;
  --count_;
  // Each box further along the run moves back into the hole unless its home lies after the hole,
  // so that every box stays reachable from its home without markers of removal.
  for (size_t i = Next(hole); slots_[i].used; i = Next(i)) {
    const size_t home = Home(EntryKey(slots_[i].box.entry));
    // The second case is a run that wraps past the last slot. With the hole at 62 and i at 1, a
    // home of 63 stays, while a home of 60 moves back.
    const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
    if (stays) continue;
    slots_[hole] = slots_[i];
    slots_[i].used = false;
    hole = i;
  }
}

void TrackedList::BoxTable::Grow() { Reserve(std::max<size_t>(32, slots_.size())); }

void TrackedList::Add(const FWeakObjectPtr& entry, std::optional<int32_t> team) {
  entries_.Add(entry);
  if (!indexed_) return;
  Box& box = boxes_.FindOrAdd(EntryKey(entry));
  if (box.entries++ == 0) {
    box.entry = entry;
    ++unread_;
  }
  if (team) See(box, Seen::kTeam, *team);
}

void TrackedList::Index() {
  if (indexed_) return;
  indexed_ = true;
  // Room for every entry, duplicates included, so the loop below never grows the table.
  boxes_.Reserve(static_cast<size_t>(entries_.Num()));
  for (const FWeakObjectPtr& entry : entries_) {
    Box& box = boxes_.FindOrAdd(EntryKey(entry));
    if (box.entries++ == 0) {
      box.entry = entry;
      ++unread_;
    }
  }
}

void TrackedList::Forget(const FWeakObjectPtr& entry) {
  if (!indexed_) return;
  Box* box = boxes_.Find(EntryKey(entry));
  if (box == nullptr || --box->entries > 0) return;
  // Takes the box out of its team's tally before it vanishes; the unread count this leaves it in
  // is lowered next. Erase may move other boxes, so `box` is not used after it.
  See(*box, Seen::kUnread);
  --unread_;
  boxes_.Erase(EntryKey(entry));
}

void TrackedList::See(Box& box, Seen seen, int32_t team) {
  // Seeing the same team again must not count the box twice.
  if (box.seen == seen && box.team == team) return;
  if (box.seen == Seen::kUnread) --unread_;
  if (box.seen == Seen::kTeam) {
    const auto it = per_team_.find(box.team);
    // Teams without boxes leave the map, so it holds only counts above zero.
    if (--it->second == 0) per_team_.erase(it);
  }
  box.seen = seen;
  box.team = team;
  if (seen == Seen::kUnread) ++unread_;
  if (seen == Seen::kTeam) ++per_team_[team];
}

// The team of `box` read from the game, or gone.
void TrackedList::ReadTeam(Box& box) {
  if (auto* container = reinterpret_cast<AActor*>(ContainerOf(box.entry))) {
    See(box, Seen::kTeam, host::TargetingTeam(container));
  } else {
    See(box, Seen::kGone);
  }
}

int32_t TrackedList::LiveBoxes() {
  Index();
  int32_t live = 0;
  boxes_.ForEach([&](Box& box) {
    if (box.seen == Seen::kGone) return;
    if (ContainerOf(box.entry) != nullptr) {
      ++live;
    } else {
      // Changes the box and the tallies but not the table's slots, so it is allowed during the
      // walk. The entry itself stays listed.
      See(box, Seen::kGone);
    }
  });
  return live;
}

void TrackedList::ReadTeams() {
  if (unread_ == 0) return;
  boxes_.ForEach([this](Box& box) {
    if (box.seen == Seen::kUnread) ReadTeam(box);
  });
}

void TrackedList::SeenInTeam(const FWeakObjectPtr& entry, int32_t team) {
  if (!indexed_) return;  // every box's team is read once it is
  if (Box* box = boxes_.Find(EntryKey(entry))) See(*box, Seen::kTeam, team);
}

// Counts only what has been read, so ReadTeams comes first.
int64_t TrackedList::BoxesOf(int32_t team, const FWeakObjectPtr& self) const {
  const auto it = per_team_.find(team);
  int64_t boxes = it == per_team_.end() ? 0 : it->second;
  const Box* own = boxes_.Find(EntryKey(self));
  if (own != nullptr && own->seen == Seen::kTeam && own->team == team) --boxes;
  return boxes;
}

bool TrackedList::WouldPassCap(const FWeakObjectPtr& self, int32_t team, int64_t cap) {
  Index();
  // Needs the table, hence after Index; done before ReadTeams, so that `self` is not read a second
  // time.
  SeenInTeam(self, team);
  ReadTeams();
  // With a cap of 3, two other boxes pass at once; three lead to the second look, which allows the
  // switch if one of them is gone.
  if (BoxesOf(team, self) + 1 <= cap) return false;
  // Refused on what was seen: the boxes counted for the team are asked again.
  boxes_.ForEach([&](Box& box) {
    if (box.seen == Seen::kTeam && box.team == team && !(box.entry == self)) ReadTeam(box);
  });
  return BoxesOf(team, self) + 1 > cap;
}

void Track(APrimalStructureItemContainer* container) {
  TrackedContainers().Add(host::MakeWeak(reinterpret_cast<UObject*>(container)));
}

int32_t Untrack(const FWeakObjectPtr& entry, BookmarkToMove bookmark) {
  // A copy: the caller's reference may point into the list that is about to move.
  const FWeakObjectPtr gone = entry;
  return RemoveMovingBookmark([&gone](const FWeakObjectPtr& e) { return e == gone; },
                              bookmark.bookmark_);
}

int32_t UntrackIf(const std::function<bool(const FWeakObjectPtr&)>& matches,
                  BookmarkToMove bookmark) {
  return RemoveMovingBookmark(matches, bookmark.bookmark_);
}

bool EntryBefore(const FWeakObjectPtr& a, const FWeakObjectPtr& b) {
  return a.ObjectIndex != b.ObjectIndex ? a.ObjectIndex < b.ObjectIndex
                                        : a.ObjectSerialNumber < b.ObjectSerialNumber;
}

std::vector<FWeakObjectPtr> DistinctEntries(std::vector<FWeakObjectPtr> entries) {
  std::sort(entries.begin(), entries.end(), EntryBefore);
  // Drops only equal neighbours, which is why the sort comes first.
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}

APrimalStructureItemContainer* ContainerOf(const FWeakObjectPtr& entry) {
  return reinterpret_cast<APrimalStructureItemContainer*>(host::Resolve(entry));
}

std::optional<int32_t> ResumeIndex(const ListBookmark& bookmark) {
  const TrackedList& list = TrackedContainers();
  if (bookmark.index <= 0 || bookmark.index >= list.Num()) return std::nullopt;
  // Another entry at the same position means the list changed since the bookmark was set.
  if (!(list[bookmark.index] == bookmark.entry)) return std::nullopt;
  return bookmark.index;
}

}  // namespace mendwell

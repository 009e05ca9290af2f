// The containers with automatic repair switched on, in the order they were switched on.
#pragma once

#include <arkapi/api.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/engine_array.h"

namespace mendwell {

// An entry as one number: equal entries, and only they, have equal keys.
inline uint64_t EntryKey(const FWeakObjectPtr& entry) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(entry.ObjectIndex)) << 32) |
         static_cast<uint32_t>(entry.ObjectSerialNumber);
}

// The entries, weak references in the order they were switched on (an entry whose container the
// game destroyed reads as empty), and what the cap per team needs: each box listed once, with how
// many entries it has and the team it was last seen to belong to, and per team how many boxes.
// Every change of the entries goes through it, so that the counts follow the list.
class TrackedList {
 public:
  TrackedList() = default;

  int32_t Num() const { return entries_.Num(); }
  bool IsEmpty() const { return entries_.IsEmpty(); }
  const FWeakObjectPtr& operator[](int32_t index) const { return entries_[index]; }
  const FWeakObjectPtr* begin() const { return entries_.begin(); }
  const FWeakObjectPtr* end() const { return entries_.end(); }
  // How many boxes, a box listed twice once, gone ones included while they are listed.
  int32_t Boxes() {
    Index();
    return static_cast<int32_t>(boxes_.Size());
  }
  // The same without the boxes the game has destroyed: each box asked once, however often it is
  // listed, as only the game knows which are gone.
  int32_t LiveBoxes();

  // Appends, duplicates and all. `team`, when the caller read it, is the box's.
  void Add(const FWeakObjectPtr& entry, std::optional<int32_t> team = std::nullopt);
  void Reserve(int32_t capacity) { entries_.Reserve(capacity); }

  // Removes every entry that matches, keeping the order of the rest; as host::Array::RemoveIf.
  template <typename Pred>
  int32_t RemoveIf(Pred matches, int32_t* cursor = nullptr) {
    return entries_.RemoveIf(
        [&](const FWeakObjectPtr& e) {
          if (!matches(e)) return false;
          Forget(e);
          return true;
        },
        cursor);
  }

  // One pass that keeps or drops each entry in turn: host::Array's, each drop forgotten.
  class Compaction {
   public:
    Compaction(TrackedList& list, int32_t start) : list_(list), pass_(list.entries_, start) {}
    bool AtEnd() const { return pass_.AtEnd(); }
    const FWeakObjectPtr& Current() const { return pass_.Current(); }
    void Keep() { pass_.Keep(); }
    void Drop() {
      list_.Forget(pass_.Current());
      pass_.Drop();
    }
    int32_t Kept() const { return pass_.Kept(); }
    void Close() { pass_.Close(); }

   private:
    TrackedList& list_;
    host::Array<FWeakObjectPtr>::Compaction pass_;
  };

  // Whether switching `self` on would give `team` more than `cap` boxes: a box counts for the
  // team it belongs to, once however often it is listed, gone ones not at all; `self` never
  // counts, as a listed box that lost its marks is switched on again without adding a box. The
  // teams are read from the game once per box and kept: again only for the boxes the answer
  // rests on when it would refuse, so that a box gone or gone to another team since is not held
  // against `team`. A box that came to `team` from another counts for it once its team is read
  // again: at its own switch, by "Mendwell.Off <team>", or when its old team is asked about.
  bool WouldPassCap(const FWeakObjectPtr& self, int32_t team, int64_t cap);
  // `team` read from the game for the listed box `entry`; nothing for a box not listed.
  void SeenInTeam(const FWeakObjectPtr& entry, int32_t team);

 private:
  // What is known of a box's team: not read yet, read (it counts for it), or the box is gone (it
  // counts for none, and cannot come back).
  enum class Seen : uint8_t { kUnread, kTeam, kGone };
  struct Box {
    FWeakObjectPtr entry;
    int32_t entries = 0;
    int32_t team = 0;
    Seen seen = Seen::kUnread;
  };

  // Each listed box once, by its entry's key: open addressing, so that a box costs no allocation
  // of its own and taking one out frees nothing.
  class BoxTable {
   public:
    size_t Size() const { return count_; }
    // Room for `boxes` without growing.
    void Reserve(size_t boxes);
    Box* Find(uint64_t key);
    const Box* Find(uint64_t key) const;
    // The box's, made empty when it has none.
    Box& FindOrAdd(uint64_t key);
    void Erase(uint64_t key);
    template <typename Visit>
    void ForEach(Visit visit) {
      for (Slot& slot : slots_) {
        if (slot.used) visit(slot.box);
      }
    }

   private:
    struct Slot {
      Box box;
      bool used = false;
    };
    size_t Home(uint64_t key) const;
    size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
    // The slot that holds `key`, or the empty one where it would go.
    size_t Locate(uint64_t key) const;
    void Grow();

    std::vector<Slot> slots_;
    size_t count_ = 0;
  };

  // The boxes are kept from the first time they are asked for: until then the list is no more than
  // its entries, and the startup restore, say, costs what it did.
  void Index();
  void Forget(const FWeakObjectPtr& entry);
  // Moves `box` to what is seen of it now, keeping the counts.
  void See(Box& box, Seen seen, int32_t team = 0);
  void ReadTeam(Box& box);
  // Reads the team of every box not read yet: each box once, however many switches follow.
  void ReadTeams();
  int64_t BoxesOf(int32_t team, const FWeakObjectPtr& self) const;

  host::Array<FWeakObjectPtr> entries_;
  bool indexed_ = false;
  BoxTable boxes_;
  std::unordered_map<int32_t, int32_t> per_team_;  // boxes per team, as read
  int32_t unread_ = 0;
};

TrackedList& TrackedContainers();

// A bookmark in the list for a walk over several calls: a position and the entry that stood
// there, so that a list replaced or cut short in between is noticed. The start is {}.
struct ListBookmark {
  int32_t index = 0;
  FWeakObjectPtr entry;
};
// Where a walk left at `bookmark` resumes past the start: the bookmark's position while its entry
// still stands there. None when the bookmark is the start or names nothing in the list now: the
// walk then begins at the first entry.
std::optional<int32_t> ResumeIndex(const ListBookmark& bookmark);

// A walk's bookmark handed to what changes the list: a removal moves it with its entry, and
// nothing else reads or sets it. Made by the bookmark's owner; the default moves none.
class BookmarkToMove {
 public:
  BookmarkToMove() = default;
  explicit BookmarkToMove(ListBookmark& bookmark) : bookmark_(&bookmark) {}

 private:
  friend int32_t Untrack(const FWeakObjectPtr& entry, BookmarkToMove bookmark);
  friend int32_t UntrackIf(const std::function<bool(const FWeakObjectPtr&)>& matches,
                           BookmarkToMove bookmark);
  ListBookmark* bookmark_ = nullptr;
};

// Appends without looking for the container first: duplicates are possible.
void Track(APrimalStructureItemContainer* container);
// Removes every entry equal to `entry` in one pass; `bookmark` stays on the same entry or moves to
// the next one kept. Returns how many went.
int32_t Untrack(const FWeakObjectPtr& entry, BookmarkToMove bookmark = {});
// The same for every entry `matches` picks, however many boxes they name, in one pass.
int32_t UntrackIf(const std::function<bool(const FWeakObjectPtr&)>& matches,
                  BookmarkToMove bookmark = {});
// Entries name the same box when their weak references are equal, so boxes are told apart
// without a game call: this order puts such entries side by side.
bool EntryBefore(const FWeakObjectPtr& a, const FWeakObjectPtr& b);
// `entries` in that order, each box once: n log n, for a list of any length.
std::vector<FWeakObjectPtr> DistinctEntries(std::vector<FWeakObjectPtr> entries);
// The container an entry refers to, or null once it is gone.
APrimalStructureItemContainer* ContainerOf(const FWeakObjectPtr& entry);

}  // namespace mendwell

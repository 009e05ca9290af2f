// An engine array owned by the plugin, its storage on the game's allocator.
#pragma once

#include <arkapi/api.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/game.h"

namespace mendwell::host {

template <typename T>
class Array {
  static_assert(std::is_trivially_copyable_v<T>, "engine arrays hold plain values");

 public:
  Array() = default;
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  Array(Array&& other) noexcept : raw_(std::exchange(other.raw_, {})) {}
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      Release();
      raw_ = std::exchange(other.raw_, {});
    }
    return *this;
  }
  ~Array() { Release(); }

  static Array CopyOf(const TArray<T>& source) {
    Array copy;
    if (source.ArrayNum > 0) {
      copy.Reserve(source.ArrayNum);
      std::memcpy(copy.raw_.Data, source.Data, sizeof(T) * source.ArrayNum);
      copy.raw_.ArrayNum = source.ArrayNum;
    }
    return copy;
  }

  int32_t Num() const { return raw_.ArrayNum; }
  int32_t Max() const { return raw_.ArrayMax; }
  bool IsEmpty() const { return raw_.ArrayNum == 0; }
  T& operator[](int32_t index) { return raw_.Data[index]; }
  const T& operator[](int32_t index) const { return raw_.Data[index]; }
  T* begin() { return raw_.Data; }
  T* end() { return raw_.Data + raw_.ArrayNum; }
  const T* begin() const { return raw_.Data; }
  const T* end() const { return raw_.Data + raw_.ArrayNum; }
  // For the game functions that fill an array in place.
  TArray<T>* Raw() { return &raw_; }

  class Compaction;

  void Add(const T& value) {
    if (raw_.ArrayNum == raw_.ArrayMax) Reserve(GrowFrom(raw_.ArrayNum));
    raw_.Data[raw_.ArrayNum++] = value;
  }

  // Room for `capacity` entries in one step, for a caller that knows how many may come.
  void Reserve(int32_t capacity) {
    if (capacity <= raw_.ArrayMax) return;
    raw_.Data = static_cast<T*>(Realloc(raw_.Data, sizeof(T) * static_cast<size_t>(capacity)));
    raw_.ArrayMax = capacity;
  }

  // Removes every entry that matches, keeping the order of the rest; the capacity stays.
  // `cursor`, a position in a walk over the array, moves to the first kept entry at or after it.
  template <typename Pred>
  int32_t RemoveIf(Pred matches, int32_t* cursor = nullptr) {
    int32_t kept = 0;
    int32_t kept_before_cursor = 0;
    for (int32_t i = 0; i < raw_.ArrayNum; ++i) {
      if (matches(raw_.Data[i])) continue;
      if (cursor != nullptr && i < *cursor) ++kept_before_cursor;
      if (kept != i) raw_.Data[kept] = raw_.Data[i];
      ++kept;
    }
    const int32_t removed = raw_.ArrayNum - kept;
    raw_.ArrayNum = kept;
    if (cursor != nullptr) *cursor = kept_before_cursor;
    return removed;
  }

 private:
  // The engine's slack rule: grow by about 3/8 plus a few, capped at the largest count.
  static int32_t GrowFrom(int32_t count) {
    const long long grown = static_cast<long long>(count) + 3LL * count / 8 + 16;
    return static_cast<int32_t>(std::min<long long>(grown, INT32_MAX));
  }

  void Release() noexcept {
    Free(raw_.Data);
    raw_ = {};
  }

  TArray<T> raw_{};
};

// One pass over an array from `start` that keeps or drops each entry in turn, the kept ones moved
// down behind it, so that the array is compacted in one pass however many entries go. Entries the
// pass has not reached stand as they were; Close, which the destructor makes sure of, moves them
// down behind the kept ones. Nothing is allocated or freed, and the capacity stays.
template <typename T>
class Array<T>::Compaction {
 public:
  Compaction(Array& array, int32_t start)
      : raw_(array.raw_), count_(raw_.ArrayNum), kept_(start), next_(start) {}
  Compaction(const Compaction&) = delete;
  Compaction& operator=(const Compaction&) = delete;
  ~Compaction() { Close(); }

  bool AtEnd() const { return next_ >= count_; }
  // The entry the pass stands on; not past the end.
  const T& Current() const { return raw_.Data[next_]; }
  void Keep() { raw_.Data[kept_++] = raw_.Data[next_++]; }
  void Drop() { ++next_; }
  // How many entries stand before the pass's kept end: those before `start` and those kept.
  int32_t Kept() const { return kept_; }

  // Ends the pass: the entries not reached move down behind the kept ones. Once only.
  void Close() {
    if (closed_) return;
    closed_ = true;
    const int32_t rest = count_ - next_;
    if (rest > 0 && kept_ != next_) {
      std::memmove(raw_.Data + kept_, raw_.Data + next_, sizeof(T) * rest);
    }
    raw_.ArrayNum = kept_ + rest;
  }

 private:
  TArray<T>& raw_;
  const int32_t count_;
  int32_t kept_;
  int32_t next_;
  bool closed_ = false;
};

// A snapshot of part of a game list in the plugin's own memory. Its storage is kept for the next
// snapshot, so that walking many lists one after another allocates only while they grow.
template <typename T>
class ListCopy {
  static_assert(std::is_trivially_copyable_v<T>, "engine arrays hold plain values");

 public:
  // Replaces the snapshot with at most `most` entries of the list as it stands now, from `first`.
  void CopyFrom(const TArray<T>& source, int32_t first, int32_t most) {
    const int32_t count = std::min(source.ArrayNum - first, most);
    if (count <= 0) {
      copy_.clear();
      return;
    }
    copy_.assign(source.Data + first, source.Data + first + count);
  }
  void Clear() { copy_.clear(); }

  int32_t Num() const { return static_cast<int32_t>(copy_.size()); }
  const T& operator[](int32_t index) const { return copy_[static_cast<size_t>(index)]; }

  const T* begin() const { return copy_.data(); }
  const T* end() const { return copy_.data() + copy_.size(); }

 private:
  std::vector<T> copy_;
};

}  // namespace mendwell::host

// The game's allocator, which accounts for every block, and the stand-in's FString helpers.
#include "standin/allocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <utf8/utf8.h>

#include "standin/control.h"

namespace standin {

namespace {

// What a read of freed game memory finds: no pointer, count or flag a game would hold.
constexpr unsigned char kFreedPattern = 0xDD;
// Freed blocks are kept out of reuse this long, so that a stale read meets the pattern rather
// than whatever the next allocation put there.
constexpr size_t kQuarantineBlocks = 4096;
constexpr size_t kQuarantineBytes = size_t{16} << 20;

void BadFree(std::vector<std::string>& errors, const std::string& what) {
  errors.push_back(what);
  host().Violations().Add("the game allocator was asked to " + what +
                          "; the real game would corrupt its heap");
}

}  // namespace

void* Allocator::Malloc(size_t size) {
  ++taken_;
  void* block = std::malloc(size == 0 ? 1 : size);
  live_[block] = {size};
  return block;
}

void* Allocator::Realloc(void* block, size_t size) {
  if (block == nullptr) return Malloc(size);
  auto it = live_.find(block);
  if (it == live_.end()) {
    BadFree(errors_, "realloc a block that is not live");
    return nullptr;
  }
  // Always moved, as the game's may be: a pointer kept into the old block reads the pattern.
  const size_t old_size = it->second.size;
  void* moved = Malloc(size);
  std::memcpy(moved, block, std::min(old_size, size));
  Free(block);
  return moved;
}

void Allocator::Free(void* block) {
  if (block == nullptr) return;
  auto it = live_.find(block);
  if (it == live_.end()) {
    // Never handed to free(): the block may be someone else's or already gone.
    BadFree(errors_, "free a block that is not live (freed twice, or never taken from it)");
    return;
  }
  const size_t size = it->second.size;
  live_.erase(it);
  std::memset(block, kFreedPattern, size);
  quarantine_.push_back({block, size});
  quarantined_bytes_ += size;
  while (quarantine_.size() > kQuarantineBlocks || quarantined_bytes_ > kQuarantineBytes) {
    quarantined_bytes_ -= quarantine_.front().second;
    std::free(quarantine_.front().first);
    quarantine_.pop_front();
  }
}

void Allocator::MarkProcessEnd() {
  for (auto& [block, facts] : live_) facts.live_at_process_end = true;
}

size_t Allocator::TakeBackWhatEndedProcessesHeld() {
  size_t taken_back = 0;
  for (auto it = live_.begin(); it != live_.end();) {
    if (!it->second.live_at_process_end) {
      ++it;
      continue;
    }
    std::free(it->first);
    it = live_.erase(it);
    ++taken_back;
  }
  return taken_back;
}

Allocator& allocator() {
  // Never destroyed: plugins still free their blocks while the process exits.
  static Allocator* instance = new Allocator;
  return *instance;
}

void AssignString(FString& target, std::string_view utf8) {
  FreeString(target);
  FCharString wide = mendwell::utf8::ToUtf16<FChar>(utf8);
  if (wide.empty()) return;
  const auto count = static_cast<int32_t>(wide.size() + 1);
  auto* data = static_cast<FChar*>(allocator().Malloc(sizeof(FChar) * count));
  std::memcpy(data, wide.c_str(), sizeof(FChar) * count);
  target.Chars = {data, count, count};
}

void FreeString(FString& target) {
  allocator().Free(target.Chars.Data);
  target.Chars = {};
}

std::string ToUtf8(FCharView text) { return mendwell::utf8::FromUtf16(text); }

std::string ToUtf8(const FString& text) {
  if (text.Chars.Data == nullptr || text.Chars.ArrayNum <= 1) return {};
  return ToUtf8(FCharView(text.Chars.Data, text.Chars.ArrayNum - 1));
}

}  // namespace standin

// The game's allocator, which accounts for every block, and the stand-in's FString helpers.
#include <cstdlib>
#include <cstring>

#include "standin/control.h"
#include "utf.h"

namespace standin {

void* Allocator::Malloc(size_t size) {
  ++taken_;
  void* block = std::malloc(size == 0 ? 1 : size);
  live_[block] = size;
  return block;
}

void* Allocator::Realloc(void* block, size_t size) {
  if (block == nullptr) return Malloc(size);
  auto it = live_.find(block);
  if (it == live_.end()) {
    errors_.push_back("realloc of a block that is not live");
    return nullptr;
  }
  live_.erase(it);
  ++taken_;
  void* moved = std::realloc(block, size == 0 ? 1 : size);
  live_[moved] = size;
  return moved;
}

void Allocator::Free(void* block) {
  if (block == nullptr) return;
  auto it = live_.find(block);
  if (it == live_.end()) {
    // Never handed to free(): the block may be someone else's or already gone.
    errors_.push_back("free of a block that is not live (freed twice or never taken)");
    return;
  }
  live_.erase(it);
  std::free(block);
}

Allocator& allocator() {
  // Never destroyed: plugins still free their blocks while the process exits.
  static Allocator* instance = new Allocator;
  return *instance;
}

void AssignString(FString& target, std::string_view utf8) {
  FreeString(target);
  FCharString wide = Utf8ToWide(utf8);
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

std::string ToUtf8(FCharView text) { return WideToUtf8(text); }

std::string ToUtf8(const FString& text) {
  if (text.Chars.Data == nullptr || text.Chars.ArrayNum <= 1) return {};
  return WideToUtf8(FCharView(text.Chars.Data, text.Chars.ArrayNum - 1));
}

}  // namespace standin

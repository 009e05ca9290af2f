// The engine's FString as the plugin owns it: storage on the game's allocator, edits on copies.
#include "host/string.h"

#include "text/engine_name.h"

#include <cstring>
#include <utility>

#include <fmt/xchar.h>
#include <utf8/ascii.h>
#include <utf8/utf8.h>

#include "host/game.h"

namespace mendwell::host {
// Keeps each string's storage under a single owner, using the game's allocator through Malloc and
// Free. The factories and the editing methods end in FromWide, which allocates a fresh block, so
// edits leave the source untouched. Moves, MoveInto and Release swap in an empty FString, so the
// old owner's destructor frees nothing.
String::String(String&& other) noexcept : raw_(std::exchange(other.raw_, {})) {}

String& String::operator=(String&& other) noexcept {
  // Without this test, a self-move would free the block and then keep pointing at it.
  if (this != &other) {
    Free(raw_.Chars.Data);
    raw_ = std::exchange(other.raw_, {});
  }
  return *this;
}

String::~String() { Free(raw_.Chars.Data); }

String String::FromWide(FCharView text) {
  // Without a terminator, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find(FChar{0}));
  String out;
  if (text.empty()) return out;
  // The count includes the terminator: "Box" is stored with both counts at 4.
  const auto count = static_cast<int32_t>(text.size() + 1);
  auto* data = static_cast<FChar*>(Malloc(sizeof(FChar) * static_cast<size_t>(count)));
  std::memcpy(data, text.data(), sizeof(FChar) * text.size());
  data[text.size()] = 0;
  out.raw_.Chars = {data, count, count};
  return out;
}

String String::FromEngineName(std::string_view text) {
  return FromWide(text::EngineName<FChar>(text));
}

String String::FromUtf8(std::string_view text) {
  return FromWide(utf8::ToUtf16<FChar>(text.substr(0, text.find('\0'))));
}

String String::CopyOf(const FString& text) { return FromWide(host::View(text)); }

FCharView String::View() const { return host::View(raw_); }

int32_t String::Find(FCharView needle, bool ignore_case) const {
  return host::Find(View(), needle, ignore_case);
}

String String::Appended(FCharView suffix) const {
  FCharString joined(View());
  joined.append(suffix);
  return FromWide(joined);
}

String String::FormattedInto(FCharView format) const {
  // A malformed format throws fmt::format_error to the caller. "Vault" put into "{} (full)" gives
  // "Vault (full)".
  const FCharView self = View();
  const fmt::basic_string_view<FChar> argument(self.data(), self.size());
  return FromWide(fmt::vformat(fmt::basic_string_view<FChar>(format.data(), format.size()),
                               fmt::make_format_args<fmt::buffer_context<FChar>>(argument)));
}

String String::Without(FCharView needle, bool ignore_case) const {
  const FCharView text = View();
  // Find reports an empty needle at 0, so the loop below would never advance.
  if (needle.empty()) return FromWide(text);
  FCharString kept;
  size_t from = 0;
  // `at` is relative to `from`. The joined result is not searched again: removing "ab" from "aabb"
  // leaves "ab".
  for (int32_t at = 0; (at = host::Find(text.substr(from), needle, ignore_case)) >= 0;) {
    kept.append(text.substr(from, static_cast<size_t>(at)));
    from += static_cast<size_t>(at) + needle.size();
  }
  kept.append(text.substr(from));
  return FromWide(kept);
}

void String::MoveInto(FString& field) && {
  // The field's old block must come from the game's allocator, and is released before the pointer
  // is overwritten.
  Free(field.Chars.Data);
  field = std::exchange(raw_, {});
}

FString String::Release() && { return std::exchange(raw_, {}); }

FCharView View(const FString& text) {
  // ArrayNum counts the terminator, so 1 is also empty; subtracting from 0 would wrap to a huge
  // size.
  if (text.Chars.Data == nullptr || text.Chars.ArrayNum <= 1) return {};
  return FCharView(text.Chars.Data, static_cast<size_t>(text.Chars.ArrayNum - 1));
}

int32_t Find(FCharView haystack, FCharView needle, bool ignore_case) {
  if (needle.size() > haystack.size()) return -1;
  // Gives the first match: "Box" in "big box" is found at 4 when ignoring case, otherwise -1.
  for (size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
    size_t k = 0;
    while (k < needle.size() &&
           (ignore_case ? ascii::Lower(haystack[start + k]) == ascii::Lower(needle[k])
                        : haystack[start + k] == needle[k])) {
      ++k;
    }
    if (k == needle.size()) return static_cast<int32_t>(start);
  }
  return -1;
}

// Widens byte by byte without decoding UTF-8, so the input must be ASCII.
FCharString Widen(std::string_view ascii) { return FCharString(ascii.begin(), ascii.end()); }

}  // namespace mendwell::host

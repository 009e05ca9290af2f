// The engine's FString as the plugin owns it: storage on the game's allocator, edits on copies.
#pragma once

#include <arkapi/api.h>

#include <string_view>

namespace mendwell::host {

class String {
 public:
  String() = default;
  String(const String&) = delete;
  String& operator=(const String&) = delete;
  String(String&& other) noexcept;
  String& operator=(String&& other) noexcept;
  ~String();

  // An engine name (text::EngineName): byte by byte, a byte of 0x80 or above becomes '?'; the
  // text ends at its first NUL. For the names the plugin registers (commands, timer ids), which
  // the host then compares exactly as this makes them.
  static String FromEngineName(std::string_view text);
  // UTF-8 as the engine's UTF-16, for every text a player or an operator reads: a byte that starts
  // no well-formed sequence becomes U+FFFD; the text ends at its first NUL.
  static String FromUtf8(std::string_view text);
  // Copied up to the first NUL character.
  static String FromWide(FCharView text);
  static String CopyOf(const FString& text);

  FCharView View() const;
  const FString& Get() const { return raw_; }
  FString* Ptr() { return &raw_; }

  int32_t Find(FCharView needle, bool ignore_case) const;
  String Appended(FCharView suffix) const;
  // A brace format with this text as its one argument.
  String FormattedInto(FCharView format) const;
  // Every occurrence taken out, left to right, without overlaps; letter case of ASCII letters
  // ignored when asked.
  String Without(FCharView needle, bool ignore_case) const;

  // Frees what the field held and hands it this text's storage.
  void MoveInto(FString& field) &&;
  // Hands this text's storage over to whoever frees it next, such as the game.
  FString Release() &&;

 private:
  FString raw_{};
};

// A game string's characters, without the terminating NUL; reads nothing of an empty one.
FCharView View(const FString& text);

// Position of the first match, or -1; letter case of ASCII letters ignored when asked.
int32_t Find(FCharView haystack, FCharView needle, bool ignore_case);

// ASCII literals as the engine's characters, for the plugin's fixed texts.
FCharString Widen(std::string_view ascii);

}  // namespace mendwell::host

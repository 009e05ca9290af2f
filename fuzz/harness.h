// What the fuzz targets share: a scratch server root, the plugin run on the stand-in, and findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace mendwell::fuzz {

// The fuzzer's input as text, byte for byte.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A directory of this process's own, removed at exit: below /dev/shm unless TMPDIR names the
// temporary folder.
const std::filesystem::path& Scratch();

// An empty folder for a server root, made anew each call.
std::filesystem::path FreshRoot();

void WriteFile(const std::filesystem::path& file, std::string_view bytes);

// Reports what broke and aborts, which libFuzzer records as a crash with this input.
[[noreturn]] void Finding(const std::string& what);

// After an unload: the host holds no handler of the plugin's, saw nothing the real host would
// crash on, and every game allocation since `blocks_at_start` was given back (beyond
// `host_blocks`, what the host itself was left holding) and none freed wrongly. Else a finding.
void CheckUnloaded(size_t blocks_at_start, size_t host_blocks = 0);

struct PluginRun {
  bool loaded_with_input = false;  // Load took the input; otherwise a sample file was loaded first
  bool reloaded = false;           // "Mendwell.Reload" answered "Reloaded config"
  bool chat_replied = false;       // the player got a chat reply
  bool enabled = false;            // what the plugin read for "Enabled" after the reload
  std::string warning_log;         // the first line the plugin logged at warning level or above
};

// `config` as config.json of a fresh root; Load (over the sample file when the input does not
// load), then "Mendwell.Reload" on the console, the chat command aimed at a box with a damaged
// item and then at an empty one of the same team, two game seconds (the restore and a sweep),
// "Mendwell.List" and "Mendwell.Off all" over RCON, Unload. Every game allocation is given back
// and nothing is freed wrongly, or it is a finding.
PluginRun RunPlugin(std::string_view config);

}  // namespace mendwell::fuzz

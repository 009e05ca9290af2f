// The game's allocator as the stand-in keeps it: every block it hands out, a bad free reported,
// and the engine's strings (FString) on it for the stand-in's side of the boundary.
#pragma once

#include <arkapi/api.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/export.h"

namespace standin {

class STANDIN_EXPORT Allocator {
 public:
  void* Malloc(size_t size);
  void* Realloc(void* block, size_t size);
  // Fills the block with a pattern and keeps it out of reuse for a while. A bad free is a
  // violation of the host's (HostControl::Violations) as well as an entry of Errors().
  void Free(void* block);

  size_t LiveBlocks() const { return live_.size(); }
  // Blocks handed out since the start, by Malloc or Realloc: what benchmarks count.
  uint64_t Taken() const { return taken_; }
  // Frees of a block that was never taken or is already gone.
  const std::vector<std::string>& Errors() const { return errors_; }
  void ClearErrors() { errors_.clear(); }

  // The end of a process (Modules::EndProcess) marks every live block. The marked blocks
  // still live once the world that shared them is gone (World::Clear) are what the ended
  // modules held, which the end of a real process takes back: they go, unreported; how many.
  void MarkProcessEnd();
  size_t TakeBackWhatEndedProcessesHeld();

 private:
  struct Block {
    size_t size;
    bool live_at_process_end = false;
  };
  std::map<void*, Block> live_;
  std::deque<std::pair<void*, size_t>> quarantine_;
  size_t quarantined_bytes_ = 0;
  std::vector<std::string> errors_;
  uint64_t taken_ = 0;
};

STANDIN_EXPORT Allocator& allocator();

// FStrings on the game's allocator, for the stand-in's side of the boundary.
STANDIN_EXPORT void AssignString(FString& target, std::string_view utf8);
STANDIN_EXPORT void FreeString(FString& target);
STANDIN_EXPORT std::string ToUtf8(const FString& text);
STANDIN_EXPORT std::string ToUtf8(FCharView text);

}  // namespace standin

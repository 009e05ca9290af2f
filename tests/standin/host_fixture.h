// A fresh stand-in host and game for each test, checked at the end: the game allocator in
// balance, nothing freed that was not live, nothing the real host crashes on; and the stand-in's
// own tests, which provoke what the real host crashes on.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "standin/control.h"

namespace standin::testing {

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshHost();
    live_blocks_at_start_ = allocator().LiveBlocks();
  }

  void TearDown() override {
    world_.Clear();
    // What a test's ended process held on the game's allocator went with it (EndProcess).
    allocator().TakeBackWhatEndedProcessesHeld();
    EXPECT_TRUE(host_.Violations().All().empty())
        << "the real host would have failed here: " << host_.Violations().All().front();
    EXPECT_EQ(allocator().LiveBlocks(), live_blocks_at_start_) << "game allocator blocks leaked";
    EXPECT_TRUE(allocator().Errors().empty())
        << "first allocator error: " << allocator().Errors().front();
    host_.Reset();
  }

  HostControl& host_ = host();
  World& world_ = world();

 private:
  size_t live_blocks_at_start_ = 0;
};

using Lines = std::vector<std::string>;

// For the stand-in's own tests, each of which checks the reports it provokes on purpose.
class StrictHostTest : public HostFixture {
 protected:
  void TearDown() override {
    // What each test provoked on purpose has been checked; anything else fails it.
    host_.Violations().Clear();
    HostFixture::TearDown();
  }

  // The host's own lines, written with its own pattern.
  Lines HostErrorLines() const {
    Lines lines;
    for (const auto& line : host_.Log().Lines()) {
      if (line.logger == "ArkApi" && line.level == kLogError) {
        lines.push_back(line.formatted.substr(line.formatted.find("[ArkApi]")));
      }
    }
    return lines;
  }
};

// A name on the game's allocator for one call; the host copies what it keeps.
class GameName {
 public:
  explicit GameName(const char* text) { AssignString(text_, text); }
  ~GameName() { FreeString(text_); }
  GameName(const GameName&) = delete;
  GameName& operator=(const GameName&) = delete;
  const FString& Get() const { return text_; }

 private:
  FString text_{};
};

}  // namespace standin::testing

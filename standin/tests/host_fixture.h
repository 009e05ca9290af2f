// A fresh stand-in host and game for each test, checked at the end: the game allocator in
// balance, nothing freed that was not live, nothing the real host crashes on.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "standin/control.h"

namespace standin::testing {

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.Reset();
    world_.Clear();
    world_.ClearCalls();
    allocator().ClearErrors();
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

}  // namespace standin::testing

// A fresh stand-in host and game for each test, with a server folder, checked at the end: the
// game allocator in balance, nothing freed that was not live, nothing the real host crashes on.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "standin/control.h"
#include "test_support/host_root.h"

namespace mendwell::testing {

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.Reset();
    world_.Clear();
    world_.ClearCalls();
    root_.Configure();
    standin::allocator().ClearErrors();
    live_blocks_at_start_ = standin::allocator().LiveBlocks();
  }

  void TearDown() override {
    world_.Clear();
    EXPECT_TRUE(host_.Violations().empty())
        << "the real host would have failed here: " << host_.Violations().front();
    EXPECT_EQ(standin::allocator().LiveBlocks(), live_blocks_at_start_)
        << "game allocator blocks leaked";
    EXPECT_TRUE(standin::allocator().Errors().empty())
        << "first allocator error: " << standin::allocator().Errors().front();
    host_.Reset();
  }

  standin::HostControl& host_ = standin::host();
  standin::World& world_ = standin::world();
  HostRoot root_;

 private:
  size_t live_blocks_at_start_ = 0;
};

}  // namespace mendwell::testing

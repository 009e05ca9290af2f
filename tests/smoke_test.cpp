/*
 * Loads the plugin on a freshly reset host without a config file: Load() must throw and still log
 * the reason.
 */
#include <gtest/gtest.h>
#include "plugin/lifecycle.h"
#include "standin/control.h"
TEST(Smoke, LoadsWithoutConfig) {
  standin::host().Reset();
  EXPECT_THROW(mendwell::Load(), std::runtime_error);
  ASSERT_FALSE(standin::host().LogLines().empty());
  EXPECT_EQ(standin::host().LogLines().back().message, "Error reading config: Can't open config.json");
  std::cout << standin::host().LogLines().back().formatted << "\n";
}

// The demo's script: a short story of the plugin at work, checked as it goes.
#pragma once

#include <string_view>

namespace mendwell::sim {

std::string_view DemoScript();

}  // namespace mendwell::sim

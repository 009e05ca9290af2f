// The server root a run lays out for itself when it is given none, removed again at the end.
#include "sim/root.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim/plugins.h"
#include "sim/server.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

// Where the build left the plugin and its files.
const fs::path kBuiltModule = MENDWELL_SIM_MODULE;
const fs::path kPluginInfo = MENDWELL_SIM_PLUGIN_INFO;
const fs::path kExampleConfig = MENDWELL_SIM_EXAMPLE_CONFIG;

fs::path FreshDirectory() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = fs::temp_directory_path() / fmt::format("mendwell-sim-{:08x}", random());
    if (fs::create_directory(path)) return path;
  }
  throw std::runtime_error("cannot make a temporary directory in " +
                           fs::temp_directory_path().string());
}

}  // namespace

std::string SampleConfig() {
  std::ifstream in(kExampleConfig);
  if (!in) throw std::runtime_error("cannot read " + kExampleConfig.string());
  const nlohmann::ordered_json config =
      nlohmann::ordered_json::parse(in, nullptr, /*allow_exceptions=*/true,
                                    /*ignore_comments=*/true);
  return config.dump(2) + "\n";
}

TemporaryRoot::TemporaryRoot() : path_(FreshDirectory()) {
  try {
    const fs::path folder = PluginFolder(path_, kPluginName);
    fs::create_directories(folder);
    fs::copy_file(kBuiltModule, folder / kBuiltModule.filename());
    fs::copy_file(kPluginInfo, folder / "PluginInfo.json");
    std::ofstream(folder / "config.json", std::ios::binary) << SampleConfig();
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    throw;
  }
}

TemporaryRoot::~TemporaryRoot() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace mendwell::sim

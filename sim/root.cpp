// Server roots laid out as a real server's: the host beside the executable, saves under Saved.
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

fs::path HostDir(const fs::path& root) { return root / "ShooterGame" / "Binaries" / "Win64"; }

void LayOutRoot(const fs::path& root) {
  const fs::path folder = PluginFolder(root, kPluginName);
  fs::create_directories(folder);
  fs::create_directories(root / "ShooterGame" / "Saved");
  fs::copy_file(kBuiltModule, folder / kBuiltModule.filename());
  fs::copy_file(kPluginInfo, folder / "PluginInfo.json");
  std::ofstream config(folder / "config.json", std::ios::binary);
  config << SampleConfig();
  if (!config) throw std::runtime_error("cannot write " + (folder / "config.json").string());
}

bool OpenRoot(const fs::path& root) {
  std::error_code error;
  const fs::file_status status = fs::status(root, error);
  if (status.type() == fs::file_type::not_found) {
    fs::create_directories(root);
    LayOutRoot(root);
    return true;
  }
  if (error) {
    throw std::runtime_error(fmt::format("cannot open {}: {}", root.string(), error.message()));
  }
  if (!fs::is_directory(status)) {
    throw std::runtime_error(root.string() + " is not a folder; --root takes a server root");
  }
  if (fs::is_directory(root / "ShooterGame")) return false;
  if (!fs::is_empty(root)) {
    throw std::runtime_error(fmt::format(
        "{} is not a server root: it has no ShooterGame folder and it is not empty. Give the "
        "folder that holds ShooterGame/, or an empty or new folder to lay a root out in.",
        root.string()));
  }
  LayOutRoot(root);
  return true;
}

TemporaryRoot::TemporaryRoot() : path_(FreshDirectory()) {
  try {
    LayOutRoot(path_);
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

// A server's folder as the stand-in host expects it, with the plugin's folder and its config.json.
#include "test_support/host_root.h"

#include "standin/control.h"
#include "standin/plugins.h"
#include "test_support/scratch.h"

namespace mendwell::testing {

HostRoot::HostRoot() : HostRoot(UniqueTempPath("mendwell-test-root")) {}

HostRoot::HostRoot(std::filesystem::path folder) : path_(std::move(folder)) {
  // The throwing overload, so a folder that cannot be emptied stops the constructor instead of
  // leaving old files behind.
  std::filesystem::remove_all(path_);
  // Makes path_ and the plugin's folder below it; config.json itself stays absent until
  // WriteConfig.
  std::filesystem::create_directories(ConfigFile().parent_path());
}

HostRoot::~HostRoot() {
  // A destructor is noexcept by default, so a throw from a failed removal would end the whole
  // process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path HostRoot::ConfigFile() const {
  return standin::PluginFolder(path_, "Mendwell") / "config.json";
}

bool HostRoot::WriteConfig(std::string_view text) const { return WriteAll(ConfigFile(), text); }

void HostRoot::RemoveConfig() const { std::filesystem::remove(ConfigFile()); }

void HostRoot::Configure() const {
  standin::HostOptions options;
  options.current_dir = path_.string();
  standin::host().Configure(options);
}

}  // namespace mendwell::testing

// The server root a run lays out for itself when it is given none, removed again at the end.
#pragma once

#include <filesystem>
#include <string>

namespace mendwell::sim {

// The commented example configuration as the plugin can read it: plain JSON, no comments.
std::string SampleConfig();

// ArkApi/Plugins/Mendwell/ with the built module, its PluginInfo.json and the sample
// config.json, and no world yet. Throws std::runtime_error when it cannot be laid out.
class TemporaryRoot {
 public:
  TemporaryRoot();
  ~TemporaryRoot();
  TemporaryRoot(const TemporaryRoot&) = delete;
  TemporaryRoot& operator=(const TemporaryRoot&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace mendwell::sim

// A server's folder as the stand-in host expects it, with the plugin's folder and its config.json.
#pragma once

#include <filesystem>
#include <string_view>

namespace mendwell::testing {

// The host's current folder, holding ArkApi/Plugins/Mendwell/; removed at the end. Configure
// points the stand-in host at it.
class HostRoot {
 public:
  // A folder of its own below the temporary folder.
  HostRoot();
  // At `folder`, emptied first.
  explicit HostRoot(std::filesystem::path folder);
  ~HostRoot();
  HostRoot(const HostRoot&) = delete;
  HostRoot& operator=(const HostRoot&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Where the plugin reads its configuration.
  std::filesystem::path ConfigFile() const;
  // Writes `text` there as it stands; false when it could not be written.
  bool WriteConfig(std::string_view text) const;
  void RemoveConfig() const;

  // Makes this the stand-in host's current folder, the rest of its options at their defaults.
  void Configure() const;

 private:
  std::filesystem::path path_;
};

}  // namespace mendwell::testing

// The host's plugin handling: plugin folders, PluginInfo.json, loading and unloading by name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "standin/export.h"

namespace standin {

// The API version this host reports; a plugin whose "MinApiVersion" is above it is refused.
inline constexpr double kApiVersion = 3.5;

// As the host reads it, with the host's defaults for what the file leaves out.
struct PluginInfo {
  std::string full_name;  // the folder's name where the file gives none
  std::string description = "No description";
  std::string version = "1";  // written as the host writes it
  double min_api_version = 0;
  std::vector<std::string> dependencies;
};

// <host folder>/ArkApi/Plugins, and a plugin's folder in it.
STANDIN_EXPORT std::filesystem::path PluginsDir(const std::filesystem::path& host_dir);
STANDIN_EXPORT std::filesystem::path PluginFolder(const std::filesystem::path& host_dir,
                                                  const std::string& name);

// The PluginInfo.json of the plugin `name` in `folder`. A missing one gives the name and no
// requirements; a broken one throws.
STANDIN_EXPORT PluginInfo ReadPluginInfo(const std::filesystem::path& folder,
                                         const std::string& name);

// Below the host's own folder (HostOptions::current_dir), as the real host does it, each
// logged. Loads or unloads one plugin; false when it was refused, and then `reason`, when given,
// says why.
STANDIN_EXPORT bool LoadPlugin(const std::string& name, std::string* reason = nullptr);
STANDIN_EXPORT bool UnloadPlugin(const std::string& name, std::string* reason = nullptr);
// Every folder under ArkApi/Plugins in the folders' order, each taking the build staged beside
// its module first, whatever the plugins depend on; then says which dependencies are missing.
// Throws std::runtime_error, loading nothing, when a folder holds only the other platform's
// module.
STANDIN_EXPORT void LoadAllPlugins();
STANDIN_EXPORT void UnloadAllPlugins();

// The host's console commands "plugins.load <Name>" and "plugins.unload <Name>".
STANDIN_EXPORT void AddPluginCommands();

}  // namespace standin

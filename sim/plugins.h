// The host's plugin handling: plugin folders, PluginInfo.json, loading and unloading by name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mendwell::sim {

// The API version this host reports; a plugin whose "MinApiVersion" is above it is refused.
inline constexpr double kApiVersion = 3.5;

struct PluginInfo {
  std::string full_name;
  std::string description;
  std::string version;
  double min_api_version = 0;
  std::vector<std::string> dependencies;
};

// <root>/ShooterGame/Binaries/Win64/ArkApi/Plugins, and a plugin's folder in it.
std::filesystem::path PluginsDir(const std::filesystem::path& root);
std::filesystem::path PluginFolder(const std::filesystem::path& root, const std::string& name);

// A missing PluginInfo.json gives the folder's name and no requirements; a broken one throws.
PluginInfo ReadPluginInfo(const std::filesystem::path& root, const std::string& name);

// Loads one plugin the way the host does and logs what happened; false when it was refused.
bool LoadPlugin(const std::filesystem::path& root, const std::string& name);
bool UnloadPlugin(const std::string& name);

// Every folder under ArkApi/Plugins, those a plugin depends on first. Throws
// std::runtime_error, loading nothing, when a folder holds only the other platform's module.
void LoadAllPlugins(const std::filesystem::path& root);
void UnloadAllPlugins();

// The host's console commands "plugins.load <Name>" and "plugins.unload <Name>".
void AddPluginCommands(const std::filesystem::path& root);

}  // namespace mendwell::sim

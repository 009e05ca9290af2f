// The host's plugin handling: plugin folders, PluginInfo.json, loading and unloading by name.
#include "sim/plugins.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/common.h>
#include <nlohmann/json.hpp>

#include "standin/control.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

void Log(spdlog::level::level_enum level, const std::string& text) {
  standin::host().Log(level, text);
}

// The file names a module may have on this platform, in the order they are tried. LoadPlugin also
// puts them in its refusal, so the search and the message cannot drift apart.
std::vector<std::string> ModuleNames(const std::string& name) {
#if defined(_WIN32)
  return {name + ".dll"};
#else
  return {"lib" + name + ".so", name + ".so"};
#endif
}

// The first candidate that is a regular file wins: on Linux, with both libFoo.so and Foo.so in the
// folder, libFoo.so is taken. A folder of that name does not count.
std::optional<fs::path> FindModule(const fs::path& folder, const std::string& name) {
  for (const std::string& file : ModuleNames(name)) {
    if (fs::is_regular_file(folder / file)) return folder / file;
  }
  return std::nullopt;
}

// Only a missing key gives the fallback; a key holding null, a list or a boolean throws.
std::string ReadText(const nlohmann::json& doc, const char* key, std::string fallback) {
  if (!doc.contains(key)) return fallback;
  const nlohmann::json& value = doc[key];
  if (value.is_string()) return value.get<std::string>();
  // A version written without quotes is accepted and becomes its JSON text, so 2 reads as "2" and
  // 1.5 as "1.5".
  if (value.is_number()) return value.dump();
  throw std::runtime_error(fmt::format("\"{}\" must be a text, not {}", key, value.type_name()));
}

// Tells LoadAllPlugins whether a plugin's turn has come. It reads PluginInfo.json afresh on each
// call, and a plugin without dependencies is ready at once.
bool DependenciesLoaded(const fs::path& root, const std::string& name) {
  try {
    const PluginInfo info = ReadPluginInfo(root, name);
    return std::all_of(info.dependencies.begin(), info.dependencies.end(),
                       [](const std::string& d) { return standin::host().IsLoaded(d); });
  } catch (const std::exception&) {
    return true;  // LoadPlugin reports it
  }
}

// The argument of a console command, whose line still begins with the command's own name:
// "plugins.load Foo bar" gives "Foo". A null command, or one without a second word, gives an empty
// text, which the callers answer with their usage line.
std::string SecondWord(const FString* command) {
  const std::string line = command ? standin::ToUtf8(*command) : std::string();
  const size_t end_of_first = line.find_first_of(" \t");
  if (end_of_first == std::string::npos) return {};
  const size_t start = line.find_first_not_of(" \t", end_of_first);
  if (start == std::string::npos) return {};
  // When the word runs to the end of the line the search gives npos; the count is then far too
  // large, and substr cuts it to what is left.
  return line.substr(start, line.find_first_of(" \t", start) - start);
}

void AddConsoleCommand(const char* name, ConsoleCommandHandler handler) {
  FString text{};
  standin::AssignString(text, name);
  ArkApi::GetCommands().AddConsoleCommand(text, handler);
  standin::FreeString(text);
}

}  // namespace

fs::path PluginFolder(const fs::path& root, const std::string& name) {
  return root / "ArkApi" / "Plugins" / name;
}

// The folder's name is set first as the full name, so it stands both when the file is missing and
// when the file has no "FullName". Malformed JSON throws from the parser, a wrong type from the
// checks below; LoadPlugin turns either into a refusal.
PluginInfo ReadPluginInfo(const fs::path& root, const std::string& name) {
  PluginInfo info;
  info.full_name = name;
  std::ifstream file(PluginFolder(root, name) / "PluginInfo.json");
  if (!file.is_open()) return info;
  nlohmann::json doc;
  file >> doc;
  if (!doc.is_object()) {
    throw std::runtime_error(fmt::format("it holds {}, not an object", doc.type_name()));
  }
  info.full_name = ReadText(doc, "FullName", name);
  info.description = ReadText(doc, "Description", "");
  info.version = ReadText(doc, "Version", "");
  if (doc.contains("MinApiVersion")) {
    if (!doc["MinApiVersion"].is_number()) {
      throw std::runtime_error("\"MinApiVersion\" must be a number, such as 3.0");
    }
    info.min_api_version = doc["MinApiVersion"].get<double>();
  }
  if (doc.contains("Dependencies")) {
    const nlohmann::json& list = doc["Dependencies"];
    if (!list.is_array()) throw std::runtime_error("\"Dependencies\" must be a list of names");
    for (const nlohmann::json& dependency : list) {
      if (!dependency.is_string()) {
        throw std::runtime_error("\"Dependencies\" must be a list of names");
      }
      info.dependencies.push_back(dependency.get<std::string>());
    }
  }
  return info;
}

// Everything that can be checked without running the plugin is checked before LoadModule, so a
// refused plugin's code is not loaded by then. Each refusal is logged here, and callers need not
// report it again.
bool LoadPlugin(const fs::path& root, const std::string& name) {
  standin::Host& host = standin::host();
  const auto refuse = [&](const std::string& why) {
    Log(spdlog::level::err, fmt::format("Plugin {} not loaded: {}", name, why));
    return false;
  };
  // A name comes from a console command: it may name a folder of ArkApi/Plugins and nothing else.
  const bool plain_name =
      !name.empty() && name != "." && name != ".." &&
      name.find_first_of("/\\:") == std::string::npos && fs::path(name).filename() == name;
  // The name becomes part of a path, so "../Other" and "C:Other" are refused on every platform,
  // before the disk is touched.
  if (!plain_name) return refuse("a plugin's name is the name of its folder in ArkApi/Plugins");
  if (host.IsLoaded(name)) return refuse("it is loaded already");
  const fs::path folder = PluginFolder(root, name);
  if (!fs::is_directory(folder)) return refuse("there is no folder ArkApi/Plugins/" + name);

  PluginInfo info;
  try {
    info = ReadPluginInfo(root, name);
  } catch (const std::exception& error) {
    return refuse(fmt::format("its PluginInfo.json is broken: {}", error.what()));
  }
  // The versions are compared as numbers: 3.5 loads, 3.6 is refused, and a plugin that names none
  // has 0 and passes.
  if (info.min_api_version > kApiVersion) {
    return refuse(fmt::format("it needs API version {} or later, and this host has API version {}",
                              info.min_api_version, kApiVersion));
  }
  // Dependencies are not loaded on demand; they must be there already, which is why LoadAllPlugins
  // settles the order first.
  for (const std::string& dependency : info.dependencies) {
    if (!host.IsLoaded(dependency)) {
      return refuse(fmt::format("it needs the plugin {}, which is not loaded", dependency));
    }
  }
  const std::optional<fs::path> module = FindModule(folder, name);
  if (!module) {
    std::string files;
    for (const std::string& file : ModuleNames(name)) files += (files.empty() ? "" : " or ") + file;
    return refuse("its folder holds no " + files);
  }
  std::string error;
  if (!host.LoadModule(name, module->string(), &error)) return refuse(error);

  std::string line = "Loaded plugin " + info.full_name;
  if (!info.version.empty()) line += " V" + info.version;
  if (!info.description.empty()) line += " (" + info.description + ")";
  Log(spdlog::level::info, line);
  return true;
}

bool UnloadPlugin(const std::string& name) {
  if (!standin::host().UnloadModule(name)) {
    Log(spdlog::level::err, fmt::format("Plugin {} not unloaded: it is not loaded", name));
    return false;
  }
  Log(spdlog::level::info, "Unloaded plugin " + name);
  return true;
}

// Loads in rounds. If A needs B, the first round passes over A and loads B, and the second loads
// A. A missing plugins folder gives an empty list and no error.
void LoadAllPlugins(const fs::path& root) {
  std::vector<std::string> waiting;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root / "ArkApi" / "Plugins", ignored)) {
    if (entry.is_directory()) waiting.push_back(entry.path().filename().string());
  }
  // Folder order differs between file systems; sorting makes the load order the same on each run.
  std::sort(waiting.begin(), waiting.end());
  for (bool progress = true; progress;) {
    progress = false;
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (DependenciesLoaded(root, *it)) {
        LoadPlugin(root, *it);
        // The name goes whether or not the load succeeded, so a refusal is logged once and each
        // round with progress shortens the list, which ends the loop. Plugins that need a refused
        // one stay waiting, as do those that need each other.
        it = waiting.erase(it);
        progress = true;
      } else {
        ++it;
      }
    }
  }
  for (const std::string& name : waiting) LoadPlugin(root, name);  // each says what it lacks
}

void UnloadAllPlugins() {
  // The names are held in a list of their own, because each unload changes what the host has
  // loaded. They are gone through from the back.
  std::vector<std::string> names = standin::host().LoadedModules();
  for (auto it = names.rbegin(); it != names.rend(); ++it) UnloadPlugin(*it);
}

void AddPluginCommands(const fs::path& root) {
  // The handler keeps its own copy of root, since it runs long after this function has returned.
  AddConsoleCommand("plugins.load", [root](APlayerController*, FString* command, bool) {
    const std::string name = SecondWord(command);
    if (name.empty()) {
      Log(spdlog::level::err, "Usage: plugins.load <Name>");
    } else {
      LoadPlugin(root, name);
    }
  });
  AddConsoleCommand("plugins.unload", [](APlayerController*, FString* command, bool) {
    const std::string name = SecondWord(command);
    if (name.empty()) {
      Log(spdlog::level::err, "Usage: plugins.unload <Name>");
    } else {
      UnloadPlugin(name);
    }
  });
}

}  // namespace mendwell::sim

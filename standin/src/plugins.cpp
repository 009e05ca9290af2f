// The host's plugin handling: plugin folders, PluginInfo.json, loading and unloading by name.
#include "standin/plugins.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>

#include <arkapi/game_functions.h>
#include <fmt/format.h>
#include <utf8/path.h>
#include <nlohmann/json.hpp>

#include "members.h"
#include "os.h"
#include "standin/control.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

void Say(int level, const std::string& text) { host().Log().Write(level, text); }

// The host's own folder, which holds ArkApi/Plugins.
fs::path PluginsHome() { return mendwell::utf8::PathFromUtf8(host().Options().current_dir); }

// What the other platform's module is, and how to run what loads it when the host was told.
std::string OtherPlatform() {
  // The advice is optional: without it the text ends after the kind, such as "a Windows module".
  const std::string what = ForeignModuleKind();
  const std::string& advice = host().Options().other_platform_advice;
  return advice.empty() ? what : what + ": " + advice;
}

// The order of names is the order of preference, and the first regular file wins. A file that
// cannot be examined counts as absent, since the error code is dropped.
std::optional<fs::path> FindModule(const fs::path& folder, const std::vector<std::string>& names) {
  for (const std::string& file : names) {
    std::error_code ignored;
    if (fs::is_regular_file(folder / file, ignored)) return folder / file;
  }
  return std::nullopt;
}

// Why the folder's plugin cannot load in this program, when it holds only a foreign module.
std::optional<std::string> ForeignOnly(const std::string& name) {
  const fs::path folder = PluginFolder(PluginsHome(), name);
  if (FindModule(folder, ModuleFileNames(name))) return std::nullopt;
  const std::optional<fs::path> foreign = FindModule(folder, ForeignModuleFileNames(name));
  if (!foreign) return std::nullopt;
  return fmt::format("its folder holds only {}, {}", mendwell::utf8::Utf8Name(foreign->filename()),
                     OtherPlatform());
}

// As the host reads each key: a value of another kind fails the load.
std::string ReadText(const nlohmann::json& doc, const char* key, std::string fallback) {
  if (!doc.contains(key)) return fallback;
  const nlohmann::json& value = doc[key];
  if (value.is_string()) return value.get<std::string>();
  throw std::runtime_error(fmt::format("\"{}\" must be a text, not {}", key, value.type_name()));
}

double ReadNumber(const nlohmann::json& doc, const char* key, double fallback, const char* such) {
  if (!doc.contains(key)) return fallback;
  if (!doc[key].is_number()) {
    throw std::runtime_error(fmt::format("\"{}\" must be a number, such as {}", key, such));
  }
  return doc[key].get<double>();
}

// For "plugins.load  Foo bar" the first blank is at 12, the word starts at 14 and the next blank
// is at 17, which gives "Foo". When no blank follows, the length is huge and substr cuts it at the
// end of the line. A null command or a lone first word gives an empty string, which the commands
// answer with their usage.
std::string SecondWord(const FString* command) {
  const std::string line = command ? ToUtf8(*command) : std::string();
  const size_t end_of_first = line.find_first_of(" \t");
  if (end_of_first == std::string::npos) return {};
  const size_t start = line.find_first_not_of(" \t", end_of_first);
  if (start == std::string::npos) return {};
  return line.substr(start, line.find_first_of(" \t", start) - start);
}

void AddConsoleCommand(const char* name, ConsoleCommandHandler handler) {
  FString text{};
  AssignString(text, name);
  ArkApi::GetCommands().AddConsoleCommand(text, handler);
  // The text is needed only for the registration call, so it is released here and not by the
  // handler.
  FreeString(text);
}

}  // namespace

fs::path PluginsDir(const fs::path& host_dir) { return host_dir / "ArkApi" / "Plugins"; }

// The name is joined unchecked, and an absolute one would replace the whole path; TryLoadPlugin
// therefore vets names before it comes here.
fs::path PluginFolder(const fs::path& host_dir, const std::string& name) {
  return PluginsDir(host_dir) / name;
}

PluginInfo ReadPluginInfo(const fs::path& folder, const std::string& name) {
  PluginInfo info;
  info.full_name = name;
  const fs::path path = folder / "PluginInfo.json";
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return info;
  // A FIFO or a device would hold the loader at the open.
  if (!fs::is_regular_file(status)) throw std::runtime_error("it is not a regular file");
  std::ifstream file(path);
  if (!file.is_open()) return info;
  nlohmann::json doc;
  file >> doc;
  if (!doc.is_object()) {
    throw std::runtime_error(fmt::format("it holds {}, not an object", doc.type_name()));
  }
  info.full_name = ReadText(doc, "FullName", name);
  if (info.full_name.empty()) info.full_name = name;
  info.description = ReadText(doc, "Description", info.description);
  // The host writes the version as a stream writes a number: six significant digits.
  info.version = fmt::format("{:g}", ReadNumber(doc, "Version", 1.0, "1.0"));
  info.min_api_version = ReadNumber(doc, "MinApiVersion", 0, "3.0");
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

namespace {

bool Refuse(const std::string& name, const std::string& why, std::string* reason) {
  Say(kLogError, fmt::format("Plugin {} not loaded: {}", name, why));
  if (reason != nullptr) *reason = why;
  return false;
}

bool TryLoadPlugin(const std::string& name, std::string* reason) {
  HostControl& host = standin::host();
  const auto refuse = [&](const std::string& why) { return Refuse(name, why, reason); };
  // A name comes from a console command: it may name a folder of ArkApi/Plugins and nothing else.
  const bool plain_name = !name.empty() && name != "." && name != ".." &&
                          name.find_first_of("/\\:") == std::string::npos &&
                          fs::path(name).filename() == name;
  if (!plain_name) return refuse("a plugin's name is the name of its folder in ArkApi/Plugins");
  if (host.Modules().IsLoaded(name)) return refuse("it is loaded already");
  const fs::path folder = PluginFolder(PluginsHome(), name);
  std::error_code missing;
  if (!fs::is_directory(folder, missing)) {
    if (missing && missing != std::errc::no_such_file_or_directory) {
      return refuse(
          fmt::format("its folder ArkApi/Plugins/{} cannot be read: {}", name, missing.message()));
    }
    return refuse("there is no folder ArkApi/Plugins/" + name);
  }

  PluginInfo info;
  try {
    info = ReadPluginInfo(folder, name);
  } catch (const std::exception& error) {
    return refuse(fmt::format("its PluginInfo.json is broken: {}", error.what()));
  }
  if (info.min_api_version > kApiVersion) {
    return refuse(fmt::format("it needs API version {} or later, and this host has API version {}",
                              info.min_api_version, kApiVersion));
  }
  const std::optional<fs::path> module = FindModule(folder, ModuleFileNames(name));
  if (!module) {
    if (std::optional<std::string> foreign = ForeignOnly(name)) return refuse(*foreign);
    std::string files;
    for (const std::string& file : ModuleFileNames(name))
      files += (files.empty() ? "" : " or ") + file;
    return refuse("its folder holds no " + files);
  }
  std::string error;
  if (!host.Modules().Load(name, mendwell::utf8::Utf8Name(*module), &error)) return refuse(error);

  Say(kLogInfo,
      "Loaded plugin " + info.full_name + " V" + info.version + " (" + info.description + ")");
  return true;
}

}  // namespace

bool LoadPlugin(const std::string& name, std::string* reason) {
  // A name the filesystem cannot take (too long, say) is a plugin that is not there, not a
  // failure of the host's console command or of the server's start.
  try {
    return TryLoadPlugin(name, reason);
  } catch (const std::exception& error) {
    return Refuse(name, fmt::format("its folder cannot be read: {}", error.what()), reason);
  }
}

bool UnloadPlugin(const std::string& name, std::string* reason) {
  const auto refuse = [&](const std::string& why) {
    Say(kLogError, fmt::format("Plugin {} not unloaded: {}", name, why));
    if (reason != nullptr) *reason = why;
    return false;
  };
  if (!host().Modules().IsLoaded(name)) return refuse("it is not loaded");
  // The host unloads only a plugin whose module is still in its folder (PluginManager.cpp's
  // UnloadPlugin): one whose file was taken away stays loaded.
  if (!FindModule(PluginFolder(PluginsHome(), name), ModuleFileNames(name))) {
    return refuse("its module is gone from its folder");
  }
  host().Modules().Unload(name);
  Say(kLogInfo, "Unloaded plugin " + name);
  return true;
}

namespace {

// A build staged beside a plugin's module (<module>.ArkApi, as an operator uploads one) takes the
// module's place at the start, and is gone then; what fails is a warning, and the plugin loads
// what it has (PluginManager.cpp's LoadAllPlugins).
void TakeStagedBuild(const std::string& name) {
  const fs::path folder = PluginFolder(PluginsHome(), name);
  for (const std::string& file : ModuleFileNames(name)) {
    const fs::path module = folder / mendwell::utf8::PathFromUtf8(file);
    fs::path staged = module;
    staged += ".ArkApi";
    std::error_code error;
    if (!fs::exists(staged, error)) continue;
    fs::copy_file(staged, module, fs::copy_options::overwrite_existing, error);
    if (!error) fs::remove(staged, error);
    if (error) {
      Say(kLogWarn, fmt::format("(LoadAllPlugins) the staged build of {} was not taken: {}", name,
                                error.message()));
    }
  }
}

}  // namespace

void LoadAllPlugins() {
  std::vector<std::string> folders;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(PluginsDir(PluginsHome()), ignored)) {
    std::error_code unreadable;
    if (entry.is_directory(unreadable))
      folders.push_back(mendwell::utf8::Utf8Name(entry.path().filename()));
  }
  std::sort(folders.begin(), folders.end());
  // A module of the other platform means the operator runs the wrong program: nothing would
  // load, so the start fails and says which program to run.
  for (const std::string& name : folders) {
    if (std::optional<std::string> foreign = ForeignOnly(name)) {
      Refuse(name, *foreign, nullptr);
      throw std::runtime_error(fmt::format("the plugin {} cannot load here: {}", name, *foreign));
    }
  }
  // In the folders' order, whatever each depends on (PluginManager.cpp's LoadAllPlugins): a
  // plugin loaded before what it needs finds it missing. Only then does the host look at the
  // dependencies, and only to say so.
  std::vector<std::pair<std::string, std::vector<std::string>>> loaded;
  for (const std::string& name : folders) {
    TakeStagedBuild(name);
    if (!LoadPlugin(name)) continue;
    loaded.push_back({name, ReadPluginInfo(PluginFolder(PluginsHome(), name), name).dependencies});
  }
  for (const auto& [name, dependencies] : loaded) {
    for (const std::string& dependency : dependencies) {
      if (!host().Modules().IsLoaded(dependency)) {
        Say(kLogError,
            fmt::format("Plugin {} is  missing! {} might not work correctly", dependency, name));
      }
    }
  }
}

void UnloadAllPlugins() {
  // The list is a copy, so unloading does not disturb the walk. It is sorted by name, which makes
  // this reverse alphabetical order, not reverse load order.
  std::vector<std::string> names = host().Modules().Loaded();
  for (auto it = names.rbegin(); it != names.rend(); ++it) UnloadPlugin(*it);
}

namespace {

// The host's own commands answer in its words (ArkBaseApi.cpp), around the stand-in's reason.
std::string LoadCommand(const FString* command) {
  const std::string name = SecondWord(command);
  if (name.empty()) {
    Say(kLogError, "Usage: plugins.load <Name>");
    return "Plugin not found";
  }
  std::string reason;
  return LoadPlugin(name, &reason) ? "Successfully loaded plugin"
                                   : "Failed to load plugin - " + reason;
}

std::string UnloadCommand(const FString* command) {
  const std::string name = SecondWord(command);
  if (name.empty()) {
    Say(kLogError, "Usage: plugins.unload <Name>");
    return "Plugin not found";
  }
  std::string reason;
  return UnloadPlugin(name, &reason) ? "Successfully unloaded plugin"
                                     : "Failed to unload plugin - " + reason;
}

// To the player who typed it, in green, through the game's function, as the host's
// SendServerMessage does; the server's own console gets nothing.
void AnswerOnConsole(APlayerController* player, const std::string& text) {
  if (player == nullptr) return;
  using Send = ArkApi::Game::FunctionType<"AShooterPlayerController.ClientServerChatDirectMessage">;
  FString message{};
  AssignString(message, text);
  reinterpret_cast<Send*>(LookupFunction("AShooterPlayerController.ClientServerChatDirectMessage"))(
      static_cast<AShooterPlayerController*>(player), &message, FLinearColor{0, 1, 0, 1}, false);
  FreeString(message);
}

// To the connection, under the request's id, through the game's function.
void AnswerOverRcon(RCONClientConnection* connection, const RCONPacket* packet,
                    const std::string& text) {
  using Send = ArkApi::Game::FunctionType<"RCONClientConnection.SendMessageW">;
  FString reply{};
  AssignString(reply, text);
  reinterpret_cast<Send*>(LookupFunction("RCONClientConnection.SendMessageW"))(
      connection, packet->Id, 0, &reply);
  FreeString(reply);
}

void AddRconCommand(const char* name, RconCommandHandler handler) {
  FString text{};
  AssignString(text, name);
  ArkApi::GetCommands().AddRconCommand(text, handler);
  FreeString(text);
}

}  // namespace

void AddPluginCommands() {
  AddConsoleCommand("plugins.load", [](APlayerController* player, FString* command, bool) {
    AnswerOnConsole(player, LoadCommand(command));
  });
  AddConsoleCommand("plugins.unload", [](APlayerController* player, FString* command, bool) {
    AnswerOnConsole(player, UnloadCommand(command));
  });
  AddRconCommand("plugins.load", [](RCONClientConnection* connection, RCONPacket* packet, UWorld*) {
    AnswerOverRcon(connection, packet, LoadCommand(&packet->Body));
  });
  AddRconCommand("plugins.unload",
                 [](RCONClientConnection* connection, RCONPacket* packet, UWorld*) {
                   AnswerOverRcon(connection, packet, UnloadCommand(&packet->Body));
                 });
}

}  // namespace standin

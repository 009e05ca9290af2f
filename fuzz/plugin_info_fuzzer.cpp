// Fuzzes PluginInfo.json as the host reads it: any file gives an answer or an error, never a crash.
#include <stdexcept>

#include "fuzz/harness.h"
#include "standin/plugins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path root = mendwell::fuzz::FreshRoot();
  const std::filesystem::path folder = standin::PluginFolder(root, "Mendwell");
  std::filesystem::create_directories(folder);
  mendwell::fuzz::WriteFile(folder / "PluginInfo.json", mendwell::fuzz::AsText(data, size));
  try {
    standin::ReadPluginInfo(folder, "Mendwell");
  } catch (const std::exception&) {
    // LoadPlugin reports it as "its PluginInfo.json is broken"
  }
  return 0;
}

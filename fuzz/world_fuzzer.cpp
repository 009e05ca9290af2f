// Fuzzes the world loader: a save it accepts saves and loads back to the same world.
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "fuzz/harness.h"
#include "sim/text_file.h"
#include "sim/world_file.h"
#include "standin/control.h"

namespace {

using mendwell::fuzz::Finding;

// Every actor as the simulator shows it, in the order the world made them, with the ids of each
// container's items, which `show` leaves out for a box without inventory.
std::string Described() {
  std::string text;
  for (AActor* actor : standin::world().Actors()) {
    text += mendwell::sim::DescribeActor(actor);
    if (auto* box = dynamic_cast<APrimalStructureItemContainer*>(actor)) {
      for (const UPrimalItem* item : standin::world().Items(box)) text += " " + item->Id;
      text += "\n";
    }
  }
  return text;
}

// What a save may not hold, however it came to be written: scripts and the plugin could not
// tell such objects apart, or they mean nothing.
void CheckMeaningful(std::string_view input) {
  std::set<std::string> actors;
  for (AActor* actor : standin::world().Actors()) {
    if (actor->Id == "nothing" || actor->Id == "-")
      Finding("a world took the reserved id " + actor->Id);
    if (!actors.insert(actor->Id).second) Finding("a world took the id " + actor->Id + " twice");
    auto* box = dynamic_cast<APrimalStructureItemContainer*>(actor);
    if (box == nullptr) continue;
    std::set<std::string> items;
    for (const UPrimalItem* item : standin::world().Items(box)) {
      if (!items.insert(item->Id).second) {
        Finding("a world took the item " + item->Id + " twice in " + box->Id);
      }
      if (item->RepairSeconds < 0) Finding("a world took a negative repair time for " + item->Id);
    }
  }
  // Items under a box without inventory have nowhere to be, and the next save drops them.
  const auto saved = nlohmann::json::parse(input, nullptr, false);
  if (!saved.is_object() || !saved.contains("containers") || !saved["containers"].is_array()) {
    return;
  }
  for (const auto& box : saved["containers"]) {
    if (box.is_object() && box.value("inventory", true) == false && box.contains("items") &&
        !box["items"].empty()) {
      Finding("a world took items under a container without inventory");
    }
  }
}

std::string Saved(const std::filesystem::path& file) {
  try {
    mendwell::sim::SaveWorld(file);
  } catch (const std::exception& error) {
    Finding(std::string("a world that loaded cannot be saved: ") + error.what());
  }
  return mendwell::sim::ReadTextFile(file).value_or("");
}

void Reload(const std::filesystem::path& file) {
  standin::world().Clear();
  try {
    mendwell::sim::LoadWorld(file);
  } catch (const std::exception& error) {
    Finding(std::string("a world the simulator saved does not load: ") + error.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin::FreshHost();
  const std::filesystem::path root = mendwell::fuzz::FreshRoot();
  const std::filesystem::path file = mendwell::sim::WorldFile(root);
  std::filesystem::create_directories(file.parent_path());
  mendwell::fuzz::WriteFile(file, mendwell::fuzz::AsText(data, size));
  try {
    mendwell::sim::LoadWorld(file);
  } catch (const std::runtime_error&) {
    standin::world().Clear();
    return 0;  // refused, with the reason in the error
  }
  CheckMeaningful(mendwell::fuzz::AsText(data, size));
  const std::string loaded = Described();
  const std::string first_save = Saved(file);
  Reload(file);
  if (Described() != loaded) {
    Finding("the world changed through a save:\n" + loaded + "---- became ----\n" + Described());
  }
  if (Saved(file) != first_save) Finding("saving the world again changed the file");
  standin::world().Clear();
  return 0;
}

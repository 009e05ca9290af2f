// The world's save as it is written: the whole text first, straight out, then the file replaced.
#include "sim/world_file.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "sim/durable_write.h"
#include "sim/fit_text.h"
#include "sim/text.h"
#include "sim/world_objects.h"
#include "standin/control.h"
#include "utf8/path.h"

namespace mendwell::sim {
namespace {

// The save's text, written straight out: the JSON library's document costs microseconds per
// value, which a world of 100,000 containers turns into seconds.
class SaveWriter {
 public:
  std::string& Text() { return text_; }

  void Raw(std::string_view text) { text_ += text; }

  void String(std::string_view value, const std::string& what) {
    if (const auto at = FirstUnfitByte(value)) {
      throw std::runtime_error(
          what + (value[*at] == '\0' ? " holds a NUL character" : " is not UTF-8 text"));
    }
    text_ += '"';
    size_t plain = 0;  // the start of the run of characters that go out as they are
    for (size_t i = 0; i < value.size(); ++i) {
      const auto c = static_cast<unsigned char>(value[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      text_.append(value.data() + plain, i - plain);
      plain = i + 1;
      if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += static_cast<char>(c);
      } else {
        char escape[8];
        const auto written = fmt::format_to_n(escape, sizeof(escape), "\\u{:04x}", c);
        text_.append(escape, written.size);
      }
    }
    text_.append(value.data() + plain, value.size() - plain);
    text_ += '"';
  }

  void Key(std::string_view key, bool first = false) {
    if (!first) text_ += ", ";
    text_ += '"';
    text_ += key;
    text_ += "\": ";
  }

  void Boolean(std::string_view key, bool value) {
    Key(key);
    text_ += value ? "true" : "false";
  }

  void Whole(std::string_view key, int64_t value) {
    Key(key);
    Number(value);
  }

  // [x, y, z], each the shortest text that reads back as the same float.
  void Place(std::string_view key, const FVector& place) {
    Key(key);
    Raw("[");
    Number(static_cast<double>(place.X));
    Raw(", ");
    Number(static_cast<double>(place.Y));
    Raw(", ");
    Number(static_cast<double>(place.Z));
    Raw("]");
  }

  void Durability(std::string_view key, float value, const std::string& what) {
    if (!std::isfinite(value)) {
      throw std::runtime_error(
          fmt::format("{} has the {} {}, which no save can hold", what, key, value));
    }
    Key(key);
    // The shortest text that reads back as the same number.
    Number(static_cast<double>(value));
  }

 private:
  template <typename T>
  void Number(T value) {
    char buffer[40];
    const auto written = fmt::format_to_n(buffer, sizeof(buffer), "{}", value);
    text_.append(buffer, written.size);
  }

  std::string text_;
};

void SaveItem(SaveWriter& out, const UPrimalItem& item, const std::string& place) {
  const std::string what = fmt::format("item {} of {}", Quoted(item.Id), place);
  out.Raw("{");
  out.Key("id", true);
  out.String(item.Id, "the id of " + what);
  out.Durability("durability", item.Durability, what);
  out.Durability("max_durability", item.MaxDurability, what);
  out.Boolean("blueprint", Bit(item.Flags, UPrimalItem::kBlueprintBit));
  out.Boolean("engram", Bit(item.Flags, UPrimalItem::kEngramBit));
  out.Boolean("repairing", Bit(item.Flags, UPrimalItem::kRepairingBit));
  out.Boolean("unrepairable", item.Unrepairable);
  out.Whole("cost", item.RepairCost);
  out.Whole("time", item.RepairSeconds);
  // A repair under way goes on after the restart for the seconds it had left.
  if (item.RepairDoneAt != 0)
    out.Whole("repair_left", item.RepairDoneAt - standin::host().Timer().Now());
  out.Raw("}");
}

void SaveContainer(SaveWriter& out, const APrimalStructureItemContainer& container) {
  standin::World& world = standin::world();
  const std::string place = "container " + Quoted(container.Id);
  out.Raw("{");
  out.Key("id", true);
  out.String(container.Id, "the id of " + place);
  out.Key("desc");
  out.String(world.DescriptiveName(&container), "the desc of " + place);
  out.Key("box");
  out.String(world.BoxName(&container), "the box name of " + place);
  // Only when it is set: a save without teams stays as it was.
  if (container.TargetingTeam != 0) out.Whole("team", container.TargetingTeam);
  if (const USceneComponent* root = container.RootComponent) {
    const FVector& at = root->RelativeLocation;
    if (!std::isfinite(at.X) || !std::isfinite(at.Y) || !std::isfinite(at.Z)) {
      throw std::runtime_error(place +
                               " stands at a place that is not finite, which no save can hold");
    }
    out.Place("place", at);
  }
  const UPrimalInventoryComponent* inventory = container.MyInventoryComponent;
  if (inventory == nullptr) {
    out.Boolean("inventory", false);
    out.Raw("}");
    return;
  }
  out.Boolean("remote", Bit(inventory->Flags, UPrimalInventoryComponent::kAllowRemoteRepairingBit));
  out.Boolean("repairing", inventory->RepairingAllowed);
  out.Whole("resources", inventory->Resources);
  out.Raw(",\n     \"items\": [");
  bool first = true;
  for (const UPrimalItem* item : world.Items(&container)) {
    out.Raw(first ? "\n      " : ",\n      ");
    first = false;
    SaveItem(out, *item, place);
  }
  out.Raw(first ? "],\n     \"queue\": [" : "\n     ],\n     \"queue\": [");
  first = true;
  for (const UPrimalItem* item : QueuedItems(container)) {
    if (!first) out.Raw(", ");
    first = false;
    out.String(item->Id, "the id of an item of " + place);
  }
  out.Raw("]}");
}

// Players, creatures and containers, each kind in the order the world made them.
void WriteWorld(SaveWriter& out) {
  std::vector<AShooterPlayerController*> players;
  std::vector<AActor*> creatures;
  std::vector<APrimalStructureItemContainer*> containers;
  standin::World& world = standin::world();
  for (AActor* actor : world.Actors()) {
    // An actor being destroyed is gone by the time the world is loaded again.
    if (actor->PendingKill) continue;
    if (auto* player = dynamic_cast<AShooterPlayerController*>(actor)) {
      players.push_back(player);
    } else if (dynamic_cast<APrimalDinoCharacter*>(actor) != nullptr) {
      creatures.push_back(actor);
    } else if (auto* container = dynamic_cast<APrimalStructureItemContainer*>(actor)) {
      containers.push_back(container);
    }
  }
  const auto list = [&out](std::string_view key, const auto& actors, const auto& write) {
    out.Raw("  \"");
    out.Raw(key);
    out.Raw("\": [");
    for (size_t i = 0; i < actors.size(); ++i) {
      out.Raw(i == 0 ? "\n    " : ",\n    ");
      write(*actors[i]);
    }
    out.Raw(actors.empty() ? "]" : "\n  ]");
  };
  out.Raw("{\n");
  list("players", players, [&out, &world](const AShooterPlayerController& player) {
    out.Raw("{");
    out.Key("id", true);
    out.String(player.Id, "the id of a player");
    out.Boolean("character", world.HasCharacter(&player));
    if (world.TeamOf(&player) != 0) out.Whole("team", world.TeamOf(&player));
    if (world.IsAdmin(&player)) out.Boolean("admin", true);
    // Only when it is not the id: a save without names stays as it was.
    if (const std::string name = world.PlayerName(&player);
        world.HasCharacter(&player) && name != player.Id) {
      out.Key("name");
      out.String(name, "the name of player " + player.Id);
    }
    out.Raw("}");
  });
  out.Raw(",\n");
  list("creatures", creatures, [&out](const AActor& creature) {
    out.Raw("{");
    out.Key("id", true);
    out.String(creature.Id, "the id of a creature");
    out.Raw("}");
  });
  out.Raw(",\n");
  list("containers", containers,
       [&out](const APrimalStructureItemContainer& container) { SaveContainer(out, container); });
  out.Raw("\n}\n");
}

}  // namespace

void SaveWorld(const std::filesystem::path& file) {
  const auto fail = [&file](const std::string& why) {
    return std::runtime_error(fmt::format(
        "cannot save the world to {}: {}; the file is left as it was", utf8::Utf8Name(file), why));
  };
  // The whole text first: nothing on disk changes until it is known to be complete.
  SaveWriter out;
  try {
    WriteWorld(out);
  } catch (const std::exception& error) {
    throw fail(error.what());
  }
  try {
    ReplaceFile(file, out.Text());
  } catch (const std::exception& failure) {
    throw fail(failure.what());
  }
}

std::vector<std::filesystem::path> ClearUnfinishedSaves(const std::filesystem::path& file) {
  return ClearUnfinishedReplacements(file);
}

}  // namespace mendwell::sim

// The world's save as it is read: the text checked before the JSON library sees it, then each
// object checked as the world is built from it.
#include "sim/world_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <utf8/utf8.h>
#include <nlohmann/json.hpp>

#include "sim/text.h"
#include "sim/text_file.h"
#include "standin/control.h"
#include "utf8/path.h"

namespace mendwell::sim {
namespace {

// Keys found by a tree, not by a list: a save with many keys in one object loads in time linear
// in its size.
using Json = nlohmann::json;

// The levels of lists and objects a save nests: the top object, a list of actors, a container,
// its items, an item. Deeper text is no save, and the JSON library's copies recurse per level.
constexpr int kDeepestSave = 5;

// "line 3, column 7" of a byte of the text.
std::string Where(std::string_view text, size_t at) {
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("line {}, column {}", line, at - line_start + 1);
}

// Refuses what no save holds before the JSON library sees it: bytes that are not UTF-8, and
// nesting deeper than a save's.
void CheckText(std::string_view text) {
  if (const std::optional<size_t> at = utf8::FirstInvalid(text)) {
    throw std::runtime_error(fmt::format("{}: byte 0x{:02X} is not UTF-8; a save holds UTF-8 only",
                                         Where(text, *at), static_cast<unsigned char>(text[*at])));
  }
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kDeepestSave) {
        throw std::runtime_error(
            fmt::format("{}: lists and objects nest deeper than the {} levels a save has",
                        Where(text, i), kDeepestSave));
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

// A value as an error quotes it, cut short when it is long.
std::string Shown(const Json& value) {
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// One object of the save; its errors say where it is.
class Entry {
 public:
  Entry(const Json& json, std::string place) : json_(json), place_(std::move(place)) {
    if (!json_.is_object()) Fail(fmt::format("it must be an object, not {}", Shown(json_)));
  }

  void Rename(std::string place) { place_ = std::move(place); }

  [[noreturn]] void Fail(const std::string& why) const {
    throw std::runtime_error(place_ + ": " + why);
  }

  const Json* Find(const char* key) const {
    auto it = json_.find(key);
    return it == json_.end() ? nullptr : &*it;
  }

  std::string Text(const char* key, std::string fallback) const {
    const Json* value = Find(key);
    if (value == nullptr) return fallback;
    if (!value->is_string()) Fail(fmt::format("\"{}\" must be a text, not {}", key, Shown(*value)));
    std::string text = value->get<std::string>();
    if (text.find('\0') != std::string::npos) {
      Fail(fmt::format("\"{}\" holds a NUL character, where the game's names end", key));
    }
    return text;
  }

  bool Flag(const char* key, bool fallback) const {
    const Json* value = Find(key);
    if (value == nullptr) return fallback;
    if (!value->is_boolean()) {
      Fail(fmt::format("\"{}\" must be true or false, not {}", key, Shown(*value)));
    }
    return value->get<bool>();
  }

  int64_t Whole(const char* key, int64_t fallback, int64_t least,
                int64_t most = std::numeric_limits<int64_t>::max()) const {
    const Json* value = Find(key);
    if (value == nullptr) return fallback;
    // Integers beyond int64 parse as unsigned or as floating point; neither fits the world.
    const bool fits = value->is_number_unsigned()
                          ? value->get<uint64_t>() <= static_cast<uint64_t>(most)
                          : value->is_number_integer();
    if (!fits || value->get<int64_t>() < least || value->get<int64_t>() > most) {
      Fail(fmt::format("\"{}\" must be a whole number from {} to {}, not {}", key, least, most,
                       Shown(*value)));
    }
    return value->get<int64_t>();
  }

  float Durability(const char* key, float fallback) const {
    const Json* value = Find(key);
    if (value == nullptr) return fallback;
    // The game keeps durabilities in floats: beyond the largest one there is only infinity.
    const double number = value->is_number() ? value->get<double>() : -1;
    if (!(number >= 0 && number <= std::numeric_limits<float>::max())) {
      Fail(fmt::format("\"{}\" must be a number from 0 to {:g}, not {}", key,
                       std::numeric_limits<float>::max(), Shown(*value)));
    }
    return static_cast<float>(number);
  }

  // [x, y, z], three numbers the game's floats hold; none when the key is absent.
  std::optional<FVector> Place(const char* key) const {
    const Json* value = Find(key);
    if (value == nullptr) return std::nullopt;
    float at[3] = {};
    const bool three = value->is_array() && value->size() == 3;
    for (size_t i = 0; three && i < 3; ++i) {
      const Json& number = (*value)[i];
      const double coordinate = number.is_number() ? number.get<double>() : INFINITY;
      if (!(std::abs(coordinate) <= std::numeric_limits<float>::max())) {
        Fail(fmt::format("\"{}\" must be three numbers the game's floats hold, not {}", key,
                         Shown(*value)));
      }
      at[i] = static_cast<float>(coordinate + 0.0);  // -0 reads as 0
    }
    if (!three) {
      Fail(fmt::format("\"{}\" must be a list of three numbers, not {}", key, Shown(*value)));
    }
    return FVector{at[0], at[1], at[2]};
  }

  const Json& List(const char* key) const {
    static const Json kEmpty = Json::array();
    const Json* value = Find(key);
    if (value == nullptr) return kEmpty;
    if (!value->is_array()) Fail(fmt::format("\"{}\" must be a list, not {}", key, Shown(*value)));
    return *value;
  }

  // The "id", which no other object of its kind in the same place may have.
  std::string Id(std::unordered_set<std::string>& taken) const {
    const Json* value = Find("id");
    if (value == nullptr) Fail("there is no \"id\"");
    if (!value->is_string()) Fail(fmt::format("\"id\" must be a text, not {}", Shown(*value)));
    std::string id = value->get<std::string>();
    if (auto problem = IdProblem(id)) Fail(*problem);
    if (!taken.insert(id).second)
      Fail(fmt::format("the id {} is taken by one before it", Quoted(id)));
    return id;
  }

 private:
  const Json& json_;
  std::string place_;
};

void LoadItem(const Json& saved, size_t index, APrimalStructureItemContainer* container,
              const std::string& place, std::unordered_set<std::string>& ids,
              std::unordered_map<std::string, UPrimalItem*>& items) {
  Entry entry(saved, fmt::format("item {} of {}", index + 1, place));
  const std::string id = entry.Id(ids);
  entry.Rename(fmt::format("item {} of {}", Quoted(id), place));
  standin::ItemSetup setup;
  setup.durability = entry.Durability("durability", setup.durability);
  setup.max_durability = entry.Durability("max_durability", setup.max_durability);
  if (setup.durability > setup.max_durability) {
    entry.Fail(fmt::format("the durability {:g} is above its maximum {:g}", setup.durability,
                           setup.max_durability));
  }
  setup.blueprint = entry.Flag("blueprint", setup.blueprint);
  setup.engram = entry.Flag("engram", setup.engram);
  setup.repairing = entry.Flag("repairing", setup.repairing);
  setup.unrepairable = entry.Flag("unrepairable", setup.unrepairable);
  setup.cost = entry.Whole("cost", setup.cost, 0);
  setup.seconds = entry.Whole("time", setup.seconds, 1);
  const int64_t now = standin::host().Timer().Now();
  const int64_t left = entry.Whole("repair_left", -1, 0, std::numeric_limits<int64_t>::max() - now);
  UPrimalItem* item = standin::world().AddItem(container, id, setup);
  // 0 is the stand-in's mark of a repair without an end: one due now ends at the next second.
  if (left >= 0) item->RepairDoneAt = std::max<int64_t>(now + left, 1);
  items.emplace(id, item);
}

void LoadContainer(const Json& saved, size_t index, std::unordered_set<std::string>& ids) {
  Entry entry(saved, fmt::format("container {}", index + 1));
  const std::string id = entry.Id(ids);
  const std::string place = "container " + Quoted(id);
  entry.Rename(place);
  standin::ContainerSetup setup;
  setup.desc = entry.Text("desc", setup.desc);
  setup.box = entry.Text("box", setup.box);
  setup.remote = entry.Flag("remote", setup.remote);
  setup.repairing = entry.Flag("repairing", setup.repairing);
  setup.inventory = entry.Flag("inventory", setup.inventory);
  setup.resources = entry.Whole("resources", setup.resources, 0);
  setup.team = static_cast<int32_t>(entry.Whole("team", 0, 0, INT32_MAX));
  setup.place = entry.Place("place");
  const Json& items = entry.List("items");
  const Json& queue = entry.List("queue");
  if (!setup.inventory && (!items.empty() || !queue.empty())) {
    entry.Fail(
        fmt::format("it has no inventory, yet holds {}", items.empty() ? "a queue" : "items"));
  }
  standin::World& world = standin::world();
  APrimalStructureItemContainer* container = world.AddContainer(id, setup);
  std::unordered_set<std::string> item_ids;
  std::unordered_map<std::string, UPrimalItem*> by_id;
  for (size_t i = 0; i < items.size(); ++i) {
    LoadItem(items[i], i, container, place, item_ids, by_id);
  }
  for (const Json& queued : queue) {
    auto it = queued.is_string() ? by_id.find(queued.get<std::string>()) : by_id.end();
    if (it == by_id.end()) {
      entry.Fail(fmt::format("its queue names {}, which is none of its items", Shown(queued)));
    }
    world.Queue(container, it->second);
  }
}

}  // namespace

void LoadWorld(const std::filesystem::path& file) {
  try {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
      // A link to a save that is gone is no new world: its first save would replace the link.
      if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
        throw std::runtime_error("it is a link that leads nowhere");
      }
      return;
    }
    if (error) throw std::runtime_error(error.message());
    const std::optional<std::string> text = ReadTextFile(file);
    if (!text) throw std::runtime_error("it cannot be read");
    CheckText(*text);
    const Json saved = Json::parse(*text);
    const Entry top(saved, "the save");
    std::unordered_set<std::string> ids;
    standin::World& world = standin::world();
    const Json& players = top.List("players");
    for (size_t i = 0; i < players.size(); ++i) {
      Entry player(players[i], fmt::format("player {}", i + 1));
      const std::string id = player.Id(ids);
      player.Rename("player " + Quoted(id));
      AShooterPlayerController* added = world.AddPlayer(id, player.Flag("character", true));
      world.SetTeam(added, static_cast<int32_t>(player.Whole("team", 0, 0, INT32_MAX)));
      world.SetAdmin(added, player.Flag("admin", false));
      world.SetPlayerName(added, player.Text("name", id));
    }
    const Json& creatures = top.List("creatures");
    for (size_t i = 0; i < creatures.size(); ++i) {
      world.AddCreature(Entry(creatures[i], fmt::format("creature {}", i + 1)).Id(ids));
    }
    const Json& containers = top.List("containers");
    for (size_t i = 0; i < containers.size(); ++i) LoadContainer(containers[i], i, ids);
  } catch (const std::exception& error) {
    throw std::runtime_error("cannot load the world from " + utf8::Utf8Name(file) + ": " +
                             error.what());
  }
}

}  // namespace mendwell::sim

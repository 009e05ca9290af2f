// The world's save file: players, creatures, and containers with their names, inventories and
// items.
#include "sim/world_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim/fit_text.h"
#include "sim/quoting.h"
#include "sim/text_file.h"
#include "tools/console.h"

#include "standin/control.h"

namespace mendwell::sim {
namespace {

// Keys found by a tree, not by a list: a save with many keys in one object loads in time linear
// in its size.
using Json = nlohmann::json;

constexpr std::string_view kReservedIds[] = {"nothing", "-"};  // words of the script, not ids

// The ids the world gives what belongs to an object: a player's character is "<player>.character"
// and a container's inventory "<container>.inventory". No object is given one, so that every id
// names one thing, before and after a restart.
constexpr struct {
  std::string_view suffix;
  std::string_view of;
} kDerivedIds[] = {{".character", "a player's character"},
                   {".inventory", "a container's inventory"}};

// The levels of lists and objects a save nests: the top object, a list of actors, a container,
// its items, an item. Deeper text is no save, and the JSON library's copies recurse per level.
constexpr int kDeepestSave = 5;

// Half of what a container starts with when no bound is given: more than repairs ever spend.
constexpr int64_t kPlenty = std::numeric_limits<int64_t>::max() / 4;

std::string SystemMessage(int code) { return std::generic_category().message(code); }

// A file made new for this save alone, never one that is there already, nor through a link:
// "<save>.new-<process>-<n>" beside it.
int CreateAside(const std::filesystem::path& file, std::filesystem::path& aside) {
#ifdef _WIN32
  const int process = _getpid();
#else
  const int process = static_cast<int>(::getpid());
#endif
  static int serial = 0;
  // Files of a stopped run of ours are cleared at the start; what is left of the name is not
  // ours, and is passed over however much of it there is.
  for (int tries = 0; tries < (1 << 20); ++tries) {
    aside = file;
    aside += fmt::format(".new-{}-{}", process, ++serial);
#ifdef _WIN32
    const int fd =
        _wopen(aside.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd =
        ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
#endif
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes a new file whole beside `file` and has the system put it on the disk: a full disk
// shows here, while the old save is still untouched. A file it cannot finish is removed again.
// Returns the new file's path.
std::filesystem::path WriteFileToDisk(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path path;
  const int fd = CreateAside(file, path);
  if (fd < 0) {
    throw std::runtime_error(
        fmt::format("cannot create a file beside it: {}", SystemMessage(errno)));
  }
  int failure = 0;
  while (!text.empty() && failure == 0) {
    const size_t chunk = std::min<size_t>(text.size(), 1u << 20);
#ifdef _WIN32
    const int written = _write(fd, text.data(), static_cast<unsigned>(chunk));
#else
    const ssize_t written = ::write(fd, text.data(), chunk);
#endif
    if (written < 0) {
      if (errno != EINTR) failure = errno;
    } else if (written == 0) {
      failure = ENOSPC;
    } else {
      text.remove_prefix(static_cast<size_t>(written));
    }
  }
#ifdef _WIN32
  if (failure == 0 && _commit(fd) != 0) failure = errno;
  if (_close(fd) != 0 && failure == 0) failure = errno;
#else
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
#endif
  if (failure != 0) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);  // it is ours, and holds no whole save
    throw std::runtime_error(fmt::format("cannot write {}: {}", console::Utf8Name(path.filename()),
                                         SystemMessage(failure)));
  }
  return path;
}

bool Bit(uint32_t flags, uint32_t bit) { return ((flags >> bit) & 1u) != 0; }
const char* YesNo(bool value) { return value ? "yes" : "no"; }

using ItemKey = std::pair<uint32_t, uint32_t>;

struct ItemKeyHash {
  size_t operator()(const ItemKey& key) const {
    return std::hash<uint64_t>()((uint64_t{key.first} << 32) | key.second);
  }
};

// The items of the container's craft queue, in queue order; an entry no item answers is passed
// over.
std::vector<const UPrimalItem*> QueuedItems(const APrimalStructureItemContainer& container) {
  const TArray<FItemCraftQueueEntry>& queue = container.MyInventoryComponent->ItemCraftQueueEntries;
  if (queue.ArrayNum == 0) return {};
  std::unordered_map<ItemKey, const UPrimalItem*, ItemKeyHash> by_key;
  for (const UPrimalItem* item : standin::world().Items(&container)) {
    by_key.emplace(ItemKey{item->ItemID.ItemID1, item->ItemID.ItemID2}, item);
  }
  std::vector<const UPrimalItem*> queued;
  for (int32_t i = 0; i < queue.ArrayNum; ++i) {
    auto it = by_key.find({queue.Data[i].ItemID.ItemID1, queue.Data[i].ItemID.ItemID2});
    if (it != by_key.end()) queued.push_back(it->second);
  }
  return queued;
}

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

std::string DescribeItem(const UPrimalItem& item) {
  std::string line =
      fmt::format("  item {} durability={:g}/{:g}", item.Id, item.Durability, item.MaxDurability);
  if (Bit(item.Flags, UPrimalItem::kBlueprintBit)) line += " blueprint";
  if (Bit(item.Flags, UPrimalItem::kEngramBit)) line += " engram";
  if (Bit(item.Flags, UPrimalItem::kRepairingBit)) {
    line += item.RepairDoneAt != 0 ? fmt::format(" repairing ({}s left)",
                                                 item.RepairDoneAt - standin::host().Timer().Now())
                                   : " repairing";
  }
  if (item.Unrepairable) line += " unrepairable";
  if (item.RepairCost != standin::ItemSetup{}.cost)
    line += fmt::format(" cost={}", item.RepairCost);
  if (item.RepairSeconds != standin::ItemSetup{}.seconds) {
    line += fmt::format(" time={}", item.RepairSeconds);
  }
  return line + "\n";
}

}  // namespace

std::optional<std::string> IdProblem(std::string_view id) {
  for (std::string_view reserved : kReservedIds) {
    if (id == reserved)
      return fmt::format("the id {} is a word of the script", Quoted(std::string(id)));
  }
  if (id.empty()) return "an id is no empty text";
  if (id.find('\0') != std::string_view::npos) return "an id holds no NUL character";
  for (const auto& derived : kDerivedIds) {
    if (id.size() > derived.suffix.size() &&
        id.substr(id.size() - derived.suffix.size()) == derived.suffix) {
      return fmt::format("the id {} ends in \"{}\", as the id of {} does", Quoted(std::string(id)),
                         derived.suffix, derived.of);
    }
  }
  return std::nullopt;
}

std::filesystem::path WorldFile(const std::filesystem::path& root) {
  return root / "ShooterGame" / "Saved" / "world.json";
}

namespace {

// Where the save goes: a link is followed, so that the save goes beside the file it leads to and
// the link stays.
std::filesystem::path SaveTarget(const std::filesystem::path& file, std::error_code& error) {
  std::error_code missing;  // no file yet is no error: the first save makes it
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, missing))) {
    return std::filesystem::canonical(file, error);
  }
  error.clear();
  return file;
}

// "<save>.new-<digits>-<digits>": what CreateAside names a file.
bool IsAsideName(const std::string& name, const std::string& save) {
  const std::string prefix = save + ".new-";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string_view rest = std::string_view(name).substr(prefix.size());
  const size_t dash = rest.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string_view::npos && digits(rest.substr(0, dash)) &&
         digits(rest.substr(dash + 1));
}

}  // namespace

std::vector<std::filesystem::path> ClearUnfinishedSaves(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path target = SaveTarget(file, error);
  std::vector<std::filesystem::path> removed;
  if (error) return removed;
  const std::string save = console::Utf8Name(target.filename());
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
    const std::filesystem::path& path = entry.path();
    if (!IsAsideName(console::Utf8Name(path.filename()), save)) continue;
    // A link or a folder of that name is not of our making, nor a file with other names too.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)) ||
        std::filesystem::hard_link_count(path, ignored) != 1) {
      continue;
    }
    if (std::filesystem::remove(path, ignored)) removed.push_back(path);
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

void SaveWorld(const std::filesystem::path& file) {
  const auto fail = [&file](const std::string& why) {
    return std::runtime_error(
        fmt::format("cannot save the world to {}: {}; the file is left as it was",
                    console::Utf8Name(file), why));
  };
  // The whole text first: nothing on disk changes until it is known to be complete.
  SaveWriter out;
  try {
    WriteWorld(out);
  } catch (const std::exception& error) {
    throw fail(error.what());
  }
  const std::string& text = out.Text();
  std::error_code error;
  const std::filesystem::path target = SaveTarget(file, error);
  if (error) throw fail("it is a link that leads nowhere");
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) throw fail(fmt::format("cannot make its folder: {}", error.message()));
  // Beside the old save, so that the rename replaces it in one step on the same disk.
  std::filesystem::path aside;
  try {
    aside = WriteFileToDisk(target, text);
  } catch (const std::exception& failure) {
    throw fail(failure.what());
  }
  std::filesystem::rename(aside, target, error);
  if (error) {
    const std::string why = error.message();
    std::filesystem::remove(aside, error);
    throw fail(
        fmt::format("cannot rename {} over it: {}", console::Utf8Name(aside.filename()), why));
  }
}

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
    throw std::runtime_error("cannot load the world from " + console::Utf8Name(file) + ": " +
                             error.what());
  }
}

std::string DescribeActor(AActor* actor) {
  standin::World& world = standin::world();
  if (auto* player = dynamic_cast<AShooterPlayerController*>(actor)) {
    std::string who = player->Id;
    if (world.TeamOf(player) != 0) who += fmt::format(" team={}", world.TeamOf(player));
    if (world.IsAdmin(player)) who += " admin=yes";
    if (world.HasCharacter(player) && world.PlayerName(player) != player->Id) {
      who += " name=" + Quoted(world.PlayerName(player));
    }
    if (!world.HasCharacter(player)) return fmt::format("player {} (no character)\n", who);
    AActor* aimed = world.AimedActor(player);
    return fmt::format("player {} aims at {}\n", who, aimed ? aimed->Id : "nothing");
  }
  if (dynamic_cast<APrimalDinoCharacter*>(actor) != nullptr) {
    return fmt::format("creature {}\n", actor->Id);
  }
  auto* container = dynamic_cast<APrimalStructureItemContainer*>(actor);
  if (container == nullptr) return {};
  std::string text =
      fmt::format("container {} desc={} box={}", container->Id,
                  Quoted(world.DescriptiveName(container)), Quoted(world.BoxName(container)));
  if (container->TargetingTeam != 0) text += fmt::format(" team={}", container->TargetingTeam);
  const UPrimalInventoryComponent* inventory = container->MyInventoryComponent;
  if (inventory == nullptr) return text + " inventory=no\n";
  text +=
      fmt::format(" remote={} repairing={}",
                  YesNo(Bit(inventory->Flags, UPrimalInventoryComponent::kAllowRemoteRepairingBit)),
                  YesNo(inventory->RepairingAllowed));
  // A container made without a bound starts with more than any repair could spend.
  if (inventory->Resources >= kPlenty) {
    text += " resources=plenty";
  } else {
    text += fmt::format(" resources={}", inventory->Resources);
  }
  text += "\n";
  for (const UPrimalItem* item : world.Items(container)) text += DescribeItem(*item);
  for (const UPrimalItem* item : QueuedItems(*container)) text += "  queued " + item->Id + "\n";
  return text;
}

}  // namespace mendwell::sim

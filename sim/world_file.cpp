// The world's save file: where it is, and the one rule of what an id may be, for scripts and
// saves alike. Writing it is world_writer.cpp, reading it world_reader.cpp, and the objects in
// words world_description.cpp.
#include "sim/world_file.h"

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "sim/text.h"

namespace mendwell::sim {
namespace {

constexpr std::string_view kReservedIds[] = {"nothing", "-"};  // words of the script, not ids

// The ids the world gives what belongs to an object: a player's character is "<player>.character"
// and a container's inventory "<container>.inventory". No object is given one, so that every id
// names one thing, before and after a restart.
constexpr struct {
  std::string_view suffix;
  std::string_view of;
} kDerivedIds[] = {{".character", "a player's character"},
                   {".inventory", "a container's inventory"}};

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

}  // namespace mendwell::sim

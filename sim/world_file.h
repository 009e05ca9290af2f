// The world's save file: players, creatures, and containers with their names, inventories and
// items.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/game.h"

namespace mendwell::sim {

// Why `id` cannot name an object of the world, or nothing: the one rule for scripts and saves,
// so that whatever is accepted saves and loads back. The script reads "nothing" and "-" in an
// id's place; an id is no empty text and holds no NUL, and it does not end as the ids the world
// gives a player's character ("<player>.character") or a container's inventory
// ("<container>.inventory") do: one id, one object.
std::optional<std::string> IdProblem(std::string_view id);

// <root>/ShooterGame/Saved/world.json
std::filesystem::path WorldFile(const std::filesystem::path& root);

// Writes the stand-in's world: the whole text to a file beside the save, put on the disk, then
// renamed over it. Throws std::runtime_error when it cannot; the old save is then as it was.
void SaveWorld(const std::filesystem::path& file);

// Removes what a save that never finished left beside `file` (or beside the file it links to):
// regular files of one name each, called "<save>.new-<process>-<n>", which only a save writes.
// Only while the root's lock is held, when no other save can be under way. Returns what it removed.
std::vector<std::filesystem::path> ClearUnfinishedSaves(const std::filesystem::path& file);

// Builds the world from the file into the stand-in's (empty) world; no file gives an empty world.
// Throws std::runtime_error naming the file and the reason when it cannot be read or holds what
// no world can (text that is not UTF-8, deep nesting, ids twice or reserved, numbers out of range).
void LoadWorld(const std::filesystem::path& file);

// One actor in the script's own words, as `show` prints it; empty for one it does not show.
std::string DescribeActor(AActor* actor);

}  // namespace mendwell::sim

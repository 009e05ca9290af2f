// Replacing a file whole or not at all: the new text goes into a file of its own beside it, on
// the disk before it is renamed over the old one, so that a full disk or a stop midway leaves the
// old file as it was.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace mendwell::sim {

// Replaces `file` with `text`: a new file "<file>.new-<process>-<n>" beside it, never one that is
// there already nor through a link, written whole and put on the disk, then renamed over it. A
// link is followed, so that the new file goes beside the file it leads to and the link stays; a
// missing folder is made. Throws std::runtime_error saying why when it cannot; `file` is then as
// it was, and nothing of the new file is left.
void ReplaceFile(const std::filesystem::path& file, std::string_view text);

// Removes what a replacement that never finished left beside `file` (or beside the file it links
// to): regular files of one name each, called "<file>.new-<process>-<n>", which only ReplaceFile
// writes. Only while no other replacement of the file can be under way. Returns what it removed.
std::vector<std::filesystem::path> ClearUnfinishedReplacements(const std::filesystem::path& file);

}  // namespace mendwell::sim

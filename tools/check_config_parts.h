// What the config checker's parts share: the report they fill and what each part gives the
// others. The text (check_config_text.cpp), the structure (check_config_structure.cpp) and the
// meaning by the rows of config/keys.h (check_config_meaning.cpp); check_config.cpp runs them.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mendwell::checker {

using Json = nlohmann::json;

struct Report {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
  // What the plugin logs when it refuses the file; nothing when it reads it.
  std::optional<std::string> refusal;
};

// How many of one kind of finding are told in full; the rest are counted.
inline constexpr size_t kShownFindings = 20;

// The text: why the plugin's parser refused `text`, in words. An encoding other than UTF-8 is
// told alone; otherwise each syntax problem (comments, a comma after a last entry, then what is
// left in the parser's words).
void CheckText(const std::string& text, Report& report);

// The structure: a key's name as quoted in a problem, long names cut after so many characters.
std::string Quoted(std::string_view name);

// A parse error as the library tells it.
struct SyntaxError {
  size_t byte;  // where the parser stopped, counted from 1
  std::string what;
};

// Where the first value of `text` stops parsing, as the plugin reads it; nothing when it parses.
std::optional<SyntaxError> FirstValueError(const std::string& text);

// Each key given twice in the first value of `text` (the later value is the one the plugin keeps).
void CheckDuplicateKeys(const std::string& text, Report& report);

// Keys nothing reads. One that is a known name in another letter case is a typing mistake: when
// the known name is absent the plugin refuses the file (ConfigProblems says so), and when it is
// there too the plugin reads that one, which the operator may not have meant.
void NoteUnread(const Json& object, const std::string& section, std::set<std::string> known,
                Report& report);

// The meaning, by the rows of config/keys.h: each known setting of the "Mendwell" object.
void CheckSettings(const Json& section, Report& report);
// Each known message that is sent; `settings`: the "Mendwell" object, or null when there is none.
void CheckMessages(const Json& messages, const Json* settings, Report& report);

}  // namespace mendwell::checker

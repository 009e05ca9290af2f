// The check of a parsed config.json against every value the plugin reads, before it is used.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/keys.h"

namespace mendwell {

// Why the file at `path` cannot be read as config.json, in the words the plugin logs; nothing
// when it is a regular file. Anything else is refused before it is opened: a folder reads as
// nothing, and a FIFO or a device would hold the server's start at the open.
std::optional<std::string> ConfigFileRefusal(const std::filesystem::path& path);

// Every reason why the plugin cannot work with `config`, in plain words naming the key, in the
// order of the file's layout; empty when it can.
std::vector<std::string> ConfigProblems(const nlohmann::json& config);

// The first of ConfigProblems, or nothing: what refuses a file at load and at reload.
std::optional<std::string> ValidateConfig(const nlohmann::json& config);

// How much of what the parser read last a refusal quotes: the refusal is one log line and one
// RCON answer, and an RCON client takes packets of 4 KB.
inline constexpr size_t kQuotedInputLimit = 200;

// A parse error's text with what it quotes from the file cut to kQuotedInputLimit characters,
// saying so: "last read: '\"aaa...' (cut at 200 characters)".
std::string CutQuotedInput(std::string_view message);

// Where the plugin reads config.json, below the host's folder (ShooterGame/Binaries/Win64), as
// its refusals name it.
inline constexpr std::string_view kConfigFile = "ArkApi/Plugins/Mendwell/config.json";

// Reads config.json's `text` into `value` as the plugin reads it: the first JSON value, a
// byte-order mark skipped. A text that does not parse throws the JSON library's kind of error,
// in ParseRefusal's words naming `file`. Anything after the value but blanks (a NUL character
// too, which the parser would take for the end) is not read: the words that say so
// (TextAfterValue's) come back.
std::optional<std::string> ParseConfigText(std::string_view text, nlohmann::json& value,
                                           std::string_view file = kConfigFile);

// Why the text of `file` does not read as JSON, from the parser's `what`: the file, where the
// parser stopped and what it says there (its quote of the file cut by CutQuotedInput), and the
// checker that says it in plain words.
std::string ParseRefusal(std::string_view file, std::string_view what);

// The words for the text after the first value, which starts at `at` of `text`: where it is, and
// how it begins.
std::string TextAfterValue(std::string_view text, size_t at);

// How a key is named in a problem's text: `"Mendwell" -> "Enabled"`.
std::string KeyPath(std::string_view section, std::string_view key);

// Why `value` cannot be what `key` takes, in the refusal's words; nothing when it can.
std::optional<std::string> ValueProblem(const KnownKey& key, const nlohmann::json& value);

// What the plugin reads for `key` in a checked `config`: null when an optional key is absent.
// Throws std::runtime_error, in the check's words, where the check would refuse what it finds, so
// that a document that was never checked is never misread. Looks at nothing else of the file.
const nlohmann::json* CheckedValue(const nlohmann::json& config, const KnownKey& key);

// One of a row's texts with its arguments: {key} the key's path, {value} `value` as the file
// writes it, {default} kNoMessage, {widest} text::kWidestNumber.
std::string KeyText(std::string_view text, const KnownKey& key,
                    const nlohmann::json* value = nullptr);

// How a value reads in a problem's text: `the string "true"`, `the number 1`, `an array`.
std::string DescribeValue(const nlohmann::json& value);

}  // namespace mendwell

// The words of a script line and what the parsers of every command share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "sim/script.h"
#include "sim/server.h"
#include "sim/text.h"

namespace mendwell::sim {

struct Token {
  std::string key;  // before the '=' of key=value
  std::string value;
  bool keyed = false;
  bool quoted = false;

  std::string Text() const { return keyed ? key + "=" + value : value; }
};

// Words, quoted texts and key=value options; a # outside quotes ends the line. Throws ScriptError.
std::vector<Token> Tokenize(std::string_view line);

class Args {
 public:
  Args(std::string command, std::vector<Token> tokens)
      : command_(std::move(command)), tokens_(std::move(tokens)), used_(tokens_.size(), false) {}

  const std::string& Command() const { return command_; }

  std::string Word(std::string_view what) {
    if (auto word = MaybeWord()) return *word;
    throw Error(fmt::format("missing {}", what));
  }

  std::optional<std::string> MaybeWord() {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (!used_[i] && !tokens_[i].keyed) {
        used_[i] = true;
        return tokens_[i].value;
      }
    }
    return std::nullopt;
  }

  bool Flag(std::string_view name) {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (!used_[i] && !tokens_[i].keyed && !tokens_[i].quoted && tokens_[i].value == name) {
        used_[i] = true;
        return true;
      }
    }
    return false;
  }

  std::optional<std::string> Option(std::string_view key) {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (!used_[i] && tokens_[i].keyed && tokens_[i].key == key) {
        used_[i] = true;
        return tokens_[i].value;
      }
    }
    return std::nullopt;
  }

  bool YesNo(std::string_view key, bool fallback) {
    const std::optional<std::string> value = Option(key);
    if (!value) return fallback;
    if (*value == "yes") return true;
    if (*value == "no") return false;
    throw Error(fmt::format("{}= takes yes or no, not \"{}\"", key, *value));
  }

  // The words left, as the arguments of a sub-command.
  Args Sub(std::string command) {
    std::vector<Token> rest;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (!used_[i]) rest.push_back(tokens_[i]);
      used_[i] = true;
    }
    return Args(std::move(command), std::move(rest));
  }

  // Every word left, each as written.
  std::vector<std::string> Remaining() {
    std::vector<std::string> words;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (!used_[i]) words.push_back(tokens_[i].Text());
      used_[i] = true;
    }
    return words;
  }

  // The words left, joined by single spaces.
  std::string Rest(std::string_view what) {
    std::string text;
    for (const std::string& word : Remaining()) text += (text.empty() ? "" : " ") + word;
    if (text.empty()) throw Error(fmt::format("missing {}", what));
    return text;
  }

  void End() {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (used_[i]) continue;
      throw Error(tokens_[i].keyed ? fmt::format("unknown option {}=", tokens_[i].key)
                                   : fmt::format("unexpected {}", Quoted(tokens_[i].value)));
    }
  }

  ScriptError Error(const std::string& text) const {
    return ScriptError(fmt::format("{}: {}", command_, text));
  }

 private:
  std::string command_;
  std::vector<Token> tokens_;
  std::vector<bool> used_;
};

// A number as a script writes it; each throws the command's ScriptError when it is not one.
// Whole numbers stop at what the world holds them in (int64) unless `most` says less.
int64_t Whole(const Args& args, std::string_view what, const std::string& text, int64_t least,
              int64_t most = INT64_MAX);
double Number(const Args& args, std::string_view what, const std::string& text);
// A durability as the game keeps it, in a float: from 0 to the largest float.
float Durability(const Args& args, std::string_view what, const std::string& text);

using Found = std::optional<std::string>;
using Expectation = std::function<Found(Server&)>;

struct Context {
  int number;
  const std::filesystem::path& base;
};

struct Parsed {
  Line::Kind kind = Line::Kind::kStep;
  bool echo = true;
  std::function<void(Server&)> step;
  Expectation expect;
};

inline Parsed Step(std::function<void(Server&)> step) {
  Parsed parsed;
  parsed.step = std::move(step);
  return parsed;
}

// The expect command: the forms it knows, and their help.
Parsed ParseExpect(Args& args, const Context& context);
std::string ExpectationHelp();

}  // namespace mendwell::sim

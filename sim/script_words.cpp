// The words of a script line: the tokenizer and the numbers scripts write.
#include "sim/script_words.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mendwell::sim {
namespace {

// Turns a script line into tokens and reads the numbers those tokens hold. Tokenize runs a one-use
// Tokenizer whose single position moves forward through the line: Tokens skips the blanks, Next
// cuts one token, and QuotedText takes over wherever a quote opens. The number readers work on a
// token's text afterwards and report through Args, so that their errors carry the command's name.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view line) : line_(line) {}

  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    while (true) {
      while (pos_ < line_.size() && IsSpace(line_[pos_])) ++pos_;
      // A # right after a word also ends the line here, since Next stops in front of it. Past this
      // check Next has at least one character to consume, so the loop moves on.
      if (pos_ >= line_.size() || line_[pos_] == '#') return tokens;
      tokens.push_back(Next());
    }
  }

 private:
  Token Next() {
    Token token;
    if (line_[pos_] == '"') {
      token.quoted = true;
      token.value = QuotedText();
      return token;
    }
    std::string word;
    while (pos_ < line_.size() && !IsSpace(line_[pos_]) && line_[pos_] != '#' &&
           line_[pos_] != '"') {
      word.push_back(line_[pos_++]);
    }
    const size_t equals = word.find('=');
    if (pos_ < line_.size() && line_[pos_] == '"') {
      // The word is not empty here, so size() - 1 cannot wrap. The first '=' must be its last
      // character but not its only one: desc="x" passes, while ab"x", ="x" and a=b="x" throw.
      if (equals != word.size() - 1 || equals == 0) {
        throw ScriptError("a \" may open a text or follow name=, as in desc=\"Tool box\"");
      }
      token.keyed = token.quoted = true;
      token.key = word.substr(0, equals);
      token.value = QuotedText();
      return token;
    }
    // Splits at the first '=', so a=b=c has key a and value b=c, and a= has an empty value. A word
    // that starts with '=' stays a plain value.
    if (equals != std::string::npos && equals > 0) {
      token.keyed = true;
      token.key = word.substr(0, equals);
      token.value = word.substr(equals + 1);
    } else {
      token.value = word;
    }
    return token;
  }

  std::string QuotedText() {
    std::string text;
    ++pos_;  // the opening quote
    while (true) {
      if (pos_ >= line_.size()) throw ScriptError("a quoted text has no closing \"");
      const char c = line_[pos_++];
      if (c == '"') break;
      if (c == '\\') {
        if (pos_ >= line_.size() || (line_[pos_] != '"' && line_[pos_] != '\\')) {
          throw ScriptError("inside quotes a \\ must be followed by \" or \\");
        }
        text.push_back(line_[pos_++]);
      } else {
        text.push_back(c);
      }
    }
    if (pos_ < line_.size() && !IsSpace(line_[pos_]) && line_[pos_] != '#') {
      throw ScriptError("a closing \" must be followed by a space");
    }
    return text;
  }

  std::string_view line_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view line) { return Tokenizer(line).Tokens(); }

int64_t Whole(const Args& args, std::string_view what, const std::string& text, int64_t least,
              int64_t most) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character it cannot use, so the end check is what
  // refuses 12x; a number too large for int64 sets the error.
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    throw args.Error(fmt::format("{} must be a whole number from {} to {}, not \"{}\"", what, least,
                                 most, text));
  }
  return value;
}

double Number(const Args& args, std::string_view what, const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads inf and nan, which isfinite turns away.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw args.Error(fmt::format("{} must be a number, not \"{}\"", what, text));
  }
  return value;
}

float Durability(const Args& args, std::string_view what, const std::string& text) {
  // Read as a double so that a value above the float range can still be compared with the limit
  // before it is narrowed. The negated comparison refuses nan as well as negatives.
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Beyond the largest float the game's field would hold infinity, which no save can keep.
  if (error != std::errc() || end != text.data() + text.size() || !(value >= 0) ||
      value > std::numeric_limits<float>::max()) {
    throw args.Error(fmt::format("{} must be a number from 0 to {:g}, not \"{}\"", what,
                                 std::numeric_limits<float>::max(), text));
  }
  return static_cast<float>(value + 0.0);  // -0 reads as 0
}

}  // namespace mendwell::sim

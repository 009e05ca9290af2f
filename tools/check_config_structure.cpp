// The config checker's structure part: the JSON's shape as the plugin reads it, keys given
// twice and keys nothing reads, however deep or large the file.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <utf8/ascii.h>
#include <utf8/utf8.h>

#include "tools/check_config_parts.h"

namespace mendwell::checker {
namespace {

// How many keys of a path are shown, the first and the last ones.
constexpr size_t kShownPathKeys = 6;
// How many characters of a key's name are quoted.
constexpr size_t kShownNameLength = 40;

// Reads a text without building it: a document of the file's size would need as much memory
// again, and a large one is destroyed with memory of its own, which may not be there. Keeps the
// first error; and, when `report` is given, tells each key given twice (the later value is the
// one the plugin keeps).
class Reader : public nlohmann::json_sax<Json> {
 public:
  explicit Reader(Report* report = nullptr) : report_(report) {}
  std::optional<SyntaxError> error;

  // The problems about keys given twice: the first few each with its path, then their number.
  std::vector<std::string> DuplicateProblems() const {
    std::vector<std::string> problems = duplicate_problems_;
    if (duplicates_ > kShownFindings) {
      problems.push_back(
          fmt::format("{} more keys are given twice.", duplicates_ - kShownFindings));
    }
    return problems;
  }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Push(true); }
  bool start_array(std::size_t) override { return Push(false); }
  bool end_object() override { return Pop(); }
  bool end_array() override { return Pop(); }
  bool key(string_t& name) override {
    if (report_ == nullptr) return true;
    Frame& frame = frames_.back();
    frame.last_key = name;
    if (!frame.keys.insert(name).second && ++duplicates_ <= kShownFindings) {
      duplicate_problems_.push_back(
          fmt::format("{} is given twice: the plugin uses the later value.", PathOf(name)));
    }
    return true;
  }
  bool parse_error(std::size_t byte, const std::string&,
                   const nlohmann::detail::exception& what) override {
    error = SyntaxError{byte, what.what()};
    return false;
  }

 private:
  struct Frame {
    bool object;
    std::set<std::string> keys;
    std::string last_key;
  };

  bool Push(bool object) {
    if (report_ != nullptr) frames_.push_back({object, {}, {}});
    return true;
  }
  bool Pop() {
    if (report_ != nullptr) frames_.pop_back();
    return true;
  }

  // A stack of its own, not recursion, and each frame holds only its own key: a file may nest
  // as deep as it likes. The path is cut: told in full, deep duplicates would grow the report
  // with the square of the file.
  std::string PathOf(const std::string& key) const {
    std::vector<const std::string*> keys;
    for (size_t i = 0; i + 1 < frames_.size(); ++i) {
      if (frames_[i].object) keys.push_back(&frames_[i].last_key);
    }
    keys.push_back(&key);
    std::string path;
    const size_t head = kShownPathKeys / 2;
    const size_t tail = kShownPathKeys - head;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys.size() > kShownPathKeys && i == head) {
        path += fmt::format("... {} keys ... -> ", keys.size() - kShownPathKeys);
        i = keys.size() - tail;
      }
      path += Quoted(*keys[i]);
      if (i + 1 < keys.size()) path += " -> ";
    }
    return path;
  }

  Report* report_;
  std::vector<Frame> frames_;
  size_t duplicates_ = 0;
  std::vector<std::string> duplicate_problems_;
};

}  // namespace

std::string Quoted(std::string_view name) {
  const size_t cut = utf8::LengthOfCharacters(name, kShownNameLength);
  if (cut == name.size()) return fmt::format("\"{}\"", name);
  return fmt::format("\"{}...\" ({} bytes)", name.substr(0, cut), name.size());
}

std::optional<SyntaxError> FirstValueError(const std::string& text) {
  std::istringstream in(text);
  Reader reader;
  Json::sax_parse(in, &reader, nlohmann::detail::input_format_t::json, /*strict=*/false);
  return reader.error;
}

void CheckDuplicateKeys(const std::string& text, Report& report) {
  Reader reader(&report);
  Json::sax_parse(text, &reader, nlohmann::detail::input_format_t::json, /*strict=*/false);
  for (std::string& problem : reader.DuplicateProblems()) {
    report.problems.push_back(std::move(problem));
  }
}

void NoteUnread(const Json& object, const std::string& section, std::set<std::string> known,
                Report& report) {
  size_t unread = 0;
  for (const auto& item : object.items()) {
    const std::string& name = item.key();
    if (known.count(name) != 0) continue;
    const auto meant = std::find_if(known.begin(), known.end(), [&name](const auto& key) {
      return ascii::SameIgnoringCase(key, name);
    });
    if (meant != known.end() && object.contains(*meant)) {
      report.problems.push_back(fmt::format(
          "{}{} differs from \"{}\" only in letter case: the plugin reads \"{}\" and ignores it.",
          section.empty() ? "" : "\"" + section + "\" -> ", Quoted(name), *meant, *meant));
    }
    if (++unread > kShownFindings) continue;
    report.notes.push_back(section.empty()
                               ? fmt::format("Nothing reads {}.", Quoted(name))
                               : fmt::format("Nothing reads {} in \"{}\".", Quoted(name), section));
  }
  if (unread > kShownFindings) {
    report.notes.push_back(fmt::format("Nothing reads {} more keys{}.", unread - kShownFindings,
                                       section.empty() ? "" : " in \"" + section + "\""));
  }
}

}  // namespace mendwell::checker

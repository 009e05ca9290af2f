// config.json: how each kind of file reads, the exact error texts, what a failed read keeps.
#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "fixture.h"

namespace mendwell::testing {
namespace {

// Each test reads a config.json below its own root with ReadConfig and looks at what the plugin
// then holds. The table kCases drives one parameterised test, in which Outcome turns both values
// and exceptions into text, so that one comparison covers either. A value of the wrong type passes
// the read and throws only from IsEnabled, ChatCommandName or GetMessage. The later tests check
// the UTF-16 storage behind a message, then run a folder of JSON documents over a working
// configuration.
constexpr const char* kValid =
    R"({"Mendwell": {"Enabled": true, "ChatCommand": "/mendwell"},
 "Messages": {"MendwellON": "Repair is ON"}})";

// The error texts of the JSON library, prefixed as a step's outcome reports a throw.
constexpr const char* kBooleanButNull =
    "throws [json.exception.type_error.302] type must be boolean, but is null";
// Expected for a missing key too, since that comes back as null: ChatCommandMissing has no
// "ChatCommand" at all and still reads without error.
constexpr const char* kStringButNull =
    "throws [json.exception.type_error.302] type must be string, but is null";
constexpr const char* kSubscriptOnArray =
    "throws [json.exception.type_error.305] cannot use operator[] with a string argument with "
    "array";
constexpr const char* kSubscriptOnString =
    "throws [json.exception.type_error.305] cannot use operator[] with a string argument with "
    "string";
// A message lookup falls back to "No message" for an absent key, but only inside an object; with
// the whole "Messages" section absent the lookup meets null and throws this.
constexpr const char* kValueOnNull =
    "throws [json.exception.type_error.306] cannot use value() with null";

// What a step gave: its value, or "throws " and the error's text.
template <typename Step>
std::string Outcome(Step step) {
  try {
    return step();
  } catch (const std::exception& error) {
    return std::string("throws ") + error.what();
  }
}

std::string EnabledOutcome() {
  return Outcome([] { return std::string(IsEnabled() ? "true" : "false"); });
}
std::string CommandOutcome() {
  return Outcome([] { return ChatCommandName(); });
}
std::string MessageOutcome(const std::string& key) {
  return Outcome([&] { return standin::ToUtf8(GetMessage(key).View()); });
}

struct ConfigCase {
  const char* name;
  std::optional<std::string> text;  // no value: there is no file
  std::string read;                 // "" when ReadConfig succeeds, else its outcome
  // After a successful read: "Enabled", "ChatCommand" and the message "MendwellON".
  std::string enabled;
  std::string command;
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures,
// instead of a dump of the struct's bytes.
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

// Positions in the parser's messages count from 1 and follow from the text: in {"Mendwell":
// {"Enabled": true,}} the comma is character 30, so the refused brace is at column 31, and a
// change of spacing changes the expected text. Whatever follows the first complete value is
// ignored, a repeated key takes its last value, and a message ends at an escaped NUL, which leaves
// "Repair" of the longer text.
const ConfigCase kCases[] = {
    {"Valid", kValid, "", "true", "/mendwell", "Repair is ON"},
    {"ByteOrderMark", std::string("\xEF\xBB\xBF") + kValid, "", "true", "/mendwell",
     "Repair is ON"},
    {"SecondObjectAfterTheFirst", std::string(kValid) + R"( {"Mendwell": {"Enabled": false}})", "",
     "true", "/mendwell", "Repair is ON"},
    {"StrayTextAfterTheFirst", std::string(kValid) + " ]] not json {", "", "true", "/mendwell",
     "Repair is ON"},
    {"CommentInside", R"({"Mendwell": {"Enabled": true, // on
 "ChatCommand": "/mendwell"}})",
     "throws [json.exception.parse_error.101] parse error at line 1, column 32: syntax error while "
     "parsing object key - invalid literal; last read: '\"Enabled\": true, /'; expected string "
     "literal"},
    {"CommentBefore", std::string("// settings\n") + kValid,
     "throws [json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
     "parsing value - invalid literal; last read: '/'"},
    {"EmptyFile", "",
     "throws [json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
     "parsing value - unexpected end of input; expected '[', '{', or a literal"},
    {"OnlyWhiteSpace", " \n\t ",
     "throws [json.exception.parse_error.101] parse error at line 2, column 3: syntax error while "
     "parsing value - unexpected end of input; expected '[', '{', or a literal"},
    {"TrailingCommaInAnObject", R"({"Mendwell": {"Enabled": true,}})",
     "throws [json.exception.parse_error.101] parse error at line 1, column 31: syntax error while "
     "parsing object key - unexpected '}'; expected string literal"},
    {"CutOffInsideMessages", R"({"Mendwell": {"Enabled": true}, "Messages": {"MendwellON": "On")",
     "throws [json.exception.parse_error.101] parse error at line 1, column 64: syntax error while "
     "parsing object - unexpected end of input; expected '}'"},
    {"NumberTooLarge", R"({"Mendwell": {"Enabled": 1e999}})",
     "throws [json.exception.out_of_range.406] number overflow parsing '1e999'"},
    {"MissingFile", std::nullopt, "throws Can't open config.json"},
    {"ArrayAtTheTop", R"([{"Mendwell": {"Enabled": true, "ChatCommand": "/mendwell"}}])", "",
     kSubscriptOnArray, kSubscriptOnArray, kSubscriptOnArray},
    {"NullAtTheTop", "null", "", kBooleanButNull, kStringButNull, kValueOnNull},
    {"MendwellAsAString", R"({"Mendwell": "on", "Messages": {}})", "", kSubscriptOnString,
     kSubscriptOnString, "No message"},
    {"EnabledAsOne", R"({"Mendwell": {"Enabled": 1, "ChatCommand": "/m"}, "Messages": {}})", "",
     "throws [json.exception.type_error.302] type must be boolean, but is number", "/m",
     "No message"},
    {"EnabledAsTheStringTrue",
     R"({"Mendwell": {"Enabled": "true", "ChatCommand": "/m"}, "Messages": {}})", "",
     "throws [json.exception.type_error.302] type must be boolean, but is string", "/m",
     "No message"},
    {"EnabledSpelledInLowerCase",
     R"({"Mendwell": {"enabled": true, "ChatCommand": "/m"}, "Messages": {}})", "", kBooleanButNull,
     "/m", "No message"},
    {"EnabledTwiceTheLaterCounts",
     R"({"Mendwell": {"Enabled": false, "ChatCommand": "/m", "Enabled": true}, "Messages": {}})",
     "", "true", "/m", "No message"},
    {"ChatCommandMissing", R"({"Mendwell": {"Enabled": true}, "Messages": {}})", "", "true",
     kStringButNull, "No message"},
    {"ChatCommandAsANumber", R"({"Mendwell": {"Enabled": true, "ChatCommand": 7}, "Messages": {}})",
     "", "true", "throws [json.exception.type_error.302] type must be string, but is number",
     "No message"},
    {"MessageNull", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"},
 "Messages": {"MendwellON": null}})",
     "", "true", "/m", kStringButNull},
    {"MessageAsANumber", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"},
 "Messages": {"MendwellON": 1}})",
     "", "true", "/m", "throws [json.exception.type_error.302] type must be string, but is number"},
    {"MessageWithAnEscapedNul", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"},
 "Messages": {"MendwellON": "Repair\u0000 is ON"}})",
     "", "true", "/m", "Repair"},
    {"NoMessages", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}})", "", "true", "/m",
     kValueOnNull},
    {"MessagesAsAnArray", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}, "Messages": []})",
     "", "true", "/m", "throws [json.exception.type_error.306] cannot use value() with array"},
};

// PluginTest is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class ConfigFileTest : public PluginTest, public ::testing::WithParamInterface<ConfigCase> {
 protected:
  void WriteCase() {
    if (GetParam().text) {
      WriteConfig(*GetParam().text);
    } else {
      // SetUp has already written a valid file, so the missing-file case has to take it away.
      DeleteConfig();
    }
  }
  std::string ReadOutcome() {
    return Outcome([] {
      ReadConfig();
      return std::string();
    });
  }
};

// Runs the case twice because the two starts differ: after a failed first read the configuration
// must still be null, after a failed reload it must equal the previous one. A successful reload
// must show the new file's values and not those of kValid.
TEST_P(ConfigFileTest, ReadsAsExpectedAndAFailedReadKeepsTheConfigWhole) {
  const ConfigCase& c = GetParam();

  // At load, before anything was read.
  WriteCase();
  ASSERT_EQ(ReadOutcome(), c.read);
  if (!c.read.empty()) {
    EXPECT_TRUE(PluginConfig().is_null()) << PluginConfig().dump();
  }

  // On a reload over a working configuration.
  WriteConfig(kValid);
  ReadConfig();
  // A copy, so the coming read cannot change the value it is compared with.
  const nlohmann::json working = PluginConfig();
  WriteCase();
  ASSERT_EQ(ReadOutcome(), c.read);
  if (!c.read.empty()) {
    EXPECT_EQ(PluginConfig(), working) << PluginConfig().dump();
    // The old configuration is still in force here, so the accessors would answer from kValid, for
    // which a failing case has no expectations.
    return;
  }

  // Only now are the types checked: EnabledAsOne reads without error, then IsEnabled throws on the
  // number while ChatCommandName still gives "/m".
  EXPECT_EQ(EnabledOutcome(), c.enabled);
  EXPECT_EQ(CommandOutcome(), c.command);
  EXPECT_EQ(MessageOutcome("MendwellON"), c.message);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// binds the `name` of every new case.
INSTANTIATE_TEST_SUITE_P(Files, ConfigFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConfigCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

class GetMessageTest : public PluginTest {
 protected:
  // `json_value` goes into the document unchanged, so a caller passes a complete JSON literal with
  // its quotes: "plain" makes {"Messages": {"Text": "plain"}}. The "Mendwell" section is left out,
  // which the read accepts.
  void ReadMessage(const std::string& json_value) {
    WriteConfig(R"({"Messages": {"Text": )" + json_value + "}}");
    ReadConfig();
  }
};

FCharString Units(std::u16string_view text) { return FCharString(text.begin(), text.end()); }

TEST_F(GetMessageTest, ReachesTheStringAsUtf16WithATerminatingNul) {
  const struct {
    const char* json_value;
    std::u16string_view units;
  } cases[] = {
      {R"("plain")", u"plain"},
      {"\"R\xC3\xA9paration \xE2\x9C\x93 \xF0\x9F\x98\x80\"", u"R\u00E9paration \u2713 \U0001F600"},
      {R"("R\u00e9paration \u2713 \ud83d\ude00")", u"R\u00E9paration \u2713 \U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json_value);
    ReadMessage(c.json_value);
    const host::String text = GetMessage("Text");
    const FString& raw = text.Get();
    ASSERT_NE(raw.Chars.Data, nullptr);
    // The count includes the NUL: "plain" has 5 units and gives 6; the longer text has 15, as its
    // last character takes two, and gives 16.
    ASSERT_EQ(raw.Chars.ArrayNum, static_cast<int32_t>(c.units.size() + 1));
    EXPECT_EQ(FCharString(raw.Chars.Data, c.units.size()), Units(c.units));
    EXPECT_EQ(raw.Chars.Data[c.units.size()], FChar{0});
  }
}

// The exception to the count of length plus one: an empty text is not a lone NUL but no buffer at
// all, so a reader must allow for a null Data.
TEST_F(GetMessageTest, AnEmptyTextHasNoStorage) {
  ReadMessage(R"("")");
  const host::String text = GetMessage("Text");
  EXPECT_EQ(text.Get().Chars.Data, nullptr);
  EXPECT_EQ(text.Get().Chars.ArrayNum, 0);
  EXPECT_EQ(text.Get().Chars.ArrayMax, 0);
}

TEST_F(GetMessageTest, AnAbsentKeyGivesNoMessage) {
  ReadConfig();
  EXPECT_EQ(MessageOutcome("NoSuchKey"), "No message");
  // Shows that the answer above comes from the missing key and not from a file that failed to
  // load; this text is that of kConfig, which SetUp wrote.
  EXPECT_EQ(MessageOutcome("MendwellON"), "Automatic repair is ON");
}

// The public JSON parsing suite, each file used as config.json.
class CorpusTest : public PluginTest {
 protected:
  void SetUp() override {
    // Comes first so that the base's root, host and allocator baseline exist even when the test is
    // skipped: TearDown runs in that case too.
    PluginTest::SetUp();
    dir_ = std::filesystem::path(MENDWELL_CORPUS_DIR) / "json-test-suite" / "test_parsing";
    if (!std::filesystem::is_directory(dir_)) GTEST_SKIP() << dir_ << " is absent";
  }

  std::vector<std::filesystem::path> Files(const std::string& prefix) const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // Reads `file` as config.json over a working configuration; true when it read.
  bool ReadOver(const std::filesystem::path& file) {
    // Set anew for each file, so a document that read before does not become the state this one is
    // compared with.
    WriteConfig(kValid);
    ReadConfig();
    const nlohmann::json working = PluginConfig();
    std::ifstream in(file, std::ios::binary);
    WriteConfig(std::string(std::istreambuf_iterator<char>(in), {}));
    try {
      ReadConfig();
      return true;
    } catch (const std::exception&) {
      EXPECT_EQ(PluginConfig(), working) << file.filename() << " changed the configuration";
      return false;
    }
  }

  std::filesystem::path dir_;
};

TEST_F(CorpusTest, EveryValidDocumentReads) {
  const auto files = Files("y_");
  // Without this an empty folder would pass, as the loop would check nothing.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) EXPECT_TRUE(ReadOver(file)) << file.filename();
}

TEST_F(CorpusTest, EveryInvalidDocumentFailsAndKeepsTheConfigUnlessItsFirstValueIsWhole) {
  // Invalid only for what follows a complete first value, which the plugin does not read.
  const std::set<std::string> whole_first_value = {
      "n_array_comma_after_close.json",
      "n_array_extra_close.json",
      "n_multidigit_number_then_00.json",
      "n_object_trailing_comment.json",
      "n_object_trailing_comment_open.json",
      "n_object_trailing_comment_slash_open.json",
      "n_object_trailing_comment_slash_open_incomplete.json",
      "n_object_with_trailing_garbage.json",
      "n_string_with_trailing_garbage.json",
      "n_structure_array_trailing_garbage.json",
      "n_structure_array_with_extra_array_close.json",
      "n_structure_close_unopened_array.json",
      "n_structure_double_array.json",
      "n_structure_number_with_trailing_garbage.json",
      "n_structure_object_followed_by_closing_object.json",
      "n_structure_object_with_trailing_garbage.json",
      "n_structure_trailing_#.json",
  };
  const auto files = Files("n_");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    // Checks both ways: a listed file must read and an unlisted one must fail, so a parser that
    // begins to refuse trailing text shows up here as well.
    EXPECT_EQ(ReadOver(file), whole_first_value.count(name) == 1) << name;
  }
}

// The result of ReadOver is dropped. The test can still fail when a throw changes the
// configuration, or in TearDown, which checks the allocator and the host's violations.
TEST_F(CorpusTest, DocumentsLeftToTheParserReadOrFailWithoutHarm) {
  // ReadOver checks that a failure keeps the configuration; either outcome is allowed here.
  for (const auto& file : Files("i_")) ReadOver(file);
}

}  // namespace
}  // namespace mendwell::testing

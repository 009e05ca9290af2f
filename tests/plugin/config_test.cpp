// config.json: how each kind of file reads, the exact error texts, what a failed read keeps.
#include <algorithm>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "config/validate.h"
#include "fixture.h"
#include "plugin/lifecycle.h"
#include "test_support/scratch.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace mendwell::testing {
namespace {

// Used both as a case and as the working configuration that failed reads must leave alone. Its
// line break matters: the second line is 44 characters long, and the positions expected for text
// after the value are counted from it.
constexpr const char* kValid =
    R"({"Mendwell": {"Enabled": true, "ChatCommand": "/mendwell"},
 "Messages": {"MendwellON": "Repair is ON"}})";

// What a step gave: its value, or "throws " and the error's text.
template <typename Step>
std::string ResultOf(Step step) {
  // The step's value is carried out through this variable, because ErrorOf reports only whether
  // the call threw and with what text. It stays unused when there was an error.
  std::string value;
  if (auto error = ErrorOf([&] { value = step(); })) return "throws " + *error;
  return value;
}

// Turned into text so that a value and a thrown error can be compared with the same kind of
// expected string.
std::string EnabledRead() {
  return ResultOf([] { return std::string(IsEnabled() ? "true" : "false"); });
}
std::string CommandRead() {
  return ResultOf([] { return ChatCommandName(); });
}
// The message is held in the game's characters and turned into UTF-8 here, so that the tables can
// use plain strings.
std::string MessageRead(const std::string& key) {
  return ResultOf([&] { return standin::ToUtf8(GetMessage(key).View()); });
}

// A row whose read fails leaves out the last three fields: the test returns before it compares
// them.
struct ConfigCase {
  const char* name;
  std::optional<std::string> text;  // no value: there is no file
  std::string read;                 // "" when ReadConfig succeeds, else its outcome
  // After a successful read: "Enabled", "ChatCommand" and the message "MendwellON".
  std::string enabled;
  std::string command;
  std::string message;
};

// GoogleTest finds this function through the argument's type and prints the case's name. Without
// it a failure would show the bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

// Positions count from 1. In "CommentInside" the opening up to the comma after true takes 30
// characters and a blank the 31st, so the first slash is at column 32. Where the text is long, the
// quoted part stops at 200 characters: the opening quote mark and 199 letters. In the case after
// 100000 letters, 14 characters come before them, which puts the control character at column
// 100015 even though the quote is cut.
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
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 32: syntax "
     "error while "
     "parsing object key - invalid literal; last read: '\"Enabled\": true, /'; expected string "
     "literal (mendwell-check-config on the file says what to change)"},
    {"CommentBefore", std::string("// settings\n") + kValid,
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 1: syntax "
     "error while "
     "parsing value - invalid literal; last read: '/' (mendwell-check-config on the file says what "
     "to change)"},
    {"EmptyFile", "",
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 1: syntax "
     "error while "
     "parsing value - unexpected end of input; expected '[', '{', or a literal "
     "(mendwell-check-config on the file says what to change)"},
    {"OnlyWhiteSpace", " \n\t ",
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 2, column 3: syntax "
     "error while "
     "parsing value - unexpected end of input; expected '[', '{', or a literal "
     "(mendwell-check-config on the file says what to change)"},
    {"TrailingCommaInAnObject", R"({"Mendwell": {"Enabled": true,}})",
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 31: syntax "
     "error while "
     "parsing object key - unexpected '}'; expected string literal (mendwell-check-config on the "
     "file says what to change)"},
    {"CutOffInsideMessages", R"({"Mendwell": {"Enabled": true}, "Messages": {"MendwellON": "On")",
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 64: syntax "
     "error while "
     "parsing object - unexpected end of input; expected '}' (mendwell-check-config on the file "
     "says what to change)"},
    {"NumberTooLarge", R"({"Mendwell": {"Enabled": 1e999}})",
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON: number overflow parsing "
     "'1e999' (mendwell-check-config on the file says what to change)"},
    {"MissingFile", std::nullopt, "throws Can't open config.json"},
    // Files that read but cannot work are refused like those that do not parse.
    {"ArrayAtTheTop", R"([{"Mendwell": {"Enabled": true, "ChatCommand": "/mendwell"}}])",
     "throws config.json must hold one object with \"Mendwell\" and \"Messages\", not an array"},
    {"NullAtTheTop", "null",
     "throws config.json must hold one object with \"Mendwell\" and \"Messages\", not null"},
    {"NoMendwell", R"({"Messages": {}})",
     "throws \"Mendwell\" is missing: it must be an object with \"Enabled\" and "
     "\"ChatCommand\""},
    {"MendwellAsAString", R"({"Mendwell": "on", "Messages": {}})",
     "throws \"Mendwell\" must be an object, not the string \"on\""},
    {"EnabledAsOne", R"({"Mendwell": {"Enabled": 1, "ChatCommand": "/m"}, "Messages": {}})",
     "throws \"Mendwell\" -> \"Enabled\" must be true or false, not the number 1"},
    {"EnabledAsTheStringTrue",
     R"({"Mendwell": {"Enabled": "true", "ChatCommand": "/m"}, "Messages": {}})",
     "throws \"Mendwell\" -> \"Enabled\" must be true or false, not the string \"true\""},
    {"EnabledSpelledInLowerCase",
     R"({"Mendwell": {"enabled": true, "ChatCommand": "/m"}, "Messages": {}})",
     "throws \"Mendwell\" -> \"Enabled\" is missing (there is \"enabled\", but names must match "
     "in letter case): it must be true or false"},
    {"EnabledTwiceTheLaterCounts",
     R"({"Mendwell": {"Enabled": false, "ChatCommand": "/m", "Enabled": true}, "Messages": {}})",
     "", "true", "/m", "No message"},
    {"EnabledTwiceTheLaterIsWrong",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "Enabled": "yes"}, "Messages": {}})",
     "throws \"Mendwell\" -> \"Enabled\" must be true or false, not the string \"yes\""},
    {"ChatCommandMissing", R"({"Mendwell": {"Enabled": true}, "Messages": {}})",
     "throws \"Mendwell\" -> \"ChatCommand\" is missing: it must be the chat command's name, a "
     "string"},
    {"ChatCommandAsANumber", R"({"Mendwell": {"Enabled": true, "ChatCommand": 7}, "Messages": {}})",
     "throws \"Mendwell\" -> \"ChatCommand\" must be a string, not the number 7"},
    {"ChatCommandAsALongList",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": ["/mendwell", "/m"]}, "Messages": {}})",
     "throws \"Mendwell\" -> \"ChatCommand\" must be a string, not an array"},
    {"TheFirstOfSeveralProblems",
     R"({"Mendwell": {"Enabled": "on", "ChatCommand": false}, "Messages": []})",
     "throws \"Mendwell\" -> \"Enabled\" must be true or false, not the string \"on\""},
    {"MessageNull", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"},
 "Messages": {"MendwellON": null}})",
     "throws \"Messages\" -> \"MendwellON\" must be a string, not null"},
    {"MessageAsANumber", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"},
 "Messages": {"MendwellON": 1.5}})",
     "throws \"Messages\" -> \"MendwellON\" must be a string, not the number 1.5"},
    {"MessageAsTrue", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"},
 "Messages": {"Sender": true}})",
     "throws \"Messages\" -> \"Sender\" must be a string, not true"},
    {"ALongTextIsCutInTheError",
     R"({"Mendwell": {"Enabled": "yes, please repair every box on this server"}})",
     "throws \"Mendwell\" -> \"Enabled\" must be true or false, not the string \"yes, please "
     "repair every box on this ser\"..."},
    {"ALongTextIsCutAfterItsFortiethCharacterWhateverItsBytes",
     R"({"Mendwell": {"Enabled": ")" + Repeated("\xC3\xA9", 41) + R"("}})",
     "throws \"Mendwell\" -> \"Enabled\" must be true or false, not the string \"" +
         Repeated("\xC3\xA9", 40) + "\"..."},
    {"MessageWithAnEscapedNul", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"},
 "Messages": {"MendwellON": "Repair\u0000 is ON"}})",
     "", "true", "/m", "Repair"},
    {"UnreadKeysAndTextsAreKept", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "Note": 1},
 "Messages": {"Other": 2}, "Extra": [1]})",
     "", "true", "/m", "No message"},
    {"NoMessages", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}})",
     "throws \"Messages\" is missing: it must be an object with the texts for players"},
    {"MessagesInLowerCase",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}, "messages": {}})",
     "throws \"Messages\" is missing (there is \"messages\", but names must match in letter "
     "case): it must be an object with the texts for players"},
    {"MessagesAsAnArray", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}, "Messages": []})",
     "throws \"Messages\" must be an object, not an array"},
    // The sweep's optional time budget.
    {"SweepBudgetWhole", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "SweepBudgetMs": 5},
 "Messages": {}})",
     "", "true", "/m", "No message"},
    {"SweepBudgetAFraction",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "SweepBudgetMs": 0.25}, "Messages": {}})",
     "", "true", "/m", "No message"},
    {"SweepBudgetZero",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "SweepBudgetMs": 0}, "Messages": {}})",
     "throws \"Mendwell\" -> \"SweepBudgetMs\" must be a positive number of milliseconds, not the "
     "number 0"},
    {"SweepBudgetNegative",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "SweepBudgetMs": -2.5}, "Messages": {}})",
     "throws \"Mendwell\" -> \"SweepBudgetMs\" must be a positive number of milliseconds, not the "
     "number -2.5"},
    {"SweepBudgetAsAString",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "SweepBudgetMs": "5"}, "Messages": {}})",
     "throws \"Mendwell\" -> \"SweepBudgetMs\" must be a positive number of milliseconds, not the "
     "string \"5\""},
    {"SweepBudgetNull",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "SweepBudgetMs": null}, "Messages": {}})",
     "throws \"Mendwell\" -> \"SweepBudgetMs\" must be a positive number of milliseconds, not "
     "null"},
    // An optional key in another letter case would quietly drop what it sets.
    {"OwnerOnlyInAnotherCase",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "ownerOnly": true}, "Messages": {}})",
     "throws \"Mendwell\" -> \"OwnerOnly\" is missing (there is \"ownerOnly\", but names must "
     "match in letter case): the plugin would let any player switch any box"},
    {"SweepBudgetInAnotherCase",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "sweepbudgetMS": 2}, "Messages": {}})",
     "throws \"Mendwell\" -> \"SweepBudgetMs\" is missing (there is \"sweepbudgetMS\", but names "
     "must match in letter case): the plugin would sweep without a time budget"},
    {"MessageInAnotherCase",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}, "Messages": {"MendwellOn": "On"}})",
     "throws \"Messages\" -> \"MendwellON\" is missing (there is \"MendwellOn\", but names must "
     "match in letter case): players would read \"No message\" instead"},
    {"OwnerOnlyAlsoInAnotherCase",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "OwnerOnly": true, "ownerOnly": false},
 "Messages": {"MendwellON": "On", "mendwellON": "Off"}})",
     "", "true", "/m", "On"},
    // What a refusal quotes of the file is cut: it is one log line and one answer.
    {"AParseErrorAfterALongText", "{\"Mendwell\": \"" + std::string(100000, 'a') + "\x01\"}",
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 100015: "
     "syntax error "
     "while parsing value - invalid string: control character U+0001 (SOH) must be escaped to "
     "\\u0001; last read: '\"" +
         std::string(199, 'a') +
         "...' (cut at 200 characters) (mendwell-check-config on the file says what to change)"},
    // A file that holds the parser's own words for the end of its quote is cut all the same.
    {"AParseErrorAfterTheParsersOwnWords",
     "{\"Mendwell\": \"" + std::string(300, 'a') + "'; expected '}' " + std::string(300, 'b'),
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 631: "
     "syntax error while parsing value - invalid string: missing closing quote; last read: '\"" +
         std::string(199, 'a') +
         "...' (cut at 200 characters) (mendwell-check-config on the file says what to change)"},
    // The switch log and the cap per team, both optional.
    {"CapInAnotherCase",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "maxBoxesPerTeam": 2}, "Messages": {}})",
     "throws \"Mendwell\" -> \"MaxBoxesPerTeam\" is missing (there is \"maxBoxesPerTeam\", but "
     "names must match in letter case): the plugin would let a team switch on any number of "
     "boxes"},
    {"LogSwitchesAsAString",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "LogSwitches": "yes"}, "Messages": {}})",
     "throws \"Mendwell\" -> \"LogSwitches\" must be true or false, not the string \"yes\""},
    {"CapZero",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "MaxBoxesPerTeam": 0}, "Messages": {}})",
     "throws \"Mendwell\" -> \"MaxBoxesPerTeam\" must be a whole number of at least 1, not the "
     "number 0"},
    {"CapNegative",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "MaxBoxesPerTeam": -3}, "Messages": {}})",
     "throws \"Mendwell\" -> \"MaxBoxesPerTeam\" must be a whole number of at least 1, not the "
     "number -3"},
    {"CapAFraction",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "MaxBoxesPerTeam": 2.5}, "Messages": {}})",
     "throws \"Mendwell\" -> \"MaxBoxesPerTeam\" must be a whole number of at least 1, not the "
     "number 2.5"},
    {"CapWrittenAsAFraction",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "MaxBoxesPerTeam": 5.0}, "Messages": {}})",
     "throws \"Mendwell\" -> \"MaxBoxesPerTeam\" must be a whole number of at least 1, not the "
     "number 5.0"},
    {"CapAsAString",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "MaxBoxesPerTeam": "5"}, "Messages": {}})",
     "throws \"Mendwell\" -> \"MaxBoxesPerTeam\" must be a whole number of at least 1, not the "
     "string \"5\""},
    {"CapMessageAsANumber", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"},
 "Messages": {"TooManyBoxes": 5}})",
     "throws \"Messages\" -> \"TooManyBoxes\" must be a string, not the number 5"},
    // Nesting as deep as a file can go: read or refused, never a crash.
    {"NestedTwentyThousandLevelsOpen", std::string(20000, '['),
     "throws ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 20001: syntax "
     "error "
     "while parsing value - unexpected end of input; expected '[', '{', or a literal "
     "(mendwell-check-config on the file says what to change)"},
    {"NestedTwentyThousandLevelsClosed", std::string(20000, '[') + std::string(20000, ']'),
     "throws config.json must hold one object with \"Mendwell\" and \"Messages\", not an array"},
    {"NestedTwentyThousandLevelsInAnUnreadKey",
     R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}, "Messages": {}, "Deep": )" +
         std::string(20000, '[') + std::string(20000, ']') + "}",
     "", "true", "/m", "No message"},
};

// PluginTest is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class ConfigFileTest : public PluginTest, public ::testing::WithParamInterface<ConfigCase> {
 protected:
  // No text means the file has to be gone. Writing nothing would not do, because the second half
  // of the test has just put a working file there.
  void WriteCase() {
    if (GetParam().text) {
      WriteConfig(*GetParam().text);
    } else {
      DeleteConfig();
    }
  }
  // A successful read has no value to show, so it gives the empty string, which is what the table
  // holds for success.
  std::string ReadResult() {
    return ResultOf([] {
      ReadConfig();
      return std::string();
    });
  }
};

TEST_P(ConfigFileTest, ReadsAsExpectedAndAFailedReadKeepsTheConfigWhole) {
  const ConfigCase& c = GetParam();

  // At load, before anything was read.
  WriteCase();
  ASSERT_EQ(ReadResult(), c.read);
  // The first read starts from nothing, so a failure must leave the configuration null, not half
  // filled with the part that was read before the error.
  if (!c.read.empty()) {
    EXPECT_TRUE(PluginConfig().is_null()) << PluginConfig().dump();
  }

  // On a reload over a working configuration.
  WriteConfig(kValid);
  ReadConfig();
  // A copy, not a reference: it has to keep the old state while the next read may change the
  // configuration.
  const nlohmann::json working = PluginConfig();
  WriteCase();
  // The same file must give the same outcome over a working configuration as it did at the start,
  // down to the wording of the error.
  ASSERT_EQ(ReadResult(), c.read);
  if (!c.read.empty()) {
    EXPECT_EQ(PluginConfig(), working) << PluginConfig().dump();
    // The readings below belong to a successful read; after a failure the configuration is still
    // the one from kValid.
    return;
  }

  // Read through the typed functions rather than from the JSON, so a row also covers how a value
  // is taken: for a key given twice the later one counts, and a message ends at an embedded NUL.
  EXPECT_EQ(EnabledRead(), c.enabled);
  EXPECT_EQ(CommandRead(), c.command);
  EXPECT_EQ(MessageRead("MendwellON"), c.message);
}

// The case names become parts of the test names, so each must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Files, ConfigFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConfigCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

using TextAfterTheValueTest = PluginTest;

// Whatever follows the value, a NUL character or not, it is read by one rule: the plugin takes the
// value and says in its log, in the checker's words, that it read nothing more.
TEST_F(TextAfterTheValueTest, IsNotReadAndSaidInTheChecksWords) {
  Load();
  const struct {
    std::string after;
    std::string words;
  } cases[] = {
      {std::string("\0garbage", 8), "at line 2, column 45, \"\\u0000garbage\""},
      {"garbage", "at line 2, column 45, \"garbage\""},
      {"\n\t {\"Mendwell\": {}}", "at line 3, column 3, \"{\\\"Mendwell\\\": {}}\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    // The comparison below is with the complete list of warnings, so those of the case before have
    // to go first.
    host_.Log().Clear();
    WriteConfig(std::string(kValid) + c.after);
    ReadConfig();
    EXPECT_EQ(MessageRead("MendwellON"), "Repair is ON");
    const std::string expected = "There is more text after the end of the first JSON value, " +
                                 c.words +
                                 ": the plugin reads only the first value and ignores the rest";
    EXPECT_EQ(PluginLogAt(standin::kLogWarn), std::vector<std::string>{expected});
    nlohmann::json value;
    // The same parsing function that the check uses must return exactly the sentence the plugin
    // logged, so an operator reads the same words from both.
    EXPECT_EQ(ParseConfigText(std::string(kValid) + c.after, value), expected);
  }
  host_.Log().Clear();
  // Blank, carriage return, line feed and tab are the whole of JSON's white space, and none of
  // them may cause the warning.
  WriteConfig(std::string(kValid) + " \r\n\t");
  ReadConfig();
  EXPECT_TRUE(PluginLog().empty()) << "blanks after the value are no text";
}

using ConfigFileKindTest = PluginTest;

// Refused before it is opened, with the same words on every platform: a FIFO would hold the
// server's start at the open, a folder reads as nothing.
TEST_F(ConfigFileKindTest, AConfigThatIsNoRegularFileIsRefusedAtOnce) {
  const std::filesystem::path config = root_.ConfigFile();
  // Each entry makes something other than a regular file at the config's path. The list is filled
  // at run time because a FIFO can be made this way only on POSIX systems.
  std::vector<std::pair<const char*, std::function<void()>>> kinds = {
      {"a folder", [&] { std::filesystem::create_directory(config); }},
  };
#if !defined(_WIN32)
  kinds.push_back({"a FIFO", [&] { ASSERT_EQ(mkfifo(config.c_str(), 0600), 0); }});
#endif
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    // The path has to be free: mkfifo fails when the name exists, and create_directory cannot
    // replace a file.
    DeleteConfig();
    make();
    // If the FIFO were opened, this call would wait for a writer that never comes, so a regression
    // shows up as a hanging test and not as a wrong text.
    EXPECT_EQ(ResultOf([] {
                ReadConfig();
                return std::string();
              }),
              "throws Can't open config.json: it is not a regular file");
    // Removes a folder as well as a FIFO, so the next kind finds the path empty.
    std::filesystem::remove_all(config);
  }
}

using TypedReadTest = PluginTest;

// What a typed read gave on a document: its value, "refused" when it threw one of the check's own
// problems with the document, or else "throws " and what it threw.
constexpr const char* kRefused = "refused";
// The step reads the current configuration while document is the copy given to ConfigProblems, so
// the two must hold the same JSON. An error counts as refused only when its text equals one of the
// listed problems exactly; any other, such as a library's type error, comes back in full and fails
// the comparison with its words visible.
template <typename Step>
std::string ReadOf(const nlohmann::json& document, Step step) {
  std::string value;
  const std::optional<std::string> error = ErrorOf([&] { value = step(); });
  if (!error) return value;
  const std::vector<std::string> problems = ConfigProblems(document);
  const bool the_checks = std::find(problems.begin(), problems.end(), *error) != problems.end();
  return the_checks ? kRefused : "throws " + *error;
}

// ReadConfig never lets such a document in; the typed reads still never misread one, never
// change it, and refuse it in the check's words rather than in those of a library.
TEST_F(TypedReadTest, AnUncheckedDocumentIsRefusedInTheChecksWordsAndLeftAsItIs) {
  // Each read judges only the part it needs. With "Mendwell" a string the settings are refused,
  // but the message still reads "No message", because "Messages" is a proper object without that
  // key. With "Mendwell" an object that lacks the optional keys, they read as their defaults,
  // "false" and "none", even though "Enabled" beside them is wrong.
  const struct {
    const char* document;
    const char* enabled;
    const char* command;
    const char* message;
    const char* owner_only;
    const char* cap;
  } cases[] = {
      {R"([1])", kRefused, kRefused, kRefused, kRefused, kRefused},
      {"null", kRefused, kRefused, kRefused, kRefused, kRefused},
      {R"({"Mendwell": "on", "Messages": {}})", kRefused, kRefused, "No message", kRefused,
       kRefused},
      {R"({"Mendwell": {"Enabled": "true"}, "Messages": []})", kRefused, kRefused, kRefused,
       "false", "none"},
      {R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m", "OwnerOnly": 1,
 "MaxBoxesPerTeam": 0}, "Messages": {"MendwellON": null}})",
       "true", "/m", kRefused, kRefused, kRefused},
      {R"({"Mendwell": {"Enabled": false, "ChatCommand": "/m", "OwnerOnly": true,
 "MaxBoxesPerTeam": 3}, "Messages": {"MendwellON": "On"}})",
       "false", "/m", "On", "true", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    // Assigned directly, past ReadConfig and its check, which is the only way such a document gets
    // in.
    PluginConfig() = nlohmann::json::parse(c.document);
    const nlohmann::json document = PluginConfig();
    EXPECT_EQ(ReadOf(document, [] { return std::string(IsEnabled() ? "true" : "false"); }),
              c.enabled);
    EXPECT_EQ(ReadOf(document, [] { return ChatCommandName(); }), c.command);
    EXPECT_EQ(ReadOf(document, [] { return standin::ToUtf8(GetMessage("MendwellON").View()); }),
              c.message);
    EXPECT_EQ(ReadOf(document, [] { return std::string(IsOwnerOnly() ? "true" : "false"); }),
              c.owner_only);
    EXPECT_EQ(ReadOf(document,
                     [] {
                       // An absent cap is an empty optional, shown as "none" to keep it apart from
                       // any number.
                       const auto cap = MaxBoxesPerTeam();
                       return cap ? std::to_string(*cap) : std::string("none");
                     }),
              c.cap);
    // In nlohmann's JSON, operator[] on an object that is not const inserts a missing key with a
    // null value. A typed read written that way would return the right answer and still fail here.
    EXPECT_EQ(PluginConfig(), document) << "a read changed the configuration";
  }
}

// Each row of the known keys is whole: its texts format, and the config fuzzers' dictionary names
// it, so that the fuzzers reach a new key as soon as it is a row.
TEST(KnownKeysTest, EveryRowFormatsAndTheFuzzersKnowIt) {
  const std::string dictionary = ReadAll(MENDWELL_FUZZ_CONFIG_DICT);
  ASSERT_FALSE(dictionary.empty()) << MENDWELL_FUZZ_CONFIG_DICT;
  // A dictionary entry is a quoted string whose inner quotes are escaped, so for Enabled the
  // search is for "\"Enabled\"" and the line break after it. The quotes on both sides keep a
  // longer key that contains the name from counting as a match.
  const auto in_dictionary = [&dictionary](std::string_view name) {
    return dictionary.find("\"\\\"" + std::string(name) + "\\\"\"\n") != std::string::npos;
  };
  for (const KnownSection& section : kSections) {
    EXPECT_TRUE(in_dictionary(section.name)) << section.name;
  }
  const nlohmann::json value = 1;
  std::set<std::pair<std::string_view, std::string_view>> names;
  for (const KnownKey& key : kKnownKeys) {
    SCOPED_TRACE(key.name);
    // The pair of section and name has to be unique, so the same name may appear once in each
    // section. emplace reports false when the pair is already there.
    EXPECT_TRUE(names.emplace(key.section, key.name).second) << "a row given twice";
    EXPECT_TRUE(in_dictionary(key.name));
    // Every text of the row goes through the formatter, including those left empty, because a
    // wrong placeholder throws only when the text is used, which for a rare error might be long
    // after the change.
    for (const std::string_view text :
         {key.absent, key.refused, key.note, key.unset, key.empty, key.advice}) {
      EXPECT_NO_THROW(KeyText(text, key, &value)) << text;
    }
    EXPECT_FALSE(key.expected.empty());
    // When set, this must itself name a row of the settings section; a misspelled name would make
    // the lookup give null.
    if (!key.sent_with.empty()) {
      EXPECT_NE(FindKnownKey(kSettingsSection, key.sent_with), nullptr);
    }
    // Rows for messages follow stricter rules than settings: they are optional, and must have
    // words both for an absent and for an empty text.
    if (key.section == kMessagesSection) {
      EXPECT_FALSE(key.required) << "a message that is absent reads as kNoMessage";
      EXPECT_FALSE(key.unset.empty());
      EXPECT_FALSE(key.empty.empty());
    }
  }
}

// What ships tells the operator of every row and of nothing else: the commented example writes
// each key (an optional one in a comment at least), its working lines hold rows alone, and the
// package's README.txt explains every setting.
TEST(KnownKeysTest, ThePackageExplainsEveryRow) {
  const std::string example = ReadAll(MENDWELL_EXAMPLE_CONFIG);
  const std::string readme = ReadAll(MENDWELL_PACKAGE_README);
  ASSERT_FALSE(example.empty()) << MENDWELL_EXAMPLE_CONFIG;
  ASSERT_FALSE(readme.empty()) << MENDWELL_PACKAGE_README;
  for (const KnownKey& key : kKnownKeys) {
    SCOPED_TRACE(key.name);
    // The name must stand in quotes with a colon and a blank after it. This also matches inside a
    // comment, so an optional key may be shown commented out.
    EXPECT_NE(example.find("\"" + std::string(key.name) + "\": "), std::string::npos)
        << "config.example.jsonc does not write it";
    // Only settings need a line in the package's README; a message's row has to be in the example
    // alone.
    if (key.section == kSettingsSection) {
      // A setting's line in README.txt: indented, the name, then its words or a line break.
      const std::regex line("\\n  " + std::string(key.name) + "[ \\r\\n]");
      EXPECT_TRUE(std::regex_search(readme, line)) << "README.txt does not explain it";
    }
  }
  // Parsed without leave for comments, so a comment in the shipped file throws here and fails the
  // test.
  const nlohmann::json shipped = nlohmann::json::parse(ReadAll(MENDWELL_SHIPPED_CONFIG));
  // The other direction from the loop above: there each row must be documented, here each section
  // and key that ships must be a known one, so a key that was renamed or dropped can't stay behind
  // in the file.
  for (const auto& entry : shipped.items()) {
    const std::string& section = entry.key();
    SCOPED_TRACE(section);
    EXPECT_TRUE(std::any_of(std::begin(kSections), std::end(kSections),
                            [&](const KnownSection& known) { return known.name == section; }));
    for (const auto& [name, _] : entry.value().items()) {
      EXPECT_NE(FindKnownKey(section, name), nullptr) << name << " is no row";
    }
  }
}

class GetMessageTest : public PluginTest {
 protected:
  void ReadMessage(const std::string& json_value) {
    WriteConfig(R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}, "Messages": {"Text": )" +
                json_value + "}}");
    ReadConfig();
  }
};

// Copies unit by unit, so the expected text can be written as a u"" literal whatever type the game
// uses for its characters.
FCharString Units(std::u16string_view text) { return FCharString(text.begin(), text.end()); }

TEST_F(GetMessageTest, ReachesTheStringAsUtf16WithATerminatingNul) {
  // The last two rows spell one text in two ways, as UTF-8 bytes and as escapes with a surrogate
  // pair, and must give the same units. It has 15 units, because the final character takes two, so
  // the array holds 16 with the terminator.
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
    // Kept in a variable because the raw fields read below belong to it and are valid only while
    // it lives.
    const host::String text = GetMessage("Text");
    const FString& raw = text.Get();
    // Fatal, as the lines below read through this pointer.
    ASSERT_NE(raw.Chars.Data, nullptr);
    // The count includes the terminating NUL: "plain" has 5 units and ArrayNum 6.
    ASSERT_EQ(raw.Chars.ArrayNum, static_cast<int32_t>(c.units.size() + 1));
    EXPECT_EQ(FCharString(raw.Chars.Data, c.units.size()), Units(c.units));
    EXPECT_EQ(raw.Chars.Data[c.units.size()], FChar{0});
  }
}

// An empty text is an array with no data and a count of 0, not a lone terminator with a count of
// 1. Code that reads the raw fields therefore has to allow for a null pointer.
TEST_F(GetMessageTest, AnEmptyTextHasNoStorage) {
  ReadMessage(R"("")");
  const host::String text = GetMessage("Text");
  EXPECT_EQ(text.Get().Chars.Data, nullptr);
  EXPECT_EQ(text.Get().Chars.ArrayNum, 0);
  EXPECT_EQ(text.Get().Chars.ArrayMax, 0);
}

TEST_F(GetMessageTest, AnAbsentKeyGivesNoMessage) {
  // Reads the configuration that the fixture put in place. The second expectation shows that the
  // file was really read, so that "No message" comes from the absent key and not from an empty
  // configuration.
  ReadConfig();
  EXPECT_EQ(MessageRead("NoSuchKey"), "No message");
  EXPECT_EQ(MessageRead("MendwellON"), "Automatic repair is ON");
}

// The public JSON parsing suite, each file used as config.json.
class CorpusTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    dir_ = std::filesystem::path(MENDWELL_CORPUS_DIR) / "json-test-suite" / "test_parsing";
    // A skip in SetUp also keeps the test's body from running, so the bodies can rely on the
    // folder being there.
    if (!std::filesystem::is_directory(dir_)) {
      GTEST_SKIP() << "skipped: this test needs the public JSON parsing corpus at " << dir_
                   << ", in ../shared beside the checkout, and it is absent";
    }
  }

  // The suite marks its files by prefix: y_ must parse, n_ must not, and i_ is left to the parser.
  // rfind from position 0 matches only at the start of the name. The list is sorted because a
  // directory iterator gives no fixed order, and failures should come in the same order on each
  // run.
  std::vector<std::filesystem::path> Files(const std::string& prefix) const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // Reads `file` as config.json over a working configuration; true when it parsed, whether it was
  // then taken or refused by the check (none of these files is a config the plugin can work with).
  bool ReadOver(const std::filesystem::path& file) {
    // Starting from a known good configuration for each file means that a failure can be compared
    // with it, and that one file's result does not affect the next.
    WriteConfig(kValid);
    ReadConfig();
    const nlohmann::json working = PluginConfig();
    // Binary mode passes the bytes on unchanged. In text mode Windows would convert line endings,
    // and several of these files are about single odd bytes.
    std::ifstream in(file, std::ios::binary);
    WriteConfig(std::string(std::istreambuf_iterator<char>(in), {}));
    bool parsed = true;
    try {
      ReadConfig();
      // Returns before the comparison below, since a read that succeeds is meant to replace the
      // configuration.
      return true;
    } catch (const nlohmann::json::exception&) {
      parsed = false;
    } catch (const std::exception&) {
    }
    // Reached after both kinds of failure, so a file that parses but is refused must leave the
    // configuration alone just like one that does not parse.
    EXPECT_EQ(PluginConfig(), working) << file.filename() << " changed the configuration";
    return parsed;
  }

  std::filesystem::path dir_;
};

TEST_F(CorpusTest, EveryValidDocumentParses) {
  const auto files = Files("y_");
  // Without this an empty folder would let the loop pass without checking a single file.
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
    // Checked both ways: a listed file that no longer parses fails, and so does an unlisted one
    // that starts to. "n_array_extra_close.json", for one, is a complete array with a bracket too
    // many, so its first value is read and the result is true.
    EXPECT_EQ(ReadOver(file), whole_first_value.count(name) == 1) << name;
  }
}

// The result of each read is dropped, but ReadOver catches only what derives from std::exception,
// so anything else that is thrown still fails the test.
TEST_F(CorpusTest, DocumentsLeftToTheParserReadOrFailWithoutHarm) {
  // ReadOver checks that a failure keeps the configuration; either outcome is allowed here.
  for (const auto& file : Files("i_")) ReadOver(file);
}

}  // namespace
}  // namespace mendwell::testing

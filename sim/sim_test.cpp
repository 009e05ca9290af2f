// Tests of mendwell-sim's own parts: script errors and the operator's config check.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/validate.h"
#include "sample_config.h"
#include "sim/app.h"
#include "sim/check_config.h"
#include "sim/plugins.h"
#include "sim/root.h"
#include "sim/script.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("mendwell-sim-test-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
             std::to_string(counter++));
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A path for a folder that does not exist yet; whatever is made there is removed at the end.
class TempDir {
 public:
  TempDir() : path_(TempFile("").Path()) {}
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunProgram(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSim(args, out, err);
  return {status, out.str(), err.str()};
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

// ---- Script errors: exit status 2, naming the line, before anything runs -----------------

struct ScriptCase {
  const char* name;
  const char* line;  // follows a comment and a good line, so it is line 3
  const char* phrase;
};

class ScriptErrorTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptErrorTest, ExitsWithTwoNamingTheLine) {
  const ScriptCase& c = GetParam();
  const TempFile script(std::string("# a script with a bad line\nplayer alice\n") + c.line +
                        "\nexpect loaded Mendwell yes\n");
  const Outcome outcome = RunProgram({"--script", script.Path().string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("line 3: "), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(c.phrase), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out.find("Server root"), std::string::npos) << "the server started";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrorTest,
    ::testing::Values(
        ScriptCase{"UnknownCommand", "contianer box1", "unknown command \"contianer\""},
        ScriptCase{"UnclosedQuote", "container box1 desc=\"Tool box", "no closing \""},
        ScriptCase{"UnknownEscape", "chat alice \"a\\qb\"", "must be followed by \" or \\"},
        ScriptCase{"TextAfterQuote", "echo \"one\"two", "must be followed by a space"},
        ScriptCase{"BadYesNo", "container box1 remote=maybe", "remote= takes yes or no"},
        ScriptCase{"UnknownOption", "container box1 colour=red", "unknown option colour="},
        ScriptCase{"BadDurability", "item box1 pick durability=worn", "durability="},
        ScriptCase{"NegativeTick", "tick -1", "<seconds> must be a whole number"},
        ScriptCase{"MissingArgument", "expect desc box1", "missing"},
        ScriptCase{"UnknownExpectation", "expect sparkle", "unknown expectation \"sparkle\""},
        ScriptCase{"ExtraWord", "save now", "unexpected \"now\""},
        ScriptCase{"ExpectInRepeat", "repeat 3 \"expect loaded Mendwell yes\"",
                   "not a step that can be repeated"},
        ScriptCase{"ConfigTwoSources", "config a.json text=\"{}\"", "only one of them"}),
    CaseName<ScriptCase>);

TEST(ScriptRun, AStepThatCannotBeCarriedOutExitsWithTwoNamingTheLine) {
  const TempFile script("player alice\nchat bob /mendwell\n");
  const Outcome outcome = RunProgram({"--script", script.Path().string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("line 2: there is no bob"), std::string::npos) << outcome.err;
}

TEST(ScriptRun, AnUnreadableScriptExitsWithTwo) {
  const Outcome outcome = RunProgram({"--script", "/nonexistent/mendwell/script.mws"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot read the script"), std::string::npos) << outcome.err;
}

// ---- Server roots: laid out as a real server's -------------------------------------------

Outcome RunInRoot(const fs::path& root, const std::string& script_text) {
  const TempFile script(script_text);
  return RunProgram({"--root", root.string(), "--script", script.Path().string()});
}

TEST(ServerRoot, ANewFolderIsLaidOutWithTheHostBesideTheExecutable) {
  const TempDir dir;
  const Outcome outcome = RunInRoot(dir.Path(), "expect loaded Mendwell yes\nsave\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const fs::path host = dir.Path() / "ShooterGame/Binaries/Win64";
  EXPECT_EQ(HostDir(dir.Path()), host);
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Plugins/Mendwell/config.json"));
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Plugins/Mendwell/PluginInfo.json"));
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Logs/ArkApi.log"));
  EXPECT_TRUE(fs::is_regular_file(dir.Path() / "ShooterGame/Saved/world.json"));
  EXPECT_FALSE(fs::exists(dir.Path() / "ArkApi"));

  // The same root again is used as it is: the world saved in it comes back.
  const Outcome again = RunInRoot(dir.Path(), "expect loaded Mendwell yes\n");
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST(ServerRoot, AFolderThatIsNeitherEmptyNorARootIsRefusedUntouched) {
  const TempDir dir;
  fs::create_directories(dir.Path());
  std::ofstream(dir.Path() / "notes.txt") << "my own files\n";
  const Outcome outcome = RunInRoot(dir.Path(), "save\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("is not a server root"), std::string::npos) << outcome.err;
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1u) << "something was made inside it";

  const Outcome file = RunInRoot(dir.Path() / "notes.txt", "save\n");
  EXPECT_EQ(file.status, 2);
  EXPECT_NE(file.err.find("is not a folder"), std::string::npos) << file.err;
}

TEST(ServerRoot, AModuleOfTheOtherPlatformNamesTheProgramThatLoadsIt) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const fs::path folder = PluginFolder(dir.Path(), "Mendwell");
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".so" || extension == ".dll") fs::remove(entry.path());
  }
#if defined(_WIN32)
  const char* foreign = "libMendwell.so";
  const char* program = "build/ci/sim/mendwell-sim --root";
#else
  const char* foreign = "Mendwell.dll";
  const char* program =
      "WINEDLLOVERRIDES=version=n,b wine build/windows/bin/mendwell-sim.exe --root";
#endif
  std::ofstream(folder / foreign) << "a module built for the other platform";
  const Outcome outcome = RunInRoot(dir.Path(), "save\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find(foreign), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(program), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(dir.Path() / "ShooterGame/Saved/world.json")) << "it saved a world";
}

TEST(ServerRoot, APluginFolderWithALongNameIsAPluginNotLoaded) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const std::string name(252, 'x');
  std::error_code error;
  fs::create_directories(PluginsDir(dir.Path()) / name, error);
  if (error) GTEST_SKIP() << "this filesystem cannot hold a folder of 252 characters here";
  const Outcome outcome = RunInRoot(
      dir.Path(), "expect log \"Plugin " + name + " not loaded\"\nexpect loaded Mendwell yes\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

// ---- The prompt: typed commands are named by their text, help fits a screen ----------------

TEST(Prompt, AStepTypedAtThePromptThatFailsQuotesTheCommand) {
  const TemporaryRoot root;
  Server server(root.Path());
  server.BeginStep();
  server.Start();
  Runner runner(server, /*echo=*/false);
  const std::optional<Line> line = ParseLine("  chat bob /mendwell ", 0, fs::current_path());
  ASSERT_TRUE(line.has_value());
  try {
    runner.Execute(*line);
    ADD_FAILURE() << "a chat by a player who is not there was carried out";
  } catch (const ScriptError& error) {
    EXPECT_STREQ(error.what(), "\"chat bob /mendwell\": there is no bob");
  }
  server.Stop();
}

TEST(Prompt, HelpFitsOneScreenAndEveryCommandHasItsDetails) {
  const std::string help = CommandHelp();
  size_t lines = 0;
  for (size_t start = 0; start < help.size();) {
    const size_t end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    ++lines;
    start = end == std::string::npos ? help.size() : end + 1;
  }
  EXPECT_LE(lines, 22u) << help;
  for (const char* name : {"container", "item", "tick", "repeat", "help", "expect"}) {
    const std::optional<std::string> details = CommandDetails(name);
    ASSERT_TRUE(details.has_value()) << name;
    EXPECT_EQ(details->rfind(std::string("  ") + name, 0), 0u) << *details;
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  EXPECT_NE(CommandDetails("expect")->find("expect durability <container> <item> <n>"),
            std::string::npos);
  EXPECT_FALSE(CommandDetails("sparkle").has_value());
  const Outcome outcome = RunProgram({"help", "tick"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("tick [<seconds>]"), std::string::npos) << outcome.out;
}

// ---- The trace: what the plugin changed, as it happened ------------------------------------

TEST(Trace, ShowsBothNamesOfARenamedBoxAndTheDurabilityOfARepair) {
  const TempFile script(
      "container toolbox desc=\"Tool box\" box=\"Alice's tools\"\n"
      "item toolbox pick durability=20/100\n"
      "player alice\naim alice toolbox\nchat alice /mendwell\ntick 2\n"
      "chat alice /mendwell\n");
  ::testing::internal::CaptureStdout();
  const Outcome outcome = RunProgram({"--script", script.Path().string()});
  const std::string trace = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  for (const char* line : {
           "toolbox: description \"Tool box\" -> \"Tool box - Mendwell: ON\"",
           "toolbox: box name \"Alice's tools\" -> \"Alice's tools Mendwell: ON\"",
           "repair finished: toolbox/pick 20 -> 100",
           "toolbox: description \"Tool box - Mendwell: ON\" -> \"Tool box\"",
           "toolbox: box name \"Alice's tools Mendwell: ON\" -> \"Alice's tools\"",
       }) {
    EXPECT_NE(trace.find(line), std::string::npos) << "missing " << line << " in\n" << trace;
  }
}

// ---- check-config --------------------------------------------------------------------------

const std::string kGood(mendwell::testing::kConfig);

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

std::string WindowsLineEnds(const std::string& text) {
  std::string lines;
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

const std::string kRefused = "The plugin refuses this file";

struct ConfigCase {
  const char* name;
  std::string content;
  int status;
  std::vector<std::string> phrases;
};

class CheckConfigTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(CheckConfigTest, TellsTheProblemsInWords) {
  const ConfigCase& c = GetParam();
  const TempFile file(c.content);
  std::ostringstream out;
  EXPECT_EQ(CheckConfig(file.Path(), out), c.status) << out.str();
  for (const std::string& phrase : c.phrases) {
    EXPECT_NE(out.str().find(phrase), std::string::npos) << "missing \"" << phrase << "\" in\n"
                                                         << out.str();
  }

  // Says the plugin refuses a file exactly when the plugin's own read would.
  bool plugin_refuses = true;
  try {
    std::istringstream in(c.content);
    nlohmann::json doc;
    in >> doc;
    plugin_refuses = ValidateConfig(doc).has_value();
  } catch (const nlohmann::json::exception&) {
  }
  EXPECT_EQ(out.str().find(kRefused) != std::string::npos, plugin_refuses) << out.str();
}

const std::string kBadSyntax = Replaced(kGood, "\"/mendwell\"}", "\"/mendwell\",}");

INSTANTIATE_TEST_SUITE_P(
    Files, CheckConfigTest,
    ::testing::Values(
        ConfigCase{"Good", kGood, 0, {"no problems", "chat command \"/mendwell\""}},
        ConfigCase{"ByteOrderMark", "\xEF\xBB\xBF" + std::string(kGood), 0, {"no problems"}},
        ConfigCase{"DoubledBraces", Replaced(kGood, "is ON", "is {{ON}}"), 0, {"no problems"}},
        ConfigCase{"Disabled",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": false"),
                   0,
                   {"no problems", "\"Mendwell\" -> \"Enabled\" is false"}},
        ConfigCase{
            "SweepBudget",
            Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"SweepBudgetMs\": 2.5"),
            0,
            {"no problems", "stops after 2.5 ms"}},
        ConfigCase{"SweepBudgetZero",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"SweepBudgetMs\": 0"),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"SweepBudgetMs\" must be a positive number of milliseconds, "
                    "not the number 0.",
                    kRefused}},
        ConfigCase{"SyntaxError",
                   Replaced(kGood, "\"ChatCommand\"", "\"ChatCommand\" \"/m\""),
                   1,
                   {"not valid JSON", "line 2, column", "Error reading config: [json.exception",
                    "keeps the configuration in use"}},
        ConfigCase{"TrailingCommaInAnObject",
                   kBadSyntax,
                   1,
                   {"1 problem\n", "remove the comma after the last entry", "line 2, column",
                    "Error reading config: [json.exception.parse_error.101]"}},
        ConfigCase{"TrailingCommaAfterAByteOrderMarkAndWindowsLineEnds",
                   "\xEF\xBB\xBF" + WindowsLineEnds(kBadSyntax),
                   1,
                   {"1 problem\n", "remove the comma after the last entry"}},
        ConfigCase{"TrailingCommaInAList",
                   Replaced(kGood, "\"Messages\"", "\"List\": [1, 2 ,\n ], \"Messages\""),
                   1,
                   {"1 problem\n", "remove the comma after the last entry"}},
        ConfigCase{"Comments",
                   Replaced(kGood, "\"Messages\": {", "// the texts\n  \"Messages\": /* all */ {"),
                   1,
                   {"1 problem\n", "holds comments (// or /* */), the first at line 3, column 3",
                    kRefused}},
        ConfigCase{"Windows1252",
                   Replaced(kGood, "Aim at a storage box", "Vis\xE9 une bo\xEEte"),
                   1,
                   {"1 problem\n", "Line 5 holds the byte 0xE9, which is not UTF-8",
                    "save it as UTF-8", kRefused}},
        ConfigCase{"Utf16WithByteOrderMark",
                   std::string("\xFF\xFE{\0\n\0}\0", 8),
                   1,
                   {"1 problem\n", "UTF-16", "\"Unicode\"", "save it as UTF-8", kRefused}},
        ConfigCase{"Empty", "", 1, {"not valid JSON", kRefused}},
        ConfigCase{"NestedTwentyThousandLevels",
                   std::string(20000, '['),
                   1,
                   {"not valid JSON", "column 20001", kRefused}},
        ConfigCase{"NestedTwentyThousandLevelsInAnUnreadKey",
                   Replaced(kGood, "\"Messages\"",
                            "\"Deep\": " + std::string(20000, '[') + std::string(20000, ']') +
                                ", \"Messages\""),
                   0,
                   {"no problems", "Nothing reads \"Deep\""}},
        ConfigCase{"TopLevelArray",
                   "[1, 2]",
                   1,
                   {"config.json must hold one object with \"Mendwell\" and \"Messages\", not an "
                    "array.",
                    "Error reading config: config.json must hold one object"}},
        ConfigCase{"TextAfterTheObject",
                   std::string(kGood) + "\n{\"Mendwell\": {}}\n",
                   1,
                   {"more text after the end", "line 11, column 1"}},
        ConfigCase{"DuplicateKey",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": false, \"Enabled\": true"),
                   1,
                   {"\"Mendwell\" -> \"Enabled\" is given twice", "later value"}},
        ConfigCase{"NoMendwellSection",
                   Replaced(kGood,
                            "\"Mendwell\": {\"Enabled\": true, \"ChatCommand\": "
                            "\"/mendwell\"},",
                            ""),
                   1,
                   {"\"Mendwell\" is missing", kRefused}},
        ConfigCase{"MendwellNotAnObject",
                   Replaced(kGood, "{\"Enabled\": true, \"ChatCommand\": \"/mendwell\"}", "\"on\""),
                   1,
                   {"\"Mendwell\" must be an object, not the string \"on\"."}},
        ConfigCase{"EnabledAsText",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": \"true\""),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"Enabled\" must be true or false, not the string \"true\".",
                    "its log shows \"Error reading config: \"Mendwell\" -> \"Enabled\" must be "
                    "true or false, not the string \"true\"\")"}},
        ConfigCase{"EnabledInLowerCase",
                   Replaced(kGood, "\"Enabled\"", "\"enabled\""),
                   1,
                   {"\"Mendwell\" -> \"Enabled\" is missing", "there is \"enabled\"",
                    "Nothing reads \"enabled\" in \"Mendwell\"."}},
        ConfigCase{"NoChatCommand",
                   Replaced(kGood, ", \"ChatCommand\": \"/mendwell\"", ""),
                   1,
                   {"\"Mendwell\" -> \"ChatCommand\" is missing", kRefused}},
        ConfigCase{"ChatCommandOutsideAscii",
                   Replaced(kGood, "/mendwell", "/r\xC3\xA9parer"),
                   1,
                   {"outside ASCII", "\"/r??parer\""}},
        ConfigCase{"ChatCommandWithSpace",
                   Replaced(kGood, "/mendwell", "/mend well"),
                   1,
                   {"holds a space"}},
        ConfigCase{"NoMessages",
                   Replaced(kGood, "\"Messages\"", "\"Texts\""),
                   1,
                   {"\"Messages\" is missing", kRefused, "Nothing reads \"Texts\"."}},
        ConfigCase{"MessageMissing",
                   Replaced(kGood, "\"MendwellON\": \"Automatic repair is ON\",", ""),
                   1,
                   {"\"Messages\" -> \"MendwellON\" is missing", "\"No message\""}},
        ConfigCase{"MessageNull",
                   Replaced(kGood, "\"Automatic repair is OFF\"", "null"),
                   1,
                   {"1 problem\n", "\"Messages\" -> \"MendwellOFF\" must be a string, not null.",
                    kRefused}},
        ConfigCase{"StrayBrace",
                   Replaced(kGood, "Aim at a storage box", "Aim at a box {"),
                   1,
                   {"\"Messages\" -> \"AimToStructure\" has a stray brace", "exactly as written"}},
        ConfigCase{"StrayBraceAfterANul",
                   Replaced(kGood, "Aim at a storage box", "Aim at a box\\u0000 {"),
                   0,
                   {"no problems", "Warning: \"Messages\" -> \"AimToStructure\" holds a NUL",
                    "players see only the text before it, \"Aim at a box\""}},
        ConfigCase{"EmptyMessages",
                   Replaced(Replaced(kGood, "\"Automatic repair is OFF\"", "\"\""), "\"Mendwell\",",
                            "\"\","),
                   0,
                   {"no problems",
                    "Warning: \"Messages\" -> \"MendwellOFF\" is empty: the player gets a reply "
                    "with no text.",
                    "Warning: \"Messages\" -> \"Sender\" is empty: replies show no sender name."}}),
    CaseName<ConfigCase>);

TEST(CheckConfig, AMissingFileIsAProblem) {
  std::ostringstream out;
  EXPECT_EQ(CheckConfig("/nonexistent/mendwell/config.json", out), 1);
  EXPECT_NE(out.str().find("Can't open config.json"), std::string::npos) << out.str();
}

TEST(CheckConfig, TheShippedExampleWorksOnceItsCommentsAreGone) {
  const TempFile sample(SampleConfig());
  std::ostringstream out;
  EXPECT_EQ(CheckConfig(sample.Path(), out), 0) << out.str();
  EXPECT_NE(out.str().find("chat command \"/mendwell\""), std::string::npos) << out.str();
}

}  // namespace
}  // namespace mendwell::sim

// The terminal's escaping and the command line in UTF-8, which the checker and the simulator
// share.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "utf8/utf8.h"

namespace mendwell::cli {
namespace {

// The simulator's terminal shows exactly this; the rule is one.
constexpr std::string_view kRaw =
    "box \x1B]0;pwned\x07 \xC2\x9B"
    "2J \xC3\xA9\xC2\xA0\ttab\x7F\n";
constexpr std::string_view kShown = "box \\x1B]0;pwned\\x07 \\u009B2J \xC3\xA9\xC2\xA0\ttab\\x7F\n";

TEST(Terminal, ControlCharactersAreShownEscapedWhetherStreamedOrNot) {
  EXPECT_EQ(TerminalSafe(kRaw), kShown);
  EXPECT_EQ(TerminalSafe(kShown), kShown) << "escaping twice changes nothing";

  std::ostringstream shown;
  TerminalSafeBuffer safe(shown.rdbuf());
  std::ostream out(&safe);
  // One byte at a time too: a C1 control split across two writes is still caught.
  for (const char c : kRaw) out.put(c);
  out << kRaw << std::flush;
  EXPECT_EQ(shown.str(), std::string(kShown) + std::string(kShown));
}

struct ShownCase {
  const char* name;
  std::string_view raw;
  std::string_view shown;
};
void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class TerminalNameTest : public ::testing::TestWithParam<ShownCase> {};

// The trace's names by the log's rule: what a log viewer would obey unseen is shown escaped.
TEST_P(TerminalNameTest, FormatCharactersAndSeparatorsAreShownEscaped) {
  EXPECT_EQ(TerminalSafe(GetParam().raw), GetParam().shown);
  EXPECT_EQ(TerminalSafe(GetParam().shown), GetParam().shown) << "escaping twice changes nothing";
  std::ostringstream streamed;
  {
    TerminalSafeBuffer safe(streamed.rdbuf());
    std::ostream out(&safe);
    for (const char c : GetParam().raw) out.put(c);
    out << std::flush;
  }
  EXPECT_EQ(streamed.str(), GetParam().shown) << "one byte at a time";
}

INSTANTIATE_TEST_SUITE_P(
    Names, TerminalNameTest,
    ::testing::Values(
        ShownCase{"LineAndParagraphSeparators",
                  "a\xE2\x80\xA8"
                  "0s [rcon] b\xE2\x80\xA9",
                  "a\\u20280s [rcon] b\\u2029"},
        ShownCase{"DirectionOverridesAndIsolates",
                  "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE"
                  "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
                  "\\u202A\\u202B\\u202C\\u202D\\u202E\\u2066\\u2067\\u2068\\u2069"},
        ShownCase{"ZeroWidthAndMarks", "x\xE2\x80\x8B\xE2\x80\x8D\xE2\x80\x8Fy\xEF\xBB\xBF\xC2\xAD",
                  "x\\u200B\\u200D\\u200Fy\\uFEFF\\u00AD"},
        ShownCase{"ATagBeyondTheFirstPlane", "flag\xF3\xA0\x81\x81", "flag\\uDB40\\uDC41"},
        ShownCase{"SpacesAndLettersStay",
                  "\xE3\x80\x80\xC2\xA0\xD0\x97\xD0\xBE\xE5\xAE\x9D\xF0\x9F\x98\x80",
                  "\xE3\x80\x80\xC2\xA0\xD0\x97\xD0\xBE\xE5\xAE\x9D\xF0\x9F\x98\x80"},
        ShownCase{"BytesThatAreNoCharacterStay", "a\xE2\x80z\xFF", "a\xE2\x80z\xFF"},
        ShownCase{"ACharacterCutShortAtTheEnd", "a\xF3\xA0\x81", "a\xF3\xA0\x81"}),
    [](const auto& param) { return std::string(param.param.name); });

struct CommandLineCase {
  const char* name;
  std::u16string line;
  std::vector<std::string> args;
};
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, SplitsAsMicrosoftsRuntimeDoesAndKeepsEveryCharacter) {
  std::vector<std::string> args;
  for (const std::u16string& arg : SplitCommandLine(GetParam().line))
    args.push_back(utf8::FromUtf16(std::u16string_view(arg)));
  EXPECT_EQ(args, GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Plain", u"check.exe config.json", {"check.exe", "config.json"}},
        CommandLineCase{"QuotedProgramKeepsBackslashes",
                        u"\"C:\\Program Files\\check.exe\"  a\tb ",
                        {"C:\\Program Files\\check.exe", "a", "b"}},
        CommandLineCase{
            "OutsideTheAnsiCodePage",
            u"check \"C:\\folder-\u4E2D\u6587\\config.json\" \U0001F600",
            {"check", "C:\\folder-\xE4\xB8\xAD\xE6\x96\x87\\config.json", "\xF0\x9F\x98\x80"}},
        CommandLineCase{"BackslashesBeforeAQuote",
                        u"p a\\\\\\\"b \"c\\\\\" d\\e \"x\"\"y\"",
                        {"p", "a\\\"b", "c\\", "d\\e", "x\"y"}},
        CommandLineCase{"EmptyQuotedArgument", u"p \"\" x", {"p", "", "x"}},
        CommandLineCase{"LoneSurrogate", u"p \xD800z", {"p", "\xEF\xBF\xBDz"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A line of the trace that holds what a client sent: it stays one line, and one of UTF-8 text.
TEST(Terminal, OneLineShowsTheLineEndAndBytesThatAreNotUtf8AsTheRuleShowsControls) {
  EXPECT_EQ(OneLine(kRaw), std::string(kShown.substr(0, kShown.size() - 1)) + "\\x0A");
  EXPECT_EQ(OneLine("Mendwell.Status\n0s [rcon] client 42 (port 1) authenticated"),
            "Mendwell.Status\\x0A0s [rcon] client 42 (port 1) authenticated");
  // A lone lead byte, a stray continuation byte, an overlong form and a surrogate, each a byte
  // at a time; what is well-formed around them stays as it is.
  EXPECT_EQ(OneLine("a\xC3 b\x80 \xC0\xAF \xED\xA0\x80 \xC3\xA9"),
            "a\\xC3 b\\x80 \\xC0\\xAF \\xED\\xA0\\x80 \xC3\xA9");
  EXPECT_EQ(OneLine(OneLine(kRaw)), OneLine(kRaw)) << "escaping twice changes nothing";
}

}  // namespace
}  // namespace mendwell::cli

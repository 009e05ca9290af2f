// The operator's config checker: every problem in words, and refused exactly when the plugin
// refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "config/validate.h"
#include "test_support/sample_config.h"
#include "test_support/scratch.h"
#include "tools/check_config.h"
#include "utf8/path.h"

namespace mendwell::checker {
namespace {

namespace fs = std::filesystem;
using testing::Repeated;
using testing::Replaced;
using testing::TempDir;
using testing::TempFile;

// ---- check-config --------------------------------------------------------------------------

const std::string kGood(mendwell::testing::kConfig);

// Gives each line feed a carriage return before it. The text must have plain line feeds to begin
// with, as one that already ends its lines the Windows way would get a second carriage return.
std::string WindowsLineEnds(const std::string& text) {
  std::string lines;
  // Both arms of the choice must have one type, so the single character is wrapped in a string
  // too.
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

// The words that mark a refusal in the report. Cases list them among their phrases, and the test
// below takes their presence as the checker's verdict on what the plugin does, so a new wording in
// the checker has to be carried over here.
const std::string kRefused = "The plugin refuses this file";
// A control character that a terminal obeys: C0 but the line end and the tab, DEL, C1.
bool HasControl(const std::string& text) {
  // Walks by index, not by character, because the test for C1 has to look at the byte that
  // follows.
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte such as 0xC3 is negative and would count as below 0x20, so
    // ordinary UTF-8 text would be taken for control characters.
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) return true;
    // UTF-8 writes U+0080 to U+009F as 0xC2 followed by a byte from 0x80 to 0x9F, so U+009B is
    // 0xC2 0x9B. The no-break space, 0xC2 0xA0, lies just past that range and passes. The length
    // is tested first, so a 0xC2 at the very end of the text is not looked beyond.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

// `depth` objects one inside the other, the innermost holding `duplicates` keys given twice.
std::string DeepDuplicates(size_t depth, size_t duplicates) {
  // The path to the repeated key is "Deep", then "level" `depth` times, then "twice". For a depth
  // of 100000 that makes 100002 names. The report shows three at each end, so the expected phrase
  // counts 99996 keys between them; for a depth of 2000 it counts 1996.
  std::string deep;
  for (size_t i = 0; i < depth; ++i) deep += "{\"level\": ";
  deep += "{";
  // One round writes the key two times, so 1000 rounds put it 2000 times into one object, which is
  // 1999 repeats after the first. The expected report names 20 of them one by one and sums up the
  // other 1979, and that summary is the last of its 21 problems.
  for (size_t i = 0; i < duplicates; ++i) deep += "\"twice\": 1, \"twice\": 2, ";
  // The "end" entry follows the comma of the last pair, which would otherwise be a trailing comma
  // and a syntax error. After it comes one closing brace for each level opened above.
  deep += "\"end\": 0}" + std::string(depth, '}');
  // The nest goes under a key that nothing reads, beside a good "Mendwell" and "Messages", so the
  // repeated keys are what the checker has to find.
  return Replaced(kGood, "\"Messages\"", "\"Deep\": " + deep + ", \"Messages\"");
}

// Widens each character to two bytes with a zero byte, before it for big-endian and after it for
// little-endian. No byte-order mark is written, so the checker has to recognise the encoding
// without one. The input must be ASCII: a longer UTF-8 sequence would be torn into one unit for
// each of its bytes.
std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string wide;
  for (const char c : ascii) {
    // The braces make a list of two characters, so the zero byte is kept as content. A "{" becomes
    // 00 7B big-endian and 7B 00 little-endian.
    wide += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return wide;
}

// The bytes of one file and what the checker has to make of them. The name becomes part of the
// test's name, so it must be unique in the table and hold no spaces or punctuation.
struct ConfigCase {
  const char* name;
  // A string that knows its length, because some cases hold zero bytes. Where those stand in a
  // literal, the length is given beside it, as in std::string("\0garbage", 8), and has to change
  // together with the literal.
  std::string content;
  // What CheckConfig returns: 0 when the report names no problem, even if it has warnings, and 1
  // when it names at least one. A status of 1 does not mean that the plugin refuses the file: in
  // "TextAfterTheObject" the good first value is all that the plugin reads.
  int status;
  // Texts that must occur in the report, in whatever order. A count is given with its line end, so
  // that "1 problem\n" cannot match inside "21 problems\n".
  std::vector<std::string> phrases;
};
// GoogleTest would print the bytes of the case, padding and all, which valgrind sees as unset.
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class CheckConfigTest : public ::testing::TestWithParam<ConfigCase> {};

// A report is held to three things: the status and phrases of its case, limits that apply whatever
// the file holds, and agreement with the plugin's own validation, worked out here from the same
// bytes. A new case gets the last two checks without asking for them.
TEST_P(CheckConfigTest, TellsTheProblemsInWords) {
  const ConfigCase& c = GetParam();
  const TempFile file(c.content);
  std::ostringstream out;
  EXPECT_EQ(CheckConfig(file.Path(), out), c.status) << out.str();
  for (const std::string& phrase : c.phrases) {
    // Some cases hold a million characters or more, so the report quoted on a failure is cut, or
    // one that echoed its input would flood the test's output.
    EXPECT_NE(out.str().find(phrase), std::string::npos) << "missing \"" << phrase << "\" in\n"
                                                         << out.str().substr(0, 4000);
  }
  // Whatever the file holds, the report is short and safe for a terminal.
  EXPECT_LT(out.str().size(), 8000u) << out.str().substr(0, 4000);
  // HasControl lets the line end and the tab through, as the report uses lines itself. Other
  // control characters have to come out in visible form: an escape character in a key of the file
  // is expected as the four characters \x1B.
  EXPECT_FALSE(HasControl(out.str())) << out.str().substr(0, 4000);

  // Says the plugin refuses a file exactly when the plugin's own read would, in its words.
  bool plugin_refuses = true;
  // The flag starts as true and a text that does not parse throws before it is set, so a syntax
  // error counts as a refusal. That is why the handler below has nothing to do.
  try {
    // Reading from a stream stops after the first JSON value, where json::parse would reject what
    // follows it. The case "TextAfterTheObject" therefore counts as accepted by the plugin here,
    // although the checker reports a problem and returns 1.
    std::istringstream in(c.content);
    nlohmann::json doc;
    in >> doc;
    // The answer is the reason for refusing the document, or no value if the plugin takes it.
    const std::optional<std::string> refusal = ValidateConfig(doc);
    plugin_refuses = refusal.has_value();
    if (refusal) {
      // With the full stop added, the reason must appear whole and close a sentence of the report;
      // a shortened or reworded one fails.
      EXPECT_NE(out.str().find(*refusal + "."), std::string::npos) << out.str();
    }
  } catch (const nlohmann::json::exception&) {
  }
  // Comparing the two as truth values catches both mistakes: a refused file whose report does not
  // say so, and an accepted file whose report claims a refusal.
  EXPECT_EQ(out.str().find(kRefused) != std::string::npos, plugin_refuses) << out.str();
}

const std::string kBadSyntax = Replaced(kGood, "\"/mendwell\"}", "\"/mendwell\",}");
// Takes the place of the "Enabled" entry and brings the correctly written "OwnerOnly" with it, so
// that a case can set the same name in another letter case beside it.
const std::string kOwnerOnly = "\"Enabled\": true, \"OwnerOnly\": true";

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
            {"no problems", "stops once it has taken 2.5 ms (after one box at least)"}},
        ConfigCase{
            "SweepBudgetTiny",
            Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"SweepBudgetMs\": 5e-324"),
            0,
            {"no problems",
             "Warning: \"Mendwell\" -> \"SweepBudgetMs\" is 5e-324 ms, less than one box "
             "takes: every sweep stops after its first box"}},
        ConfigCase{"ChatCommandWithALineBreak",
                   Replaced(kGood, "\"/mendwell\"", "\"/mend\\nwell\""),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"ChatCommand\" holds a control character (U+000A), which "
                    "no player can type"}},
        ConfigCase{"SweepBudgetZero",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"SweepBudgetMs\": 0"),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"SweepBudgetMs\" must be a positive number of milliseconds, "
                    "not the number 0.",
                    kRefused}},
        ConfigCase{
            "SyntaxError",
            Replaced(kGood, "\"ChatCommand\"", "\"ChatCommand\" \"/m\""),
            1,
            {"not valid JSON", "line 2, column",
             "Error reading config: ArkApi/Plugins/Mendwell/config.json is not valid JSON at ",
             "keeps the configuration in use"}},
        ConfigCase{
            "TrailingCommaInAnObject",
            kBadSyntax,
            1,
            {"1 problem\n", "remove the comma after the last entry", "line 2, column",
             "Error reading config: ArkApi/Plugins/Mendwell/config.json is not valid JSON at "}},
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
        ConfigCase{
            "Utf16WithoutByteOrderMark",
            Utf16(kGood, false),
            1,
            {"1 problem\n", "UTF-16 without a byte-order mark", "save it as UTF-8", kRefused}},
        ConfigCase{"Utf16BigEndianWithoutByteOrderMark",
                   Utf16(kGood, true),
                   1,
                   {"1 problem\n", "UTF-16 big-endian without a byte-order mark", kRefused}},
        ConfigCase{"Utf32WithByteOrderMark",
                   std::string("\xFF\xFE\0\0{\0\0\0}\0\0\0", 12),
                   1,
                   {"1 problem\n", "saved as UTF-32 (with a byte-order mark)", kRefused}},
        ConfigCase{"Utf32BigEndianWithoutByteOrderMark",
                   std::string("\0\0\0{\0\0\0}", 8),
                   1,
                   {"1 problem\n", "saved as UTF-32 (big-endian, without a byte-order mark)"}},
        // An edited example: a comment kept and an entry taken out after it.
        ConfigCase{"CommentsAndTrailingCommas",
                   Replaced(Replaced(kGood, "\"/mendwell\"}", "\"/mendwell\", // typed in chat\n}"),
                            "\"Not your box\"", "\"Not your box\", /* \"a\": 1, */"),
                   1,
                   {"3 problems\n", "holds comments (// or /* */), the first at line 2, column 61",
                    "delete them.\n",
                    "a comma after the last entry of an object or a list (parse error at line 3, "
                    "column 1",
                    "a comma after the last entry of an object or a list (parse error at line 11, "
                    "column 3",
                    kRefused}},
        ConfigCase{
            "CommentsAndAnotherSyntaxError",
            Replaced(kGood, "\"Sender\": \"Mendwell\",", "// who\n \"Sender\" \"Mendwell\","),
            1,
            {"2 problems\n", "holds comments", "It is not valid JSON: parse error at line 5"}},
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
        ConfigCase{"NestedAMillionLevelsInOwnerOnly",
                   Replaced(kGood, "\"Enabled\": true",
                            "\"Enabled\": true, \"OwnerOnly\": " + std::string(1000000, '[') +
                                std::string(1000000, ']')),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"OwnerOnly\" must be true or false, not an array", kRefused}},
        ConfigCase{"ADuplicateKeyAHundredThousandLevelsDown",
                   DeepDuplicates(100000, 1),
                   1,
                   {"\"Deep\" -> \"level\" -> \"level\" -> ... 99996 keys ... -> \"level\" -> "
                    "\"level\" -> \"twice\" is given twice"}},
        ConfigCase{
            "ManyDuplicateKeysDeepDown",
            DeepDuplicates(2000, 1000),
            1,
            {"21 problems\n", "... 1996 keys ... -> \"level\" -> \"level\" -> \"twice\" is given",
             "1979 more keys are given twice."}},
        ConfigCase{"ControlCharactersInNames",
                   Replaced(Replaced(kGood, "\"/mendwell\"", "\"/mend\\u001B]0;x\\u0007\""),
                            "\"Messages\"", "\"\\u001B[2J\\u009B1m\": 1, \"Messages\""),
                   1,
                   {"holds a control character (U+001B)", "chat command \"/mend\\x1B]0;x\\x07\".",
                    "Nothing reads \"\\x1B[2J\\u009B1m\"."}},
        ConfigCase{"LongKeysNothingReads",
                   Replaced(kGood, "\"Messages\"",
                            "\"" + std::string(100000, 'k') + "\": 1, \"Messages\""),
                   0,
                   {"no problems", "Nothing reads \"kkkkkkkkkk", "...\" (100000 bytes)."}},
        ConfigCase{"ALongKeyIsCutAfterItsFortiethCharacterWhateverItsBytes",
                   Replaced(kGood, "\"Messages\"",
                            "\"" + Repeated("\xC3\xA9", 41) + "\": 1, \"Messages\""),
                   0,
                   {"Nothing reads \"" + Repeated("\xC3\xA9", 40) + "...\" (82 bytes)."}},
        ConfigCase{"AParseErrorAfterALongText",
                   "{\"Mendwell\": \"" + std::string(1000000, 'a') + "\x01\"}",
                   1,
                   {"1 problem\n", "' (cut at 200 characters).\n",
                    "' (cut at 200 characters) (mendwell-check-config on the file says what to "
                    "change)\"), "
                    "and \"Mendwell.Reload\" answers"}},
        ConfigCase{"OwnerOnlyInLowerCase",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"ownerOnly\": true"),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"OwnerOnly\" is missing (there is \"ownerOnly\", but names "
                    "must match in letter case): the plugin would let any player switch any box.",
                    kRefused}},
        ConfigCase{"SweepBudgetInAnotherCase",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"sweepBudgetMs\": 2"),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"SweepBudgetMs\" is missing (there is "
                    "\"sweepBudgetMs\"",
                    kRefused}},
        ConfigCase{"MessageInAnotherCase",
                   Replaced(kGood, "\"MendwellON\"", "\"MendwellOn\""),
                   1,
                   {"1 problem\n",
                    "\"Messages\" -> \"MendwellON\" is missing (there is "
                    "\"MendwellOn\"",
                    kRefused}},
        ConfigCase{"OwnerOnlyAlsoInAnotherCase",
                   Replaced(kGood, "\"Enabled\": true", kOwnerOnly + ", \"OWNERONLY\": false"),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"OWNERONLY\" differs from \"OwnerOnly\" only in letter case: "
                    "the plugin reads \"OwnerOnly\" and ignores it."}},
        ConfigCase{"TopLevelArray",
                   "[1, 2]",
                   1,
                   {"config.json must hold one object with \"Mendwell\" and \"Messages\", not an "
                    "array.",
                    "Error reading config: config.json must hold one object"}},
        ConfigCase{"OwnerOnly",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"OwnerOnly\": true"),
                   0,
                   {"no problems", "\"Mendwell\" -> \"OwnerOnly\" is true: only a box's own team"}},
        ConfigCase{
            "OwnerOnlyWithoutItsMessage",
            Replaced(Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"OwnerOnly\": true"),
                     ",\n    \"NotYourBox\": \"Not your box\"", ""),
            1,
            {"\"Messages\" -> \"NotYourBox\" is missing: players read \"No message\""}},
        ConfigCase{
            "OwnerOnlyAsText",
            Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"OwnerOnly\": \"yes\""),
            1,
            {"\"Mendwell\" -> \"OwnerOnly\" must be true or false, not the string \"yes\"",
             kRefused}},
        ConfigCase{"LogSwitches",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"LogSwitches\": true"),
                   0,
                   {"no problems", "\"Mendwell\" -> \"LogSwitches\" is true: every switch"}},
        ConfigCase{
            "LogSwitchesAsANumber",
            Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"LogSwitches\": 1"),
            1,
            {"\"Mendwell\" -> \"LogSwitches\" must be true or false, not the number 1", kRefused}},
        ConfigCase{
            "CapWithItsMessage",
            Replaced(Replaced(kGood, "\"Enabled\": true",
                              "\"Enabled\": true, \"MaxBoxesPerTeam\": 20"),
                     "\"Not your box\"", "\"Not your box\", \"TooManyBoxes\": \"{{{} boxes}}\""),
            0,
            {"no problems", "\"Mendwell\" -> \"MaxBoxesPerTeam\" is 20: a team may have"}},
        ConfigCase{
            "CapWithoutItsMessage",
            Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"MaxBoxesPerTeam\": 20"),
            1,
            {"\"Messages\" -> \"TooManyBoxes\" is missing: players read \"No message\""}},
        ConfigCase{"CapMessageWithTwoFields",
                   Replaced(Replaced(kGood, "\"Enabled\": true",
                                     "\"Enabled\": true, \"MaxBoxesPerTeam\": 20"),
                            "\"Not your box\"", "\"Not your box\", \"TooManyBoxes\": \"{} of {}\""),
                   1,
                   {"\"Messages\" -> \"TooManyBoxes\" is not a valid text for the cap"}},
        ConfigCase{
            "CapMessageAsTextForAString",
            Replaced(Replaced(kGood, "\"Enabled\": true",
                              "\"Enabled\": true, \"MaxBoxesPerTeam\": 20"),
                     "\"Not your box\"", "\"Not your box\", \"TooManyBoxes\": \"{:s}\""),
            1,
            {"\"Messages\" -> \"TooManyBoxes\" cannot be the string \"{:s}\": the number may "
             "only be written plainly",
             kRefused}},
        ConfigCase{
            "CapMessageOfAHugeWidth",
            Replaced(kGood, "\"Not your box\"",
                     "\"Not your box\", \"TooManyBoxes\": \"{:>1000000000}\""),
            1,
            {"1 problem\n", "\"TooManyBoxes\" cannot be the string \"{:>1000000000}\"", kRefused}},
        ConfigCase{
            "CapMessageTooWideForTheCheckerToo",
            Replaced(kGood, "\"Not your box\"",
                     "\"Not your box\", \"TooManyBoxes\": \"{0:{0}} {:#x}\""),
            1,
            {"1 problem\n", "\"TooManyBoxes\" cannot be the string \"{0:{0}} {:#x}\"", kRefused}},
        ConfigCase{
            "ChatCommandEmpty",
            Replaced(kGood, "\"/mendwell\"", "\"\""),
            1,
            {"1 problem\n", "\"ChatCommand\" cannot be the string \"\": the host takes", kRefused}},
        ConfigCase{
            "CapZero",
            Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"MaxBoxesPerTeam\": 0"),
            1,
            {"\"Mendwell\" -> \"MaxBoxesPerTeam\" must be a whole number of at least 1, not the "
             "number 0",
             kRefused}},
        ConfigCase{"TextAfterTheObject",
                   std::string(kGood) + "\n{\"Mendwell\": {}}\n",
                   1,
                   {"more text after the end", "line 12, column 1"}},
        // The parser takes a NUL character for the end of its input; the plugin's rule does not.
        ConfigCase{
            "ANulCharacterAndTextAfterTheObject",
            std::string(kGood) + std::string("\0garbage", 8),
            1,
            {"1 problem\n", "more text after the end of the first JSON value, at line 11, column 2",
             "\"\\u0000garbage\": the plugin reads only the first value"}},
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
    [](const auto& param) { return std::string(param.param.name); });

// A file that is not there is a problem, and the words say why it cannot be opened.
TEST(CheckConfig, AMissingFileIsAProblemAndSaysWhy) {
  const TempDir dir;
  // The folder exists and has no config.json, so the first case lacks nothing but the file. The
  // second case's folder "mendwell" is not created, and there the answer has to name the folder,
  // not the file.
  fs::create_directories(dir.Path());
  const struct {
    fs::path file;
    std::string why;
  } cases[] = {
      {dir.Path() / "config.json", "cannot open it: there is no such file."},
      {dir.Path() / "mendwell" / "config.json",
       "cannot open it: there is no folder " + utf8::Utf8Name(dir.Path() / "mendwell") + "."},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    // A missing file counts as a problem like one in its content, so the status is 1 and not the 2
    // of a file too large to read.
    EXPECT_EQ(CheckConfig(c.file, out), 1);
    EXPECT_NE(out.str().find(c.why), std::string::npos) << out.str();
    // Beside its own reason the report gives the plugin's words, which name config.json without
    // the path.
    EXPECT_NE(out.str().find("Can't open config.json"), std::string::npos) << out.str();
  }
}

// What the plugin does with it, in the plugin's own words, and never a wait at the open.
TEST(CheckConfig, AFileThatIsNoRegularFileIsRefusedAsThePluginRefusesIt) {
  const TempDir dir;
  // This makes a folder that is itself called config.json. On POSIX systems a folder can be opened
  // for reading and fails at the first read, so a failed open alone would not tell it from a file.
  fs::create_directories(dir.Path() / "config.json");
  std::vector<fs::path> files = {dir.Path() / "config.json"};
#if !defined(_WIN32)
  // Opening a pipe for reading waits until something opens it for writing, and nothing does so
  // here. A checker that opened the path before looking at its type would hang this test. Windows
  // has no mkfifo, so only the folder is tried there.
  ASSERT_EQ(mkfifo((dir.Path() / "fifo.json").c_str(), 0600), 0);
  files.push_back(dir.Path() / "fifo.json");
#endif
  for (const fs::path& file : files) {
    std::ostringstream out;
    EXPECT_EQ(CheckConfig(file, out), 1);
    // The part up to the closing quote is the message expected in the plugin's log, and the rest
    // is the checker's own sentence. It is the same for both kinds of path, since the plugin's
    // message does not tell them apart.
    EXPECT_NE(out.str().find("\"Error reading config: Can't open config.json: it is not a regular "
                             "file\" and does not load"),
              std::string::npos)
        << out.str();
    // Here the checker does tell the two apart. Only the folder is called config.json, so the file
    // name is enough to choose the expected words.
    EXPECT_NE(out.str().find(file.filename() == "config.json"
                                 ? "cannot open it: it is a folder."
                                 : "cannot open it: it is no regular file (a pipe or device)."),
              std::string::npos)
        << out.str();
  }
}

// No config.json is that large: the checker does not try to hold it, and says so.
TEST(CheckConfig, AFileLargerThanAnyConfigIsNotRead) {
  const TempFile file(kGood);
  // The limit is 16 * 1024 * 1024 = 16777216 bytes, and one byte more makes the smallest file
  // beyond it. Growing the file keeps the good config at its start and fills the rest with zero
  // bytes.
  fs::resize_file(file.Path(), 16 * 1024 * 1024 + 1);
  std::ostringstream out;
  // The content was not judged, so the status is neither the 0 of a good file nor the 1 of one
  // with problems.
  EXPECT_EQ(CheckConfig(file.Path(), out), 2);
  // Both sizes are given in bytes, because in MiB a file one byte too large would look as if it
  // were exactly at the limit.
  EXPECT_NE(out.str().find("it holds 16777217 bytes, more than the 16777216 (16 MiB) the checker "
                           "reads"),
            std::string::npos)
      << out.str();
}

// A path named outside ASCII (and outside Windows' ANSI code page) is read, and named in UTF-8.
TEST(CheckConfig, AFileNamedOutsideAsciiIsReadAndNamedInUtf8) {
  const TempDir dir;
  // The last six bytes are two characters in UTF-8, written as escapes so that the name does not
  // depend on the encoding in which a compiler reads the source.
  const std::string name = "folder-\xE4\xB8\xAD\xE6\x96\x87";
  // The name is converted explicitly because on Windows a path built straight from a std::string
  // is read in the system's narrow encoding, which would give a different name. The parts joined
  // to it are a path already and plain ASCII.
  const fs::path file = dir.Path() / utf8::PathFromUtf8(name) / "config.json";
  // Writing a file does not create the folder it lies in, so that has to be made first.
  fs::create_directories(file.parent_path());
  // Stops the test if the file could not be written; otherwise the checks below would fail over a
  // missing file and say nothing about how the path is named.
  ASSERT_TRUE(testing::WriteAll(file, kGood));
  std::ostringstream out;
  EXPECT_EQ(CheckConfig(file, out), 0) << out.str();
  // Searching backwards from position 0 can match only at the very start, so the report has to
  // open with the path and the verdict.
  EXPECT_EQ(out.str().rfind(utf8::Utf8Name(file) + ": no problems", 0), 0u) << out.str();
  // Looks for the original bytes as well. The check above builds its expected text with Utf8Name,
  // so a fault there that garbled both sides alike would pass it, but not this one.
  EXPECT_NE(out.str().find(name), std::string::npos) << out.str();
}

// The path comes from the macro MENDWELL_SHIPPED_CONFIG. The checker counts comments as a problem
// and returns 1 for them, as the case "Comments" shows, so a status of 0 also means that the file
// at that path holds none.
TEST(CheckConfig, TheShippedExampleWorksOnceItsCommentsAreGone) {
  std::ostringstream out;
  EXPECT_EQ(CheckConfig(MENDWELL_SHIPPED_CONFIG, out), 0) << out.str();
  // Shows that the command was read from the example and is the same "/mendwell" that the sample
  // config uses.
  EXPECT_NE(out.str().find("chat command \"/mendwell\""), std::string::npos) << out.str();
}

}  // namespace
}  // namespace mendwell::checker

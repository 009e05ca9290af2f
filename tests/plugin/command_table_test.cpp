// The admin commands' table against every place that lists the commands, and each row as the host
// runs it: on the console and over RCON, refused to players who are not admins, its failure
// logged under its own words.
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "plugin/commands.h"
#include "plugin/lifecycle.h"

namespace mendwell::testing {
namespace {

using Names = std::vector<std::string>;

Names RowNames() {
  Names names;
  for (const AdminCommand& command : AdminCommands()) names.emplace_back(command.name);
  return names;
}

std::string FileText(const char* path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.is_open()) << path;
  return {std::istreambuf_iterator<char>(file), {}};
}

// The names in backticks inside the parentheses after `opening`, in their order.
Names QuotedAfter(std::string_view text, std::string_view opening) {
  const size_t start = text.find(opening);
  if (start == std::string_view::npos) return {};
  const std::string_view list =
      text.substr(start + opening.size(), text.find(')', start) - start - opening.size());
  Names names;
  for (size_t at = list.find('`'); at != std::string_view::npos;) {
    const size_t end = list.find('`', at + 1);
    if (end == std::string_view::npos) break;
    names.emplace_back(list.substr(at + 1, end - at - 1));
    at = list.find('`', end + 1);
  }
  return names;
}

// Adding a command is its row and its handler; each of these places is then told of it, and a
// place left out fails here.
TEST(CommandTableTest, EveryPlaceThatListsTheCommandsListsTheRows) {
  const Names rows = RowNames();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size()) << "a row twice";

  Names registered;  // tests/plugin/fixture.cpp's LoadRegistrations, the console and RCON pairs
  const std::vector<Registered> made = LoadRegistrations();
  for (size_t i = 0; i + 1 < made.size(); i += 2) {
    if (made[i].kind != "console") break;
    EXPECT_EQ(made[i + 1].kind, "rcon") << made[i].name;
    EXPECT_EQ(made[i + 1].name, made[i].name);
    registered.push_back(made[i].name);
  }
  EXPECT_EQ(registered, rows) << "tests/plugin/fixture.cpp's LoadRegistrations";

  const std::string dictionary = FileText(MENDWELL_FUZZ_COMMANDS_DICT);
  for (const std::string& name : rows) {
    EXPECT_NE(dictionary.find("\"" + name + "\"\n"), std::string::npos)
        << "fuzz/commands.dict names " << name;
  }

  EXPECT_EQ(QuotedAfter(FileText(MENDWELL_README), "Every Mendwell console command ("), rows)
      << "README's list of the commands";
}

class CommandRowTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Load();
  }
};

// Each row is registered twice from itself, and runs as its kind would: the gate on a player's
// console, an answer over RCON, and what it throws logged under its failure words.
TEST_F(CommandRowTest, EachRowRunsOnTheConsoleAndOverRconAndLogsItsFailureUnderItsWords) {
  auto* player = world_.AddPlayer("player");
  for (const AdminCommand& command : AdminCommands()) {
    SCOPED_TRACE(command.name);
    player->ServerMessages.clear();
    ASSERT_TRUE(host_.Registry().Console(player, command.name));
    ASSERT_EQ(player->ServerMessages.size(), 1u);
    EXPECT_EQ(player->ServerMessages[0].text, std::string(command.name) + " is for admins only");

    ASSERT_TRUE(host_.Rcon().Send(command.name));
    EXPECT_EQ(host_.Rcon().Answers().size(), 1u);
  }

  host_.Members().Hide("RCONClientConnection.SendMessageW");
  for (const AdminCommand& command : AdminCommands()) {
    SCOPED_TRACE(command.name);
    host_.Log().Clear();
    ASSERT_TRUE(host_.Rcon().Send(command.name));
    EXPECT_EQ(PluginLogAt(standin::kLogError),
              Names{std::string(command.failure) +
                    ": Game member not found: RCONClientConnection.SendMessageW"});
  }
}

}  // namespace
}  // namespace mendwell::testing

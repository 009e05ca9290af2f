// The script's expect command: each form looks at the world now or at what the latest step did.
#include <cmath>

#include "sim/game_side.h"
#include "sim/script_words.h"
#include "standin/control.h"

namespace mendwell::sim {
namespace {

// An empty Found means the expectation is met. A mismatch returns only the found text, because
// Runner::Execute prints the line itself, with the expected text, next to it.
Found Compare(const std::string& expected, const std::string& found) {
  return expected == found ? Found() : Found(Quoted(found));
}

// Works in two stages, as the other forms do: the words are taken while the script is parsed, and
// the returned closure looks at the world when the line runs. The container is therefore looked up
// late, so it can be one that an earlier line of the same script creates. The closure holds copies
// of the words, since the Args it came from is gone by then.
Expectation ExpectDesc(Args& args) {
  const std::string container = args.Word("<container>");
  const std::string text = args.Word("\"<text>\"");
  args.End();
  return [=](Server& server) {
    return Compare(text, standin::world().DescriptiveName(server.Container(container)));
  };
}

Expectation ExpectBox(Args& args) {
  const std::string container = args.Word("<container>");
  const std::string text = args.Word("\"<text>\"");
  args.End();
  return [=](Server& server) {
    return Compare(text, standin::world().BoxName(server.Container(container)));
  };
}

Expectation ExpectDurability(Args& args) {
  const std::string container = args.Word("<container>");
  const std::string item = args.Word("<item>");
  // Parsed as a double, while the game's value is a float, so the two can differ slightly even for
  // the same written number.
  const double durability = Number(args, "<n>", args.Word("<n>"));
  args.End();
  return [=](Server& server) -> Found {
    const float found = server.Item(container, item)->Durability;
    // Anything closer than 0.001 counts as equal: for an expected 80, a found 79.9995 passes and
    // 79.99 fails. A NaN fails too, since each comparison with it is false.
    if (std::fabs(found - durability) < 1e-3) return std::nullopt;
    return fmt::format("{:g}", found);
  };
}

Expectation ExpectRequests(Args& args) {
  const std::string container = args.Word("<container>");
  // The least value of 0 makes a negative count a parse error instead of an expectation that can't
  // be met.
  const int64_t count = Whole(args, "<n>", args.Word("<n>"), 0);
  args.End();
  return [=](Server& server) -> Found {
    const int found = server.RepairRequests(container);
    // The int is widened to int64_t for the comparison, so an expected count beyond int's range
    // simply doesn't match; it can't wrap round to a small one.
    if (found == count) return std::nullopt;
    return fmt::format("{} repair requests", found);
  };
}

// Sender first, then text, both quoted: the order in which expect reply takes them.
std::string DescribeReply(const standin::ChatReply& reply) {
  return Quoted(reply.sender) + " " + Quoted(reply.text);
}

// Prints the text and then the four channels in the order expect server takes them. The bold mark
// is extra information, as ExpectServer compares only text and colour.
std::string DescribeMessage(const standin::ServerMessage& message) {
  return fmt::format("{} {:g} {:g} {:g} {:g}{}", Quoted(message.text), message.color.R,
                     message.color.G, message.color.B, message.color.A,
                     message.bold ? " bold" : "");
}

// Looks at the last reply whichever step brought it, so it can still be met several steps later.
// ExpectNoReply, by contrast, looks only at the latest step.
Expectation ExpectReply(Args& args) {
  const std::string player = args.Word("<player>");
  const std::string sender = args.Word("\"<sender>\"");
  const std::string text = args.Word("\"<text>\"");
  args.End();
  return [=](Server& server) -> Found {
    const AShooterPlayerController* target = server.Player(player);
    // Must come before back(), which needs at least one element.
    if (target->Replies.empty()) return "no reply at all";
    const standin::ChatReply& last = target->Replies.back();
    if (last.sender == sender && last.text == text) return std::nullopt;
    return DescribeReply(last);
  };
}

Expectation ExpectNoReply(Args& args) {
  const std::string player = args.Word("<player>");
  args.End();
  return [=](Server& server) -> Found {
    // Runner calls BeginStep for steps and not for expectations, so several expect lines in a row
    // all judge the same step.
    const auto replies = server.RepliesThisStep(server.Player(player));
    if (replies.empty()) return std::nullopt;
    return "the reply " + DescribeReply(replies.back());
  };
}

Expectation ExpectServer(Args& args) {
  const std::string player = args.Word("<player>");
  const std::string text = args.Word("\"<text>\"");
  float color[4];
  for (float& channel : color) {
    // Each of the four words goes by the same name, so a missing or malformed channel is reported
    // with the whole group. The value is narrowed to float, the type it is compared in.
    channel = static_cast<float>(Number(args, "<r> <g> <b> <a>", args.Word("<r> <g> <b> <a>")));
  }
  args.End();
  // Capturing by value copies the whole color array into the closure, so it outlives this
  // function's local.
  return [=](Server& server) -> Found {
    const AShooterPlayerController* target = server.Player(player);
    if (target->ServerMessages.empty()) return "no server message at all";
    const standin::ServerMessage& last = target->ServerMessages.back();
    const float found[4] = {last.color.R, last.color.G, last.color.B, last.color.A};
    bool same = last.text == text;
    // Text must match exactly, but each channel may be off by less than 0.001: for 0.5, a found
    // 0.5005 passes and 0.502 fails.
    for (int i = 0; i < 4; ++i) same = same && std::fabs(found[i] - color[i]) < 1e-3f;
    if (same) return std::nullopt;
    return DescribeMessage(last);
  };
}

Expectation ExpectNoServer(Args& args) {
  const std::string player = args.Word("<player>");
  args.End();
  return [=](Server& server) -> Found {
    const auto messages = server.ServerMessagesThisStep(server.Player(player));
    if (messages.empty()) return std::nullopt;
    return "the server message " + DescribeMessage(messages.back());
  };
}

Expectation ExpectLog(Args& args) {
  const std::string text = args.Word("\"<text>\"");
  args.End();
  return [=](Server& server) -> Found {
    const auto lines = server.LogThisStep();
    // Collects the lines passed over during the search, so that a failure can show everything the
    // step wrote. It is dropped as soon as one line holds the text.
    std::string written;
    for (const standin::LogLine& line : lines) {
      if (line.formatted.find(text) != std::string::npos) return std::nullopt;
      written += "\n          " + line.formatted;
    }
    return lines.empty() ? "the step wrote no log line" : "only these log lines:" + written;
  };
}

Expectation ExpectNoLog(Args& args) {
  const std::string text = args.Word("\"<text>\"");
  args.End();
  return [=](Server& server) -> Found {
    // Stops at the first line that holds the text and reports that one. A step that logged nothing
    // meets the expectation.
    for (const standin::LogLine& line : server.LogThisStep()) {
      if (line.formatted.find(text) != std::string::npos) return "the log line " + line.formatted;
    }
    return std::nullopt;
  };
}

Expectation ExpectRcon(Args& args) {
  const std::string text = args.Word("\"<text>\"");
  args.End();
  return [=](Server&) -> Found {
    // The answers come from the host and not from the Server, whose parameter is unused here.
    const std::vector<std::string>& answers = game::RconAnswers();
    std::string sent;
    for (const std::string& answer : answers) {
      if (answer.find(text) != std::string::npos) return std::nullopt;
      sent += "\n          " + Quoted(answer);
    }
    return answers.empty() ? "no answer to the latest RCON command" : "only these answers:" + sent;
  };
}

Expectation ExpectLoaded(Args& args) {
  const std::string plugin = args.Word("<plugin>");
  const std::string answer = args.Word("yes or no");
  // Checked while parsing, so a misspelt answer is a script error and not a failed expectation.
  if (answer != "yes" && answer != "no") throw args.Error("loaded takes yes or no");
  args.End();
  const bool loaded = answer == "yes";
  return [=](Server&) -> Found {
    if (game::IsLoaded(plugin) == loaded) return std::nullopt;
    // Reached only on a mismatch, so the message states the opposite of what was expected: with
    // yes expected, the plugin "is not loaded".
    return plugin + (loaded ? " is not loaded" : " is loaded");
  };
}

Expectation ExpectAllocator(Args& args) {
  if (args.Word("balanced") != "balanced")
    throw args.Error("the form is: expect allocator balanced");
  args.End();
  return [](Server& server) -> Found {
    const standin::Allocator& allocator = standin::allocator();
    // Bad frees are reported ahead of the block count, so a run with both problems shows the first
    // bad free.
    if (!allocator.Errors().empty()) {
      return fmt::format("{} bad frees; the first: {}", allocator.Errors().size(),
                         allocator.Errors().front());
    }
    // The live blocks must equal this sum exactly, so too few fail as well as too many. With 12
    // held by the world and 3 by the host, 17 live blocks fail as "17 live blocks, of which the
    // world and the host hold 15".
    const size_t held = server.WorldBlocks() + game::HostBlocks();
    if (allocator.LiveBlocks() == held) return std::nullopt;
    return fmt::format("{} live blocks, of which the world and the host hold {}",
                       allocator.LiveBlocks(), held);
  };
}

struct ExpectForm {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
  // Takes the words after the form's name and must call End() itself, or surplus words go
  // unnoticed.
  Expectation (*parse)(Args&);
};

// Both ParseExpect and ExpectationHelp walk this table, so a new form needs only its parser and a
// row here. The help lists the forms in this order.
constexpr ExpectForm kExpectForms[] = {
    {"desc", "expect desc <container> \"<text>\"", "its DescriptiveName now", ExpectDesc},
    {"box", "expect box <container> \"<text>\"", "its BoxName now", ExpectBox},
    {"durability", "expect durability <container> <item> <n>", "the item's durability now",
     ExpectDurability},
    {"requests", "expect requests <container> <n>",
     "ServerRepairItem calls on its inventory since the run began, across restarts",
     ExpectRequests},
    {"reply", "expect reply <player> \"<sender>\" \"<text>\"",
     "the last chat reply the player has received", ExpectReply},
    {"noreply", "expect noreply <player>", "the latest step sent the player no chat reply",
     ExpectNoReply},
    {"server", "expect server <player> \"<text>\" <r> <g> <b> <a>",
     "the last server message the player has received, with its linear colour", ExpectServer},
    {"noserver", "expect noserver <player>", "the latest step sent the player no server message",
     ExpectNoServer},
    {"log", "expect log \"<text>\"", "a log line written during the latest step holds the text",
     ExpectLog},
    {"nolog", "expect nolog \"<text>\"", "no log line of the latest step holds the text",
     ExpectNoLog},
    {"rcon", "expect rcon \"<text>\"",
     "an answer the plugin sent to the latest RCON command holds the text", ExpectRcon},
    {"loaded", "expect loaded <plugin> yes|no",
     "whether the host holds the plugin's module; a plugin whose load failed is not loaded",
     ExpectLoaded},
    {"allocator", "expect allocator balanced",
     "no bad free so far, and every live block of the game's allocator is held by the world "
     "(names, item lists, craft queues); a loaded plugin that has tracked a box holds its list, "
     "so check with the plugins unloaded",
     ExpectAllocator},
};

}  // namespace

Parsed ParseExpect(Args& args, const Context&) {
  const std::string form = args.Word("what to expect");
  for (const ExpectForm& candidate : kExpectForms) {
    if (candidate.name != form) continue;
    // Sub moves the unused words into a new Args and marks them used in the old one, so a later
    // End() on args finds nothing left over. The longer command name makes errors name the form,
    // such as "expect durability: missing <n>".
    Args rest = args.Sub(args.Command() + " " + form);
    Parsed parsed;
    // Parsed starts out as kStep, and its step function stays empty here, so the kind has to be
    // set for the line to be judged as an expectation.
    parsed.kind = Line::Kind::kExpect;
    parsed.expect = candidate.parse(rest);
    return parsed;
  }
  throw args.Error(fmt::format("unknown expectation \"{}\" (\"help\" lists them)", form));
}

std::string ExpectationHelp() {
  std::string text;
  for (const ExpectForm& form : kExpectForms) {
    text += fmt::format("  {}\n      {}\n", form.usage, form.help);
  }
  return text;
}

}  // namespace mendwell::sim

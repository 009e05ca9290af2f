// The script language of mendwell-sim: one command a line, parsed whole before anything runs.
#include "sim/script.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <utility>

#include <fmt/format.h>

#include "sim/quoting.h"
#include "sim/text_file.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

using Found = std::optional<std::string>;
using Expectation = std::function<Found(Server&)>;

// ---- Words of a line ---------------------------------------------------------------------

struct Token {
  // Left empty when the word has no name, so keyed tells the two forms apart.
  std::string key;  // before the '=' of key=value
  // Holds the text after unescaping, without the surrounding quotes.
  std::string value;
  bool keyed = false;
  // Set for desc="Tool box" as well as for a bare "Tool box". Flag() and the command lookup read
  // it, so that a quoted word is never taken for a keyword.
  bool quoted = false;

  // Puts name=value back together but not the quotes or escapes: desc="Tool box" comes back as
  // desc=Tool box.
  std::string Text() const { return keyed ? key + "=" + value : value; }
};

// A carriage return counts as space, so a script with Windows line ends parses the same as one
// without them.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits one line into tokens in a single pass. It keeps only a view, so the text must outlive it,
// and pos_ moves forward only, so one object serves for one call of Tokens().
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view line) : line_(line) {}

  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    while (true) {
      while (pos_ < line_.size() && IsSpace(line_[pos_])) ++pos_;
      // A # here ends the line. Next() stops a bare word at # too, so crate#note gives the token
      // crate and drops the rest; inside quotes a # is ordinary text.
      if (pos_ >= line_.size() || line_[pos_] == '#') return tokens;
      // Next() starts on a character that is neither space nor #, so it consumes at least one or
      // throws, and the loop is sure to end.
      tokens.push_back(Next());
    }
  }

 private:
  // Tells three shapes apart by where the quote stands: a text that opens with one, name="text",
  // and a bare word that may hold name=value.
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
    // Only the first = splits, so a=b=c has the key a and the value b=c.
    const size_t equals = word.find('=');
    if (pos_ < line_.size() && line_[pos_] == '"') {
      // The quote must come straight after the word's first =, with a name before it. For
      // desc="Tool box" the word is desc= with equals 4 and size 5, which passes; ab"c", ="c" and
      // a=b="c" are refused. With no = at all, npos differs from size - 1, so that case is caught
      // here as well.
      if (equals != word.size() - 1 || equals == 0) {
        throw ScriptError("a \" may open a text or follow name=, as in desc=\"Tool box\"");
      }
      token.keyed = token.quoted = true;
      token.key = word.substr(0, equals);
      token.value = QuotedText();
      return token;
    }
    // A word that begins with = has no name and stays a plain word, while desc= is keyed with an
    // empty value.
    if (equals != std::string::npos && equals > 0) {
      token.keyed = true;
      token.key = word.substr(0, equals);
      token.value = word.substr(equals + 1);
    } else {
      token.value = word;
    }
    return token;
  }

  // Starts with pos_ on the opening quote and leaves it just past the closing one.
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
    // Refuses "a"b, which could otherwise be read as one word or as two. A # may follow directly,
    // since it starts a comment.
    if (pos_ < line_.size() && !IsSpace(line_[pos_]) && line_[pos_] != '#') {
      throw ScriptError("a closing \" must be followed by a space");
    }
    return text;
  }

  std::string_view line_;
  size_t pos_ = 0;
};

// The arguments of one command: positional words in order, then options and flags in any order.
class Args {
 public:
  // used_ takes its size from the member tokens_, because the parameter has been moved from by
  // then. Members are initialised in the order they are declared, so tokens_ must stay declared
  // before used_.
  Args(std::string command, std::vector<Token> tokens)
      : command_(std::move(command)), tokens_(std::move(tokens)), used_(tokens_.size(), false) {}

  const std::string& Command() const { return command_; }

  std::string Word(std::string_view what) {
    if (auto word = MaybeWord()) return *word;
    throw Error(fmt::format("missing {}", what));
  }

  // Takes the first unused word that is not name=value, so options may stand before, between or
  // after the positional words. A quoted text counts as a word.
  std::optional<std::string> MaybeWord() {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (!used_[i] && !tokens_[i].keyed) {
        used_[i] = true;
        return tokens_[i].value;
      }
    }
    return std::nullopt;
  }

  // A quoted word is no flag. One call takes one occurrence, so a flag written twice leaves the
  // second for End() to refuse.
  bool Flag(std::string_view name) {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (!used_[i] && !tokens_[i].keyed && !tokens_[i].quoted && tokens_[i].value == name) {
        used_[i] = true;
        return true;
      }
    }
    return false;
  }

  // Takes the first match only; a repeated option stays unused and makes End() fail.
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
    // Every token is marked used here, so what is left over is checked by End() on the returned
    // Args, not on this one.
    std::vector<Token> rest;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (!used_[i]) rest.push_back(tokens_[i]);
      used_[i] = true;
    }
    return Args(std::move(command), std::move(rest));
  }

  // Every word left, each as written.
  std::vector<std::string> Remaining() {
    // Texts lose their quotes here, which is what lets repeat take each quoted command as one
    // whole string.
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
    // Spaces between words shrink to one, while those inside a quoted text are kept: hello   there
    // becomes "hello there".
    for (const std::string& word : Remaining()) text += (text.empty() ? "" : " ") + word;
    if (text.empty()) throw Error(fmt::format("missing {}", what));
    return text;
  }

  // Called once a parser has taken all it knows. Whatever is still unused is a typo or a surplus
  // word, and is reported at parse time instead of being ignored.
  void End() {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (used_[i]) continue;
      throw Error(tokens_[i].keyed ? fmt::format("unknown option {}=", tokens_[i].key)
                                   : fmt::format("unexpected {}", Quoted(tokens_[i].value)));
    }
  }

  // Builds the exception without throwing it; callers write throw args.Error(...). The command's
  // name goes in front, and ParseScript adds the line number.
  ScriptError Error(const std::string& text) const {
    return ScriptError(fmt::format("{}: {}", command_, text));
  }

 private:
  std::string command_;
  std::vector<Token> tokens_;
  std::vector<bool> used_;
};

// The whole text must be digits with an optional minus. "12x" stops early and fails on the end
// check, an empty text or one too big for int64_t fails with an error code, and a value below
// least is refused with the same message.
int64_t Whole(const Args& args, std::string_view what, const std::string& text, int64_t least) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least) {
    throw args.Error(
        fmt::format("{} must be a whole number of at least {}, not \"{}\"", what, least, text));
  }
  return value;
}

double Number(const Args& args, std::string_view what, const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads inf and nan as numbers, so isfinite is needed to keep them out of
  // durabilities and colours.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw args.Error(fmt::format("{} must be a number, not \"{}\"", what, text));
  }
  return value;
}

// ---- Commands ----------------------------------------------------------------------------

struct Context {
  // Handed on by repeat, so that the commands inside it carry the number of the line they stand
  // on.
  int number;
  const fs::path& base;
};

// What a command's parser returns: step is filled for kStep, expect for kExpect, and neither for
// kQuit. ParseLine adds the number and text to make a Line.
struct Parsed {
  Line::Kind kind = Line::Kind::kStep;
  bool echo = true;
  std::function<void(Server&)> step;
  Expectation expect;
};

// The function given here outlives the parse, so it must capture by value; Args and Context are
// gone when it runs.
Parsed Step(std::function<void(Server&)> step) {
  Parsed parsed;
  parsed.step = std::move(step);
  return parsed;
}

// A file to copy from (relative to the script), a text to write, or nothing: delete the file.
struct FileSource {
  std::optional<fs::path> file;
  std::optional<std::string> text;
};

FileSource ParseFileSource(Args& args, const fs::path& base) {
  FileSource source;
  // Exactly one of text= and the word may be given. The word none sets neither field, which stands
  // for deletion.
  source.text = args.Option("text");
  const std::optional<std::string> word = args.MaybeWord();
  if (word && source.text) throw args.Error("give a file, none or text=, only one of them");
  if (!word && !source.text) throw args.Error("missing <file>, none or text=\"...\"");
  // An absolute path replaces base altogether, as operator/ does for paths. The file is not opened
  // yet, so a missing one shows up only when the step runs.
  if (word && *word != "none") source.file = base / *word;
  args.End();
  return source;
}

// Runs with the step, so it sees the file as it is at that moment, even if it changed after the
// script was parsed.
std::optional<std::string> Content(const FileSource& source) {
  if (source.text) return source.text;
  if (!source.file) return std::nullopt;
  std::optional<std::string> content = ReadTextFile(*source.file);
  // Returning nothing here would pass for none and mean deletion, so an unreadable file has to be
  // an error.
  if (!content) throw ScriptError("cannot read " + source.file->string());
  return content;
}

Parsed ParseContainer(Args& args, const Context&) {
  const std::string id = args.Word("<id>");
  standin::ContainerSetup setup;
  setup.desc = args.Option("desc").value_or("");
  setup.box = args.Option("box").value_or("");
  // The setup's own initial value is the fallback, so the defaults live in ContainerSetup alone.
  // The same holds for the two options below.
  setup.remote = args.YesNo("remote", setup.remote);
  setup.repairing = args.YesNo("repairing", setup.repairing);
  setup.inventory = args.YesNo("inventory", setup.inventory);
  if (auto resources = args.Option("resources")) {
    setup.resources = Whole(args, "resources=", *resources, 0);
  }
  args.End();
  return Step([id, setup](Server& server) { server.AddContainer(id, setup); });
}

Parsed ParseItem(Args& args, const Context&) {
  const std::string container = args.Word("<container>");
  const std::string id = args.Word("<item>");
  standin::ItemSetup setup;
  if (auto durability = args.Option("durability")) {
    // For 50/100 the slash is at index 2, giving 50 as the current durability and 100 as the
    // maximum. Both halves must be numbers, so 50/ is refused.
    const size_t slash = durability->find('/');
    if (slash == std::string::npos) throw args.Error("durability= takes <current>/<max>");
    setup.durability =
        static_cast<float>(Number(args, "durability=", durability->substr(0, slash)));
    setup.max_durability =
        static_cast<float>(Number(args, "durability=", durability->substr(slash + 1)));
  }
  // Flags are read after the two ids. In the other order, an item whose id is blueprint would be
  // taken for the flag.
  setup.blueprint = args.Flag("blueprint");
  setup.engram = args.Flag("engram");
  setup.repairing = args.Flag("repairing");
  setup.unrepairable = args.Flag("unrepairable");
  if (auto cost = args.Option("cost")) setup.cost = Whole(args, "cost=", *cost, 0);
  // A repair takes at least one second, whereas a cost of 0 is allowed.
  if (auto time = args.Option("time")) setup.seconds = Whole(args, "time=", *time, 1);
  args.End();
  return Step([=](Server& server) { server.AddItem(container, id, setup); });
}

Parsed ParseQueue(Args& args, const Context&) {
  const std::string container = args.Word("<container>");
  const std::string item = args.Word("<item>");
  args.End();
  // The ids are looked up when the step runs, not when it is parsed, so an unknown id gets through
  // ParseScript and can only fail during the run. The other commands that name actors work the
  // same way.
  return Step([=](Server& server) {
    standin::world().Queue(server.Container(container), server.Item(container, item));
  });
}

Parsed ParseWear(Args& args, const Context&) {
  const std::string container = args.Word("<container>");
  const std::string item = args.Word("<item>");
  // Word() hands out words in order, so this must come after the container and the item have been
  // taken.
  const auto durability =
      static_cast<float>(Number(args, "<durability>", args.Word("<durability>")));
  args.End();
  return Step([=](Server& server) { server.Item(container, item)->Durability = durability; });
}

Parsed ParseCreature(Args& args, const Context&) {
  const std::string id = args.Word("<id>");
  args.End();
  return Step([id](Server& server) { server.AddCreature(id); });
}

Parsed ParsePlayer(Args& args, const Context&) {
  const std::string id = args.Word("<id>");
  const bool character = args.YesNo("character", true);
  args.End();
  return Step([=](Server& server) { server.AddPlayer(id, character); });
}

Parsed ParseAim(Args& args, const Context&) {
  const std::string player = args.Word("<player>");
  const std::string target = args.Word("<actor> or nothing");
  args.End();
  return Step([=](Server& server) {
    standin::World& world = standin::world();
    AShooterPlayerController* aiming = server.Player(player);
    if (!world.HasCharacter(aiming)) throw ScriptError(player + " has no character to aim with");
    // The word nothing is reserved: an actor with that id cannot be aimed at. The cast below
    // yields null for a null actor, so clearing the aim skips the player case.
    AActor* actor = target == "nothing" ? nullptr : server.Actor(target);
    // Aiming at a player means aiming at the character it plays.
    if (auto* other = dynamic_cast<AShooterPlayerController*>(actor)) {
      actor = dynamic_cast<AActor*>(world.Resolve(other->Character));
    }
    world.Aim(aiming, actor);
  });
}

Parsed ParseDestroy(Args& args, const Context&) {
  const std::string id = args.Word("<actor>");
  args.End();
  return Step([id](Server& server) { standin::world().Destroy(server.Actor(id)); });
}

Parsed ParseRename(Args& args, const Context&) {
  const std::string container = args.Word("<container>");
  const std::optional<std::string> desc = args.Option("desc");
  const std::optional<std::string> box = args.Option("box");
  // Absent and empty differ: desc="" sets an empty name, while leaving desc out keeps the name as
  // it is.
  if (!desc && !box) throw args.Error("missing desc=\"<text>\" or box=\"<text>\"");
  args.End();
  return Step([=](Server& server) {
    APrimalStructureItemContainer* target = server.Container(container);
    // The two names take different paths: the descriptive name goes through the world's Rename,
    // the box name is assigned straight to the container's field.
    if (desc) standin::world().Rename(target, *desc);
    if (box) standin::AssignString(target->BoxName, *box);
  });
}

Parsed ParseChat(Args& args, const Context&) {
  const std::string player = args.Word("<player>");
  // Rest() uses up every word left and fails if there is no text, so End() is not needed here.
  const std::string text = args.Rest("<text>");
  return Step([=](Server& server) { standin::host().Chat(server.Player(player), text); });
}

Parsed ParseConsole(Args& args, const Context&) {
  const std::string player = args.Word("<player> or -");
  const std::string text = args.Rest("<text>");
  return Step([=](Server& server) {
    AShooterPlayerController* caller = player == "-" ? nullptr : server.Player(player);
    // A console line that nothing takes is reported in the output but does not fail the step, so
    // the run goes on.
    if (!standin::host().Console(caller, text)) {
      standin::host().Print("[console] no command takes: " + text);
    }
  });
}

Parsed ParseTick(Args& args, const Context&) {
  const std::optional<std::string> word = args.MaybeWord();
  // With no word one second passes. 0 is accepted, a negative number is not.
  const int64_t seconds = word ? Whole(args, "<seconds>", *word, 0) : 1;
  args.End();
  return Step([seconds](Server&) { standin::host().Advance(static_cast<int>(seconds)); });
}

Parsed ParseConfig(Args& args, const Context& context) {
  const FileSource source = ParseFileSource(args, context.base);
  return Step([source](Server& server) { server.WritePluginFile("config.json", Content(source)); });
}

Parsed ParsePluginInfo(Args& args, const Context& context) {
  const FileSource source = ParseFileSource(args, context.base);
  return Step(
      [source](Server& server) { server.WritePluginFile("PluginInfo.json", Content(source)); });
}

Parsed ParseRestart(Args& args, const Context&) {
  args.End();
  return Step([](Server& server) { server.Restart(); });
}

Parsed ParseSave(Args& args, const Context&) {
  args.End();
  return Step([](Server& server) { server.Save(); });
}

Parsed ParseShow(Args& args, const Context&) {
  const std::optional<std::string> id = args.MaybeWord();
  args.End();
  return Step([id](Server& server) { std::cout << server.Describe(id) << std::flush; });
}

Parsed ParseHelp(Args& args, const Context&) {
  args.End();
  return Step([](Server&) { std::cout << CommandHelp() << std::flush; });
}

Parsed ParseQuit(Args& args, const Context&) {
  args.End();
  Parsed parsed;
  // No step is set; Runner::Execute returns on this kind before it would call one.
  parsed.kind = Line::Kind::kQuit;
  return parsed;
}

Parsed ParseEcho(Args& args, const Context&) {
  const std::string text = args.Rest("\"<text>\"");
  Parsed parsed = Step([text](Server&) { std::cout << "\n-- " << text << std::endl; });
  // The step prints the text itself, so echoing the script line too would show it twice.
  parsed.echo = false;
  return parsed;
}

// Each word left is parsed as a complete command: repeat 3 "tick" "save" runs tick, save, tick,
// save, tick, save. Everything is parsed once, up front, so a mistake in an inner command is found
// before the run starts.
Parsed ParseRepeat(Args& args, const Context& context) {
  const int64_t times = Whole(args, "<n>", args.Word("<n>"), 1);
  std::vector<std::function<void(Server&)>> steps;
  for (const std::string& text : args.Remaining()) {
    const std::optional<Line> line = ParseLine(text, context.number, context.base);
    // Blank or comment-only texts give no line, and expect and quit are not steps, so all of these
    // are refused. A nested repeat is a step and may be used, with its inner quotes escaped.
    if (!line || line->kind != Line::Kind::kStep) {
      throw args.Error(fmt::format("{} is not a step that can be repeated", Quoted(text)));
    }
    // Only the step is kept. The inner text and echo setting are dropped, so the run echoes the
    // repeat line once and not each command.
    steps.push_back(line->step);
  }
  if (steps.empty()) throw args.Error("missing \"<command>\"");
  // The runner begins one step for the whole repeat, so a later expect log or expect noreply looks
  // at what all the rounds produced together. An exception from any command ends the remaining
  // rounds.
  return Step([times, steps](Server& server) {
    for (int64_t i = 0; i < times; ++i) {
      for (const auto& step : steps) step(server);
    }
  });
}

// ---- Expectations ------------------------------------------------------------------------

Found Compare(const std::string& expected, const std::string& found) {
  // Every expectation follows this convention: an empty Found means it is met, and any text says
  // what was there instead, for the FAILED message.
  return expected == found ? Found() : Found(Quoted(found));
}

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
  const double durability = Number(args, "<n>", args.Word("<n>"));
  args.End();
  return [=](Server& server) -> Found {
    const float found = server.Item(container, item)->Durability;
    // The script's number is a double and the item's a float, so they rarely match exactly: 33.3
    // differs from its float by less than 0.000001. A difference below 0.001 counts as equal.
    if (std::fabs(found - durability) < 1e-3) return std::nullopt;
    return fmt::format("{:g}", found);
  };
}

Expectation ExpectRequests(Args& args) {
  const std::string container = args.Word("<container>");
  const int64_t count = Whole(args, "<n>", args.Word("<n>"), 0);
  args.End();
  return [=](Server& server) -> Found {
    const int found = server.RepairRequests(container);
    if (found == count) return std::nullopt;
    return fmt::format("{} repair requests", found);
  };
}

std::string DescribeReply(const standin::ChatReply& reply) {
  return Quoted(reply.sender) + " " + Quoted(reply.text);
}

std::string DescribeMessage(const standin::ServerMessage& message) {
  return fmt::format("{} {:g} {:g} {:g} {:g}{}", Quoted(message.text), message.color.R,
                     message.color.G, message.color.B, message.color.A,
                     message.bold ? " bold" : "");
}

Expectation ExpectReply(Args& args) {
  const std::string player = args.Word("<player>");
  const std::string sender = args.Word("\"<sender>\"");
  const std::string text = args.Word("\"<text>\"");
  args.End();
  return [=](Server& server) -> Found {
    const AShooterPlayerController* target = server.Player(player);
    if (target->Replies.empty()) return "no reply at all";
    // Only the newest reply counts, but it may come from any earlier step; an older one that
    // matches does not help. Sender and text must both be equal in full.
    const standin::ChatReply& last = target->Replies.back();
    if (last.sender == sender && last.text == text) return std::nullopt;
    return DescribeReply(last);
  };
}

Expectation ExpectNoReply(Args& args) {
  const std::string player = args.Word("<player>");
  args.End();
  return [=](Server& server) -> Found {
    // Unlike expect reply, this looks at the latest step alone, so replies from earlier steps do
    // not make it fail.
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
    // Each pass takes the next word, so the four channels are read in the order r, g, b, a, and a
    // missing one is reported with the whole form.
    channel = static_cast<float>(Number(args, "<r> <g> <b> <a>", args.Word("<r> <g> <b> <a>")));
  }
  args.End();
  // The colour array is copied into the function by the capture, so it stays valid after this
  // parser returns.
  return [=](Server& server) -> Found {
    const AShooterPlayerController* target = server.Player(player);
    if (target->ServerMessages.empty()) return "no server message at all";
    const standin::ServerMessage& last = target->ServerMessages.back();
    const float found[4] = {last.color.R, last.color.G, last.color.B, last.color.A};
    bool same = last.text == text;
    // Channels are compared with a tolerance of 0.001, since they are floats that may come out of
    // a conversion; the text must match exactly.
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
    std::string written;
    for (const standin::LogLine& line : lines) {
      // One line that contains the text is enough. Those passed over are collected, so that a
      // failure can show everything the step did log.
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
    for (const standin::LogLine& line : server.LogThisStep()) {
      if (line.formatted.find(text) != std::string::npos) return "the log line " + line.formatted;
    }
    return std::nullopt;
  };
}

Expectation ExpectLoaded(Args& args) {
  const std::string plugin = args.Word("<plugin>");
  const std::string answer = args.Word("yes or no");
  // Checked while parsing, so a misspelt answer stops the script before it starts instead of
  // counting as no.
  if (answer != "yes" && answer != "no") throw args.Error("loaded takes yes or no");
  args.End();
  const bool loaded = answer == "yes";
  return [=](Server&) -> Found {
    if (standin::host().IsLoaded(plugin) == loaded) return std::nullopt;
    return plugin + (loaded ? " is not loaded" : " is loaded");
  };
}

Expectation ExpectAllocator(Args& args) {
  if (args.Word("balanced") != "balanced")
    throw args.Error("the form is: expect allocator balanced");
  args.End();
  return [](Server& server) -> Found {
    const standin::Allocator& allocator = standin::allocator();
    // Bad frees are tested first because the block counts can agree in spite of them.
    if (!allocator.Errors().empty()) {
      return fmt::format("{} bad frees; the first: {}", allocator.Errors().size(),
                         allocator.Errors().front());
    }
    const size_t held = server.WorldBlocks();
    // The counts must be equal, not merely close: with 12 live blocks and 10 held by the world,
    // two are unaccounted for, and fewer live blocks than held fails as well.
    if (allocator.LiveBlocks() == held) return std::nullopt;
    return fmt::format("{} live blocks, of which the world holds {}", allocator.LiveBlocks(), held);
  };
}

struct ExpectForm {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
  Expectation (*parse)(Args&);
};

// ParseExpect looks forms up here and CommandHelp prints them in this order, so a new expectation
// needs its parser and one row, and its help comes along.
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
    {"loaded", "expect loaded <plugin> yes|no",
     "whether the host holds the plugin's module; a plugin whose Load failed stays loaded, inert",
     ExpectLoaded},
    {"allocator", "expect allocator balanced",
     "no bad free so far, and every live block of the game's allocator is held by the world "
     "(names, item lists, craft queues); a loaded plugin that has tracked a box holds its list, "
     "so check with the plugins unloaded",
     ExpectAllocator},
};

Parsed ParseExpect(Args& args, const Context&) {
  const std::string form = args.Word("what to expect");
  for (const ExpectForm& candidate : kExpectForms) {
    if (candidate.name != form) continue;
    // The form's name joins the command's, so errors read like "expect desc: missing <container>".
    // The form's parser then calls End() on these remaining words.
    Args rest = args.Sub(args.Command() + " " + form);
    Parsed parsed;
    parsed.kind = Line::Kind::kExpect;
    parsed.expect = candidate.parse(rest);
    return parsed;
  }
  throw args.Error(fmt::format("unknown expectation \"{}\" (\"help\" lists them)", form));
}

struct Command {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
  Parsed (*parse)(Args&, const Context&);
};

// Serves both ParseLine and CommandHelp, as the table of expectations does. Names must be unique,
// because the first match wins.
constexpr Command kCommands[] = {
    {"container",
     "container <id> [desc=\"<text>\"] [box=\"<text>\"] [remote=yes|no] [repairing=yes|no] "
     "[inventory=yes|no] [resources=<n>]",
     "a storage container; remote: its inventory allows remote repairing (yes), repairing: what "
     "IsRepairingAllowed answers (yes), inventory=no: it has none, resources: what repairs can "
     "draw on (plenty)",
     ParseContainer},
    {"item",
     "item <container> <item> [durability=<cur>/<max>] [blueprint] [engram] [repairing] "
     "[unrepairable] [cost=<n>] [time=<s>]",
     "an item in that inventory (100/100); unrepairable: CanRepair is false whatever the damage; "
     "cost: resources one repair takes (1); time: seconds a repair takes (1)",
     ParseItem},
    {"queue", "queue <container> <item>", "puts the item's id into that inventory's craft queue",
     ParseQueue},
    {"wear", "wear <container> <item> <durability>", "the item wears down to that durability",
     ParseWear},
    {"creature", "creature <id>", "a creature", ParseCreature},
    {"player", "player <id> [character=no]", "a player, with a character unless told otherwise",
     ParsePlayer},
    {"aim", "aim <player> <actor>|nothing", "what the player's character aims at", ParseAim},
    {"destroy", "destroy <actor>", "the game destroys the actor (a container with its items)",
     ParseDestroy},
    {"rename", "rename <container> [desc=\"<text>\"] [box=\"<text>\"]",
     "the game changes the container's names, not the plugin", ParseRename},
    {"chat", "chat <player> <text>", "the player types that chat line", ParseChat},
    {"console", "console <player>|- <text>",
     "a console command run by the player, or with no player (-); the host's own are "
     "plugins.load <Name> and plugins.unload <Name>",
     ParseConsole},
    {"tick", "tick [<seconds>]",
     "game time passes (1): each second repairs that are due finish, then delayed runs that are "
     "due run, then the timer callbacks",
     ParseTick},
    {"config", "config <file>|none|text=\"<json>\"",
     "replaces the plugin's config.json with a copy of the file (relative to the script) or the "
     "text; none deletes it",
     ParseConfig},
    {"plugininfo", "plugininfo <file>|none|text=\"<json>\"",
     "the same for the plugin's PluginInfo.json", ParsePluginInfo},
    {"restart", "restart",
     "save, unload every plugin, forget the world, load it from the save, load the plugins",
     ParseRestart},
    {"save", "save", "writes the world to ShooterGame/Saved/world.json under the root", ParseSave},
    {"show", "show [<actor>]", "prints the world, or one actor", ParseShow},
    {"echo", "echo \"<text>\"", "prints the text, to tell a story", ParseEcho},
    {"repeat", "repeat <n> \"<command>\" [\"<command>\"...]",
     "runs the commands in turn, n times, as one step", ParseRepeat},
    {"help", "help", "this list", ParseHelp},
    {"quit", "quit", "ends the run (the world is saved)", ParseQuit},
    {"expect", "expect <what> ...", "see below", ParseExpect},
};

std::string Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  // For "  tick 5\r" start is 2 and end is 7, so six characters remain: "tick 5".
  const size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(start, end - start + 1));
}

}  // namespace

// Gives nothing for a blank or comment-only line and throws ScriptError for a bad one. Parsing
// never touches a server; it only builds the function that will.
std::optional<Line> ParseLine(std::string_view text, int number, const fs::path& base) {
  std::vector<Token> tokens = Tokenizer(text).Tokens();
  if (tokens.empty()) return std::nullopt;
  const Token& first = tokens.front();
  for (const Command& command : kCommands) {
    // A command must be a bare word, so "tick" in quotes is reported as unknown.
    if (first.keyed || first.quoted || command.name != first.value) continue;
    // The tokens are copied, not moved, because first refers into the vector and is still needed.
    Args args(first.value, {tokens.begin() + 1, tokens.end()});
    Parsed parsed = command.parse(args, Context{number, base});
    Line line;
    line.number = number;
    line.text = Trimmed(text);
    line.kind = parsed.kind;
    line.echo = parsed.echo;
    line.step = std::move(parsed.step);
    line.expect = std::move(parsed.expect);
    return line;
  }
  throw ScriptError(fmt::format("unknown command {} (\"help\" lists them)", Quoted(first.Text())));
}

std::vector<Line> ParseScript(std::string_view text, const fs::path& base) {
  std::vector<Line> lines;
  int number = 0;
  while (!text.empty()) {
    // The last line may lack its newline: find then gives npos, substr takes all that is left, and
    // text becomes empty to end the loop. A newline at the very end adds no extra line.
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Blank and comment lines are counted too, so the numbers agree with those an editor shows.
    ++number;
    try {
      if (std::optional<Line> line = ParseLine(raw, number, base))
        lines.push_back(std::move(*line));
    } catch (const ScriptError& error) {
      // The first bad line gives up the whole script. ParseLine leaves the number out of its own
      // messages, so an error inside a repeat gets it just once.
      throw ScriptError(fmt::format("line {}: {}", number, error.what()));
    }
  }
  return lines;
}

std::string CommandHelp() {
  std::string text =
      "One command a line; # starts a comment; text with spaces goes in double quotes, with \\\" "
      "and \\\\ inside.\n"
      "A step is any command but expect; an expect line looks at the world now or at what the\n"
      "latest step produced (start-up is the step before the first command).\n\n";
  for (const Command& command : kCommands) {
    text += fmt::format("  {}\n      {}\n", command.usage, command.help);
  }
  text += "\nExpectations:\n";
  for (const ExpectForm& form : kExpectForms) {
    text += fmt::format("  {}\n      {}\n", form.usage, form.help);
  }
  return text;
}

// Returns whether the run should go on. A failed expectation is counted and printed and the run
// continues, while a failing step leaves by an exception.
bool Runner::Execute(const Line& line) {
  switch (line.kind) {
    case Line::Kind::kQuit:
      return false;
    case Line::Kind::kExpect: {
      Found found;
      try {
        // BeginStep is not called for an expectation, so several in a row all look at the same
        // latest step.
        found = line.expect(server_);
      } catch (const ScriptError& error) {
        // A ScriptError while looking, for instance about an id, counts as a failed expectation
        // and becomes its found text, instead of ending the run. Other exceptions pass through.
        found = error.what();
      }
      if (!found) {
        ++met_;
      } else {
        ++failed_;
        std::cout << fmt::format("FAILED line {}: {}\n       found: {}", line.number, line.text,
                                 *found)
                  << std::endl;
      }
      return true;
    }
    case Line::Kind::kStep:
      // Must come before the step runs, since the expectations about the latest step count from
      // here.
      server_.BeginStep();
      if (echo_ && line.echo) std::cout << "> " << line.text << std::endl;
      try {
        line.step(server_);
      } catch (const std::exception& error) {
        // Errors of other types are turned into ScriptError too, so the caller gets one type that
        // names the script line.
        throw ScriptError(fmt::format("line {}: {}", line.number, error.what()));
      }
      return true;
  }
  return true;
}

}  // namespace mendwell::sim

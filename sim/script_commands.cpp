// The script language of mendwell-sim: its command table, and the parsing of lines and scripts.
#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>

#include "sim/fit_text.h"
#include "sim/game_side.h"
#include "sim/script_words.h"
#include "sim/stop.h"
#include "sim/text.h"
#include "sim/text_file.h"
#include "standin/control.h"
#include "utf8/path.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

// Where a replaced file's content comes from, in one of three states: a path, a literal text, or
// neither, which stands for none. ParseFileSource never fills both.
struct FileSource {
  std::optional<fs::path> file;
  std::optional<std::string> text;
};

// "config a.json" gives the path base/a.json, "config text=..." gives the text, and "config none"
// leaves both members empty. Naming two sources or no source at all is an error, so an empty
// result can only mean that none was written out.
FileSource ParseFileSource(Args& args, const fs::path& base) {
  FileSource source;
  source.text = args.Option("text");
  const std::optional<std::string> word = args.MaybeWord();
  if (word && source.text) throw args.Error("give a file, none or text=, only one of them");
  if (!word && !source.text) throw args.Error("missing <file>, none or text=\"...\"");
  // The path operator drops the base when the word is an absolute path, so scripts may name files
  // either way. Nothing is opened here; Content reads the file once the step runs.
  if (word && *word != "none") source.file = base / *word;
  args.End();
  return source;
}

// Called from inside the steps, so a file is read at the moment its line runs, and again in each
// round of a repeat. Nothing is returned only for none. The tests ask whether a value is present,
// not whether it is empty, so text="" means an empty file and not a deleted one.
std::optional<std::string> Content(const FileSource& source) {
  if (source.text) return source.text;
  if (!source.file) return std::nullopt;
  std::optional<std::string> content = ReadTextFile(*source.file);
  if (!content) throw ScriptError("cannot read " + utf8::Utf8Name(*source.file));
  return content;
}

// "<x>,<y>,<z>": a place in the world, three numbers each a float holds.
FVector Place(const Args& args, const std::string& text) {
  float at[3] = {};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The first two numbers end at a comma and the third takes the rest of the text. "1,2"
    // therefore fails at the second number for want of a comma, while "1,2,3,4" hands "3,4" to the
    // number parser as one word.
    const size_t end = i < 2 ? text.find(',', start) : text.size();
    if (end == std::string::npos) throw args.Error("place= takes <x>,<y>,<z>");
    const std::string word = text.substr(start, end - start);
    const double value = Number(args, "each number of place=", word);
    // The value is still a double here, so something like 1e39 can be compared and refused. After
    // the cast below it would be too late, as a float cannot represent it.
    if (std::abs(value) > std::numeric_limits<float>::max()) {
      throw args.Error(fmt::format("place= takes numbers the game's floats hold, not {}", word));
    }
    at[i] = static_cast<float>(value + 0.0);  // -0 reads as 0
    start = end + 1;
  }
  return {at[0], at[1], at[2]};
}

// Everything is checked while the line is parsed, and only then is the step built. The step runs
// after this function has returned, so it captures the id and the setup by value; a reference
// would dangle. The other parsers here follow the same pattern.
Parsed ParseContainer(Args& args, const Context&) {
  const std::string id = args.Word("<id>");
  standin::ContainerSetup setup;
  setup.desc = args.Option("desc").value_or("");
  setup.box = args.Option("box").value_or("");
  // The setup's own initial value is passed as the answer for an option left out, so the defaults
  // live in ContainerSetup and not in this parser.
  setup.remote = args.YesNo("remote", setup.remote);
  setup.repairing = args.YesNo("repairing", setup.repairing);
  setup.inventory = args.YesNo("inventory", setup.inventory);
  if (auto resources = args.Option("resources")) {
    setup.resources = Whole(args, "resources=", *resources, 0);
  }
  if (auto team = args.Option("team")) {
    // The upper bound is what makes the narrowing cast keep the number: Whole returns a wider type
    // than the team's 32 bits.
    setup.team = static_cast<int32_t>(Whole(args, "team=", *team, 0, INT32_MAX));
  }
  if (auto place = args.Option("place")) setup.place = Place(args, *place);
  args.End();
  return Step([id, setup](Server& server) { server.AddContainer(id, setup); });
}

Parsed ParseItem(Args& args, const Context&) {
  const std::string container = args.Word("<container>");
  const std::string id = args.Word("<item>");
  standin::ItemSetup setup;
  if (auto durability = args.Option("durability")) {
    // "50/100" splits at index 2 into "50" and "100". Both halves go through the same Durability
    // check, and a current value equal to the maximum is accepted.
    const size_t slash = durability->find('/');
    if (slash == std::string::npos) throw args.Error("durability= takes <current>/<max>");
    setup.durability = Durability(args, "durability=", durability->substr(0, slash));
    setup.max_durability = Durability(args, "durability=", durability->substr(slash + 1));
    if (setup.durability > setup.max_durability) {
      throw args.Error(fmt::format("durability={} is above its maximum", *durability));
    }
  }
  setup.blueprint = args.Flag("blueprint");
  setup.engram = args.Flag("engram");
  setup.repairing = args.Flag("repairing");
  setup.unrepairable = args.Flag("unrepairable");
  if (auto cost = args.Option("cost")) setup.cost = Whole(args, "cost=", *cost, 0);
  // A repair may cost nothing but has to take at least one second, hence a lowest value of 1 here
  // against 0 for the cost.
  if (auto time = args.Option("time")) setup.seconds = Whole(args, "time=", *time, 1);
  args.End();
  return Step([=](Server& server) { server.AddItem(container, id, setup); });
}

// Only names are kept at parse time. The container and the item are looked up when the step runs,
// so lines earlier in the script can create them first.
Parsed ParseQueue(Args& args, const Context&) {
  const std::string container = args.Word("<container>");
  const std::string item = args.Word("<item>");
  args.End();
  return Step([=](Server& server) {
    standin::world().Queue(server.Container(container), server.Item(container, item));
  });
}

Parsed ParseWear(Args& args, const Context&) {
  const std::string container = args.Word("<container>");
  const std::string item = args.Word("<item>");
  const float durability = Durability(args, "<durability>", args.Word("<durability>"));
  args.End();
  return Step([=](Server& server) {
    UPrimalItem* worn = server.Item(container, item);
    // This check has to wait for the step, unlike the one in ParseItem: the maximum belongs to the
    // item, which need not exist when the line is parsed. Wearing to exactly the maximum is
    // allowed.
    if (durability > worn->MaxDurability) {
      throw ScriptError(fmt::format("wear: {:g} is above the maximum durability of {}/{} ({:g})",
                                    durability, container, item, worn->MaxDurability));
    }
    worn->Durability = durability;
  });
}

Parsed ParseCreature(Args& args, const Context&) {
  const std::string id = args.Word("<id>");
  args.End();
  return Step([id](Server& server) { server.AddCreature(id); });
}

Parsed ParsePlayer(Args& args, const Context&) {
  const std::string id = args.Word("<id>");
  const bool character = args.YesNo("character", true);
  int32_t team = 0;
  if (auto given = args.Option("team")) {
    team = static_cast<int32_t>(Whole(args, "team=", *given, 0, INT32_MAX));
  }
  const bool admin = args.YesNo("admin", false);
  const std::optional<std::string> given_name = args.Option("name");
  // The option is kept apart from its default so that a name actually given can be told from the
  // id used in its place. Only a given one conflicts with character=no.
  if (given_name && !character) throw args.Error("a player without a character has no name");
  const std::string name = given_name.value_or(id);
  args.End();
  return Step([=](Server& server) {
    // The player has to be added first, because the three calls after it find the controller
    // through its id.
    server.AddPlayer(id, character);
    standin::world().SetTeam(server.Player(id), team);
    standin::world().SetAdmin(server.Player(id), admin);
    standin::world().SetPlayerName(server.Player(id), name);
  });
}

Parsed ParseAim(Args& args, const Context&) {
  const std::string player = args.Word("<player>");
  const std::string target = args.Word("<actor> or nothing");
  args.End();
  return Step([=](Server& server) {
    standin::World& world = standin::world();
    AShooterPlayerController* aiming = server.Player(player);
    // Checked before the target is looked up, so a player without a character is reported as such
    // even when the target does not exist either.
    if (!world.HasCharacter(aiming)) throw ScriptError(player + " has no character to aim with");
    // The word "nothing" is taken before any lookup and becomes a null target, so an actor whose
    // id is "nothing" cannot be aimed at.
    AActor* actor = target == "nothing" ? nullptr : server.Actor(target);
    // Aiming at a player means aiming at the character it plays.
    if (auto* other = dynamic_cast<AShooterPlayerController*>(actor)) {
      // The cast passes a null on, and gives null for an object that is no actor, so the player
      // then aims at nothing, just as with the word.
      actor = dynamic_cast<AActor*>(world.Resolve(other->Character, true));
    }
    world.Aim(aiming, actor);
  });
}

Parsed ParseDestroy(Args& args, const Context&) {
  const std::string id = args.Word("<actor>");
  args.End();
  return Step([id](Server& server) { standin::world().Destroy(server.Actor(id)); });
}

Parsed ParseBeginDestroy(Args& args, const Context&) {
  const std::string id = args.Word("<actor>");
  args.End();
  return Step([id](Server& server) { standin::world().BeginDestroy(server.Actor(id)); });
}

Parsed ParseRename(Args& args, const Context&) {
  const std::string container = args.Word("<container>");
  const std::optional<std::string> desc = args.Option("desc");
  const std::optional<std::string> box = args.Option("box");
  // Each name is optional but one has to be there, or the step would do nothing. A name left out
  // stays as it is, while an empty one that is written out, such as desc="", is a change like the
  // rest.
  if (!desc && !box) throw args.Error("missing desc=\"<text>\" or box=\"<text>\"");
  args.End();
  return Step([=](Server& server) {
    APrimalStructureItemContainer* target = server.Container(container);
    if (desc) standin::world().Rename(target, *desc);
    if (box) standin::AssignString(target->BoxName, *box);
  });
}

// The names of the container a player aims at, which the chat command may change.
struct AimedNames {
  // Stays null when the player aims at nothing or at an actor that is no container; the two names
  // are then empty and not to be read as names.
  APrimalStructureItemContainer* container = nullptr;
  std::string desc;
  std::string box;
};

// Takes a snapshot. The names are copied into strings of their own, so a later change to the
// container does not reach them and TraceRenames can compare old with new.
AimedNames NamesAimedAt(AShooterPlayerController* player) {
  standin::World& world = standin::world();
  AimedNames names;
  names.container = dynamic_cast<APrimalStructureItemContainer*>(world.AimedActor(player));
  if (names.container != nullptr) {
    names.desc = world.DescriptiveName(names.container);
    names.box = world.BoxName(names.container);
  }
  return names;
}

// Compares the snapshot with the same container's names as they are now, not with whatever the
// player aims at by this time. Each name is compared on its own, so a chat line may print two
// changes, one or none.
void TraceRenames(const AimedNames& before) {
  if (before.container == nullptr) return;
  standin::World& world = standin::world();
  const std::string desc = world.DescriptiveName(before.container);
  const std::string box = world.BoxName(before.container);
  const std::string& id = before.container->Id;
  if (desc != before.desc) {
    standin::host().Print(
        fmt::format("{}: description {} -> {}", id, Quoted(before.desc), Quoted(desc)));
  }
  if (box != before.box) {
    standin::host().Print(
        fmt::format("{}: box name {} -> {}", id, Quoted(before.box), Quoted(box)));
  }
}

Parsed ParseChat(Args& args, const Context&) {
  const std::string player = args.Word("<player>");
  const std::string text = args.Rest("<text>");
  return Step([=](Server& server) {
    AShooterPlayerController* speaker = server.Player(player);
    // Has to come before the chat line is handed over, since a plugin may rename the container
    // while it handles it. Taken afterwards, the snapshot would equal the new names and no change
    // would ever show.
    const AimedNames before = NamesAimedAt(speaker);
    game::Chat(speaker, text);
    TraceRenames(before);
  });
}

Parsed ParseConsole(Args& args, const Context&) {
  const std::string player = args.Word("<player> or -");
  const std::string text = args.Rest("<text>");
  return Step([=](Server& server) {
    AShooterPlayerController* caller = player == "-" ? nullptr : server.Player(player);
    // The length of the log before the command. If it is the same afterwards, the command logged
    // nothing, and that decides whether the hint below is printed.
    const size_t logged = standin::host().Log().Lines().size();
    // A command that nobody takes is printed and the script goes on. Only a ScriptError, such as
    // one for an unknown player, stops a step.
    if (!game::Console(caller, text)) {
      standin::host().Print("[console] no command takes: " + text);
      return;
    }
    // A plugin answers a console command with a server message to the player who typed it: the
    // server's own console has no player, and shows only what went into the log. Say so, rather
    // than leave a command that ran looking like one that did nothing.
    if (caller == nullptr && standin::host().Log().Lines().size() == logged) {
      standin::host().Print("[console] " + text +
                            ": ran, and answered nothing the server's own console shows (a plugin "
                            "answers the player who typed it; for the words, give the command "
                            "over RCON: rcon " +
                            text + ")");
    }
  });
}

Parsed ParseRcon(Args& args, const Context&) {
  const std::string text = args.Rest("<text>");
  return Step([=](Server&) {
    if (!game::Rcon(text)) standin::host().Print("[rcon] no command takes: " + text);
  });
}

Parsed ParseRconUnauthenticated(Args& args, const Context&) {
  const std::string text = args.Rest("<text>");
  return Step([=](Server&) {
    // The last argument marks the connection as not authenticated; ParseRcon leaves it to its
    // default. The line below is printed when the call reports that no command took the text.
    if (!game::Rcon(text, 1, false)) {
      standin::host().Print("[rcon] from a connection that has not authenticated: " + text);
    }
  });
}

// What one line may ask for: game time passes one second at a time, each with its sweep, so a
// bigger ask would keep the run busy for hours.
constexpr int64_t kMostSeconds = 1'000'000;
// Needed beside the bound on seconds: a repeat without a tick passes no game time, so only its
// count can limit it.
constexpr int64_t kMostRepeats = 1'000'000;

// Shared by tick and by the sum a repeat makes, so both read a missing number as 1. Zero is
// accepted and lets no time pass.
int64_t TickSeconds(Args& args) {
  const std::optional<std::string> word = args.MaybeWord();
  return word ? Whole(args, "<seconds>", *word, 0, kMostSeconds) : 1;
}

Parsed ParseTick(Args& args, const Context&) {
  const int64_t seconds = TickSeconds(args);
  args.End();
  // A second at a time, so that a stop asked for on the way comes before the next second.
  return Step([seconds](Server& server) {
    // The stop is looked at before each second, the first included, so a tick reached after a stop
    // was asked for passes no time at all. BetweenTicks follows every second that did pass, the
    // last one too.
    for (int64_t second = 0; second < seconds && !StopRequested(); ++second) {
      game::Second();
      server.BetweenTicks();
    }
  });
}

Parsed ParseConfig(Args& args, const Context& context) {
  const FileSource source = ParseFileSource(args, context.base);
  // The source is fixed at parse time but Content runs inside the step, so an unreadable file
  // fails when its line is reached and not when the script is parsed.
  return Step([source](Server& server) { server.WritePluginFile("config.json", Content(source)); });
}

Parsed ParsePluginInfo(Args& args, const Context& context) {
  const FileSource source = ParseFileSource(args, context.base);
  return Step(
      [source](Server& server) { server.WritePluginFile("PluginInfo.json", Content(source)); });
}

Parsed ParseStage(Args& args, const Context&) {
  args.End();
  return Step([](Server& server) { server.StageModule(); });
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
  // Flushed at once, so the description is out before the next step starts.
  return Step([id](Server& server) { std::cout << server.Describe(id) << std::flush; });
}

Parsed ParseHelp(Args& args, const Context&) {
  const std::optional<std::string> topic = args.MaybeWord();
  args.End();
  // Checked while parsing, so a misspelt topic in a script is reported before any of its lines
  // run. The step can then dereference the details without testing them again.
  if (topic && !CommandDetails(*topic)) {
    throw args.Error(fmt::format("there is no command {} (\"help\" lists them)", Quoted(*topic)));
  }
  return Step([topic](Server&) {
    std::cout << (topic ? *CommandDetails(*topic) : CommandHelp()) << std::flush;
  });
}

// Carries a kind and no step. The kind alone tells the runner to end, and it also keeps quit out
// of a repeat, which takes nothing but steps.
Parsed ParseQuit(Args& args, const Context&) {
  args.End();
  Parsed parsed;
  parsed.kind = Line::Kind::kQuit;
  return parsed;
}

Parsed ParseEcho(Args& args, const Context&) {
  const std::string text = args.Rest("\"<text>\"");
  Parsed parsed = Step([text](Server&) { std::cout << "\n-- " << text << std::endl; });
  // The step prints the text itself, so having the runner print the line first would show it
  // twice.
  parsed.echo = false;
  return parsed;
}

// Each quoted command is parsed in full here, with the number and base of this line. An error
// inside it is thus reported under the repeat's own line, and file names resolve as they would
// outside. The rounds then run ready-made steps and parse nothing again.
Parsed ParseRepeat(Args& args, const Context& context) {
  const int64_t times = Whole(args, "<n>", args.Word("<n>"), 1, kMostRepeats);
  std::vector<std::function<void(Server&)>> steps;
  int64_t seconds = 0;  // of one round
  for (const std::string& text : args.Remaining()) {
    const std::optional<Line> line = ParseLine(text, context.number, context.base);
    // Refuses an empty or comment text, for which ParseLine returns nothing, as well as expect and
    // quit, whose kinds are not steps.
    if (!line || line->kind != Line::Kind::kStep) {
      throw args.Error(fmt::format("{} is not a step that can be repeated", Quoted(text)));
    }
    steps.push_back(line->step);
    // The parsed line no longer tells which command it was, so the text is split once more to find
    // out. There is a first token for sure, because ParseLine returned a line for the same text.
    const std::vector<Token> tokens = Tokenize(text);
    // Counts that multiply would slip past both bounds.
    if (tokens.front().value == "repeat") {
      throw args.Error("a repeat cannot hold a repeat; multiply the counts instead");
    }
    if (tokens.front().value == "tick") {
      // Reads the count the way the tick itself did. "tick 5" and "tick" in one repeat add up to 6
      // seconds a round.
      Args tick("tick", {tokens.begin() + 1, tokens.end()});
      seconds += TickSeconds(tick);
    }
  }
  if (steps.empty()) throw args.Error("missing \"<command>\"");
  // Divides where multiplying would do as well, and times is at least 1, so the division is
  // defined. With 3 rounds the quotient is 333333: that many seconds a round pass 999999 in all
  // and are accepted, while 333334 would make 1000002 and are refused.
  if (seconds > kMostSeconds / times) {
    throw args.Error(
        fmt::format("{} rounds of {}s are {}s of game time, more than the {}s one "
                    "line may pass",
                    times, seconds, times * seconds, kMostSeconds));
  }
  return Step([times, steps](Server& server) {
    // A stop is looked for between rounds only, so the commands of a round already begun are all
    // still called, though a tick among them ends early by its own check.
    for (int64_t i = 0; i < times && !StopRequested(); ++i) {
      for (const auto& step : steps) step(server);
      // Closes each round after its last command. A step that throws leaves the loop at once, and
      // the round it broke off is not closed.
      server.EndRound();
    }
  });
}

// One row of the command table. The views point at string literals, which live as long as the
// program, and parse is a plain function pointer, so the whole table can be constexpr.
struct Command {
  std::string_view name;
  std::string_view summary;  // for the list that fits one screen
  std::string_view usage;
  std::string_view help;
  Parsed (*parse)(Args&, const Context&);
};

// The one place that makes a command known: ParseLine searches it, and both kinds of help are
// printed from it. A new command needs its row here and nothing else to be found and listed. The
// order is the order of the list in CommandHelp, and with two rows of one name the first would
// win.
constexpr Command kCommands[] = {
    {"container", "a storage container",
     "container <id> [desc=\"<text>\"] [box=\"<text>\"] [remote=yes|no] [repairing=yes|no] "
     "[inventory=yes|no] [resources=<n>] [team=<n>] [place=<x>,<y>,<z>]",
     "a storage container; remote: its inventory allows remote repairing (yes), repairing: what "
     "IsRepairingAllowed answers (yes), inventory=no: it has none, resources: what repairs can "
     "draw on (plenty), team: its owners' team (0), place: where it stands, held by its root "
     "component (none: it has no root component)",
     ParseContainer},
    {"item", "an item in a container",
     "item <container> <item> [durability=<cur>/<max>] [blueprint] [engram] [repairing] "
     "[unrepairable] [cost=<n>] [time=<s>]",
     "an item in that inventory (100/100); unrepairable: CanRepair is false whatever the damage; "
     "cost: resources one repair takes (1); time: seconds a repair takes (1)",
     ParseItem},
    {"queue", "an item into a queue", "queue <container> <item>",
     "puts the item's id into that inventory's craft queue", ParseQueue},
    {"wear", "an item wears down", "wear <container> <item> <durability>",
     "the item wears down to that durability", ParseWear},
    {"creature", "a creature", "creature <id>", "a creature", ParseCreature},
    {"player", "a player", "player <id> [character=no] [team=<n>] [admin=yes] [name=\"<name>\"]",
     "a player, with a character unless told otherwise, in team 0 (its tribe's) and no admin "
     "unless told otherwise; the game shows its name, the id unless told otherwise",
     ParsePlayer},
    {"aim", "what a player aims at", "aim <player> <actor>|nothing",
     "what the player's character aims at", ParseAim},
    {"destroy", "the game destroys it", "destroy <actor>",
     "the game destroys the actor (a container with its items)", ParseDestroy},
    {"begin-destroy", "destroyed, not yet gone", "begin-destroy <actor>",
     "the game begins to destroy the actor (a container with its items): it stays in the world "
     "until destroyed, but weak references read it as gone, traces and actor lists miss it and "
     "the save leaves it out",
     ParseBeginDestroy},
    {"rename", "the game renames a box", "rename <container> [desc=\"<text>\"] [box=\"<text>\"]",
     "the game changes the container's names, not the plugin", ParseRename},
    {"chat", "a player's chat line", "chat <player> <text>",
     "the player types that chat line; as the real host does, the host drops it unseen when it "
     "comes within a game second of the player's last line it took (tick between two)",
     ParseChat},
    {"console", "a console command", "console <player>|- <text>",
     "a console command run by the player, or with no player (-); the host's own are "
     "plugins.load <Name> and plugins.unload <Name>",
     ParseConsole},
    {"rcon", "a command over RCON", "rcon <text>",
     "a command sent by an RCON client, as server tools send them; the host's own are "
     "plugins.load <Name> and plugins.unload <Name>, answered in its words",
     ParseRcon},
    {"rcon-noauth", "RCON without a password", "rcon-noauth <text>",
     "a command sent over an RCON connection that has not authenticated: the host hands it to no "
     "plugin",
     ParseRconUnauthenticated},
    {"tick", "game time passes", "tick [<seconds>]",
     "game time passes (1): each second the tick callbacks run at every frame, repairs that are "
     "due finish, then delayed runs that are due run, then the timer callbacks",
     ParseTick},
    {"config", "replaces config.json", "config <file>|none|text=\"<json>\"",
     "replaces the plugin's config.json with a copy of the file (relative to the script) or the "
     "text; none deletes it. The plugin goes on with the file it read: the new one takes effect "
     "at the next reload (console - Mendwell.Reload) or start (restart)",
     ParseConfig},
    {"plugininfo", "replaces PluginInfo.json", "plugininfo <file>|none|text=\"<json>\"",
     "the same for the plugin's PluginInfo.json", ParsePluginInfo},
    {"stage", "stages a new plugin build", "stage",
     "copies the plugin's module to <module>.ArkApi beside it, as an operator uploads a new build: "
     "the host takes it over the module at the next start (restart), or at the real host's "
     "automatic reload",
     ParseStage},
    {"restart", "save, stop, start again", "restart",
     "save, unload every plugin, forget the world, load it from the save, load the plugins",
     ParseRestart},
    {"save", "writes the world's save", "save",
     "writes the world to ShooterGame/Saved/world.json under the root", ParseSave},
    {"show", "shows the world, an actor", "show [<actor>]", "prints the world, or one actor",
     ParseShow},
    {"echo", "prints a text", "echo \"<text>\"", "prints the text, to tell a story", ParseEcho},
    {"repeat", "runs commands n times", "repeat <n> \"<command>\" [\"<command>\"...]",
     "runs the commands in turn, n times, as one step: the expectations after it see each log "
     "line of its rounds once, and each player's latest reply and server message",
     ParseRepeat},
    {"help", "this list, or one command", "help [<command>]",
     "the list of commands, or what one command takes and does", ParseHelp},
    {"quit", "ends the run", "quit", "ends the run (the world is saved)", ParseQuit},
    {"expect", "checks the world", "expect <what> ...",
     "looks at the world now, or at what the latest step produced (start-up is the step before "
     "the first command); a failed one is counted and the script goes on. The forms:",
     ParseExpect},
};

}  // namespace

// Refuses unfit bytes first, then splits the line, then hands everything after the first word to
// the parser of the matching row. It adds no line number to its errors; ParseScript does that, so
// a command nested in a repeat does not get the prefix twice.
std::optional<Line> ParseLine(std::string_view text, int number, const fs::path& base) {
  // Whatever a line names goes into the save, which holds UTF-8 only, and no NUL.
  if (const std::optional<size_t> at = FirstUnfitByte(text)) {
    if (text[*at] == '\0') {
      throw ScriptError(fmt::format("the line holds a NUL character at column {}", *at + 1));
    }
    // A plain char may be signed, so without the cast a byte such as 0xFF would be formatted as a
    // negative number. Columns count bytes from 1, hence the added one.
    throw ScriptError(fmt::format("the line is not UTF-8 text (byte 0x{:02X} at column {})",
                                  static_cast<unsigned char>(text[*at]), *at + 1));
  }
  std::vector<Token> tokens = Tokenize(text);
  if (tokens.empty()) return std::nullopt;
  const Token& first = tokens.front();
  for (const Command& command : kCommands) {
    // The command has to be a bare word. "save" in quotes, or a first word of the form key=value,
    // matches no row and ends as an unknown command.
    if (first.keyed || first.quoted || command.name != first.value) continue;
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

// Goes through the text line by line and gives up at the first one that cannot be parsed, so a
// caller gets either the whole script or an error and never a part of it.
std::vector<Line> ParseScript(std::string_view text, const fs::path& base) {
  std::vector<Line> lines;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // Without a newline the rest was the last line, and the empty view ends the loop. A newline at
    // the very end therefore adds no further line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    try {
      if (std::optional<Line> line = ParseLine(raw, number, base))
        lines.push_back(std::move(*line));
    } catch (const ScriptError& error) {
      throw ScriptError(fmt::format("line {}: {}", number, error.what()));
    }
  }
  return lines;
}

// Lists the commands in two columns that are read downwards, the left one first, with widths
// worked out from the table so that a new row needs no change here.
std::string CommandHelp() {
  std::string text =
      "One command a line; # starts a comment; text with spaces goes in double quotes,\n"
      "with \\\" and \\\\ inside. \"help <command>\" tells what one takes and does.\n\n";
  constexpr size_t kCount = std::size(kCommands);
  // Rounded up, so an odd count puts the extra command on the left. The 26 rows make 13 lines,
  // with container to rcon on the left and rcon-noauth to expect on the right.
  constexpr size_t kRows = (kCount + 1) / 2;
  // Each column as wide as its longest entry, and two spaces between.
  size_t widths[3] = {};
  // Adds the two separating spaces to the entry's length. "begin-destroy" has 13 characters and so
  // sets the first column to 15.
  const auto widen = [](size_t& width, std::string_view entry) {
    if (entry.size() + 2 > width) width = entry.size() + 2;
  };
  for (size_t i = 0; i < kCount; ++i) {
    // Three widths are enough for four columns: names on the left, their summaries, and names on
    // the right. Nothing follows the summaries on the right, so they are not measured.
    widen(widths[i < kRows ? 0 : 2], kCommands[i].name);
    if (i < kRows) widen(widths[1], kCommands[i].summary);
  }
  for (size_t row = 0; row < kRows; ++row) {
    const Command& left = kCommands[row];
    std::string line = fmt::format("  {:<{}}{:<{}}", left.name, widths[0], left.summary, widths[1]);
    // With an odd count the last line has no partner on the right, and reading one would run past
    // the end of the table.
    if (row + kRows < kCount) {
      const Command& right = kCommands[row + kRows];
      line += fmt::format("{:<{}}{}", right.name, widths[2], right.summary);
    }
    // The padding of a left summary with nothing after it would leave spaces at the end of the
    // line, so they are cut off here.
    text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return text;
}

namespace {

// The text in lines of at most `width`, each after `indent`.
std::string Wrapped(std::string_view text, std::string_view indent, size_t width) {
  // Fills each line with as many words as fit before starting the next. Breaks fall at spaces
  // only, so a word longer than the width is kept whole on a line of its own.
  std::string out;
  std::string line;
  while (!text.empty()) {
    const size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The 1 is the space that would join the word to the line. With an indent of 2 and a width of
    // 78, a line of 70 characters still takes a word of 5, as 2+70+1+5 is 78, but not one of 6. An
    // empty line takes any word, or a long one would never be placed.
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > width) {
      out += std::string(indent) + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
  }
  // The last line is still pending when the text runs out and is added here; an empty text gives
  // an empty result.
  return line.empty() ? out : out + std::string(indent) + line + "\n";
}

}  // namespace

// Gives the usage with the explanation indented deeper below it. Nothing is returned for an
// unknown name, which is how ParseHelp tells that a topic does not exist.
std::optional<std::string> CommandDetails(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    std::string text = Wrapped(command.usage, "  ", 78) + Wrapped(command.help, "      ", 78);
    // Recognised by its parser and not by its name. The help text of expect ends by announcing its
    // forms, and they are appended here.
    if (command.parse == ParseExpect) text += ExpectationHelp();
    return text;
  }
  return std::nullopt;
}

}  // namespace mendwell::sim

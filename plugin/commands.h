// The admin commands' table: one row per command, registered from its row on the console and over
// RCON, and the answer each gives with its two faces.
#pragma once

#include <arkapi/api.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/registrations.h"
#include "repair/sweep.h"

namespace mendwell {

// An admin command's answer, with its two faces: on the console, one server message per line in
// its tone's colour (in the log for the server's own console); over RCON, one packet of its
// lines.
class Answer {
 public:
  enum class Tone {
    kInfo,     // white
    kDone,     // green
    kRefused,  // red
  };

  explicit Answer(std::string line, Tone tone = Tone::kInfo);
  explicit Answer(std::vector<std::string> lines);
  // A refusal the log holds already: the server's own console, whose answers go to the log, is
  // not told it twice.
  static Answer LoggedRefusal(std::string line);

  void OnConsole(AShooterPlayerController* player) const;
  void OverRcon(RCONClientConnection* connection, const RCONPacket& request) const;

 private:
  std::vector<std::string> lines_;
  Tone tone_ = Tone::kInfo;
  bool in_log_ = false;
};

// What an admin command runs with: the line as typed, who typed it, and this load's state.
struct CommandCall {
  // The console's command line, or the RCON request's body: the command's name first.
  const FString* typed;
  // The player on whose console it was typed; null for the server's own console and for RCON.
  AShooterPlayerController* player;
  bool over_rcon;
  Sweeper& sweeper;
  const Registrations& registered;

  // `typed` as a log line quotes it (LogText), which the commands also read their words from.
  std::string Typed() const;
  // Who ran it, as a log line names them: the player, "the server's console" or "RCON".
  std::string Caller() const;
};

// One admin command: its name, what it runs, and the words its failure is logged under. The same
// row is registered as a console command and as an RCON command.
struct AdminCommand {
  const char* name;
  Answer (*run)(const CommandCall& call);
  const char* failure;
  // Whether it reads the tracked list, so that the startup restore runs first.
  bool reads_list;
};

// Every admin command, in the order the load registers them.
std::span<const AdminCommand> AdminCommands();

// Whether the console command `name` (`command` as typed) runs for `controller`: the server's own
// console (no player) and admins may run every Mendwell command; anyone else is answered that it
// is for admins only. The game hands on console commands from any player, so each command checks
// for itself.
bool MayRunOnConsole(APlayerController* controller, FString* command, std::string_view name);

}  // namespace mendwell

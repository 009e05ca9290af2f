// The admin commands' table: one row per command, registered from its row on the console and over
// RCON, and the answer each gives with its two faces.
#include "plugin/commands.h"

#include <utility>

#include <fmt/format.h>

#include "config/config.h"
#include "host/game.h"
#include "host/logger.h"
#include "host/messages.h"
#include "host/string.h"
#include "marking/toggle.h"
#include "plugin/admin.h"
#include "plugin/reload.h"
#include "plugin/status.h"
#include "text/format.h"

namespace mendwell {
namespace {

// A new admin command is a row here and its handler; CommandTableTest checks the places that
// list the commands against these rows.
constexpr AdminCommand kAdminCommands[] = {
    {"Mendwell.Reload", &ReloadCommand, "Reload command failed", false},
    {"Mendwell.Status", &StatusCommand, "Status command failed", true},
    {"Mendwell.List", &ListCommand, "List command failed", true},
    {"Mendwell.Off", &OffCommand, "Off command failed", true},
};

// Information breaks out of the switch to the white at the end, which also catches a value outside
// the enum, so each path returns a colour.
FColor ColorOf(Answer::Tone tone) {
  switch (tone) {
    case Answer::Tone::kDone:
      return {0, 255, 0, 255};
    case Answer::Tone::kRefused:
      return {255, 0, 0, 255};
    case Answer::Tone::kInfo:
      break;
  }
  return {255, 255, 255, 255};
}

// A null text gives an empty string, so the callers need no null check of their own.
std::string LogTextOf(const FString* text) {
  return text == nullptr ? std::string() : text::LogText(host::View(*text));
}

}  // namespace

Answer::Answer(std::string line, Tone tone) : lines_{std::move(line)}, tone_(tone) {}

Answer::Answer(std::vector<std::string> lines) : lines_(std::move(lines)) {}

// The mark set here matters only to OnConsole; an RCON client is still sent the refusal.
Answer Answer::LoggedRefusal(std::string line) {
  Answer answer(std::move(line), Tone::kRefused);
  answer.in_log_ = true;
  return answer;
}

void Answer::OnConsole(AShooterPlayerController* player) const {
  // Without a player the answer would land in the log, where a LoggedRefusal already stands.
  if (player == nullptr && in_log_) return;
  for (const std::string& line : lines_) host::AnswerOnConsole(player, ColorOf(tone_), line);
}

void Answer::OverRcon(RCONClientConnection* connection, const RCONPacket& request) const {
  std::string text;
  // The line break goes in front of a line once there is text before it: "a" and "b" become
  // "a\nb", with none at the end.
  for (const std::string& line : lines_) text += (text.empty() ? "" : "\n") + line;
  host::SendRconAnswer(connection, request, text);
}

std::string CommandCall::Typed() const { return LogTextOf(typed); }

std::string CommandCall::Caller() const {
  // Asked before the player, who is null for RCON too and would read as the server's console.
  if (over_rcon) return "RCON";
  return player != nullptr ? PlayerForLog(player) : std::string("the server's console");
}

// The span views a static table, so the row pointers that RegisterAll's handlers keep stay valid
// after the call.
std::span<const AdminCommand> AdminCommands() { return kAdminCommands; }

bool MayRunOnConsole(APlayerController* controller, FString* command, std::string_view name) {
  auto* player = reinterpret_cast<AShooterPlayerController*>(controller);
  // The null test comes first, so IsAdmin is asked only about a real player, and the refusal below
  // has someone to go to.
  if (player == nullptr || host::IsAdmin(player)) return true;
  if (IsLoggingSwitches()) {
    LogInfo(fmt::format("{}: refused on the console to a player who is not an admin",
                        LogTextOf(command)));
  }
  Answer(fmt::format("{} is for admins only", name), Answer::Tone::kRefused).OnConsole(player);
  return false;
}

}  // namespace mendwell

// The host's RCON side: a command in a client's request packet, and the answers sent back to it.
#include "standin/rcon.h"

#include <string>

#include "registry.h"
#include "standin/control.h"

namespace standin {

bool Rcon::Send(std::string_view line, int32_t id, bool authenticated) {
  // A command that no plugin takes gets no answer: what an earlier one got is no answer to it.
  answers_.clear();
  if (!authenticated) return false;
  auto& commands = host_.Registry().Lists().rcon;
  if (commands.Match(line) == nullptr) return false;
  RCONClientConnection connection;
  connection.IsAuthenticated = true;
  RCONPacket packet;
  packet.Id = id;
  packet.Type = 2;  // SERVERDATA_EXECCOMMAND
  packet.Length = static_cast<int32_t>(line.size()) + 10;
  struct FreedAfter {
    FString& body;
    ~FreedAfter() { FreeString(body); }
  } freed{packet.Body};
  AssignString(packet.Body, line);
  if (!RunCommand(host_, commands, line, [&](const RconCommandHandler& handler) {
        handler(&connection, &packet, world().GameWorld());
      })) {
    return false;
  }
  for (const auto& [answer_id, text] : connection.Replies) {
    // The client matches an answer to its request by the id.
    if (answer_id != id) {
      host_.Violations().Add("an RCON answer went out with the id " + std::to_string(answer_id) +
                             " to the request " + std::to_string(id) +
                             "; the client would not match it");
    }
    answers_.push_back(text);
  }
  return true;
}

}  // namespace standin

// The host's RCON side: a command as a client's request packet brings it, and the answers the
// plugin sends back on that client's connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "standin/export.h"

namespace standin {

class HostControl;

class STANDIN_EXPORT Rcon {
 public:
  explicit Rcon(HostControl& host) : host_(host) {}
  Rcon(const Rcon&) = delete;
  Rcon& operator=(const Rcon&) = delete;

  // A command sent in a request packet with this id; true when a command took it. An answer
  // that goes out with another id is a violation: the client would not match it. As the host's
  // hook of the game's packet handler does, a connection that has not authenticated reaches no
  // plugin.
  bool Send(std::string_view line, int32_t id = 1, bool authenticated = true);
  // What the plugin answered to the latest command, in order.
  const std::vector<std::string>& Answers() const { return answers_; }

  void Reset() { answers_.clear(); }

 private:
  HostControl& host_;
  std::vector<std::string> answers_;  // to the latest command
};

}  // namespace standin

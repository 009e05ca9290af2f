// The simulator's RCON listener: Source RCON on 127.0.0.1, served on the game thread between steps.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/net.h"
#include "sim/rcon_packet.h"

namespace mendwell::sim {

// What one client may cost the server: a bounded number at once, each holding at most one
// packet's bytes of a request and one command's answer, a few tries at the password, and a
// bounded time to give a good one.
struct RconLimits {
  size_t clients = 8;
  int wrong_passwords = 3;
  std::chrono::milliseconds login_time{5000};
};

class RconServer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Runs an authenticated client's command with its request's id; the texts it answers, one
  // answer each, in order (none: nothing is sent, as the game sends nothing then).
  using Command = std::function<std::vector<std::string>(const std::string& command, int32_t id)>;
  // One line for the operator's trace of what a client did (never the password).
  using Trace = std::function<void(const std::string&)>;

  // Listens on 127.0.0.1:port (0: a free port). Throws net::NetError.
  RconServer(uint16_t port, std::string password, Command command, Trace trace,
             RconLimits limits = {}, Clock clock = std::chrono::steady_clock::now);
  ~RconServer();
  RconServer(const RconServer&) = delete;
  RconServer& operator=(const RconServer&) = delete;

  uint16_t Port() const { return port_; }
  size_t Clients() const { return clients_.size(); }

  // Takes what has arrived and sends what is due, waiting at most `timeout_ms` for the first of
  // it: new connections, requests (each command run before this returns) and answers. Never
  // waits for a client beyond that.
  void Serve(int timeout_ms);

 private:
  struct Client;

  void AcceptWaiting();
  // False when the client is to go at once.
  bool Receive(Client& client);
  bool Send(Client& client);
  // Handles the requests it holds whole, one at a time while their answers go out. False when
  // the client is to go at once.
  bool Handle(Client& client);
  bool HandlePacket(Client& client, const rcon::Packet& packet);

  net::Socket listener_;
  uint16_t port_ = 0;
  std::string password_;
  Command command_;
  Trace trace_;
  RconLimits limits_;
  Clock clock_;
  std::vector<std::unique_ptr<Client>> clients_;
  uint64_t next_client_ = 1;
};

}  // namespace mendwell::sim

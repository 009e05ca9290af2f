// The simulator's RCON listener: Source RCON on 127.0.0.1, served on the game thread between steps.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/net.h"
#include "sim/rcon_packet.h"

namespace mendwell::sim {

// What one client may cost the server: a bounded number at once, each holding at most one
// packet's bytes of a request and one command's answer, a few tries at the password, and a
// bounded time to give a good one. A connection that has not authenticated never keeps a place
// from a new one: when all are taken, the oldest of those goes. And one address has a few wrong
// passwords in a row; then its passwords are refused unread for a while, twice as long after each
// wrong one that follows, until a good one.
struct RconLimits {
  size_t clients = 8;
  int wrong_passwords = 3;  // on one connection: the last of them closes it
  std::chrono::milliseconds login_time{5000};
  int guesses = 3;  // from one address
  std::chrono::milliseconds first_lockout{1000};
  std::chrono::milliseconds longest_lockout{std::chrono::minutes(10)};
};

class RconServer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Runs an authenticated client's command with its request's id; the texts it answers, one
  // answer each, in order (none: nothing is sent, as the game sends nothing then).
  using Command = std::function<std::vector<std::string>(const std::string& command, int32_t id)>;
  // One line for the operator's trace of what a client did (never the password), or for the
  // server's log (an address whose passwords are refused from now on).
  using Trace = std::function<void(const std::string&)>;

  // Listens on 127.0.0.1:port (0: a free port). Throws net::NetError.
  RconServer(uint16_t port, std::string password, Command command, Trace trace, Trace log,
             RconLimits limits = {}, Clock clock = std::chrono::steady_clock::now);
  ~RconServer();
  RconServer(const RconServer&) = delete;
  RconServer& operator=(const RconServer&) = delete;

  uint16_t Port() const { return port_; }
  size_t Clients() const { return clients_.size(); }

  // Takes what has arrived and sends what is due, waiting at most `timeout_ms` for the first of
  // it: new connections, requests (each command run before this returns) and answers, or one of
  // the caller's `also` (whose results it fills in, and leaves to the caller). Never waits for a
  // client beyond that.
  void Serve(int timeout_ms, std::span<net::Watch> also = {});

 private:
  // How a client stopped sending: it closed its end, its connection broke, or it took no answer.
  enum class End { kClosed, kBroken, kNoAnswer };
  struct Client;
  // One address's wrong passwords in a row, and until when its passwords are refused.
  struct Guesses {
    int wrong = 0;
    std::chrono::milliseconds lockout{0};
    std::chrono::steady_clock::time_point refused_until;
  };

  void AcceptWaiting();
  // False when the client is to go at once.
  bool ServeClient(Client& client, const net::Watch& ready);
  // What arrived, or that the client has stopped sending.
  void Receive(Client& client);
  void Send(Client& client);
  // The client sends nothing more (and, but for kClosed, takes no answer): what it sent before is
  // still served.
  void Ended(Client& client, End end);
  // Handles the requests it holds whole, one at a time while their answers go out. False when
  // the client is to go at once.
  bool Handle(Client& client);
  bool HandlePacket(Client& client, const rcon::Packet& packet);
  void HandleAuth(Client& client, const rcon::Packet& packet);

  net::Socket listener_;
  uint16_t port_ = 0;
  std::string password_;
  Command command_;
  Trace trace_;
  Trace log_;
  RconLimits limits_;
  Clock clock_;
  std::vector<std::unique_ptr<Client>> clients_;  // the oldest first
  std::map<std::string, Guesses> guesses_;        // by address
  uint64_t next_client_ = 1;
  uint64_t round_ = 0;  // Serve's calls
};

}  // namespace mendwell::sim

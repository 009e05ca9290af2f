// The simulator's RCON listener: Source RCON on 127.0.0.1, served on the game thread between steps.
#include "sim/rcon_server.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "cli/cli.h"

namespace mendwell::sim {
namespace {

// Every loopback address is this machine: a client that picks another source address in
// 127.0.0.0/8 is still the same one guessing.
std::string GuessingAddress(const std::string& address) {
  return address.starts_with("127.") ? "127.0.0.1" : address;
}

std::string Seconds(std::chrono::milliseconds time) {
  return fmt::format("{:g} s", static_cast<double>(time.count()) / 1000.0);
}

}  // namespace

struct RconServer::Client {
  net::Socket socket;
  std::string name;     // "client 3 (port 51234)", for the trace
  std::string address;  // whose wrong passwords it counts with
  std::string in;       // what has arrived of the next requests: at most one packet's bytes
  std::string out;      // what is still to be sent of the answers
  size_t sent = 0;
  bool authenticated = false;
  int wrong_passwords = 0;
  bool closing = false;  // goes once `out` is sent
  // It sends nothing more, but what it sent before is served; gone: nor does it take answers.
  bool ended = false;
  bool gone = false;
  End end = End::kClosed;
  int after_end = 0;   // requests served once it had ended
  uint64_t round = 0;  // the Serve that accepted it
  // When the time to give a good password began: at the connection, and again when a good one
  // is lost to a wrong one.
  std::chrono::steady_clock::time_point login_from;
};

RconServer::RconServer(uint16_t port, std::string password, Command command, Trace trace, Trace log,
                       RconLimits limits, Clock clock)
    : listener_(net::ListenOnLoopback(port)),
      port_(net::LocalPort(listener_)),
      password_(std::move(password)),
      command_(std::move(command)),
      trace_(std::move(trace)),
      log_(std::move(log)),
      limits_(limits),
      clock_(std::move(clock)) {}

RconServer::~RconServer() = default;

void RconServer::Serve(int timeout_ms, std::span<net::Watch> also) {
  std::vector<net::Watch> watches;
  watches.reserve(clients_.size() + 1 + also.size());
  watches.push_back({listener_.Get(), true, false});
  for (const auto& client : clients_) {
    // A client whose answer is on its way is not read meanwhile: what it holds stays one
    // request and one answer.
    const bool sending = client->sent < client->out.size();
    watches.push_back({client->socket.Get(), !sending && !client->closing && !client->ended,
                       sending && !client->gone});
  }
  watches.insert(watches.end(), also.begin(), also.end());
  net::Wait(watches, timeout_ms);
  std::copy(watches.end() - static_cast<std::ptrdiff_t>(also.size()), watches.end(), also.begin());
  ++round_;

  std::vector<bool> keep(clients_.size(), true);
  for (size_t i = 0; i < clients_.size(); ++i) keep[i] = ServeClient(*clients_[i], watches[i + 1]);
  size_t kept = 0;
  for (size_t i = 0; i < clients_.size(); ++i) {
    if (keep[i]) clients_[kept++] = std::move(clients_[i]);
  }
  clients_.resize(kept);
  if (watches[0].readable) AcceptWaiting();
}

bool RconServer::ServeClient(Client& client, const net::Watch& ready) {
  if (ready.failed && !client.ended) Ended(client, End::kBroken);
  if (ready.readable && !client.ended) Receive(client);
  if (client.sent == client.out.size() && !Handle(client)) return false;
  if (client.sent < client.out.size()) Send(client);
  // What a client that takes no answer any more sent before is run all the same, now.
  if (client.gone && !Handle(client)) return false;
  if (client.sent < client.out.size()) return true;
  if (client.closing) return false;
  if (client.ended && rcon::ReadPacket(client.in).kind == rcon::ReadResult::Kind::kNeedMore) {
    // Served whatever it sent whole before it ended: it goes now.
    if (client.after_end > 0) {
      trace_(fmt::format("[rcon] {} left: {} request{} it sent before it ended {} run, {}",
                         client.name, client.after_end, client.after_end == 1 ? "" : "s",
                         client.after_end == 1 ? "was" : "were",
                         client.gone ? "but no answer reached it" : "and answered"));
    } else if (client.end == End::kClosed) {
      trace_(fmt::format("[rcon] {} left", client.name));
    } else if (client.end == End::kBroken) {
      trace_(fmt::format("[rcon] {}: the connection broke", client.name));
    } else {
      trace_(fmt::format("[rcon] {} left before its answer was sent", client.name));
    }
    return false;
  }
  if (!client.authenticated && clock_() - client.login_from >= limits_.login_time) {
    trace_(fmt::format("[rcon] {}: no good password within {} ms, closed", client.name,
                       limits_.login_time.count()));
    return false;
  }
  return true;
}

void RconServer::AcceptWaiting() {
  size_t refused = 0;
  // A bounded round: a flood of connections waits in the system's queue for the next one.
  for (int round = 0; round < 64; ++round) {
    net::Peer peer;
    net::Socket accepted = net::Accept(listener_, &peer);
    if (!accepted.Open()) break;
    if (clients_.size() >= limits_.clients) {
      // The oldest that has not authenticated makes room, so that idle connections never keep
      // an admin out; one accepted in this same round has had no time to authenticate yet.
      const auto oldest = std::find_if(clients_.begin(), clients_.end(), [this](const auto& c) {
        return !c->authenticated && c->round < round_;
      });
      if (oldest == clients_.end()) {
        ++refused;  // closed here, before it has cost anything
        continue;
      }
      trace_(fmt::format("[rcon] {} had not authenticated; closed to make room for a new one",
                         (*oldest)->name));
      clients_.erase(oldest);
    }
    auto client = std::make_unique<Client>();
    client->socket = std::move(accepted);
    client->name = fmt::format("client {} (port {})", next_client_++, peer.port);
    client->address = GuessingAddress(peer.address);
    client->round = round_;
    client->login_from = clock_();
    trace_(fmt::format("[rcon] {} connected", client->name));
    // What it sent with its connection is taken at once: an admin's password, so often, is
    // there already.
    net::Watch ready;
    ready.readable = true;
    if (ServeClient(*client, ready)) clients_.push_back(std::move(client));
  }
  if (refused > 0) {
    trace_(fmt::format(
        "[rcon] refused {} connection{}: {} clients are connected, the most at once, each "
        "authenticated or just come",
        refused, refused == 1 ? "" : "s", limits_.clients));
  }
}

void RconServer::Ended(Client& client, End end) {
  client.ended = true;
  client.end = end;
  client.gone = end != End::kClosed;
  if (client.gone) {
    client.out.clear();
    client.sent = 0;
  }
  // Said only when something it sent is still to be served; otherwise its going says it.
  if (rcon::ReadPacket(client.in).kind != rcon::ReadResult::Kind::kNeedMore) {
    trace_(fmt::format("[rcon] {} {}; what it sent before is served", client.name,
                       end == End::kClosed   ? "closed its end"
                       : end == End::kBroken ? "lost its connection"
                                             : "took no answer"));
  }
}

void RconServer::Receive(Client& client) {
  const size_t room = rcon::kMostPacketBytes - client.in.size();
  if (room == 0) return;  // a whole packet waits to be handled
  char buffer[rcon::kMostPacketBytes];
  const net::Transfer got = net::Receive(client.socket, buffer, room);
  switch (got.kind) {
    case net::Transfer::Kind::kClosed:
      Ended(client, End::kClosed);
      return;
    case net::Transfer::Kind::kWouldBlock:
      return;
    case net::Transfer::Kind::kDone:
      client.in.append(buffer, got.bytes);
      return;
  }
}

void RconServer::Send(Client& client) {
  while (client.sent < client.out.size()) {
    const net::Transfer put =
        net::Send(client.socket, client.out.data() + client.sent, client.out.size() - client.sent);
    if (put.kind == net::Transfer::Kind::kClosed) {
      Ended(client, End::kNoAnswer);
      return;
    }
    if (put.kind == net::Transfer::Kind::kWouldBlock) return;
    client.sent += put.bytes;
  }
  client.out.clear();
  client.sent = 0;
}

bool RconServer::Handle(Client& client) {
  while (!client.closing && client.out.empty()) {
    const rcon::ReadResult read = rcon::ReadPacket(client.in);
    if (read.kind == rcon::ReadResult::Kind::kNeedMore) return true;
    if (read.kind == rcon::ReadResult::Kind::kBroken) {
      trace_(fmt::format("[rcon] {} sent {}, closed", client.name, read.reason));
      return false;
    }
    client.in.erase(0, read.used);
    if (client.ended) ++client.after_end;
    if (!HandlePacket(client, read.packet)) return false;
    if (client.gone) client.out.clear();
  }
  return true;
}

void RconServer::HandleAuth(Client& client, const rcon::Packet& packet) {
  const auto now = clock_();
  Guesses& guesses = guesses_[client.address];
  const bool refused = now < guesses.refused_until;
  // The whole text, byte for byte: a password that merely starts alike is a wrong one. While
  // the address's passwords are refused, even the good one is answered as a wrong one, so that
  // a guess tells nothing.
  if (!refused && packet.body == password_) {
    guesses_.erase(client.address);
    client.authenticated = true;
    client.out += rcon::EncodePacket(packet.id, rcon::kAuthResponse, "");
    trace_(fmt::format("[rcon] {} authenticated", client.name));
    return;
  }
  if (client.authenticated) client.login_from = now;
  client.authenticated = false;
  ++client.wrong_passwords;
  client.out += rcon::EncodePacket(-1, rcon::kAuthResponse, "");
  std::string said = "a wrong password";
  if (refused) {
    said = fmt::format(
        "a password from {}, whose passwords are refused for {} more; answered as "
        "a wrong one",
        client.address,
        Seconds(std::chrono::ceil<std::chrono::milliseconds>(guesses.refused_until - now)));
  } else if (++guesses.wrong >= limits_.guesses) {
    guesses.lockout = guesses.lockout.count() == 0
                          ? limits_.first_lockout
                          : std::min(2 * guesses.lockout, limits_.longest_lockout);
    guesses.refused_until = now + guesses.lockout;
    const std::string refusal =
        fmt::format("RCON: {} wrong passwords in a row from {}: its passwords are refused for {}",
                    guesses.wrong, client.address, Seconds(guesses.lockout));
    log_(refusal);
    said = fmt::format("a wrong password; {}'s passwords are refused for {}", client.address,
                       Seconds(guesses.lockout));
  }
  if (client.wrong_passwords >= limits_.wrong_passwords) {
    client.closing = true;
    trace_(fmt::format("[rcon] {}: {}, its number {}; closed", client.name, said,
                       client.wrong_passwords));
  } else {
    trace_(fmt::format("[rcon] {}: {}", client.name, said));
  }
}

bool RconServer::HandlePacket(Client& client, const rcon::Packet& packet) {
  if (packet.type == rcon::kAuth) {
    HandleAuth(client, packet);
    return true;
  }
  if (!client.authenticated) {
    // Nothing but an authentication reaches the server before a good one.
    trace_(fmt::format("[rcon] {} sent a request of type {} before a good password, closed",
                       client.name, packet.type));
    return false;
  }
  if (packet.type == rcon::kExecCommand) {
    trace_(fmt::format("[rcon] {}: {}", client.name, cli::OneLine(packet.body)));
    for (const std::string& answer : command_(packet.body, packet.id)) {
      for (const std::string& part : rcon::EncodeAnswer(packet.id, answer)) client.out += part;
    }
    return true;
  }
  if (packet.type == rcon::kResponseValue) {
    // As Source servers do: an empty answer with the same id, which comes after every answer to
    // the requests before it. Clients send one after a command to find where a split answer ends.
    client.out += rcon::EncodePacket(packet.id, rcon::kResponseValue, "");
    return true;
  }
  trace_(fmt::format("[rcon] {} sent a request of type {}, which RCON has not; passed over",
                     client.name, packet.type));
  return true;
}

}  // namespace mendwell::sim

// The simulator's RCON listener: Source RCON on 127.0.0.1, served on the game thread between steps.
#include "sim/rcon_server.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace mendwell::sim {

struct RconServer::Client {
  net::Socket socket;
  std::string name;  // "client 3 (port 51234)", for the trace
  std::string in;    // what has arrived of the next requests: at most one packet's bytes
  std::string out;   // what is still to be sent of the answers
  size_t sent = 0;
  bool authenticated = false;
  int wrong_passwords = 0;
  bool closing = false;  // goes once `out` is sent
  // When the time to give a good password began: at the connection, and again when a good one
  // is lost to a wrong one.
  std::chrono::steady_clock::time_point login_from;
};

RconServer::RconServer(uint16_t port, std::string password, Command command, Trace trace,
                       RconLimits limits, Clock clock)
    : listener_(net::ListenOnLoopback(port)),
      port_(net::LocalPort(listener_)),
      password_(std::move(password)),
      command_(std::move(command)),
      trace_(std::move(trace)),
      limits_(limits),
      clock_(std::move(clock)) {}

RconServer::~RconServer() = default;

void RconServer::Serve(int timeout_ms) {
  std::vector<net::Watch> watches;
  watches.reserve(clients_.size() + 1);
  watches.push_back({listener_.Get(), true, false});
  for (const auto& client : clients_) {
    // A client whose answer is on its way is not read meanwhile: what it holds stays one
    // request and one answer.
    const bool sending = client->sent < client->out.size();
    watches.push_back({client->socket.Get(), !sending && !client->closing, sending});
  }
  net::Wait(watches, timeout_ms);

  std::vector<bool> keep(clients_.size(), true);
  for (size_t i = 0; i < clients_.size(); ++i) {
    Client& client = *clients_[i];
    const net::Watch& watch = watches[i + 1];
    if (watch.failed) {
      trace_(fmt::format("[rcon] {}: the connection broke", client.name));
      keep[i] = false;
      continue;
    }
    if (watch.readable && !Receive(client)) {
      keep[i] = false;
      continue;
    }
    if (client.sent == client.out.size() && !Handle(client)) {
      keep[i] = false;
      continue;
    }
    if (client.sent < client.out.size() && !Send(client)) {
      keep[i] = false;
      continue;
    }
    if (client.closing && client.sent == client.out.size()) {
      keep[i] = false;
      continue;
    }
    if (!client.authenticated && clock_() - client.login_from >= limits_.login_time) {
      trace_(fmt::format("[rcon] {}: no good password within {} ms, closed", client.name,
                         limits_.login_time.count()));
      keep[i] = false;
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < clients_.size(); ++i) {
    if (keep[i]) clients_[kept++] = std::move(clients_[i]);
  }
  clients_.resize(kept);
  if (watches[0].readable) AcceptWaiting();
}

void RconServer::AcceptWaiting() {
  size_t refused = 0;
  // A bounded round: a flood of connections waits in the system's queue for the next one.
  for (int round = 0; round < 64; ++round) {
    uint16_t peer_port = 0;
    net::Socket accepted = net::Accept(listener_, &peer_port);
    if (!accepted.Open()) break;
    if (clients_.size() >= limits_.clients) {
      ++refused;  // closed here, before it has cost anything
      continue;
    }
    auto client = std::make_unique<Client>();
    client->socket = std::move(accepted);
    client->name = fmt::format("client {} (port {})", next_client_++, peer_port);
    client->login_from = clock_();
    trace_(fmt::format("[rcon] {} connected", client->name));
    clients_.push_back(std::move(client));
  }
  if (refused > 0) {
    trace_(fmt::format("[rcon] refused {} connection{}: {} clients are connected, the most at once",
                       refused, refused == 1 ? "" : "s", limits_.clients));
  }
}

bool RconServer::Receive(Client& client) {
  const size_t room = rcon::kMostPacketBytes - client.in.size();
  if (room == 0) return true;  // a whole packet waits to be handled
  char buffer[rcon::kMostPacketBytes];
  const net::Transfer got = net::Receive(client.socket, buffer, room);
  switch (got.kind) {
    case net::Transfer::Kind::kClosed:
      trace_(fmt::format("[rcon] {} left", client.name));
      return false;
    case net::Transfer::Kind::kWouldBlock:
      return true;
    case net::Transfer::Kind::kDone:
      client.in.append(buffer, got.bytes);
      return true;
  }
  return true;
}

bool RconServer::Send(Client& client) {
  while (client.sent < client.out.size()) {
    const net::Transfer put =
        net::Send(client.socket, client.out.data() + client.sent, client.out.size() - client.sent);
    if (put.kind == net::Transfer::Kind::kClosed) {
      trace_(fmt::format("[rcon] {} left before its answer was sent", client.name));
      return false;
    }
    if (put.kind == net::Transfer::Kind::kWouldBlock) return true;
    client.sent += put.bytes;
  }
  client.out.clear();
  client.sent = 0;
  return true;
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
    if (!HandlePacket(client, read.packet)) return false;
  }
  return true;
}

bool RconServer::HandlePacket(Client& client, const rcon::Packet& packet) {
  if (packet.type == rcon::kAuth) {
    // The whole text, byte for byte: a password that merely starts alike is a wrong one.
    if (packet.body == password_) {
      client.authenticated = true;
      client.out += rcon::EncodePacket(packet.id, rcon::kAuthResponse, "");
      trace_(fmt::format("[rcon] {} authenticated", client.name));
      return true;
    }
    if (client.authenticated) client.login_from = clock_();
    client.authenticated = false;
    ++client.wrong_passwords;
    client.out += rcon::EncodePacket(-1, rcon::kAuthResponse, "");
    if (client.wrong_passwords >= limits_.wrong_passwords) {
      client.closing = true;
      trace_(fmt::format("[rcon] {}: wrong password number {}; closed", client.name,
                         client.wrong_passwords));
    } else {
      trace_(fmt::format("[rcon] {}: a wrong password", client.name));
    }
    return true;
  }
  if (!client.authenticated) {
    // Nothing but an authentication reaches the server before a good one.
    trace_(fmt::format("[rcon] {} sent a request of type {} before a good password, closed",
                       client.name, packet.type));
    return false;
  }
  if (packet.type == rcon::kExecCommand) {
    trace_(fmt::format("[rcon] {}: {}", client.name, packet.body));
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

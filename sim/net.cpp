// The one place that speaks to the system's sockets (BSD sockets on Linux, Winsock on Windows):
// a listener on the loopback address, non-blocking connections, and a bounded wait on them.
#include "sim/net.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#if defined(_WIN32)
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace mendwell::sim::net {
namespace {

#if defined(_WIN32)

using PollEntry = WSAPOLLFD;

int LastError() { return WSAGetLastError(); }
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK; }
// Receive and Send report an interrupted call as kWouldBlock, so the caller goes back to its Wait
// and tries again.
bool Interrupted(int error) { return error == WSAEINTR; }
std::string Words(int error) { return fmt::format("Winsock error {}", error); }
SOCKET Native(Handle handle) { return static_cast<SOCKET>(handle); }
Handle FromNative(SOCKET socket) {
  // Both platforms' failure values become kNone here, so Socket::Open has one value to test.
  return socket == INVALID_SOCKET ? Socket::kNone : static_cast<Handle>(socket);
}

// Winsock wants its start before the first socket; it stays started for the process's life.
void StartSockets() {
  // The static runs the start once, even when threads race to it, and keeps its result: after a
  // failed start each later call throws again. WSAStartup returns its error directly, so Words
  // gets that value and not LastError's.
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw NetError("Winsock did not start: " + Words(started));
}

void MakeNonBlocking(Handle handle) {
  u_long on = 1;
  if (ioctlsocket(Native(handle), FIONBIO, &on) != 0) {
    throw NetError("a socket cannot be made non-blocking: " + Words(LastError()));
  }
}

void CloseNative(Handle handle) { closesocket(Native(handle)); }

#else

using PollEntry = pollfd;

int LastError() { return errno; }
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
bool Interrupted(int error) { return error == EINTR; }
std::string Words(int error) { return std::strerror(error); }
int Native(Handle handle) { return static_cast<int>(handle); }
Handle FromNative(int fd) { return fd < 0 ? Socket::kNone : static_cast<Handle>(fd); }
void StartSockets() {}
void MakeNonBlocking(Handle) {}  // made so by SOCK_NONBLOCK
void CloseNative(Handle handle) { ::close(Native(handle)); }

#endif

// The handle comes back without an owner, so the caller must put it in a Socket at once. On Linux
// it is non-blocking already; on Windows it blocks until MakeNonBlocking.
Handle NewStreamSocket() {
  StartSockets();
#if defined(_WIN32)
  const Handle handle = FromNative(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
#else
  const Handle handle =
      FromNative(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
#endif
  if (handle == Socket::kNone) throw NetError("no socket: " + Words(LastError()));
  return handle;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  // Port and address go in network byte order: port 27020 is 0x698C, stored as the bytes 69 8C.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this test a move onto itself would close the handle and then lose it.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

void Socket::Close() {
  if (handle_ != kNone) CloseNative(handle_);
  // Forgetting the handle makes a second Close harmless; the system may soon give the same number
  // to another socket, which the destructor would otherwise close.
  handle_ = kNone;
}

Socket ListenOnLoopback(uint16_t port) {
  Socket listener(NewStreamSocket());
#if !defined(_WIN32)
  // A server started again at once takes its port back although the last run's connections
  // still wait out their end. Windows' SO_REUSEADDR would let another program take the port
  // from a live listener, so it is Linux's alone.
  const int on = 1;
  // This has to come before bind, which is where the system decides whether the port is free.
  setsockopt(Native(listener.Get()), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
  const sockaddr_in address = Loopback(port);
  if (::bind(Native(listener.Get()), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
      0) {
    // The message, with LastError in it, is built before the unwinding closes the listener, so
    // that close cannot change the error reported.
    throw NetError(fmt::format("cannot listen on 127.0.0.1:{}: {}", port, Words(LastError())));
  }
  if (::listen(Native(listener.Get()), 16) != 0) {
    throw NetError(fmt::format("cannot listen on 127.0.0.1:{}: {}", port, Words(LastError())));
  }
  MakeNonBlocking(listener.Get());
  return listener;
}

uint16_t LocalPort(const Socket& socket) {
  sockaddr_in address;
  socklen_t size = sizeof address;
  // After a bind to port 0 this is how the number the system chose is learnt.
  if (::getsockname(Native(socket.Get()), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw NetError("the listener's port is unknown: " + Words(LastError()));
  }
  return ntohs(address.sin_port);
}

Socket Accept(const Socket& listener, Peer* peer) {
  sockaddr_in address;
  socklen_t size = sizeof address;
#if defined(_WIN32)
  Socket accepted(
      FromNative(::accept(Native(listener.Get()), reinterpret_cast<sockaddr*>(&address), &size)));
  if (accepted.Open()) {
    try {
      MakeNonBlocking(accepted.Get());
    } catch (const NetError&) {
      // The accepted socket is closed by its destructor on this way out, and the caller sees the
      // same empty Socket as when nobody waited.
      return {};
    }
  }
#else
  // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
  // are asked for again here.
  Socket accepted(
      FromNative(::accept4(Native(listener.Get()), reinterpret_cast<sockaddr*>(&address), &size,
                           SOCK_NONBLOCK | SOCK_CLOEXEC)));
#endif
  if (accepted.Open() && peer != nullptr) {
    const uint32_t host = ntohl(address.sin_addr.s_addr);
    peer->address = fmt::format("{}.{}.{}.{}", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF,
                                host & 0xFF);
    peer->port = ntohs(address.sin_port);
  }
  return accepted;
}

Socket ConnectToLoopback(uint16_t port) {
  StartSockets();
#if defined(_WIN32)
  // The socket is made blocking, unlike NewStreamSocket's on Linux: a non-blocking connect would
  // return before the connection stood, and be taken for a failure below.
  Socket client(FromNative(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
#else
  Socket client(FromNative(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)));
#endif
  if (!client.Open()) throw NetError("no socket: " + Words(LastError()));
  const sockaddr_in address = Loopback(port);
  if (::connect(Native(client.Get()), reinterpret_cast<const sockaddr*>(&address),
                sizeof address) != 0) {
    throw NetError(fmt::format("cannot connect to 127.0.0.1:{}: {}", port, Words(LastError())));
  }
#if defined(_WIN32)
  MakeNonBlocking(client.Get());
#else
  const int flags = fcntl(Native(client.Get()), F_GETFL);
  fcntl(Native(client.Get()), F_SETFL, flags | O_NONBLOCK);
#endif
  return client;
}

void ShutdownSending(const Socket& socket) {
#if defined(_WIN32)
  ::shutdown(Native(socket.Get()), SD_SEND);
#else
  ::shutdown(Native(socket.Get()), SHUT_WR);
#endif
}

// `size` must be at least 1: a read of no bytes returns 0, which counts here as the peer's end.
Transfer Receive(const Socket& socket, char* buffer, size_t size) {
#if defined(_WIN32)
  const int got = ::recv(Native(socket.Get()), buffer, static_cast<int>(size), 0);
#else
  const ssize_t got = ::recv(Native(socket.Get()), buffer, size, MSG_DONTWAIT);
#endif
  if (got > 0) return {Transfer::Kind::kDone, static_cast<size_t>(got)};
  if (got == 0) return {Transfer::Kind::kClosed, 0};
  const int error = LastError();
  if (WouldBlock(error) || Interrupted(error)) return {Transfer::Kind::kWouldBlock, 0};
  return {Transfer::Kind::kClosed, 0};
}

Transfer Send(const Socket& socket, const char* data, size_t size) {
#if defined(_WIN32)
  const int sent = ::send(Native(socket.Get()), data, static_cast<int>(size), 0);
#else
  const ssize_t sent = ::send(Native(socket.Get()), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
#endif
  // Fewer bytes than asked may have gone: if 600 of 1000 were taken, `bytes` is 600 and the caller
  // must send the other 400 later.
  if (sent > 0) return {Transfer::Kind::kDone, static_cast<size_t>(sent)};
  const int error = LastError();
  if (sent < 0 && (WouldBlock(error) || Interrupted(error))) {
    return {Transfer::Kind::kWouldBlock, 0};
  }
  return {Transfer::Kind::kClosed, 0};
}

void Wait(std::vector<Watch>& watches, int timeout_ms) {
  std::vector<PollEntry> polled(watches.size());
  // Entry i of `polled` stands for watch i throughout, which is how the results find their way
  // back.
  for (size_t i = 0; i < watches.size(); ++i) {
    polled[i].fd = Native(watches[i].handle);
    polled[i].events = static_cast<short>((watches[i].want_read ? POLLIN : 0) |
                                          (watches[i].want_write ? POLLOUT : 0));
    polled[i].revents = 0;
  }
#if defined(_WIN32)
  // WSAPoll refuses an empty list, so with nothing to watch this returns at once.
  const int ready =
      polled.empty() ? 0 : WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), timeout_ms);
#else
  const int ready = ::poll(polled.data(), polled.size(), timeout_ms);
#endif
  for (size_t i = 0; i < watches.size(); ++i) {
    // On a timeout or a failed wait every result is cleared, so no flag from an earlier round
    // survives.
    const short found = ready > 0 ? polled[i].revents : 0;
    // A hang-up counts as readable so that the caller goes on to Receive, which hands over what is
    // left and then says kClosed.
    watches[i].readable = (found & (POLLIN | POLLHUP)) != 0;
    watches[i].writable = (found & POLLOUT) != 0;
    // The system reports these two, and POLLHUP, without their being asked for, even for a watch
    // that wants neither reading nor writing.
    watches[i].failed = (found & (POLLERR | POLLNVAL)) != 0;
    watches[i].hung_up = (found & POLLHUP) != 0;
  }
}

Waker::Waker() {
#if defined(_WIN32)
  // A pair through a listener of its own on the loopback address, which takes one connection: the
  // one whose port is ours, so that no other program on the machine gets in meanwhile.
  const Socket listener = ListenOnLoopback(0);
  // One thread can do both ends: the connection completes in the listener's queue, before Accept
  // takes it.
  theirs_ = ConnectToLoopback(LocalPort(listener));
  const uint16_t from = LocalPort(theirs_);
  for (int tries = 0; tries < 64 && !ours_.Open(); ++tries) {
    std::vector<Watch> watch{{listener.Get(), true, false}};
    Wait(watch, 1000);
    Peer peer;
    Socket accepted = Accept(listener, &peer);
    // A connection from any other port is closed as `accepted` leaves scope, and the next try
    // waits up to a second for ours.
    if (accepted.Open() && peer.port == from && peer.address == "127.0.0.1") {
      ours_ = std::move(accepted);
    }
  }
  if (!ours_.Open()) throw NetError("no wake-up: its connection did not arrive");
#else
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
    throw NetError("no wake-up: " + Words(LastError()));
  }
  ours_ = Socket(FromNative(pair[0]));
  theirs_ = Socket(FromNative(pair[1]));
#endif
}

void Waker::Signal() const {
  const char byte = 1;
  // The result can be ignored: if the buffer is full, unread bytes are already there and the other
  // end is readable anyway.
  Send(theirs_, &byte, 1);
}

void Waker::Drain() const {
  char buffer[64];
  // Several Signals merge into one wake-up: 100 pending bytes go in reads of 64 and 36, then
  // kWouldBlock ends the loop. Drain before looking for the work announced, or a Signal arriving
  // in between is swallowed.
  while (Receive(ours_, buffer, sizeof buffer).kind == Transfer::Kind::kDone) {
  }
}

}  // namespace mendwell::sim::net

// The one place that speaks to the system's sockets (BSD sockets on Linux, Winsock on Windows):
// a listener on the loopback address, non-blocking connections, and a bounded wait on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mendwell::sim::net {

// What the system refused, in its own words.
class NetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A socket's handle, as wide as Windows' SOCKET; closed with its owner.
using Handle = intptr_t;

class Socket {
 public:
  Socket() = default;
  explicit Socket(Handle handle) : handle_(handle) {}
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool Open() const { return handle_ != kNone; }
  Handle Get() const { return handle_; }
  void Close();

  static constexpr Handle kNone = -1;

 private:
  Handle handle_ = kNone;
};

// A listener on 127.0.0.1 alone, never another address; port 0 takes a free one. Non-blocking.
// Throws NetError.
Socket ListenOnLoopback(uint16_t port);
// The port a socket is bound to. Throws NetError.
uint16_t LocalPort(const Socket& socket);
// Where a connection comes from: the peer's IPv4 address in dotted words, and its port.
struct Peer {
  std::string address;
  uint16_t port = 0;
};
// A connection waiting on the listener, non-blocking, with its peer; none when none waits (or when
// it went again before it was taken).
Socket Accept(const Socket& listener, Peer* peer);
// A client's connection to 127.0.0.1:port, made before it returns, then non-blocking: for tests.
// Throws NetError.
Socket ConnectToLoopback(uint16_t port);
// Ends what this end sends, as a client does that has said all it had to say; it still receives.
void ShutdownSending(const Socket& socket);

struct Transfer {
  enum class Kind { kDone, kWouldBlock, kClosed };
  Kind kind = Kind::kDone;
  size_t bytes = 0;  // kDone: how many moved, at least one
};
// At most `size` bytes that have arrived; kClosed when the peer has gone or the connection broke.
Transfer Receive(const Socket& socket, char* buffer, size_t size);
// As much of `size` bytes as the system takes now; kClosed when the peer has gone. Never raises
// SIGPIPE.
Transfer Send(const Socket& socket, const char* data, size_t size);

struct Watch {
  Handle handle = Socket::kNone;
  bool want_read = true;
  bool want_write = false;
  // What the wait found: data or a peer's end (readable), room (writable), or a broken socket.
  bool readable = false;
  bool writable = false;
  bool failed = false;
  bool hung_up = false;  // the other end is gone (readable too, for what it left)
};
// Waits at most `timeout_ms` (0: not at all) until one of them is ready; a signal ends the wait
// early, as ready for none.
void Wait(std::vector<Watch>& watches, int timeout_ms);

// A wake-up for a Wait from another thread: after Signal, Handle() is readable until Drain. Made
// of a connected pair of sockets, as Winsock waits on sockets alone. Throws NetError.
class Waker {
 public:
  Waker();
  Handle Get() const { return ours_.Get(); }
  // From any thread; never blocks (a wake-up already pending is enough).
  void Signal() const;
  void Drain() const;

 private:
  Socket ours_;    // waited on
  Socket theirs_;  // written to
};

}  // namespace mendwell::sim::net

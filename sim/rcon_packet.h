// Source RCON packets as the game reads and writes them: bytes in, packets or a refusal out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mendwell::sim::rcon {

// The packet types, by their numbers on the wire. A request of type 2 runs a command; an answer
// of type 2 answers an authentication.
inline constexpr int32_t kResponseValue = 0;
inline constexpr int32_t kExecCommand = 2;
inline constexpr int32_t kAuthResponse = 2;
inline constexpr int32_t kAuth = 3;

// The size field counts the id, the type, the body and its two NULs; the game takes and sends
// no packet whose size field is above 4096, so a connection never needs to hold more than one
// such packet with its own size field.
inline constexpr int32_t kMostSize = 4096;
inline constexpr int32_t kLeastSize = 10;  // an empty body
inline constexpr size_t kMostPacketBytes = 4 + kMostSize;
inline constexpr size_t kMostBody = kMostSize - kLeastSize;

struct Packet {
  int32_t id = 0;
  int32_t type = 0;
  std::string body;
};

struct ReadResult {
  enum class Kind { kNeedMore, kPacket, kBroken };
  Kind kind = Kind::kNeedMore;
  Packet packet;       // kPacket
  size_t used = 0;     // kPacket: the bytes it took from the front of the input
  std::string reason;  // kBroken: what is wrong, for the operator's trace
};

// The first packet at the front of `bytes`. A size field outside [kLeastSize, kMostSize], or a
// body that does not end in its two NULs or holds a NUL of its own, is broken: nothing after it
// can be framed again, so the connection goes.
ReadResult ReadPacket(std::string_view bytes);

// One packet on the wire; the body is at most kMostBody bytes.
std::string EncodePacket(int32_t id, int32_t type, std::string_view body);

// An answer as the game sends it: one type-0 packet with the request's id for a text that fits,
// and for a longer one several in a row, each body kMostBody bytes but the last, split on byte
// boundaries as Source servers split theirs. A split may fall inside a UTF-8 sequence; a client
// that joins the bodies gets the text back byte for byte, which is all the protocol promises. An
// empty text is one empty packet.
std::vector<std::string> EncodeAnswer(int32_t id, std::string_view text);

}  // namespace mendwell::sim::rcon

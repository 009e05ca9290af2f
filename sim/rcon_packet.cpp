// Source RCON packets as the game reads and writes them: bytes in, packets or a refusal out.
#include "sim/rcon_packet.h"

#include <fmt/format.h>

namespace mendwell::sim::rcon {
namespace {

// Little-endian on the wire whatever the machine, read byte by byte.
int32_t ReadInt32(std::string_view bytes, size_t at) {
  // Built up unsigned and turned signed at the end, so FF FF FF FF reads as -1. The caller makes
  // sure that four bytes follow `at`.
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set the
    // bits above it.
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return static_cast<int32_t>(value);
}

void AppendInt32(std::string& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

ReadResult Broken(std::string reason) {
  ReadResult result;
  result.kind = ReadResult::Kind::kBroken;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

ReadResult ReadPacket(std::string_view bytes) {
  if (bytes.size() < 4) return {};
  const int32_t size = ReadInt32(bytes, 0);
  // Checked before the size is made unsigned or waited for: a negative or huge one is refused as
  // soon as its four bytes are in.
  if (size < kLeastSize || size > kMostSize) {
    return Broken(
        fmt::format("a packet size of {} bytes, outside {} to {}", size, kLeastSize, kMostSize));
  }
  const size_t whole = 4 + static_cast<size_t>(size);
  if (bytes.size() < whole) return {};
  if (bytes[whole - 2] != '\0' || bytes[whole - 1] != '\0') {
    return Broken("a packet whose body does not end in two NULs");
  }
  // The body starts after three four-byte fields, and 14 is those 12 bytes plus the two NULs. A
  // size of 13 makes 17 bytes in all and a body of 3.
  const std::string_view body = bytes.substr(12, whole - 14);
  if (body.find('\0') != std::string_view::npos) return Broken("a packet body holding a NUL");
  ReadResult result;
  result.kind = ReadResult::Kind::kPacket;
  result.packet.id = ReadInt32(bytes, 4);
  result.packet.type = ReadInt32(bytes, 8);
  result.packet.body = std::string(body);
  result.used = whole;
  return result;
}

std::string EncodePacket(int32_t id, int32_t type, std::string_view body) {
  std::string out;
  out.reserve(14 + body.size());
  AppendInt32(out, static_cast<int32_t>(body.size()) + kLeastSize);
  AppendInt32(out, id);
  AppendInt32(out, type);
  out.append(body);
  out.append(2, '\0');
  return out;
}

std::vector<std::string> EncodeAnswer(int32_t id, std::string_view text) {
  std::vector<std::string> packets;
  // The test comes last so that an empty text still makes one packet. A text of 5000 bytes makes
  // two, of 4086 and 914.
  do {
    const std::string_view part = text.substr(0, kMostBody);
    packets.push_back(EncodePacket(id, kResponseValue, part));
    text.remove_prefix(part.size());
  } while (!text.empty());
  return packets;
}

}  // namespace mendwell::sim::rcon

// Fuzzes the RCON packet reader as a connection feeds it: any bytes give packets, a wait for more
// or a refusal, never a crash, and every packet it takes is exactly the bytes it took.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/rcon_packet.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using mendwell::sim::rcon::ReadResult;
  namespace rcon = mendwell::sim::rcon;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  // As a connection holds them: at most one packet's bytes at a time, topped up as they go.
  std::string held;
  size_t fed = 0;
  while (true) {
    const size_t room = rcon::kMostPacketBytes - held.size();
    const size_t take = std::min(room, all.size() - fed);
    held.append(all.substr(fed, take));
    fed += take;
    const ReadResult read = rcon::ReadPacket(held);
    if (read.kind == ReadResult::Kind::kNeedMore) {
      // Only a packet still short of its end waits, and never one bigger than the most.
      Check(held.size() < rcon::kMostPacketBytes);
      if (fed == all.size()) break;
      continue;
    }
    if (read.kind == ReadResult::Kind::kBroken) {
      Check(!read.reason.empty());
      break;
    }
    Check(read.used >= 14 && read.used <= held.size() && read.used <= rcon::kMostPacketBytes);
    Check(read.packet.body.size() <= rcon::kMostBody);
    Check(rcon::EncodePacket(read.packet.id, read.packet.type, read.packet.body) ==
          std::string_view(held).substr(0, read.used));
    held.erase(0, read.used);
  }
  return 0;
}

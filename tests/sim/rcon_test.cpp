// The simulator's RCON: the packet reader, the ini's settings, and the listener against clients
// that misbehave, on real loopback sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#if defined(MENDWELL_SIM_EDITED_PROGRAM)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include "sim/net.h"
#include "sim/rcon_packet.h"
#include "sim/rcon_server.h"
#include "sim/rcon_settings.h"
#include "sim/root.h"
#include "sim/script.h"
#include "sim/server.h"
#include "sim_test_support.h"

namespace mendwell::sim {
namespace {

using rcon::ReadResult;

// Writes a value as four bytes, lowest first, so that a case can claim a size the encoder would
// never give: Int32(9) is 09 00 00 00 and Int32(-1) is FF FF FF FF.
std::string Int32(int32_t value) {
  std::string out;
  // The value is shifted as unsigned, so a negative one gives its two's complement bytes with no
  // sign bits smeared in.
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
  return out;
}

// ---- The packet reader: bytes in, packets or a refusal out ---------------------------------

struct PacketCase {
  std::string name;
  std::string bytes;
  // kNeedMore and kBroken must stay apart: the first leaves a connection waiting for more bytes,
  // the second ends it.
  ReadResult::Kind kind;
};

class PacketReaderTest : public ::testing::TestWithParam<PacketCase> {};

// Half a packet is no error and more bytes may complete it, while a refusal has to come with a
// reason that can be reported.
TEST_P(PacketReaderTest, ReadsWholePacketsWaitsForHalfOnesAndRefusesWhatCannotBeFramed) {
  const ReadResult result = rcon::ReadPacket(GetParam().bytes);
  EXPECT_EQ(result.kind, GetParam().kind) << result.reason;
  if (result.kind == ReadResult::Kind::kBroken) {
    EXPECT_FALSE(result.reason.empty());
  }
}

// A size counts what follows it: 4 bytes of id, 4 of type, the body and two NULs. This body has 15
// characters, so the size field says 25 and the whole packet takes 29 bytes. The cases below cut
// pieces off it.
const std::string kStatus = rcon::EncodePacket(7, rcon::kExecCommand, "Mendwell.Status");

// Sizes are judged before the rest arrives: SizeTwoGigabytes and SizeOneAboveTheMost hold only the
// size field, yet must be refused and not waited for. The least size is 4 + 4 + 2 = 10, so 9 is
// refused though all its 9 bytes are there. The NUL cases have true sizes, such as 13 = 4 + 4 + 3
// + 2, so that only the body can be at fault. NULs are added as std::string(n, '\0') because a
// literal would end at its first one.
INSTANTIATE_TEST_SUITE_P(
    Packets, PacketReaderTest,
    ::testing::Values(
        PacketCase{"Whole", kStatus, ReadResult::Kind::kPacket},
        PacketCase{"EmptyBody", rcon::EncodePacket(1, rcon::kAuth, ""), ReadResult::Kind::kPacket},
        PacketCase{"Nothing", "", ReadResult::Kind::kNeedMore},
        PacketCase{"HalfTheSize", kStatus.substr(0, 2), ReadResult::Kind::kNeedMore},
        PacketCase{"HalfThePacket", kStatus.substr(0, kStatus.size() - 1),
                   ReadResult::Kind::kNeedMore},
        PacketCase{"SizeMinusOne", Int32(-1) + std::string(20, 'x'), ReadResult::Kind::kBroken},
        PacketCase{"SizeTwoGigabytes", Int32(INT32_MAX), ReadResult::Kind::kBroken},
        PacketCase{"SizeBelowTheHeader", Int32(9) + std::string(9, '\0'),
                   ReadResult::Kind::kBroken},
        PacketCase{"SizeOneAboveTheMost", Int32(rcon::kMostSize + 1), ReadResult::Kind::kBroken},
        PacketCase{"BodyWithoutItsNuls", Int32(12) + Int32(1) + Int32(2) + "abcd",
                   ReadResult::Kind::kBroken},
        PacketCase{"BodyWithOneNul", Int32(12) + Int32(1) + Int32(2) + "abc" + std::string(1, '\0'),
                   ReadResult::Kind::kBroken},
        PacketCase{"NulInsideTheBody",
                   Int32(13) + Int32(1) + Int32(2) + "a" + std::string(1, '\0') + "b" +
                       std::string(2, '\0'),
                   ReadResult::Kind::kBroken}),
    CaseName<PacketCase>);

// The reader takes only the first packet and says in `used` how many bytes it took, so the caller
// finds the next one by skipping that many. The second id is negative to show that ids are read as
// signed.
TEST(PacketReader, TakesOnePacketAtATimeWithItsIdTypeAndBody) {
  const std::string two = kStatus + rcon::EncodePacket(-5, rcon::kAuth, "pw");
  const ReadResult first = rcon::ReadPacket(two);
  ASSERT_EQ(first.kind, ReadResult::Kind::kPacket);
  EXPECT_EQ(first.packet.id, 7);
  EXPECT_EQ(first.packet.type, rcon::kExecCommand);
  EXPECT_EQ(first.packet.body, "Mendwell.Status");
  EXPECT_EQ(first.used, kStatus.size());
  const ReadResult second = rcon::ReadPacket(std::string_view(two).substr(first.used));
  ASSERT_EQ(second.kind, ReadResult::Kind::kPacket);
  EXPECT_EQ(second.packet.id, -5);
  EXPECT_EQ(second.packet.body, "pw");
}

TEST(PacketReader, TheLargestPacketReadsAndALongAnswerIsSplitIntoPacketsThatJoinBack) {
  // A body of exactly kMostBody has to fit; together with the SizeOneAboveTheMost case this holds
  // the limit from both sides.
  const std::string largest =
      rcon::EncodePacket(3, rcon::kExecCommand, std::string(rcon::kMostBody, 'a'));
  EXPECT_EQ(largest.size(), rcon::kMostPacketBytes);
  EXPECT_EQ(rcon::ReadPacket(largest).kind, ReadResult::Kind::kPacket);

  // The text passes two full bodies by at least 100 bytes and less than one more line, so it needs
  // a third packet and no fourth. Each line has a character of two bytes in UTF-8, so the text's
  // length in bytes differs from its length in characters.
  std::string text;
  for (int i = 0; text.size() < 2 * rcon::kMostBody + 100; ++i)
    text += "é line " + std::to_string(i) + "\n";
  const std::vector<std::string> packets = rcon::EncodeAnswer(9, text);
  ASSERT_EQ(packets.size(), 3u);
  std::string joined;
  for (const std::string& packet : packets) {
    EXPECT_LE(packet.size(), rcon::kMostPacketBytes);
    const ReadResult read = rcon::ReadPacket(packet);
    ASSERT_EQ(read.kind, ReadResult::Kind::kPacket);
    EXPECT_EQ(read.packet.id, 9);
    EXPECT_EQ(read.packet.type, rcon::kResponseValue);
    joined += read.packet.body;
  }
  // Joining the bodies in order must give back every byte, wherever the cuts fell.
  EXPECT_EQ(joined, text);
  // An empty answer still takes one packet, or the client would wait for a reply that never comes.
  EXPECT_EQ(rcon::EncodeAnswer(9, "").size(), 1u);
}

// ---- The settings, as the game reads GameUserSettings.ini ------------------------------------

// `text` (ASCII) as Windows tools save it in UTF-16, with the byte-order mark.
std::string Utf16(std::string_view text, bool little_endian) {
  // The mark itself is in the chosen byte order: FF FE for little-endian, FE FF for big-endian.
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : text) {
    // Each ASCII character becomes one unit with a zero byte: 'A' is 41 00 in little-endian and 00
    // 41 in big-endian. The braces make a string of the two characters listed; parentheses would
    // read them as a count and a character.
    out += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return out;
}

// Plain ASCII, as Utf16 needs, and with Windows line ends, so the encoded cases check those as
// well.
const std::string kEnabledIni =
    "[ServerSettings]\r\nRCONEnabled=True\r\nRCONPort=27555\r\nServerAdminPassword=s3cret pass\r\n";

struct SettingsCase {
  std::string name;
  std::string ini;
  bool enabled;
  // Compared only when `enabled` is true; the cases that stay off put 0 here.
  uint16_t port;
  std::string off_because;                               // a piece of it
  std::optional<uint16_t> port_override = std::nullopt;  // --rcon-port
};

class RconSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

// When RCON stays off, the reason must name the cause but never quote the password, since it is
// text meant to be shown. Every enabled case has to use the same password, because the test
// compares against that one.
TEST_P(RconSettingsTest, ListensOnlyWhenEnabledWithAPassword) {
  const RconSettings settings = ParseRconSettings(GetParam().ini, GetParam().port_override);
  EXPECT_EQ(settings.enabled, GetParam().enabled) << settings.off_because;
  if (settings.enabled) {
    EXPECT_EQ(settings.port, GetParam().port);
    EXPECT_EQ(settings.password, "s3cret pass");
  } else {
    EXPECT_NE(settings.off_because.find(GetParam().off_because), std::string::npos)
        << settings.off_because;
    EXPECT_EQ(settings.off_because.find("s3cret"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ini, RconSettingsTest,
    ::testing::Values(
        SettingsCase{"Enabled",
                     "[ServerSettings]\nRCONEnabled=True\nRCONPort=27555\n"
                     "ServerAdminPassword=s3cret pass\n",
                     true, 27555, ""},
        SettingsCase{"WindowsLineEndsAnyCaseAndTheDefaultPort",
                     "[/Script/Engine.GameSession]\r\nMaxPlayers=70\r\n[serversettings]\r\n"
                     "rconenabled=true\r\nserveradminpassword=s3cret pass\r\n",
                     true, kDefaultRconPort, ""},
        SettingsCase{"NotEnabled", "[ServerSettings]\nServerAdminPassword=s3cret pass\n", false, 0,
                     "no RCONEnabled=True"},
        SettingsCase{"EnabledFalse",
                     "[ServerSettings]\nRCONEnabled=False\nServerAdminPassword=s3cret pass\n",
                     false, 0, "no RCONEnabled=True"},
        SettingsCase{"NoPassword", "[ServerSettings]\nRCONEnabled=True\n", false, 0,
                     "no ServerAdminPassword"},
        SettingsCase{"EmptyPassword", "[ServerSettings]\nRCONEnabled=True\nServerAdminPassword=\n",
                     false, 0, "no ServerAdminPassword"},
        SettingsCase{"AnotherSection",
                     "[SessionSettings]\nRCONEnabled=True\nServerAdminPassword=s3cret pass\n",
                     false, 0, "no RCONEnabled=True"},
        SettingsCase{"PortNotANumber",
                     "[ServerSettings]\nRCONEnabled=True\nRCONPort=27k\n"
                     "ServerAdminPassword=s3cret pass\n",
                     false, 0, "line 3: RCONPort is 27k"},
        SettingsCase{"PortTooBig",
                     "[ServerSettings]\nRCONEnabled=True\nRCONPort=70000\n"
                     "ServerAdminPassword=s3cret pass\n",
                     false, 0, "not a port from 1 to 65535"},
        SettingsCase{"ABadPortTheCommandLineReplaces",
                     "[ServerSettings]\nRCONEnabled=True\nRCONPort=27k\n"
                     "ServerAdminPassword=s3cret pass\n",
                     true, 0, "", 0},
        SettingsCase{"TheCommandLinesPortOverTheFiles",
                     "[ServerSettings]\nRCONEnabled=True\nRCONPort=27555\n"
                     "ServerAdminPassword=s3cret pass\n",
                     true, 28000, "", 28000},
        SettingsCase{"AnOverrideEnablesNothing",
                     "[ServerSettings]\nServerAdminPassword=s3cret pass\n", false, 0,
                     "no RCONEnabled=True", 28000},
        // As the game reads the file: after a byte-order mark, in UTF-8 or in UTF-16 of either
        // order, as Windows' editors save it.
        SettingsCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF" + kEnabledIni, true, 27555, ""},
        SettingsCase{"Utf16LittleEndian", Utf16(kEnabledIni, true), true, 27555, ""},
        SettingsCase{"Utf16BigEndian", Utf16(kEnabledIni, false), true, 27555, ""},
        // Half a unit at the end: the game takes it for no UTF-16, and finds no section.
        SettingsCase{"Utf16OfAnOddSize", Utf16(kEnabledIni, true) + "x", false, 0,
                     "no RCONEnabled=True"}),
    CaseName<SettingsCase>);

// RCONEnabled as the engine reads a boolean: True, Yes and On in any case, or a number but 0.
struct BooleanCase {
  std::string name;
  std::string value;
  bool enabled;
};

class RconEnabledTest : public ::testing::TestWithParam<BooleanCase> {};

// The password is always there, so only the value of RCONEnabled decides the result.
TEST_P(RconEnabledTest, ReadsAsTheEngineReadsABoolean) {
  const RconSettings settings = ParseRconSettings(
      "[ServerSettings]\nRCONEnabled=" + GetParam().value + "\nServerAdminPassword=s3cret pass\n");
  EXPECT_EQ(settings.enabled, GetParam().enabled) << settings.off_because;
}

// Numbers count by how they begin: "1st" reads as 1 and enables, "000" reads as 0 and does not. A
// word outside the known ones has no number in it and reads as false, even "enabled".
INSTANTIATE_TEST_SUITE_P(
    Booleans, RconEnabledTest,
    ::testing::Values(BooleanCase{"True", "True", true}, BooleanCase{"LowerTrue", "true", true},
                      BooleanCase{"Yes", "yes", true}, BooleanCase{"On", "on", true},
                      BooleanCase{"UpperOn", "ON", true}, BooleanCase{"One", "1", true},
                      BooleanCase{"AnotherNumber", "-2", true},
                      BooleanCase{"ANumberAndMore", "1st", true}, BooleanCase{"Zero", "0", false},
                      BooleanCase{"Zeros", "000", false}, BooleanCase{"False", "False", false},
                      BooleanCase{"No", "no", false}, BooleanCase{"Off", "off", false},
                      BooleanCase{"Empty", "", false}, BooleanCase{"AWord", "enabled", false}),
    CaseName<BooleanCase>);

// ---- The listener against its clients ------------------------------------------------------

// A client's end of a connection, read as far as it has arrived.
struct Peer {
  net::Socket socket;
  // Holds bytes, not packets: one read may end in the middle of a packet, and the rest is joined
  // on by a later Take.
  std::string received;
  bool closed = false;

  // A send may take only part of the bytes, so this goes on from where the last one stopped. The
  // server runs on this same thread and is not served meanwhile, so what is put has to fit in the
  // sockets' buffers. A failed assertion leaves only this function, not the test that called it.
  void Put(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const net::Transfer put = net::Send(socket, bytes.data() + sent, bytes.size() - sent);
      ASSERT_NE(put.kind, net::Transfer::Kind::kClosed);
      sent += put.bytes;
    }
  }
  // Reads until nothing more is waiting, and never blocks the thread that also has to run the
  // server. After the connection closes, `closed` keeps later calls from reading it, while what
  // arrived earlier stays in `received`.
  void Take() {
    char buffer[8192];
    while (!closed) {
      const net::Transfer got = net::Receive(socket, buffer, sizeof buffer);
      if (got.kind == net::Transfer::Kind::kWouldBlock) return;
      if (got.kind == net::Transfer::Kind::kClosed) closed = true;
      received.append(buffer, got.bytes);
    }
  }
  // The packets received whole, taken out of `received`.
  std::vector<rcon::Packet> Packets() {
    // Stops at the first bytes that are not a whole packet and leaves them in `received`. Since
    // packets are taken out, each is returned once, and callers that wait over several rounds must
    // collect them.
    std::vector<rcon::Packet> packets;
    while (true) {
      const ReadResult read = rcon::ReadPacket(received);
      if (read.kind != ReadResult::Kind::kPacket) return packets;
      packets.push_back(read.packet);
      received.erase(0, read.used);
    }
  }
};

// A server on a free port whose clock the test moves; commands answer what they were asked.
class RconServerTest : public ::testing::Test {
 protected:
  // Port 0 lets the system choose a free port, which Connect then asks the server for. The command
  // callback records each command before answering, so `commands_` shows what really ran, in
  // order. "long" returns its text as one string, which leaves the splitting into packets to the
  // server.
  RconServerTest()
      : server_(
            0, "s3cret pass",
            [this](const std::string& command, int32_t id) {
              commands_.push_back(command);
              if (command == "long") return std::vector<std::string>{long_answer_};
              return std::vector<std::string>{"ran " + command + " #" + std::to_string(id)};
            },
            [this](const std::string& line) { trace_ += line + "\n"; },
            [this](const std::string& line) { log_.push_back(line); }, RconLimits{},
            [this] { return now_; }) {}

  // The connection can complete before the server has accepted it, since the system queues it on
  // the listening socket. A test that counts clients must therefore serve first.
  Peer Connect() {
    Peer peer{net::ConnectToLoopback(server_.Port())};
    return peer;
  }
  // Serves in bounded waits until `done` holds, reading every peer; false if it never did.
  template <typename Done>
  bool ServeUntil(std::vector<Peer*> peers, Done done) {
    // Server and clients share this one thread, so each round serves, then reads the peers, then
    // asks `done`, which sees all that has arrived. Peers not in the list are not read. The rounds
    // are counted in place of watching `now_`, which stands still unless a test moves it.
    for (int round = 0; round < 500; ++round) {
      server_.Serve(10);
      for (Peer* peer : peers) peer->Take();
      if (done()) return true;
    }
    return false;
  }
  // A good password is answered with the request's own id, a wrong one with -1, so comparing the
  // id with 11 tells them apart. Exactly one packet has to come back.
  bool Authenticate(Peer& peer) {
    peer.Put(rcon::EncodePacket(11, rcon::kAuth, "s3cret pass"));
    std::vector<rcon::Packet> got;
    if (!ServeUntil({&peer}, [&] {
          for (const rcon::Packet& p : peer.Packets()) got.push_back(p);
          return !got.empty();
        })) {
      return false;
    }
    return got.size() == 1 && got[0].id == 11 && got[0].type == rcon::kAuthResponse;
  }

  // The answer to a password given on a connection of its own: its id, or -1.
  int32_t AnswerToPassword(const std::string& password) {
    // Gives 5, the request's id, for a password taken and -1 for one refused. 0 means that no
    // answer came, which has failed the check above already, and it matches neither expected
    // value.
    Peer peer = Connect();
    peer.Put(rcon::EncodePacket(5, rcon::kAuth, password));
    std::vector<rcon::Packet> got;
    EXPECT_TRUE(ServeUntil({&peer}, [&] {
      for (const rcon::Packet& p : peer.Packets()) got.push_back(p);
      return !got.empty();
    })) << trace_;
    return got.empty() ? 0 : got[0].id;
  }

  // Moves only when a test adds to it, so time limits of seconds are tested exactly and without
  // waiting.
  std::chrono::steady_clock::time_point now_{};
  std::vector<std::string> commands_;
  std::string trace_;
  std::vector<std::string> log_;
  // Read when the "long" command runs, so a test fills it before sending that command.
  std::string long_answer_;
  // Declared last, so it is built after the members its callbacks write to and destroyed before
  // them.
  RconServer server_;
};

TEST_F(RconServerTest, AGoodPasswordThenCommandsEachAnsweredWithItsRequestsId) {
  Peer peer = Connect();
  ASSERT_TRUE(Authenticate(peer));
  // Two requests in one write are both answered, in order.
  peer.Put(rcon::EncodePacket(21, rcon::kExecCommand, "Mendwell.Status") +
           rcon::EncodePacket(22, rcon::kExecCommand, "Mendwell.List"));
  // The two answers may arrive in different rounds, so they are gathered until both are there.
  std::vector<rcon::Packet> got;
  ASSERT_TRUE(ServeUntil({&peer}, [&] {
    for (const rcon::Packet& p : peer.Packets()) got.push_back(p);
    return got.size() == 2;
  })) << trace_;
  EXPECT_EQ(got[0].id, 21);
  EXPECT_EQ(got[0].type, rcon::kResponseValue);
  EXPECT_EQ(got[0].body, "ran Mendwell.Status #21");
  EXPECT_EQ(got[1].body, "ran Mendwell.List #22");
  EXPECT_EQ(trace_.find("s3cret"), std::string::npos) << trace_;
}

TEST_F(RconServerTest, AWrongPasswordIsAnsweredMinusOneAndTheThirdClosesTheConnection) {
  Peer peer = Connect();
  // Waiting for each answer before the next try shows that the third wrong password is answered
  // too, before the connection closes. The first try is the start of the right password, the other
  // two are the right one with a character added.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    // A password that starts alike, or has the right one inside, is a wrong one.
    peer.Put(rcon::EncodePacket(5, rcon::kAuth, attempt == 1 ? "s3cret" : "s3cret pass!"));
    std::vector<rcon::Packet> got;
    ASSERT_TRUE(ServeUntil({&peer}, [&] {
      for (const rcon::Packet& p : peer.Packets()) got.push_back(p);
      return !got.empty();
    }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, -1);
    EXPECT_EQ(got[0].type, rcon::kAuthResponse);
  }
  EXPECT_TRUE(ServeUntil({&peer}, [&] { return peer.closed; })) << trace_;
  EXPECT_TRUE(commands_.empty());
  EXPECT_EQ(trace_.find("s3cret"), std::string::npos) << trace_;
}

// What a client that did not authenticate sends never reaches the server's commands, and what
// cannot be framed closes the connection, while a good client goes on being served.
struct BadClientCase {
  std::string name;
  // Whether the client logs in before it sends `bytes`: broken framing must close a connection
  // that has logged in as well.
  bool authenticate;
  std::string bytes;
};

class BadClientTest : public RconServerTest, public ::testing::WithParamInterface<BadClientCase> {};

// The good client logs in first but sends no command until the bad one is closed. Any command
// recorded up to then would have come from the bad client, which is why `commands_` must be empty
// at that point.
TEST_P(BadClientTest, IsClosedAndTheWorldIsUntouchedWhileAGoodClientIsStillServed) {
  Peer good = Connect();
  ASSERT_TRUE(Authenticate(good));
  Peer bad = Connect();
  if (GetParam().authenticate) {
    ASSERT_TRUE(Authenticate(bad));
  }
  bad.Put(GetParam().bytes);
  EXPECT_TRUE(ServeUntil({&bad}, [&] { return bad.closed; })) << trace_;
  EXPECT_TRUE(commands_.empty()) << trace_;
  // Packets that came before the close can still be read. A refused password may have been
  // answered, but no command's answer may be among them.
  for (const rcon::Packet& packet : bad.Packets()) EXPECT_NE(packet.type, rcon::kResponseValue);

  good.Put(rcon::EncodePacket(3, rcon::kExecCommand, "Mendwell.Status"));
  std::vector<rcon::Packet> got;
  ASSERT_TRUE(ServeUntil({&good}, [&] {
    for (const rcon::Packet& p : good.Packets()) got.push_back(p);
    return !got.empty();
  }));
  EXPECT_EQ(got[0].body, "ran Mendwell.Status #3");
}

// BodyWithoutItsNuls has a true size, 20 = 4 + 4 + 12 for "Mendwell.Off", so it is complete and
// fails only for its missing NULs. CommandAfterAWrongPassword puts both requests in one write, so
// the command is already there when the password is refused and still must not run.
INSTANTIATE_TEST_SUITE_P(
    Clients, BadClientTest,
    ::testing::Values(
        BadClientCase{"CommandBeforeAuthentication", false,
                      rcon::EncodePacket(1, rcon::kExecCommand, "Mendwell.Off all")},
        BadClientCase{"SizeMinusOne", false, Int32(-1) + std::string(16, 'x')},
        BadClientCase{"SizeTwoGigabytes", true, Int32(INT32_MAX) + std::string(16, 'x')},
        BadClientCase{"BodyWithoutItsNuls", true,
                      Int32(20) + Int32(1) + Int32(rcon::kExecCommand) + "Mendwell.Off"},
        BadClientCase{"CommandAfterAWrongPassword", false,
                      rcon::EncodePacket(1, rcon::kAuth, "guess") +
                          rcon::EncodePacket(2, rcon::kExecCommand, "Mendwell.Off all")}),
    CaseName<BadClientCase>);

TEST_F(RconServerTest, ASilentClientAndAHalfPacketAreClosedOnceTheLoginTimeHasPassed) {
  Peer silent = Connect();
  Peer half = Connect();
  // Seven bytes are the whole size field and three of the id, so the server knows that more must
  // come and would otherwise go on waiting.
  half.Put(rcon::EncodePacket(1, rcon::kAuth, "s3cret pass").substr(0, 7));
  // Both have to be accepted before the clock moves, so that their login time runs from the same
  // moment.
  ASSERT_TRUE(ServeUntil({}, [&] { return server_.Clients() == 2; }));
  // One millisecond short of the limit both are still connected; at exactly the limit both are
  // closed.
  now_ += RconLimits{}.login_time - std::chrono::milliseconds(1);
  server_.Serve(0);
  EXPECT_EQ(server_.Clients(), 2u);
  now_ += std::chrono::milliseconds(1);
  EXPECT_TRUE(ServeUntil({&silent, &half}, [&] { return silent.closed && half.closed; })) << trace_;
  EXPECT_EQ(server_.Clients(), 0u);
}

TEST_F(RconServerTest, AFloodOfConnectionsIsRefusedBeyondTheMostWithoutHarmToThoseInUse) {
  std::vector<Peer> peers;
  // Every place is taken by a client that has logged in. The next test fills them with idle ones,
  // which the server does drop for a newcomer; these it has to keep.
  for (size_t i = 0; i < RconLimits{}.clients; ++i) {
    peers.push_back(Connect());
    ASSERT_TRUE(Authenticate(peers.back()));
  }
  std::vector<Peer> flood;
  // Fewer than the listener's queue holds, so that every connect completes at once.
  for (int i = 0; i < 12; ++i) flood.push_back(Connect());
  // The pointers are taken once `flood` is complete, because push_back may move its elements and
  // leave earlier pointers dangling.
  std::vector<Peer*> watched;
  for (Peer& peer : flood) watched.push_back(&peer);
  EXPECT_TRUE(ServeUntil(watched, [&] {
    for (const Peer& peer : flood) {
      if (!peer.closed) return false;
    }
    return true;
  })) << trace_;
  EXPECT_EQ(server_.Clients(), RconLimits{}.clients);
  EXPECT_NE(trace_.find("the most at once"), std::string::npos) << trace_;

  peers[0].Put(rcon::EncodePacket(4, rcon::kExecCommand, "Mendwell.Status"));
  std::vector<rcon::Packet> got;
  ASSERT_TRUE(ServeUntil({&peers[0]}, [&] {
    for (const rcon::Packet& p : peers[0].Packets()) got.push_back(p);
    return !got.empty();
  }));
  EXPECT_EQ(got[0].body, "ran Mendwell.Status #4");
}

// Eight idle connections, each opened again as soon as the server drops it, while the login
// time passes again and again: each admin that comes gets in, at once.
TEST_F(RconServerTest, IdleConnectionsOpenedAgainAsTheyAreDroppedNeverKeepAnAdminOut) {
  std::vector<Peer> flood;
  for (size_t i = 0; i < RconLimits{}.clients; ++i) flood.push_back(Connect());
  ASSERT_TRUE(ServeUntil({}, [&] { return server_.Clients() == flood.size(); }));
  // Runs on across all admins, so the clock jumps on every third round whichever admin is being
  // served, and the drops fall at different points of their logins.
  int rounds = 0;
  for (int admin = 1; admin <= 20; ++admin) {
    Peer peer = Connect();
    // Password and command go in one write, so an admin needs just one turn. The ids keep the
    // answers apart: admin 7 expects 7 for the login and 107 for the command.
    peer.Put(rcon::EncodePacket(admin, rcon::kAuth, "s3cret pass") +
             rcon::EncodePacket(100 + admin, rcon::kExecCommand, "Mendwell.Status"));
    std::vector<rcon::Packet> got;
    // An admin has 50 rounds for both answers. Losing its connection ends the loop early with
    // fewer than two, and the assertion below reports it.
    for (int round = 0; round < 50 && got.size() < 2 && !peer.closed; ++round, ++rounds) {
      server_.Serve(10);
      peer.Take();
      for (const rcon::Packet& p : peer.Packets()) got.push_back(p);
      for (Peer& idle : flood) {
        idle.Take();
        // A dropped connection is replaced in the same round, and the new Peer starts with
        // `closed` false and nothing received, so the pressure never eases.
        if (idle.closed) idle = Connect();
      }
      if (rounds % 3 == 2) now_ += RconLimits{}.login_time;
    }
    ASSERT_EQ(got.size(), 2u) << "admin " << admin << "\n" << trace_;
    EXPECT_EQ(got[0].id, admin);
    EXPECT_EQ(got[1].body, "ran Mendwell.Status #" + std::to_string(100 + admin));
  }
  EXPECT_EQ(commands_.size(), 20u);
  EXPECT_NE(trace_.find("closed to make room for a new one"), std::string::npos) << trace_;
  EXPECT_NE(trace_.find("no good password within"), std::string::npos) << trace_;
  EXPECT_LE(server_.Clients(), RconLimits{}.clients);
}

// Reconnecting gives a guesser nothing: after three wrong passwords in a row from one address,
// every password from it is answered as a wrong one, the good one too, for a second, then for
// twice as long after each wrong one that follows; the log says so once each time, never what
// was tried.
TEST_F(RconServerTest, WrongPasswordsFromOneAddressRefuseItsPasswordsForAWhileThatGrows) {
  // Each guess uses a new connection, so the count can only be kept by address.
  for (int guess = 1; guess <= 3; ++guess) {
    EXPECT_EQ(AnswerToPassword("guess " + std::to_string(guess)), -1);
  }
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0],
            "RCON: 3 wrong passwords in a row from 127.0.0.1: its passwords are refused for 1 s");
  // Good passwords sent during the refusal are answered -1 too, so a guesser cannot learn that one
  // was right. These thirty neither lengthen the refusal nor add a line to the log.
  for (int guess = 0; guess < 30; ++guess) EXPECT_EQ(AnswerToPassword("s3cret pass"), -1);
  now_ += std::chrono::milliseconds(999);
  EXPECT_EQ(AnswerToPassword("s3cret pass"), -1);
  EXPECT_EQ(log_.size(), 1u) << "one line for one refusal";
  // 999 ms after the third wrong password the good one was still refused; at 1000 ms it is taken.
  now_ += std::chrono::milliseconds(1);
  EXPECT_EQ(AnswerToPassword("s3cret pass"), 5);

  // A good password starts the count again; then each wrong one after a refusal doubles the next.
  for (int guess = 1; guess <= 3; ++guess) EXPECT_EQ(AnswerToPassword("again"), -1);
  // Ten seconds outlast the refusals of 1, 2 and 4 s left by the round before, so each password
  // here is really checked and found wrong, and one is enough to double the time.
  for (const char* refused_for : {"2 s", "4 s", "8 s"}) {
    now_ += std::chrono::seconds(10);
    EXPECT_EQ(AnswerToPassword("once more"), -1);
    EXPECT_NE(log_.back().find(std::string("refused for ") + refused_for), std::string::npos)
        << log_.back();
  }
  // One line from the first three guesses, one from the three after the good password, and three
  // from the doublings.
  EXPECT_EQ(log_.size(), 5u);
  // The clock has not moved since the refusal of 8 s began, so 7999 ms is still inside it and 8000
  // ms is its end.
  now_ += std::chrono::milliseconds(7999);
  EXPECT_EQ(AnswerToPassword("s3cret pass"), -1);
  now_ += std::chrono::milliseconds(1);
  EXPECT_EQ(AnswerToPassword("s3cret pass"), 5);
  EXPECT_NE(trace_.find("answered as a wrong one"), std::string::npos) << trace_;
  // Both outputs are searched for the wrong passwords as well as the right one, since a mistyped
  // password can be close to the real one.
  for (const std::string& said : {trace_, fmt::format("{}", fmt::join(log_, "\n"))}) {
    EXPECT_EQ(said.find("guess"), std::string::npos) << said;
    EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
    EXPECT_EQ(said.find("once more"), std::string::npos) << said;
  }
}

// A client that sends its password and a command in one write and then closes its end still
// has the command run: answered when the connection still takes it, and the trace says which.
struct EndCase {
  std::string name;
  bool close_whole;  // or only its sending side
  // For a connection closed whole, the expected text stops before saying whether the answer was
  // delivered.
  std::string said;
};

class ClientEndTest : public RconServerTest, public ::testing::WithParamInterface<EndCase> {};

// Everything is sent and the end closed before the server is served at all, so it finds the
// requests and the end of the connection together. It has to run what it read before it drops the
// client.
TEST_P(ClientEndTest, WhatItSentBeforeItClosedIsRun) {
  Peer peer = Connect();
  peer.Put(rcon::EncodePacket(11, rcon::kAuth, "s3cret pass") +
           rcon::EncodePacket(12, rcon::kExecCommand, "Mendwell.Status"));
  if (GetParam().close_whole) {
    peer.socket.Close();
  } else {
    // Ends only what the client sends; it can still receive, so both answers are read and checked
    // below.
    net::ShutdownSending(peer.socket);
  }
  // The peer is left out of the list, so its answers stay unread until the server has let the
  // client go.
  ASSERT_TRUE(ServeUntil({}, [&] { return !commands_.empty() && server_.Clients() == 0; }))
      << trace_;
  EXPECT_EQ(commands_, std::vector<std::string>{"Mendwell.Status"});
  EXPECT_NE(trace_.find(GetParam().said), std::string::npos) << trace_;
  if (!GetParam().close_whole) {
    ASSERT_TRUE(ServeUntil({&peer}, [&] { return peer.closed; }));
    const std::vector<rcon::Packet> got = peer.Packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 11);
    EXPECT_EQ(got[1].body, "ran Mendwell.Status #12");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ClientEndTest,
    ::testing::Values(EndCase{"SendingSide", false,
                              "left: 1 request it sent before it ended was run, and answered"},
                      EndCase{"WholeConnection", true, "it sent before it ended was run"}),
    CaseName<EndCase>);

// What an authenticated client sends reaches the trace on one line, as UTF-8 text: a body cannot
// forge a line of the trace.
TEST_F(RconServerTest, ACommandsLineEndsAndBytesThatAreNotUtf8ReachTheTraceEscaped) {
  Peer peer = Connect();
  ASSERT_TRUE(Authenticate(peer));
  // If its line end reached the trace as it is, the part after it would look like a line of the
  // trace's own, telling of a client that never logged in.
  const std::string forged = "Mendwell.Status\n0s [rcon] client 42 (port 1) authenticated";
  peer.Put(rcon::EncodePacket(3, rcon::kExecCommand, forged) +
           rcon::EncodePacket(4, rcon::kExecCommand, "a\xFF\x1B[2J\r"));
  std::vector<rcon::Packet> got;
  ASSERT_TRUE(ServeUntil({&peer}, [&] {
    for (const rcon::Packet& p : peer.Packets()) got.push_back(p);
    return got.size() == 2;
  })) << trace_;
  // The command gets the exact bytes that were sent; only the trace is escaped.
  EXPECT_EQ(commands_, (std::vector<std::string>{forged, "a\xFF\x1B[2J\r"}));
  // The doubled backslash stands for the four characters \x0A in the trace, and the \n at the end
  // is the real end of that line.
  EXPECT_NE(trace_.find(": Mendwell.Status\\x0A0s [rcon] client 42 (port 1) authenticated\n"),
            std::string::npos)
      << trace_;
  EXPECT_NE(trace_.find(": a\\xFF\\x1B[2J\\x0D\n"), std::string::npos) << trace_;
  // The forged line starts with "0s", so finding that after a line end would mean it had got to
  // the start of a line.
  EXPECT_EQ(trace_.find("\n0s"), std::string::npos) << trace_;
}

TEST_F(RconServerTest, ALongAnswerComesInPacketsOfTheSameIdThenTheEmptyOneAClientAskedFor) {
  // Filled to just past three full bodies, so the answer takes four packets. With the empty one
  // for id 9 that makes the five expected below.
  for (int i = 0; long_answer_.size() < 3 * rcon::kMostBody; ++i) {
    long_answer_ += "box " + std::to_string(i) + " of team 1000007\n";
  }
  Peer peer = Connect();
  ASSERT_TRUE(Authenticate(peer));
  // The command, then an empty answer-typed request: the client's mark of where the answer ends.
  peer.Put(rcon::EncodePacket(8, rcon::kExecCommand, "long") +
           rcon::EncodePacket(9, rcon::kResponseValue, ""));
  std::vector<rcon::Packet> got;
  ASSERT_TRUE(ServeUntil({&peer}, [&] {
    for (const rcon::Packet& p : peer.Packets()) got.push_back(p);
    // Id 9 is sent after the command and requests are answered in order, so its answer shows that
    // the whole of the long one has come.
    return !got.empty() && got.back().id == 9;
  })) << trace_;
  ASSERT_EQ(got.size(), 5u);
  std::string joined;
  for (size_t i = 0; i + 1 < got.size(); ++i) {
    EXPECT_EQ(got[i].id, 8);
    joined += got[i].body;
  }
  EXPECT_EQ(joined, long_answer_);
  EXPECT_EQ(got.back().body, "");
}

TEST_F(RconServerTest, AClientThatVanishesMidAnswerCostsNothingMore) {
  // A mebibyte that the client never reads, for the server to be sending when the client goes.
  long_answer_ = std::string(1 << 20, 'x');
  Peer peer = Connect();
  ASSERT_TRUE(Authenticate(peer));
  peer.Put(rcon::EncodePacket(8, rcon::kExecCommand, "long"));
  // Waits until the command has run, so that the close falls after the answer was made and not
  // before the request was read.
  ASSERT_TRUE(ServeUntil({}, [&] { return !commands_.empty(); }));
  peer.socket.Close();
  EXPECT_TRUE(ServeUntil({}, [&] { return server_.Clients() == 0; })) << trace_;
  Peer next = Connect();
  EXPECT_TRUE(Authenticate(next));
}

// A long tick keeps RCON served: between every two of its seconds, inside the step, whose records
// what a command does there joins.
TEST(RconBetweenTicks, ATickServesBetweenEachSecondAndSaysAStepIsUnderWay) {
  const TemporaryRoot root;
  Server server(root.Path());
  // The step is opened before the start, so that a step is already under way when the tick runs.
  server.BeginStep();
  server.Start();
  std::vector<int64_t> served_at;
  server.SetBetweenTicks([&] {
    // PassingTime must be true inside the tick and, as checked below, false again once it is over.
    EXPECT_TRUE(server.PassingTime());
    served_at.push_back(standin::host().Timer().Now());
  });
  Runner runner(server, /*echo=*/false);
  const std::optional<Line> tick = ParseLine("tick 3", 1, root.Path());
  ASSERT_TRUE(tick.has_value());
  runner.Execute(*tick);
  // "tick 3" passes three seconds, and the hook runs after each one, when the clock already shows
  // it: at 1, 2 and 3.
  EXPECT_EQ(served_at, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_FALSE(server.PassingTime());
  // The hook refers to locals that are destroyed before the server, so it is taken out before the
  // server stops.
  server.SetBetweenTicks({});
  server.Stop();
}

#if defined(MENDWELL_SIM_EDITED_PROGRAM)
// ---- The edited prompt, on a terminal of the test's own ---------------------------------------

// The program on a pseudo-terminal: what it shows, and the keys typed to it.
class OnTerminal {
 public:
  explicit OnTerminal(const std::vector<std::string>& args) {
    // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal. If any step
    // here fails, `child_` stays -1 and Started() is false.
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) return;
    const std::string side = ptsname(terminal_);
    std::vector<std::string> words{MENDWELL_SIM_EDITED_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    // execv needs an array of pointers ended by a null one. They point into `words`, which must
    // not change after this, and all is built before the fork so that the child only has system
    // calls to make.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    child_ = fork();
    if (child_ == 0) {
      // A new session has no controlling terminal, so the child can take the one it opens next as
      // its own.
      setsid();
      const int own = open(side.c_str(), O_RDWR);
      for (const int standard : {0, 1, 2}) dup2(own, standard);
      execv(argv[0], argv.data());
      // Reached only if execv failed. _exit ends the child without running the exit handlers it
      // copied from the test program.
      _exit(127);
    }
  }
  ~OnTerminal() {
    // Kills only a child that Status has not yet waited for: after that its process id may belong
    // to another process. The wait after the kill leaves no zombie.
    if (child_ > 0 && status_ < 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (terminal_ >= 0) close(terminal_);
  }
  // A copy would kill the child and close the terminal a second time.
  OnTerminal(const OnTerminal&) = delete;
  OnTerminal& operator=(const OnTerminal&) = delete;

  void Type(std::string_view keys) const {
    ASSERT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Reads what the program shows until it holds `text` after `from`: where it ends, or none
  // within a bounded number of waits.
  std::optional<size_t> Shows(std::string_view text, size_t from = 0) {
    // Looks at what was already read before waiting for more, so text shown earlier is found at
    // once. The whole text from `from` is searched each time, as a match may arrive in two reads.
    // With nothing to read, 1000 polls of 10 ms give up after about ten seconds.
    for (int wait = 0; wait < 1000; ++wait) {
      const size_t found = shown_.find(text, from);
      if (found != std::string::npos) return found + text.size();
      pollfd ready{terminal_, POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(terminal_, buffer, sizeof buffer);
      // The program's side of the terminal is closed, so nothing more can come.
      if (got <= 0) break;
      shown_.append(buffer, static_cast<size_t>(got));
    }
    return std::nullopt;
  }
  int Status() {
    // A child can be waited for only once, so its status is kept for later calls and for the
    // destructor. One ended by a signal gives 128 plus its number, as in a shell: 137 for SIGKILL,
    // which is 9.
    if (status_ < 0 && child_ > 0) {
      int raw = 0;
      waitpid(child_, &raw, 0);
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    return status_;
  }
  const std::string& Shown() const { return shown_; }
  bool Started() const { return child_ > 0; }

 private:
  int terminal_ = -1;
  pid_t child_ = -1;
  int status_ = -1;
  std::string shown_;
};

// A trace line that comes while the operator types takes the prompt's line, and the prompt is
// drawn again below it with what was typed so far; the typing goes on from there.
TEST(EditedPrompt, ATraceLineWhileTheOperatorTypesIsFollowedByThePromptAgain) {
  const TempDir root;
  ASSERT_EQ(RunInRoot(root.Path(), "").status, 0);
  const std::filesystem::path ini = GameUserSettingsFile(root.Path());
  std::filesystem::create_directories(ini.parent_path());
  ASSERT_TRUE(WriteAll(ini, "[ServerSettings]\nRCONEnabled=True\nServerAdminPassword=pw\n"));

  // Port 0 takes a free port, so the test has to read its number from what the program shows.
  OnTerminal terminal({"--root", root.Path().string(), "--rcon-port", "0"});
  if (!terminal.Started()) GTEST_SKIP() << "this machine gives no pseudo-terminal";
  const std::optional<size_t> listening = terminal.Shows("RCON listens on 127.0.0.1:");
  ASSERT_TRUE(listening) << terminal.Shown();
  const std::optional<size_t> line_end = terminal.Shows("\r\n", *listening);
  ASSERT_TRUE(line_end);
  // Both positions lie just after the text found, so 2 is taken off for the "\r\n". If the digits
  // start at 100 and the line end stops at 107, the port is the 5 characters from 100.
  const std::optional<uint16_t> port =
      ParsePort(terminal.Shown().substr(*listening, *line_end - 2 - *listening), 1);
  ASSERT_TRUE(port) << terminal.Shown();
  const std::optional<size_t> prompt = terminal.Shows("mendwell> ");
  ASSERT_TRUE(prompt) << terminal.Shown();
  // Typed without Enter and seen on the screen before the client connects, so that the trace line
  // surely comes in the middle of the typing.
  terminal.Type("sh");
  ASSERT_TRUE(terminal.Shows("sh", *prompt));

  Peer peer{net::ConnectToLoopback(*port)};
  peer.Put(rcon::EncodePacket(1, rcon::kAuth, "pw"));
  // The prompt's line is cleared for the trace, then drawn again with the typed keys.
  const std::optional<size_t> traced = terminal.Shows("\r\x1B[K", *prompt);
  ASSERT_TRUE(traced) << terminal.Shown();
  const std::optional<size_t> again = terminal.Shows("authenticated\r\nmendwell> sh", *traced);
  ASSERT_TRUE(again) << terminal.Shown();

  // Only the rest of "show" is typed. Its answer can come only if the program kept the "sh" typed
  // before the trace line, and did not merely draw it again.
  terminal.Type("ow\r");
  EXPECT_TRUE(terminal.Shows("plugins loaded: Mendwell", *again)) << terminal.Shown();
  terminal.Type("quit\r");
  EXPECT_EQ(terminal.Status(), 0) << terminal.Shown();
}
#endif

// ---- The command line -----------------------------------------------------------------------

struct PortArgumentCase {
  std::string name;
  std::vector<std::string> args;
  std::string said;
};

class RconPortArgumentTest : public ::testing::TestWithParam<PortArgumentCase> {};

TEST_P(RconPortArgumentTest, IsRefusedWithExitTwoBeforeAnyServerStarts) {
  const ProgramRun run = RunProgram(GetParam().args);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  // The program names its server root on standard output, so its absence there shows that the
  // argument was refused before that point.
  EXPECT_EQ(run.out.find("Server root"), std::string::npos) << run.out;
}

// "27O20" has the letter O in place of a zero, and 65536 is one above the highest port. In Twice
// both values are valid ports, so the refusal is for giving the option again and names the second
// value. In WithAScript the port 0 is allowed by itself, so only its use together with a script is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RconPortArgumentTest,
    ::testing::Values(
        PortArgumentCase{"NotANumber", {"--rcon-port", "27O20"}, "not \"27O20\""},
        PortArgumentCase{"Negative", {"--rcon-port", "-1"}, "from 0 (a free one) to 65535"},
        PortArgumentCase{"TooBig", {"--rcon-port", "65536"}, "from 0 (a free one) to 65535"},
        PortArgumentCase{"Twice", {"--rcon-port", "1", "--rcon-port", "2"}, "not \"2\""},
        PortArgumentCase{"WithAScript",
                         {"--rcon-port", "0", "--script", "story.mws"},
                         "a script does not serve RCON"}),
    CaseName<PortArgumentCase>);

}  // namespace
}  // namespace mendwell::sim

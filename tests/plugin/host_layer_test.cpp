// The host layer: engine strings and arrays, game members by name, colours and chat texts.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <elf.h>
#include <sys/auxv.h>
#endif

#include "fixture.h"
#include "host/engine_array.h"
#include "host/game.h"
#include "host/logger.h"
#include "host/messages.h"
#include "host/string.h"
#include "plugin/lifecycle.h"

namespace mendwell::testing {
namespace {

FCharString Units(std::u16string_view text) { return FCharString(text.begin(), text.end()); }

// The characters, the terminating NUL and the count of a non-empty engine string.
void ExpectHolds(const FString& text, std::u16string_view expected) {
  ASSERT_NE(text.Chars.Data, nullptr);
  ASSERT_EQ(text.Chars.ArrayNum, static_cast<int32_t>(expected.size() + 1));
  EXPECT_GE(text.Chars.ArrayMax, text.Chars.ArrayNum);
  EXPECT_EQ(FCharString(text.Chars.Data, expected.size()), Units(expected));
  EXPECT_EQ(text.Chars.Data[expected.size()], FChar{0});
}

void ExpectEmpty(const FString& text) {
  EXPECT_EQ(text.Chars.Data, nullptr);
  EXPECT_EQ(text.Chars.ArrayNum, 0);
  EXPECT_EQ(text.Chars.ArrayMax, 0);
}

// Where the program's code starts and where the program itself starts, as read from its file on
// disk, on its own: what the host computes from the headers in memory.
struct ProgramLayout {
  uintptr_t base = 0;
  uintptr_t code_start = 0;
};

template <typename T>
T ReadAt(std::ifstream& file, std::streamoff at) {
  T value{};
  file.seekg(at);
  file.read(reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

ProgramLayout ReadProgramLayout() {
#if defined(_WIN32)
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  // The PE header's place; past its signature and the file header (20 bytes) lies the optional
  // header, whose BaseOfCode is at byte 20.
  const auto pe = ReadAt<uint32_t>(file, 0x3c);
  const auto base_of_code = ReadAt<uint32_t>(file, std::streamoff{pe} + 4 + 20 + 20);
  const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  return {base, base + base_of_code};
#else
  std::ifstream file("/proc/self/exe", std::ios::binary);
  const auto header = ReadAt<Elf64_Ehdr>(file, 0);
  // Where the program was loaded, from where its entry point lies now.
  const uintptr_t bias = getauxval(AT_ENTRY) - header.e_entry;
  ProgramLayout layout;
  for (int i = header.e_phnum - 1; i >= 0; --i) {
    const auto segment = ReadAt<Elf64_Phdr>(
        file, static_cast<std::streamoff>(header.e_phoff +
                                          static_cast<uint64_t>(i) * header.e_phentsize));
    if (segment.p_type != PT_LOAD) continue;
    layout.base = bias + segment.p_vaddr;
    if ((segment.p_flags & PF_X) != 0) layout.code_start = layout.base;
  }
  return layout;
#endif
}

using HostLayerTest = PluginTest;

// The host adds a function's offset to the start of the game's code, so that is what an unknown
// name gives: not the program's base, which lies before it.
TEST_F(HostLayerTest, AnUnknownFunctionIsTheStartOfTheGamesCodeAndIsRefused) {
  const ProgramLayout program = ReadProgramLayout();
  ASSERT_NE(program.code_start, 0u);
  ASSERT_NE(program.code_start, program.base);
  const void* unknown = GetAddress(std::string("UPrimalItem.NoSuchFunction"));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(unknown), program.code_start);
  EXPECT_TRUE(host::IsUnknownFunction(unknown));
  EXPECT_FALSE(host::IsUnknownFunction(reinterpret_cast<const void*>(program.base)));

  auto* box = world_.AddContainer("box");
  UPrimalItem* item = world_.AddItem(box, "sword", {.durability = 10});
  host_.Members().Hide("UPrimalItem.CanRepair");
  EXPECT_THROW(host::CanRepair(item), host::MissingMember);
  host_.Members().ShowAll();
  EXPECT_TRUE(host::CanRepair(item));
}

TEST_F(HostLayerTest, AnEngineNameBecomesOneCharacterPerByte) {
  const struct {
    std::string_view name;
    std::u16string_view wide;
  } cases[] = {
      {"Mendwell.Reload", u"Mendwell.Reload"},
      {"\x01 ~\x7F", u"\x01 ~\x7F"},
      {"r\xC3\xA9pair", u"r??pair"},               // é is two bytes in UTF-8
      {"\xE2\x9C\x93\x80\xFF", u"?????"},          // every byte of 0x80 or above
      {std::string_view("cut\0here", 8), u"cut"},  // ends at the first NUL
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    ExpectHolds(host::String::FromEngineName(c.name).Get(), c.wide);
  }
  ExpectEmpty(host::String::FromEngineName("").Get());
  ExpectEmpty(host::String::FromEngineName(std::string_view("\0after", 6)).Get());
}

TEST_F(HostLayerTest, WideTextIsCopiedUpToItsFirstNul) {
  ExpectHolds(host::String::FromWide(Units(u"\u00E9\U0001F600")).Get(), u"\u00E9\U0001F600");
  ExpectHolds(host::String::FromWide(Units(std::u16string_view(u"ab\0c", 4))).Get(), u"ab");
  ExpectEmpty(host::String::FromWide({}).Get());
}

TEST_F(HostLayerTest, CopyOfAGameStringOwnsItsOwnStorage) {
  FString game{};
  standin::AssignString(game, "Storage Box");
  const host::String copy = host::String::CopyOf(game);
  standin::FreeString(game);
  ExpectHolds(copy.Get(), u"Storage Box");
  ExpectEmpty(host::String::CopyOf(FString{}).Get());
}

TEST_F(HostLayerTest, Utf8DecodeGivesUtf16) {
  const struct {
    std::string_view utf8;
    std::u16string_view utf16;
  } cases[] = {
      {"plain", u"plain"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x9C\x93", u"\u2713"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
      {"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.utf8));
    EXPECT_EQ(ArkApi::Tools::Utf8Decode(std::string(c.utf8)), Units(c.utf16));
  }
}

TEST_F(HostLayerTest, FindWithAndWithoutLetterCase) {
  const struct {
    std::u16string_view text;
    std::u16string_view needle;
    bool ignore_case;
    int32_t at;
  } cases[] = {
      {u"Box - Mendwell: ON", u"Mendwell: ON", false, 6},
      {u"Box - mendwell: on", u"Mendwell: ON", false, -1},
      {u"Box - mendwell: on", u"Mendwell: ON", true, 6},
      {u"MENDWELL: ON then Mendwell: ON", u"Mendwell: ON", false, 18},
      {u"MENDWELL: ON then Mendwell: ON", u"Mendwell: ON", true, 0},
      {u"\u00C9t\u00E9", u"\u00E9T\u00C9", true, -1},  // only ASCII letters fold
      {u"ON", u"Mendwell: ON", true, -1},
      {u"", u"x", true, -1},
      {u"abc", u"", false, 0},
  };
  for (const auto& c : cases) {
    const host::String text = host::String::FromWide(Units(c.text));
    EXPECT_EQ(text.Find(Units(c.needle), c.ignore_case), c.at)
        << standin::ToUtf8(text.View()) << " / " << standin::ToUtf8(Units(c.needle))
        << (c.ignore_case ? " ignoring case" : "");
  }
}

TEST_F(HostLayerTest, WithoutTakesOutEveryOccurrenceLeftToRight) {
  const struct {
    std::u16string_view text;
    std::u16string_view needle;
    bool ignore_case;
    std::u16string_view kept;
  } cases[] = {
      {u"Tools Mendwell: ON", u" Mendwell: ON", false, u"Tools"},
      {u"a Mendwell: ON b Mendwell: ON", u" Mendwell: ON", false, u"a b"},
      {u"a Mendwell: ON b mendwell: on", u" Mendwell: ON", false, u"a b mendwell: on"},
      {u"a Mendwell: ON b mendwell: on", u" Mendwell: ON", true, u"a b"},
      {u"a MENDWELL: ON", u" Mendwell: ON", true, u"a"},
      {u"aaaaa", u"aa", false, u"a"},  // non-overlapping, from the left
      {u"abab", u"bab", false, u"a"},
      {u"AbAb", u"bab", true, u"A"},
      {u"Tools", u" Mendwell: ON", true, u"Tools"},
      {u"Tools", u"", true, u"Tools"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(standin::ToUtf8(Units(c.text)) + " without " + standin::ToUtf8(Units(c.needle)) +
                 (c.ignore_case ? " ignoring case" : ""));
    ExpectHolds(host::String::FromWide(Units(c.text)).Without(Units(c.needle), c.ignore_case).Get(),
                c.kept);
  }
  ExpectEmpty(host::String::FromWide(Units(u" ON ON")).Without(Units(u" ON"), false).Get());
}

host::Array<char> ArrayOf(std::string_view values) {
  host::Array<char> array;
  for (const char value : values) array.Add(value);
  return array;
}

std::string Contents(const host::Array<char>& array) {
  return std::string(array.begin(), array.end());
}

TEST_F(HostLayerTest, RemoveIfKeepsTheOrderOfTheRestAndTheCapacity) {
  const struct {
    std::string_view before;
    char removed;
    std::string_view after;
    int32_t cursor_before;
    int32_t cursor_after;  // the first kept entry at or after the cursor
  } cases[] = {
      {"ABAC", 'A', "BC", 0, 0},   {"ABAC", 'A', "BC", 3, 1}, {"ABAC", 'C', "ABA", 2, 2},
      {"ABAC", 'X', "ABAC", 1, 1}, {"AAAA", 'A', "", 2, 0},   {"", 'A', "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " minus " + c.removed);
    host::Array<char> array = ArrayOf(c.before);
    const int32_t capacity = array.Max();
    int32_t cursor = c.cursor_before;
    const int32_t removed = array.RemoveIf([&](char value) { return value == c.removed; }, &cursor);
    EXPECT_EQ(Contents(array), c.after);
    EXPECT_EQ(removed, static_cast<int32_t>(c.before.size() - c.after.size()));
    EXPECT_EQ(array.Max(), capacity);
    EXPECT_EQ(cursor, c.cursor_after);
  }
}

TEST_F(HostLayerTest, ACompactionKeepsWhatItKeepsAndClosesTheGapWhereverItStops) {
  const struct {
    std::string_view before;
    int32_t start;
    std::string_view steps;  // 'k' keeps the entry the pass stands on, 'd' drops it
    std::string_view after;  // once the pass is closed, or gone without a Close
    int32_t kept;
  } cases[] = {
      {"ABCDE", 0, "kdkdk", "ACE", 3},   {"ABCDE", 0, "dd", "CDE", 0},
      {"ABCDE", 2, "dk", "ABDE", 3},     {"ABCDE", 1, "", "ABCDE", 1},
      {"ABCDE", 0, "kkkkk", "ABCDE", 5}, {"", 0, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " from " + std::to_string(c.start) + " by " +
                 std::string(c.steps));
    for (const bool closed : {true, false}) {
      host::Array<char> array = ArrayOf(c.before);
      const int32_t capacity = array.Max();
      {
        host::Array<char>::Compaction pass(array, c.start);
        for (const char step : c.steps) {
          ASSERT_FALSE(pass.AtEnd());
          if (step == 'k') {
            pass.Keep();
          } else {
            pass.Drop();
          }
        }
        EXPECT_EQ(pass.Kept(), c.kept);
        EXPECT_EQ(pass.AtEnd(), static_cast<size_t>(c.start) + c.steps.size() == c.before.size());
        if (closed) pass.Close();
      }
      EXPECT_EQ(Contents(array), c.after) << (closed ? "closed" : "left without a Close");
      EXPECT_EQ(array.Max(), capacity);
    }
  }
}

TEST_F(HostLayerTest, ArrayStorageComesFromTheGameAllocator) {
  const size_t before = standin::allocator().LiveBlocks();
  {
    host::Array<char> array = ArrayOf("ABC");
    EXPECT_EQ(standin::allocator().LiveBlocks(), before + 1);
    const host::Array<char> copy = host::Array<char>::CopyOf(*array.Raw());
    EXPECT_EQ(Contents(copy), "ABC");
    EXPECT_EQ(standin::allocator().LiveBlocks(), before + 2);
  }
  EXPECT_EQ(standin::allocator().LiveBlocks(), before);
  EXPECT_EQ(host::Array<char>().Max(), 0);
}

TEST_F(HostLayerTest, AnUnresolvableMemberIsAnErrorNamingItInsteadOfACall) {
  auto* alice = world_.AddPlayer("alice");
  auto* box = world_.AddContainer("box", {.desc = "Storage Box"});
  const struct {
    std::string member;
    std::function<void()> use;
  } cases[] = {
      {"AShooterPlayerController.ClientServerChatDirectMessage",
       [&] {
         host::SendServerMessage(alice, {0, 255, 0, 255}, "hello");
       }},
      {"AShooterPlayerController.ClientChatMessage",
       [&] {
         host::SendChatMessage(alice, host::String::FromEngineName("Mendwell"),
                               host::String::FromEngineName("hello"));
       }},
      {"APrimalTargetableActor.DescriptiveName", [&] { host::DescriptiveName(box); }},
      {"UPrimalInventoryComponent.bAllowRemoteRepairing",
       [&] { host::AllowsRemoteRepairing(box->MyInventoryComponent); }},
      {"FMemory.Malloc", [] { host::String::FromEngineName("x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    host_.Members().ShowAll();
    host_.Members().Hide(c.member);
    try {
      c.use();
      ADD_FAILURE() << "no error";
    } catch (const host::MissingMember& error) {
      EXPECT_STREQ(error.what(), ("Game member not found: " + c.member).c_str());
    }
  }
  host_.Members().ShowAll();
  EXPECT_TRUE(alice->Replies.empty());
  EXPECT_TRUE(alice->ServerMessages.empty());
}

// As the real host: an unknown name is never null but reads as offset 0, and the host keeps it.
TEST_F(HostLayerTest, AnUnknownNameReadsAsItsBasePlusZeroAndTheHostKeepsIt) {
  auto* box = world_.AddContainer("box");
  const auto box_address = reinterpret_cast<uintptr_t>(box);
  const void* function = GetAddress(std::string("UPrimalItem.NoSuchFunction"));
  EXPECT_NE(function, nullptr);
  EXPECT_TRUE(host::IsUnknownFunction(function)) << "the start of the game's code";
  EXPECT_FALSE(host::IsUnknownFunction(GetAddress(std::string("UPrimalItem.CanRepair"))));
  EXPECT_EQ(GetAddress(box, std::string("AActor.NoSuchField")), box_address);
  const BitField bits = GetBitField(box, std::string("AActor.bNoSuchBit"));
  EXPECT_EQ(bits.offset, box_address);
  EXPECT_EQ(bits.num_bits, 0u);
  EXPECT_EQ(host_.Members().Unknown(),
            (std::vector<std::string>{"AActor.NoSuchField", "AActor.bNoSuchBit",
                                      "UPrimalItem.NoSuchFunction"}));

  // The plugin tells each apart from a real member by that rule: a member it declares
  // (arkapi/game_fields.h; no other name compiles) that the host answers for as for an unknown
  // name.
  auto* alice = world_.AddPlayer("alice");
  const struct {
    std::string member;
    std::function<void()> use;
  } cases[] = {
      {"AActor.TargetingTeam", [&] { host::Field<"AActor.TargetingTeam">(box); }},
      {"APlayerController.bIsAdmin", [&] { host::Bit<"APlayerController.bIsAdmin">(alice); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    host_.Members().ShowAll();
    host_.Members().Hide(c.member);
    try {
      c.use();
      ADD_FAILURE() << "no error";
    } catch (const host::MissingMember& error) {
      EXPECT_STREQ(error.what(), ("Game member not found: " + c.member).c_str());
    }
  }
  // The host would give the bare offset.
  EXPECT_THROW((host::Field<"APrimalTargetableActor.DescriptiveName">(nullptr)),
               std::invalid_argument);
}

TEST_F(HostLayerTest, ABitFieldIsReadFromTheBytesItsAddressPositionAndCountName) {
  // 0b1010'0100 then 0x81: bit 2, 5 and 7 of the first byte, bit 0 and 7 of the second.
  alignas(8) const uint8_t bytes[8] = {0xA4, 0x81, 0, 0, 0, 0, 0, 0x80};
  const auto at = static_cast<DWORD64>(reinterpret_cast<uintptr_t>(bytes));
  const struct {
    const char* name;
    BitField field;
    bool set;
  } cases[] = {
      {"a set bit of a byte", {at, 2, 1, 1}, true},
      {"a clear bit of a byte", {at, 3, 1, 1}, false},
      {"the top bit of a byte", {at, 7, 1, 1}, true},
      {"a bit of the second byte of a word", {at, 8, 1, 4}, true},
      {"a clear two-bit value", {at, 3, 2, 1}, false},
      {"a two-bit value, one bit set", {at, 4, 2, 1}, true},
      {"the top bit of eight bytes", {at, 63, 1, 8}, true},
      {"all 64 bits", {at, 0, 64, 8}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::ReadBit(c.field, "UPrimalItem.bTest"), c.set);
  }
  // Never a read past the field's bytes.
  for (const BitField& odd :
       {BitField{at, 0, 1, 0}, BitField{at, 0, 1, 9}, BitField{at, 7, 2, 1}}) {
    EXPECT_THROW(host::ReadBit(odd, "UPrimalItem.bTest"), std::runtime_error);
  }
}

TEST_F(HostLayerTest, ReleasingWithoutFMemoryFreeLeavesTheBlocksAndLogsOnce) {
  InitLogger();
  std::vector<void*> left;
  host_.Members().Hide("FMemory.Free");
  {
    host::String text = host::String::FromEngineName("kept");
    host::String moved = host::String::FromEngineName("moved");
    host::Array<char> array = ArrayOf("AB");
    left = {text.Get().Chars.Data, moved.Get().Chars.Data, array.begin()};
    text = std::move(moved);  // frees what `text` held
  }                           // the destructors free the rest; none of it may throw
  host_.Members().ShowAll();
  EXPECT_EQ(PluginLogAt(standin::kLogError),
            std::vector<std::string>{
                "Game member not found: FMemory.Free; game memory is left allocated"});
  for (void* block : left) standin::allocator().Free(block);
  EXPECT_TRUE(standin::allocator().Errors().empty()) << "each block was left, none freed";
}

TEST_F(HostLayerTest, ARepairOfExtremeCostOrDurationSaturates) {
  auto* box = world_.AddContainer("box", {.resources = INT64_MAX});
  auto* item =
      world_.AddItem(box, "pick", {.durability = 10, .cost = INT64_MIN, .seconds = INT64_MAX});
  host_.Timer().Advance(1);
  host::ServerRepairItem(box->MyInventoryComponent, item->ItemID);
  EXPECT_EQ(box->MyInventoryComponent->Resources, INT64_MAX);
  EXPECT_EQ(item->RepairDoneAt, INT64_MAX);
  EXPECT_TRUE(host::Bit<"UPrimalItem.bIsRepairing">(item));
}

TEST_F(HostLayerTest, AnUnresolvableMemberInsideACommandIsLoggedAndTheServerGoesOn) {
  Load();
  auto* alice = world_.AddPlayer("alice");
  host_.Members().Hide("AShooterPlayerController.ClientServerChatDirectMessage");
  EXPECT_TRUE(host_.Registry().Console(alice, "Mendwell.Reload"));
  EXPECT_TRUE(alice->ServerMessages.empty());
  EXPECT_EQ(PluginLogAt(standin::kLogError),
            std::vector<std::string>{"Reload command failed: Game member not found: "
                                     "AShooterPlayerController.ClientServerChatDirectMessage"});
}

TEST_F(HostLayerTest, SrgbChannelsAreDecodedAndAlphaIsScaled) {
  // R, G and B by the sRGB decoding curve: linear below 0.04045, the 2.4 power above.
  const FLinearColor ends = host::ToLinear({0, 255, 0, 255});
  EXPECT_EQ(ends.R, 0.0f);
  EXPECT_EQ(ends.G, 1.0f);
  EXPECT_EQ(ends.B, 0.0f);
  EXPECT_EQ(ends.A, 1.0f);
  const FLinearColor mid = host::ToLinear({128, 10, 255, 51});
  EXPECT_NEAR(mid.R, 0.2158605, 1e-6);
  EXPECT_NEAR(mid.G, 0.0030353, 1e-7);  // on the linear segment: 10 / 255 / 12.92
  EXPECT_EQ(mid.B, 1.0f);
  EXPECT_FLOAT_EQ(mid.A, 0.2f);
}

TEST_F(HostLayerTest, ChatTextIsABraceFormatAndAnInvalidOneIsSentAsItStands) {
  auto* alice = world_.AddPlayer("alice");
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"{{Mendwell}} is ON", "{Mendwell} is ON"},
      {"}}", "}"},
      {"needs {}", "needs {}"},  // no argument to fill it
      {"lone {", "lone {"},
      {"lone }", "lone }"},
      {"{0:d}", "{0:d}"},
      {"100% ON", "100% ON"},
  };
  for (const auto& c : cases) {
    host::SendChatMessage(alice, host::String::FromEngineName("Mendwell"),
                          host::String::FromEngineName(c.text));
    ASSERT_FALSE(alice->Replies.empty());
    EXPECT_EQ(alice->Replies.back().sender, "Mendwell");
    EXPECT_EQ(alice->Replies.back().text, c.shown) << c.text;
  }
  EXPECT_EQ(alice->Replies.size(), std::size(cases));
}

// A reply's number field is bounded, so that no text of config.json makes a reply of gigabytes or
// sends a control character.
TEST(NumberFieldTest, OnlyAPlainNumberOfABoundedWidthIsFormatted) {
  const struct {
    std::u16string_view text;
    std::u16string_view unbounded;  // empty: none
  } cases[] = {
      {u"{} boxes", u""},
      {u"{{{}}} {:d} {:>20} {:*^+020d} {0}", u""},
      {u"{:\U0001F600>20}", u""},
      {u"{{:>99}}", u""},  // doubled braces: no field
      {u"{:>21}", u"{:>21}"},
      {u"a {} b {:>1000000000}", u"{:>1000000000}"},
      {u"{:c}", u"{:c}"},
      {u"{:x}", u"{:x}"},
      {u"{:#}", u"{:#}"},
      {u"{:L}", u"{:L}"},
      {u"{:.3}", u"{:.3}"},
      {u"{:{}}", u"{:{}}"},
      {u"{0:{0}}", u"{0:{0}}"},
      {u"{:0>99999999999999999999999}", u"{:0>99999999999999999999999}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(standin::ToUtf8(Units(c.text)));
    const std::optional<std::u16string> found = text::UnboundedField(c.text);
    EXPECT_EQ(found.value_or(u""), c.unbounded);
    if (found) {
      EXPECT_FALSE(text::FormatWithNumber(c.text, 7)) << "sent as it stands";
    }
  }
}

TEST_F(HostLayerTest, NothingGoesToANullController) {
  host::SendChatMessage(nullptr, host::String::FromEngineName("Mendwell"),
                        host::String::FromEngineName("hello"));
  host::SendServerMessage(nullptr, {255, 0, 0, 255}, "hello");
  EXPECT_EQ(world_.Calls("", "AShooterPlayerController.ClientChatMessage"), 0);
  EXPECT_EQ(world_.Calls("", "AShooterPlayerController.ClientServerChatDirectMessage"), 0);
}

}  // namespace
}  // namespace mendwell::testing

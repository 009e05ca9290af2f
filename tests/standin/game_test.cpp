// The stand-in's game takes each function's parameters as the game declares them, and keeps the
// game's rules for what they may be.
#include <cstdint>
#include <string>

#include <arkapi/api.h>
#include <arkapi/game_functions.h>

#include "host_fixture.h"

namespace standin::testing {
namespace {

template <ArkApi::Game::MemberName Name>
ArkApi::Game::FunctionType<Name>* GameFunction() {
  return reinterpret_cast<ArkApi::Game::FunctionType<Name>*>(GetAddress(std::string(Name.View())));
}

class GameTest : public HostFixture {};

struct AlignmentCase {
  const char* name;
  uint32_t alignment;
  bool valid;
};
// GoogleTest would print the case's bytes, padding and all: its name says enough.
void PrintTo(const AlignmentCase& c, std::ostream* out) { *out << c.name; }

class AllocatorAlignmentTest : public GameTest,
                               public ::testing::WithParamInterface<AlignmentCase> {};

// What a caller that leaves the alignment out passes is whatever its register holds: the game
// takes 0 (its default) or a power of two, and nothing else.
TEST_P(AllocatorAlignmentTest, TakesTheDefaultOrAPowerOfTwoAndReportsAnythingElse) {
  const AlignmentCase& c = GetParam();
  auto* free = GameFunction<"FMemory.Free">();
  void* block = GameFunction<"FMemory.Malloc">()(16, c.alignment);
  void* original = GameFunction<"FMemory.Malloc">()(16, 0);
  void* grown = GameFunction<"FMemory.Realloc">()(original, 64, c.alignment);
  if (c.valid) {
    EXPECT_NE(block, nullptr);
    EXPECT_NE(grown, nullptr);
    free(block);
    free(grown);
    return;
  }
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(grown, nullptr);
  ASSERT_EQ(host_.Violations().All().size(), 2u);
  EXPECT_EQ(host_.Violations().All()[1],
            "FMemory.Realloc was asked for an alignment of " + std::to_string(c.alignment) +
                ", neither 0 (the default) nor a power of two; the real game asserts or hands "
                "back a block aligned to nothing the caller asked for");
  host_.Violations().Clear();
  // A refused Realloc leaves the block where it was, the caller's still.
  free(original);
}

INSTANTIATE_TEST_SUITE_P(Cases, AllocatorAlignmentTest,
                         ::testing::Values(AlignmentCase{"Default", 0, true},
                                           AlignmentCase{"One", 1, true},
                                           AlignmentCase{"Sixteen", 16, true},
                                           AlignmentCase{"Three", 3, false},
                                           AlignmentCase{"ALeftoverPointer", 0x5f3c2a10u, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// An object being destroyed is still there: only a caller that asks for it gets it.
TEST_F(GameTest, AWeakReferenceToABoxBeingDestroyedReadsAsNullUnlessAskedForIt) {
  auto* box = world_.AddContainer("box");
  FWeakObjectPtr weak;
  GameFunction<"FWeakObjectPtr.operator=">()(&weak, box);
  auto* get = GameFunction<"FWeakObjectPtr.Get">();
  EXPECT_EQ(get(&weak, false), box);
  world_.BeginDestroy(box);
  EXPECT_EQ(get(&weak, false), nullptr);
  EXPECT_EQ(get(&weak, true), box);
  world_.Destroy(box);
  EXPECT_EQ(get(&weak, true), nullptr);
}

TEST_F(GameTest, TheActorsOfAClassLeaveOutThoseBeingDestroyed) {
  auto* kept = world_.AddContainer("kept");
  world_.BeginDestroy(world_.AddContainer("going"));
  TArray<AActor*> found;
  GameFunction<"UGameplayStatics.GetAllActorsOfClass">()(
      world_.GameWorld(),
      TSubclassOf<AActor>{GameFunction<"APrimalStructureItemContainer.GetPrivateStaticClass">()()},
      &found);
  ASSERT_EQ(found.ArrayNum, 1);
  EXPECT_EQ(found.Data[0], kept);
  GameFunction<"FMemory.Free">()(found.Data);
}

// The game writes the name into the caller's string as into new storage: the caller frees it once,
// with the game's allocator; a caller that keeps it leaks, one that frees it twice corrupts.
TEST_F(GameTest, APlayersShownNameIsANewStringTheCallerFrees) {
  AShooterPlayerController* alice = world_.AddPlayer("alice");
  world_.SetPlayerName(alice, "Zo\xC3\xAB");
  auto* get = GameFunction<"AShooterPlayerController.GetPlayerCharacterName">();
  auto* free = GameFunction<"FMemory.Free">();
  const size_t live = allocator().LiveBlocks();

  FString name;
  EXPECT_EQ(get(alice, &name), &name);
  EXPECT_EQ(ToUtf8(name), "Zo\xC3\xAB");
  EXPECT_NE(name.Chars.Data,
            world_.FindAs<AShooterCharacter>("alice.character")->PlayerName.Chars.Data)
      << "a string of its own";
  EXPECT_EQ(allocator().LiveBlocks(), live + 1) << "kept, it leaks";
  const FString kept = name;
  free(name.Chars.Data);
  EXPECT_EQ(allocator().LiveBlocks(), live);
  EXPECT_TRUE(allocator().Errors().empty());

  free(kept.Chars.Data);
  EXPECT_EQ(allocator().Errors().size(), 1u) << "freed twice";
  allocator().ClearErrors();
  host_.Violations().Clear();

  // What the caller's string held is written over, not freed: it leaks too.
  get(alice, &name);
  const FString first = name;
  get(alice, &name);
  EXPECT_NE(name.Chars.Data, first.Chars.Data);
  EXPECT_EQ(allocator().LiveBlocks(), live + 2);
  free(first.Chars.Data);
  free(name.Chars.Data);

  FString none;
  get(world_.AddPlayer("bob", /*with_character=*/false), &none);
  EXPECT_EQ(none.Chars.Data, nullptr) << "no character, no name";
}

// Every bit field the game has is one bit of a 32-bit word.
TEST_F(GameTest, EveryBitFieldIsOneBitOfAThirtyTwoBitWord) {
  AShooterPlayerController* player = world_.AddPlayer("alice");
  auto* box = world_.AddContainer("box");
  UPrimalItem* item = world_.AddItem(box, "sword");
  const std::pair<const void*, const char*> fields[] = {
      {player, "APlayerController.bIsAdmin"},
      {box->MyInventoryComponent, "UPrimalInventoryComponent.bAllowRemoteRepairing"},
      {item, "UPrimalItem.bIsBlueprint"},
      {item, "UPrimalItem.bIsEngram"},
      {item, "UPrimalItem.bIsRepairing"},
  };
  for (const auto& [object, name] : fields) {
    const BitField field = GetBitField(object, std::string(name));
    EXPECT_EQ(field.num_bits, 1u) << name;
    EXPECT_EQ(field.length, sizeof(uint32_t)) << name;
    EXPECT_LT(field.bit_position, 32u) << name;
  }
}

}  // namespace
}  // namespace standin::testing

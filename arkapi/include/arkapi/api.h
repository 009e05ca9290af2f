// The plugin host's interface, as the real host declares it: what a plugin may call in "version".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
#if defined(ARKAPI_BUILDING_HOST)
#define ARKAPI_EXPORT __declspec(dllexport)
#else
#define ARKAPI_EXPORT __declspec(dllimport)
#endif
#else
#define ARKAPI_EXPORT __attribute__((visibility("default")))
#endif

// The host's own spellings of these types. On Windows they are the very types <windows.h> gives
// those names, so that both may be seen together; DWORD is 32 bits on every platform.
typedef void* LPVOID;
typedef unsigned long long DWORD64;
typedef unsigned long long ULONGLONG;
#if defined(_WIN32)
typedef unsigned long DWORD;
#else
typedef uint32_t DWORD;
#endif
static_assert(sizeof(DWORD) == 4 && sizeof(DWORD64) == 8);

// The engine's characters are 16 bits wide on every platform.
#if defined(_WIN32)
using FChar = wchar_t;
#else
using FChar = char16_t;
#endif
static_assert(sizeof(FChar) == 2);
// What the host's Tools::Utf8Decode gives: std::wstring on Windows.
using FCharString = std::basic_string<FChar>;
using FCharView = std::basic_string_view<FChar>;

// Only the logging library's sink type crosses the interface; the plugin and the host each see
// its whole declaration in their own logging code.
namespace spdlog::sinks {
class sink;
}  // namespace spdlog::sinks

// The engine's heap allocator, the default of every engine array.
class FDefaultAllocator;

// The engine's dynamic array: its storage comes from "FMemory.Malloc" and friends.
template <typename T, typename Allocator = FDefaultAllocator>
class TArray {
 public:
  T* Data = nullptr;
  int32_t ArrayNum = 0;
  int32_t ArrayMax = 0;
};

// The engine's string: a character array whose count includes the terminating NUL.
class FString {
 public:
  TArray<FChar> Chars;
};

struct UObject;

// A reference that reads as empty once the object it names has been destroyed.
struct FWeakObjectPtr {
  int32_t ObjectIndex = -1;
  int32_t ObjectSerialNumber = 0;

  // The game's own (the plugin calls them by name): defined only by the game program that the
  // real host runs in.
  UObject* Get(bool even_if_pending_kill) const;
  void operator=(const UObject* object);
};

struct FItemNetID {
  uint32_t ItemID1 = 0;
  uint32_t ItemID2 = 0;
};

inline bool operator==(const FWeakObjectPtr& a, const FWeakObjectPtr& b) {
  return a.ObjectIndex == b.ObjectIndex && a.ObjectSerialNumber == b.ObjectSerialNumber;
}

inline bool operator==(const FItemNetID& a, const FItemNetID& b) {
  return a.ItemID1 == b.ItemID1 && a.ItemID2 == b.ItemID2;
}

struct FLinearColor {
  float R = 0, G = 0, B = 0, A = 0;
};

struct FColor {
  uint8_t R = 0, G = 0, B = 0, A = 0;
};

// A place in the world, in the engine's units.
struct FVector {
  float X = 0, Y = 0, Z = 0;
};

// A bit field as the host finds it: the absolute address of the field's first byte, the bit at
// which the value starts, how many bits it has and how many bytes the field spans. An unknown
// name gives zero bits at the object's own address.
struct BitField {
  DWORD64 offset = 0;
  DWORD bit_position = 0;
  ULONGLONG num_bits = 0;
  ULONGLONG length = 0;
};

namespace EChatSendMode {
enum Type { GlobalChat, GlobalTribeChat, LocalChat, AllianceChat, MAX };
}  // namespace EChatSendMode

// Game classes are opaque here: their members are reached by name.
struct UObject;
struct UClass;
struct UWorld;
struct UTexture2D;
struct UActorComponent;
// Derives from UActorComponent; an actor's root one holds its place.
struct USceneComponent;
struct AActor;
struct APlayerController;
struct AShooterPlayerController;
struct AShooterGameMode;
struct UShooterCheatManager;
struct APrimalCharacter;
// Derives from APrimalCharacter, which lies at its start.
struct AShooterCharacter;
struct APrimalTargetableActor;
struct APrimalStructureItemContainer;
struct UPrimalInventoryComponent;
struct UPrimalItem;
struct RCONClientConnection;
// The result of a trace, filled in by the game; only ever passed by pointer.
struct FHitResult;

// The trace channel of a collision query: a plain enum, 4 bytes.
enum ECollisionChannel : int32_t {};

// The engine's reference to a class of T or of a class derived from it: the class alone, passed
// by value in one register.
template <typename T>
struct TSubclassOf {
  UClass* uClass = nullptr;
};

// One entry of an inventory's craft queue, a repair among them.
struct FItemCraftQueueEntry {
  FItemNetID ItemID;
  int32_t Quantity = 0;
  bool bIsRepair = false;
  bool bIgnoreInventoryRequirement = false;
  float RepairPercentage = 0;
  float RepairSpeedMultiplier = 0;
};

// The host's record of one RCON request.
struct RCONPacket {
  int32_t Length = 0;
  int32_t Id = 0;
  int32_t Type = 0;
  FString Body;
};

// The record that "AShooterPlayerController.ClientChatMessage" takes by value. A record passed by
// value is the callee's on the game's platform: the game frees its FStrings.
struct FChatMessage {
  FString SenderName;
  FString SenderSteamName;
  FString SenderTribeName;
  uint32_t SenderId = 0;
  FString Message;
  FString Receiver;
  int32_t SenderTeamIndex = 0;
  double ReceivedTime = 0;
  uint8_t SendMode = 0;
  uint32_t RadioFrequency = 0;
  uint8_t ChatType = 0;
  UTexture2D* SenderIcon = nullptr;
  FString UserId;
};

using ChatCommandHandler =
    std::function<void(AShooterPlayerController*, FString*, EChatSendMode::Type)>;
using ConsoleCommandHandler = std::function<void(APlayerController*, FString*, bool)>;
using RconCommandHandler = std::function<void(RCONClientConnection*, RCONPacket*, UWorld*)>;
using TickHandler = std::function<void(float)>;
using TimerHandler = std::function<void()>;
// True keeps the chat line from the other players.
using ChatMessageHandler =
    std::function<bool(AShooterPlayerController*, FString*, EChatSendMode::Type, bool, bool)>;

namespace ArkApi {

// The table order is the host's: a plugin calls each entry by its place in it.
class ARKAPI_EXPORT ICommands {
 public:
  virtual ~ICommands() = default;
  virtual void AddChatCommand(const FString& command, const ChatCommandHandler& callback) = 0;
  virtual void AddConsoleCommand(const FString& command, const ConsoleCommandHandler& callback) = 0;
  virtual void AddRconCommand(const FString& command, const RconCommandHandler& callback) = 0;
  // Called every frame with the time since the last one.
  virtual void AddOnTickCallback(const FString& id, const TickHandler& callback) = 0;
  // Called once a second.
  virtual void AddOnTimerCallback(const FString& id, const TimerHandler& callback) = 0;
  // Called with every chat line a player sends.
  virtual void AddOnChatMessageCallback(const FString& id, const ChatMessageHandler& callback) = 0;
  virtual bool RemoveChatCommand(const FString& command) = 0;
  virtual bool RemoveConsoleCommand(const FString& command) = 0;
  virtual bool RemoveRconCommand(const FString& command) = 0;
  virtual bool RemoveOnTickCallback(const FString& id) = 0;
  virtual bool RemoveOnTimerCallback(const FString& id) = 0;
  virtual bool RemoveOnChatMessageCallback(const FString& id) = 0;
};

enum class ServerStatus { Loading, Ready };

// The first five entries of the host's table, in its order; the host's table goes on after them,
// and a plugin calls none of the rest.
class ARKAPI_EXPORT IApiUtils {
 public:
  virtual ~IApiUtils() = default;
  virtual UWorld* GetWorld() const = 0;
  virtual AShooterGameMode* GetShooterGameMode() const = 0;
  virtual ServerStatus GetStatus() const = 0;
  virtual UShooterCheatManager* GetCheatManager() const = 0;
};

ARKAPI_EXPORT ICommands& GetCommands();
ARKAPI_EXPORT IApiUtils& GetApiUtils();

namespace Tools {
ARKAPI_EXPORT std::string GetCurrentDir();
ARKAPI_EXPORT FCharString Utf8Decode(const std::string& text);
}  // namespace Tools

}  // namespace ArkApi

namespace API {

class ARKAPI_EXPORT Timer {
 public:
  static Timer& Get();

  // Runs `function` once, after `delay` seconds of the host's clock. The host keeps it until
  // then, also when the module that asked for it has been unloaded.
  template <typename Function, typename... Args>
  void DelayExecute(const Function& function, int delay, Args&&... args) {
    DelayExecuteInternal(std::bind(function, std::forward<Args>(args)...), delay);
  }

 private:
  Timer() = default;
  ~Timer() = default;
  void DelayExecuteInternal(const std::function<void()>& function, int delay);
};

}  // namespace API

// A game function: the start of the game's code (the executable's base plus the BaseOfCode of
// its optional header) plus the function's offset. An unknown name reads as offset 0, so it gives
// that start itself, never null.
ARKAPI_EXPORT LPVOID GetAddress(const std::string& name);
// A field's address: `base` plus the member's offset; an unknown name gives `base` itself.
ARKAPI_EXPORT DWORD64 GetAddress(const void* base, const std::string& name);
ARKAPI_EXPORT BitField GetBitField(const void* base, const std::string& name);
ARKAPI_EXPORT BitField GetBitField(LPVOID base, const std::string& name);

ARKAPI_EXPORT std::vector<std::shared_ptr<spdlog::sinks::sink>>& GetLogSinks();

// ---- The layouts the host and the game read, as their platform lays them out -----------------

static_assert(sizeof(TArray<int>) == 16 && offsetof(TArray<int>, Data) == 0 &&
              offsetof(TArray<int>, ArrayNum) == 8 && offsetof(TArray<int>, ArrayMax) == 12);
static_assert(sizeof(FString) == 16 && offsetof(FString, Chars) == 0);
static_assert(sizeof(FItemNetID) == 8 && offsetof(FItemNetID, ItemID2) == 4);
static_assert(sizeof(FVector) == 12 && offsetof(FVector, Y) == 4 && offsetof(FVector, Z) == 8);
static_assert(sizeof(BitField) == 32 && offsetof(BitField, offset) == 0 &&
              offsetof(BitField, bit_position) == 8 && offsetof(BitField, num_bits) == 16 &&
              offsetof(BitField, length) == 24);
static_assert(sizeof(EChatSendMode::Type) == 4 && sizeof(ECollisionChannel) == 4);
static_assert(sizeof(TSubclassOf<AActor>) == 8 && std::is_trivially_copyable_v<TSubclassOf<AActor>>,
              "passed in a register, as the game takes it");
static_assert(sizeof(FItemCraftQueueEntry) == 24 && offsetof(FItemCraftQueueEntry, Quantity) == 8 &&
              offsetof(FItemCraftQueueEntry, bIsRepair) == 12 &&
              offsetof(FItemCraftQueueEntry, bIgnoreInventoryRequirement) == 13 &&
              offsetof(FItemCraftQueueEntry, RepairPercentage) == 16 &&
              offsetof(FItemCraftQueueEntry, RepairSpeedMultiplier) == 20);
static_assert(sizeof(RCONPacket) == 32 && offsetof(RCONPacket, Id) == 4 &&
              offsetof(RCONPacket, Body) == 16);
static_assert(sizeof(FChatMessage) == 144 && offsetof(FChatMessage, SenderSteamName) == 16 &&
              offsetof(FChatMessage, SenderTribeName) == 32 &&
              offsetof(FChatMessage, SenderId) == 48 && offsetof(FChatMessage, Message) == 56 &&
              offsetof(FChatMessage, Receiver) == 72 &&
              offsetof(FChatMessage, SenderTeamIndex) == 88 &&
              offsetof(FChatMessage, ReceivedTime) == 96 &&
              offsetof(FChatMessage, SendMode) == 104 &&
              offsetof(FChatMessage, RadioFrequency) == 108 &&
              offsetof(FChatMessage, ChatType) == 112 &&
              offsetof(FChatMessage, SenderIcon) == 120 && offsetof(FChatMessage, UserId) == 128);

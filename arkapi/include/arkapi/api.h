// The plugin host's interface: what a plugin may call in "version" and the game types it passes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/common.h>

#if defined(_WIN32)
#if defined(ARKAPI_BUILDING_HOST)
#define ARKAPI_EXPORT __declspec(dllexport)
#else
#define ARKAPI_EXPORT __declspec(dllimport)
#endif
#else
#define ARKAPI_EXPORT __attribute__((visibility("default")))
#endif

// The engine's characters are 16 bits wide on every platform.
#if defined(_WIN32)
using FChar = wchar_t;
#else
using FChar = char16_t;
#endif
static_assert(sizeof(FChar) == 2);
using FCharString = std::basic_string<FChar>;
using FCharView = std::basic_string_view<FChar>;

// The engine's dynamic array; its storage comes from "FMemory.Malloc" and friends.
template <typename T>
struct TArray {
  T* Data = nullptr;
  int32_t ArrayNum = 0;
  int32_t ArrayMax = 0;
};

// The engine's string: a character array whose count includes the terminating NUL.
struct FString {
  TArray<FChar> Chars;
};

// A reference that reads as empty once the object it names has been destroyed.
struct FWeakObjectPtr {
  int32_t ObjectIndex = -1;
  int32_t ObjectSerialNumber = 0;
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

// A 32-bit word's address and the bits of it that hold the field.
struct BitField {
  uint32_t* Word = nullptr;
  uint32_t BitPosition = 0;
  uint32_t NumBits = 0;
};

namespace EChatSendMode {
enum Type : uint8_t { GlobalChat = 0, GlobalTribeChat = 1, LocalChat = 2, AllianceChat = 3 };
}

// Game classes are opaque here: their members are reached by name.
struct UObject;
struct UClass;
struct UWorld;
struct UTexture2D;
struct AActor;
struct APlayerController;
struct AShooterPlayerController;
struct APrimalCharacter;
struct APrimalTargetableActor;
struct APrimalStructureItemContainer;
struct UPrimalInventoryComponent;
struct UPrimalItem;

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
using TimerHandler = std::function<void()>;

namespace ArkApi {

class ICommands {
 public:
  virtual ~ICommands() = default;
  virtual void AddChatCommand(const FString& command, const ChatCommandHandler& callback) = 0;
  virtual void AddConsoleCommand(const FString& command, const ConsoleCommandHandler& callback) = 0;
  virtual void AddRconCommand(const FString& command, const ConsoleCommandHandler& callback) = 0;
  virtual void AddOnTimerCallback(const FString& id, const TimerHandler& callback) = 0;
  virtual bool RemoveChatCommand(const FString& command) = 0;
  virtual bool RemoveConsoleCommand(const FString& command) = 0;
  virtual bool RemoveRconCommand(const FString& command) = 0;
  virtual bool RemoveOnTimerCallback(const FString& id) = 0;
};

class IApiUtils {
 public:
  virtual ~IApiUtils() = default;
  // The second entry of the table, after the destructor: where plugins of the real host call it.
  virtual UWorld* GetWorld() const = 0;
  virtual bool IsServerReady() const = 0;
};

ARKAPI_EXPORT ICommands& GetCommands();
ARKAPI_EXPORT IApiUtils& GetApiUtils();

namespace Tools {
ARKAPI_EXPORT std::string GetCurrentDir();
ARKAPI_EXPORT FCharString Utf8Decode(std::string_view text);
}  // namespace Tools

}  // namespace ArkApi

namespace API {

class ARKAPI_EXPORT Timer {
 public:
  static Timer& Get();
  // Runs `function` once, when `delay` whole seconds of game time have passed. The host keeps it
  // until then, also when the module that asked for it has been unloaded.
  void DelayExecuteInternal(const std::function<void()>& function, int delay);

 private:
  Timer() = default;
};

}  // namespace API

// Game functions and globals by "Class.Member"; null when the name is unknown.
ARKAPI_EXPORT void* GetAddress(std::string_view name);
// A field's address inside `object`; null when the name is unknown or the object is null.
ARKAPI_EXPORT void* GetAddress(const void* object, std::string_view name);
// A bit field of `object`; its Word is null when the name is unknown or the object is null.
ARKAPI_EXPORT BitField GetBitField(const void* object, std::string_view name);

ARKAPI_EXPORT std::vector<spdlog::sink_ptr>& GetLogSinks();

// The engine's and the game mode's classes that the host hooks and the stand-in's world has no
// part of, with the game's own static functions that plugins call by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "standin/game.h"

struct IEngineLoop;
struct AController;

struct UEngine {
  void Init(IEngineLoop* engine_loop);
};

struct AGameState {
  void DefaultTimer();
};

struct AShooterGameMode {
  void InitGame(FString* map_name, FString* options, FString* error_message);
  void BeginPlay();
  void Logout(AController* exiting);
  // The host saves the world before it reloads a plugin.
  void SaveWorld();
};

struct UShooterCheatManager {};

struct URCONServer {
  bool Init(FString password, int port, UShooterCheatManager* cheat_manager);
};

struct FMemory {
  static void* Malloc(size_t count, uint32_t alignment);
  static void* Realloc(void* original, size_t count, uint32_t alignment);
  static void Free(void* original);
};

struct UGameplayStatics {
  static void GetAllActorsOfClass(UObject* world_context, TSubclassOf<AActor> actor_class,
                                  TArray<AActor*>* out);
};

// Blocks of the game's allocator that the host's own code took and nobody has given back.
size_t HostHeldBlocks();

// The game's UObject derives from it; its IsA takes the object as `this`.
struct UObjectBaseUtility {
  static bool IsA(const UObject* object, UClass* cls);
};

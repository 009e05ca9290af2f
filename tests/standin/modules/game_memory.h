// Game memory for the test modules: blocks of the game's allocator, reached by name as a plugin
// reaches them, and a holder that gives its block back when it is destroyed.
#pragma once

#include <arkapi/api.h>
#include <arkapi/game_functions.h>

#include <cstddef>
#include <string>

namespace broken_module {

template <ArkApi::Game::MemberName Name>
ArkApi::Game::FunctionType<Name>* GameFunction() {
  return reinterpret_cast<ArkApi::Game::FunctionType<Name>*>(GetAddress(std::string(Name.View())));
}

inline void* TakeGameBlock(size_t size) { return GameFunction<"FMemory.Malloc">()(size, 0); }
inline void GiveBackGameBlock(void* block) { GameFunction<"FMemory.Free">()(block); }

// A static holder of a game block. Its destructor gives back what it holds and, like a
// unique_ptr's, leaves its pointer as it was.
struct GameBlockHolder {
  void* block = nullptr;
  ~GameBlockHolder() {
    if (block != nullptr) GiveBackGameBlock(block);
  }
};

}  // namespace broken_module

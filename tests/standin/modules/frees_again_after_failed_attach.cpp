// A module whose attach takes a game block, fails and gives the block back itself, as if no
// detach followed a failed attach; its detach gives the block back again.
#include "broken_module.h"
#include "game_memory.h"

namespace broken_module {
namespace {

void* block = nullptr;

}  // namespace

bool Attach() {
  block = TakeGameBlock(16);
  GiveBackGameBlock(block);  // the attach's own undoing of what it took
  return false;
}

void Detach() { GiveBackGameBlock(block); }

}  // namespace broken_module

// A module that is right, but only in Microsoft's order of a failed attach's end (DllMain's
// detach on live statics, then the static destructors): its attach keeps a game block in a static
// holder and fails; its detach gives the block back and empties the holder. A start that runs the
// static destructors first and then lets the loader's detach reach DllMain gives it back twice.
#include "broken_module.h"
#include "game_memory.h"

namespace broken_module {
namespace {

GameBlockHolder holder;

}  // namespace

bool Attach() {
  holder.block = TakeGameBlock(16);
  return false;
}

void Detach() {
  GiveBackGameBlock(holder.block);
  holder.block = nullptr;
}

}  // namespace broken_module

// The first function of the game program's code: the host gives a name its PDB lacks offset 0,
// so a call of an unknown game function lands here. The real game would run whatever its first
// function is; here the call is reported and the server stops.
#include <cstdio>

#include <windows.h>

extern "C" __declspec(noinline) void GameCodeStart() {
  std::fputs(
      "ShooterGameServer: a game function the host does not know was called (offset 0, "
      "the start of the game's code); the real server would run whatever lies there\n",
      stderr);
  std::fflush(stderr);
  ExitProcess(3);
}

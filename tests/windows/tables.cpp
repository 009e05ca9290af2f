// Calls through every table of virtual operations that crosses to the host, so that the compiler
// lays each out (and, asked to, dumps it) as a plugin's calls use it. Compiled, never linked.
#include <arkapi/api.h>

void UseTables(ArkApi::ICommands& commands, ArkApi::IApiUtils& utils, const FString& name) {
  commands.RemoveOnChatMessageCallback(name);
  utils.GetCheatManager();
  // The destructors' entries too, through deleting calls that no plugin makes.
  delete &commands;
  delete &utils;
}

// Load and unload: the logger, the configuration, and the plugin's registrations with the host.
#pragma once

namespace mendwell {

// Throws what reading the configuration or the chat command's name threw, after withdrawing
// whatever it had registered.
void Load();
void Unload();
void RegisterCommands();
void UnregisterCommands();

// The library entry's side. No exception leaves either. A failed load is logged, leaves nothing
// registered and answers false; detaching after it is harmless.
bool AttachPlugin();
void DetachPlugin();

}  // namespace mendwell

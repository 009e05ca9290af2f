// The host's plugin modules: loading and unloading them, the end of the process, and which
// module's code runs now, so that whatever it leaves with the host is known to be its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/export.h"

namespace standin {

class HostControl;

class STANDIN_EXPORT Modules {
 public:
  explicit Modules(HostControl& host) : host_(host) {}
  Modules(const Modules&) = delete;
  Modules& operator=(const Modules&) = delete;

  // Loads a plugin module the way the host does, its entry included and then its exported
  // "Plugin_Init" if it has one; false and a reason when it cannot, also when the entry answers
  // false (the module is then detached and unmapped again).
  bool Load(const std::string& name, const std::string& path, std::string* error);
  // Runs the module's exported "Plugin_Unload" if it has one, then its detach, and unmaps it.
  // As with the real host, nothing is withdrawn for it:
  // what it left registered, pending or in the shared sinks is reported (Violations); its
  // registrations and delayed runs stay, and are reported again when the host would call them;
  // none of it is ever called or destroyed.
  bool Unload(const std::string& name);
  bool IsLoaded(const std::string& name) const;
  // By name, sorted.
  std::vector<std::string> Loaded() const;
  // Ends the process as the system does, with every module still loaded: for each, the last
  // loaded first, its entry's detach with a non-null reserved pointer, then its static
  // destructors (Linux: dlclose; Windows: the DLL's own entry point, whose startup code runs
  // DllMain and then the destructors, and then FreeLibrary, whose detach must do nothing).
  // Other threads are gone by then and may hold the game's locks: any call of the host or the
  // game meanwhile is a violation, answered as at any other time. What the modules left
  // registered, pending, in the sinks or on the game's allocator is no violation, as a process
  // just ends; it is taken out unreported and never called, moved or destroyed. Afterwards the
  // host answers as a new process's would: no module loaded and nothing of them left, on the
  // same world and game time.
  void EndProcess();

  // ---- For the host's other pieces

  // Owners are module instances, so that a module loaded again under its name owns nothing of
  // its earlier load; 0 is the host's own code. The one whose code runs now:
  uint64_t Running() const { return running_; }
  // Whether the owner's code is gone: a module unloaded since, or one that failed its load.
  bool IsGone(uint64_t owner) const { return owner != 0 && loaded_.count(owner) == 0; }
  // The name of a module that is gone, while a run of it is pending.
  const std::string& GoneName(uint64_t owner) const;
  // The name of a module loaded now (from its attach on) or gone; empty for the host.
  std::string NameOf(uint64_t owner) const;
  // An unloaded module's name is kept only while a run of it is pending (each registration
  // keeps its module's name itself): a long run of loads stays flat.
  void ForgetIfDone(uint64_t owner);

  // Runs `function` as code of `owner`: its registrations, delayed runs and log sinks are that
  // module's.
  template <typename F>
  void RunAs(uint64_t owner, F&& function) {
    const uint64_t previous = std::exchange(running_, owner);
    try {
      function();
    } catch (...) {
      NoteNewSinks(owner);
      running_ = previous;
      throw;
    }
    NoteNewSinks(owner);
    running_ = previous;
  }

  // Each entry of the host's and the game's interface says what was called, `what` followed by
  // `more` ("the host's ", "RemoveChatCommand"): while the process exits (EndProcess), any call
  // is a violation.
  void Called(std::string_view what, std::string_view more = {}) const;

 private:
  struct LoadedModule {
    std::string name;
    void* handle;
  };

  void NoteNewSinks(uint64_t owner);
  // Runs one of the module's exported calls, "Plugin_Init" or "Plugin_Unload".
  void RunExported(uint64_t instance, void (*call)());
  void ReportWhatIsLeftBy(uint64_t instance);
  // What a module left with the host when the process ended: taken out unreported, and never
  // called or destroyed.
  void LetGoOf(uint64_t instance);

  HostControl& host_;
  uint64_t running_ = 0;
  uint64_t last_instance_ = 0;
  std::map<uint64_t, LoadedModule> loaded_;
  std::map<uint64_t, std::string> unloaded_;  // instance: name
};

}  // namespace standin

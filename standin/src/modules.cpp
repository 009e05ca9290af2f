// The host's plugin modules: which instance owns what, and what an unloaded one left behind.
#include "standin/modules.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "os.h"
#include "process_end.h"
#include "registry.h"
#include "standin/control.h"

namespace standin {

void Modules::NoteNewSinks(uint64_t owner) { host_.Log().NoteNewSinks(owner); }

bool Modules::Load(const std::string& name, const std::string& path, std::string* error) {
  if (IsLoaded(name)) {
    if (error) *error = "already loaded";
    return false;
  }
  const uint64_t instance = ++last_instance_;
  // Loaded from its attach on: what it registers there is a loaded module's.
  loaded_[instance] = {name, nullptr};
  std::string reason;
  void* handle = nullptr;
  RunAs(instance, [&] { handle = OpenModule(path, &reason); });
  if (handle == nullptr) {
    if (error) *error = reason;
    loaded_.erase(instance);
    unloaded_[instance] = name;
    ReportWhatIsLeftBy(instance);
    ForgetIfDone(instance);
    return false;
  }
  loaded_[instance].handle = handle;
  // As the host, once the loader is done: the module's own start, if it exports one.
  if (const ExportedCall init = FindExport(handle, "Plugin_Init")) RunExported(instance, init);
  return true;
}

void Modules::RunExported(uint64_t instance, ExportedCall call) {
  try {
    RunAs(instance, call);
  } catch (...) {
    // The host's load or unload stops there, the module mapped, and neither says how it ends.
    host_.Violations().Add("an exported call of module " + NameOf(instance) +
                           " threw; the real host would leave the module mapped in a state no "
                           "load or unload of it cleans up");
  }
}

// Nothing is withdrawn for the module, as the host withdraws nothing: what it leaves behind
// stays where it is, reported now and again when the host would call it, and is never called or
// destroyed, as its code is gone.
bool Modules::Unload(const std::string& name) {
  const auto it = std::find_if(loaded_.begin(), loaded_.end(),
                               [&](const auto& entry) { return entry.second.name == name; });
  if (it == loaded_.end()) return false;
  const uint64_t instance = it->first;
  void* handle = it->second.handle;
  // As the host: the module's own end, if it exports one, and then the loader's.
  if (const ExportedCall end = FindExport(handle, "Plugin_Unload")) RunExported(instance, end);
  RunAs(instance, [&] { CloseModule(handle); });
  loaded_.erase(instance);
  unloaded_[instance] = name;
  ReportWhatIsLeftBy(instance);
  ForgetIfDone(instance);
  return true;
}

// As a process's exit: each module, the last loaded first, has its entry's detach with a
// non-null reserved pointer and its static destructors run. Nothing is unloaded first and no
// other code runs meanwhile; what the modules left is theirs until the process is gone.
void Modules::EndProcess() {
  g_process_ending = true;
  while (!loaded_.empty()) {
    const auto last = std::prev(loaded_.end());
    const uint64_t instance = last->first;
    void* handle = last->second.handle;
    RunAs(instance, [&] { EndModule(handle); });
    loaded_.erase(instance);
    LetGoOf(instance);
  }
  // What modules unloaded earlier left goes with the process too.
  host_.Registry().Lists().ForEachKind(
      [&](auto& list) { list.TakeOut([&](uint64_t owner) { return IsGone(owner); }); });
  for (const auto& [instance, name] : unloaded_) host_.Timer().AbandonOwnedBy(instance);
  unloaded_.clear();
  host_.Timer().Detach();
  allocator().MarkProcessEnd();
  g_process_ending = false;
}

void Modules::LetGoOf(uint64_t instance) {
  host_.Registry().Lists().ForEachKind(
      [&](auto& list) { list.TakeOut([&](uint64_t owner) { return owner == instance; }); });
  host_.Timer().AbandonOwnedBy(instance);
  host_.Log().ParkSinksOf(instance);
  host_.Log().ParkFormattersOf(instance);
}

void Modules::Called(std::string_view what, std::string_view more) const {
  if (!g_process_ending) return;
  const auto module = loaded_.find(running_);
  std::string text = module != loaded_.end() ? module->second.name : std::string("the host");
  text += " called ";
  text += what;
  text += more;
  text += " while the process exits: other threads are gone and may hold the game's locks";
  host_.Violations().Add(text);
}

bool Modules::IsLoaded(const std::string& name) const {
  return std::any_of(loaded_.begin(), loaded_.end(),
                     [&](const auto& entry) { return entry.second.name == name; });
}

std::vector<std::string> Modules::Loaded() const {
  std::vector<std::string> names;
  for (const auto& [instance, module] : loaded_) names.push_back(module.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Modules::NameOf(uint64_t owner) const {
  if (const auto it = loaded_.find(owner); it != loaded_.end()) return it->second.name;
  if (const auto it = unloaded_.find(owner); it != unloaded_.end()) return it->second;
  return {};
}

const std::string& Modules::GoneName(uint64_t owner) const {
  static const std::string kUnknown = "(unknown)";
  const auto it = unloaded_.find(owner);
  return it != unloaded_.end() ? it->second : kUnknown;
}

void Modules::ForgetIfDone(uint64_t owner) {
  if (host_.Timer().DueTimesOf(owner).empty()) unloaded_.erase(owner);
}

void Modules::ReportWhatIsLeftBy(uint64_t instance) {
  const std::string unloaded = " of unloaded module " + unloaded_[instance];
  host_.Registry().Lists().ForEachKind([&](auto& list) {
    for (const std::string& name : list.NamesOwnedBy(instance)) {
      host_.Violations().Add(std::string("a ") + list.Kind() + " \"" + name + "\"" + unloaded +
                             " is left registered; the real host would call unloaded code");
    }
  });
  // Its delayed runs stay pending, as with the real host: reported now, and again when due.
  for (const int64_t due : host_.Timer().DueTimesOf(instance)) {
    host_.Violations().Add("a delayed run" + unloaded + " is pending for " +
                           std::to_string(due - host_.Timer().Now()) +
                           " s; the real host would call unloaded code when it is due");
  }
  for (int i = host_.Log().ParkSinksOf(instance); i > 0; --i) {
    host_.Violations().Add(
        "a log sink" + unloaded +
        " is left in the host's sink list; the real host would call unloaded code at "
        "the next line through it");
  }
  for (int i = host_.Log().ParkFormattersOf(instance); i > 0; --i) {
    host_.Violations().Add(
        "a log formatter" + unloaded +
        " is left in a host sink; the real host would call unloaded code at its next "
        "line");
  }
}

}  // namespace standin

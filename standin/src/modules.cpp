// The host's plugin modules: which instance owns what, and what an unloaded one left behind.
#include <algorithm>
#include <iterator>
#include <string>

#include "host_impl.h"
#include "module_loader.h"

namespace standin {

bool HostImpl::LoadModule(const std::string& name, const std::string& path, std::string* error) {
  if (IsLoaded(name)) {
    if (error) *error = "already loaded";
    return false;
  }
  const uint64_t instance = ++last_instance_;
  std::string reason;
  void* handle = nullptr;
  RunAs(instance, [&] { handle = OpenModule(path, &reason); });
  if (handle == nullptr) {
    if (error) *error = reason;
    unloaded_[instance] = name;
    ReportWhatIsLeftBy(instance);
    ForgetIfDone(instance);
    return false;
  }
  loaded_[instance] = {name, handle};
  return true;
}

// Nothing is withdrawn for the module: what it leaves behind is reported, kept from running
// and never destroyed, as its code is gone.
bool HostImpl::UnloadModule(const std::string& name) {
  const auto it = std::find_if(loaded_.begin(), loaded_.end(),
                               [&](const auto& entry) { return entry.second.name == name; });
  if (it == loaded_.end()) return false;
  const uint64_t instance = it->first;
  void* handle = it->second.handle;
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
void HostImpl::EndProcess() {
  ending_ = true;
  while (!loaded_.empty()) {
    const auto last = std::prev(loaded_.end());
    const uint64_t instance = last->first;
    void* handle = last->second.handle;
    RunAs(instance, [&] { EndModule(handle); });
    loaded_.erase(instance);
    LetGoOf(instance);
  }
  allocator().MarkProcessEnd();
  ending_ = false;
}

void HostImpl::LetGoOf(uint64_t instance) {
  registry_.ForEachKind([&](auto& list) { list.TakeOutOwnedBy(instance); });
  delayed_.AbandonOwnedBy(instance);
  log_.ParkSinksOf(instance);
  log_.ParkFormattersOf(instance);
}

void HostImpl::CalledWhileEnding(std::string_view what, std::string_view more) const {
  const auto module = loaded_.find(current_module_);
  std::string text = module != loaded_.end() ? module->second.name : std::string("the host");
  text += " called ";
  text += what;
  text += more;
  text += " while the process exits: other threads are gone and may hold the game's locks";
  // The host's const entries (IApiUtils) report as well; the host itself is never const.
  const_cast<HostImpl*>(this)->Violation(text);
}

bool HostImpl::IsLoaded(const std::string& name) const {
  return std::any_of(loaded_.begin(), loaded_.end(),
                     [&](const auto& entry) { return entry.second.name == name; });
}

std::vector<std::string> HostImpl::LoadedModules() const {
  std::vector<std::string> names;
  for (const auto& [instance, module] : loaded_) names.push_back(module.name);
  std::sort(names.begin(), names.end());
  return names;
}

void HostImpl::Violation(const std::string& text) {
  violations_.push_back(text);
  log_.Write(kLogError, text);
}

void HostImpl::ForgetIfDone(uint64_t instance) {
  if (delayed_.DueTimesOf(instance).empty()) unloaded_.erase(instance);
}

void HostImpl::ReportWhatIsLeftBy(uint64_t instance) {
  const std::string unloaded = " of unloaded module " + unloaded_[instance];
  registry_.ForEachKind([&](auto& list) {
    for (const std::string& name : list.TakeOutOwnedBy(instance)) {
      Violation(std::string("a ") + list.Kind() + " \"" + name + "\"" + unloaded +
                " is left registered; the real host would call unloaded code");
    }
  });
  // Its delayed runs stay pending, as with the real host: reported now, and again when due.
  for (const int64_t due : delayed_.DueTimesOf(instance)) {
    Violation("a delayed run" + unloaded + " is pending for " + std::to_string(due - now_) +
              " s; the real host would call unloaded code when it is due");
  }
  for (int i = log_.ParkSinksOf(instance); i > 0; --i) {
    Violation("a log sink" + unloaded +
              " is left in the host's sink list; the real host would call unloaded code at the "
              "next line through it");
  }
  for (int i = log_.ParkFormattersOf(instance); i > 0; --i) {
    Violation("a log formatter" + unloaded +
              " is left in a host sink; the real host would call unloaded code at its next line");
  }
}

}  // namespace standin

// Static storage for the plugin's globals that no destructor ever runs on.
#pragma once

#include <new>
#include <utility>

namespace mendwell::base {

// The object lives in place, in the module's static storage, and is never destroyed: at the
// process's exit (a detach with a non-null reserved pointer) other threads are gone and may hold
// the game's locks, so nothing may be given back to the host or the game then. An ordinary
// unload empties the object first, so that nothing is left when the module is unmapped.
template <typename T>
class NeverDestroyed {
 public:
  template <typename... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& Get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace mendwell::base

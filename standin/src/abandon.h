// Parking what holds code of a module that may be gone: it is never moved, copied or destroyed
// again, as each of those would call that code.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace standin {

// Takes over `object` for the rest of the process. Only an owner whose own move leaves the
// module's code alone may come here: a unique_ptr or a shared_ptr, never a std::function, whose
// move calls the code of the module that made it.
template <typename T>
struct IsStdFunction : std::false_type {};
template <typename R, typename... Args>
struct IsStdFunction<std::function<R(Args...)>> : std::true_type {};

template <typename T>
void Abandon(T&& object) {
  static_assert(!IsStdFunction<std::decay_t<T>>::value, "park the pointer that owns it instead");
  static auto* abandoned = new std::vector<void*>;
  abandoned->push_back(new std::decay_t<T>(std::forward<T>(object)));
}

}  // namespace standin

// A game function's type from arkapi/'s table in the form of a member of its class, for the checks
// of the host's build and the game program's definitions alike.
#pragma once

#include <arkapi/game_functions.h>

#include <cstddef>
#include <type_traits>

namespace arkapi_host {

// The table's form takes the object first; a const object is a const member. A function without
// an object has no member form: std::nullptr_t, which no member pointer equals.
template <typename Free, typename Class>
struct AsMember {
  using Type = std::nullptr_t;
};
template <typename Result, typename Object, typename... Args, typename Class>
struct AsMember<Result(Object*, Args...), Class> {
  using Type = std::conditional_t<std::is_const_v<Object>, Result (Class::*)(Args...) const,
                                  Result (Class::*)(Args...)>;
};

template <ArkApi::Game::MemberName Name, typename Class>
using MemberFunction = typename AsMember<ArkApi::Game::FunctionType<Name>, Class>::Type;

}  // namespace arkapi_host

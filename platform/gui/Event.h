#pragma once
// Events of the controls and settings objects: single-cast callbacks, fired
// synchronously and only when assigned.

#include <functional>
#include <utility>

namespace platform {

template <class... Args>
using Event = std::function<void(Args...)>;

// Calls the event when it is assigned.
template <class... Args, class... Actual>
void Fire(const Event<Args...>& event, Actual&&... args) {
  if (event) event(std::forward<Actual>(args)...);
}

}  // namespace platform

#pragma once
// One typed registry of the services the program's parts reach one another
// through (the live sender's, the windows' in editors/Services.h, the
// shell's). The program provides an implementation of each service while it
// lives; a window states the services it uses by deriving from Uses<...> and
// reaches them with Need<Service>(). Asking for a service nobody provides
// stops the program with the service's name, in every build. Plain C++, no
// Qt. User-interface thread only.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <vector>

namespace editors {

// Stops the program: service `name` was asked for and nobody provides it.
[[noreturn]] inline void ServiceMissing(const char* name) {
  std::fprintf(stderr, "No %s service is provided.\n", name);
  std::abort();
}

// The provisions of `Service`, latest last.
template <class Service>
std::vector<Service*>& Provisions() {
  static std::vector<Service*> provisions;
  return provisions;
}

// The latest provided `Service`; stops the program when there is none.
template <class Service>
Service& Need() {
  const std::vector<Service*>& provisions = Provisions<Service>();
  if (provisions.empty()) ServiceMissing(Service::kServiceName);
  return *provisions.back();
}

// The latest provided `Service`, or null when there is none: only for a
// service whose absence is a state of the program, which the caller handles.
template <class Service>
Service* Find() {
  const std::vector<Service*>& provisions = Provisions<Service>();
  return provisions.empty() ? nullptr : provisions.back();
}

// Provides `service` for as long as this object lives, over any provided
// before; when it ends, the latest provision still living answers again.
template <class Service>
class Provide {
 public:
  explicit Provide(Service& service) : mine_(&service) { Provisions<Service>().push_back(mine_); }
  ~Provide() {
    std::vector<Service*>& provisions = Provisions<Service>();
    const auto it = std::find(provisions.rbegin(), provisions.rend(), mine_);
    if (it != provisions.rend()) provisions.erase(std::next(it).base());
  }
  Provide(const Provide&) = delete;
  Provide& operator=(const Provide&) = delete;

 private:
  Service* mine_;
};

// Provides one object as each of `Services` for as long as this lives.
template <class... Services>
class ProvideAs {
 public:
  template <class Implementation>
  explicit ProvideAs(Implementation& implementation)
      : provisions_(static_cast<Services&>(implementation)...) {}

 private:
  std::tuple<Provide<Services>...> provisions_;
};

// A window's statement of the services it uses: within the window, Need<S>()
// compiles only for the services listed here.
template <class... Services>
class Uses {
 protected:
  template <class Service>
  requires(std::is_same_v<Service, Services> || ...) static Service& Need() {
    return editors::Need<Service>();
  }
};

}  // namespace editors

#include "tests/doubles/SafeFileFaults.h"

#include <utility>

namespace platform::safefile_testing {

ScopedFaults::ScopedFaults(FaultHook hook) {
  SetFaultHook(std::move(hook));
}

ScopedFaults::~ScopedFaults() {
  SetFaultHook({});
}

}  // namespace platform::safefile_testing

#pragma once
// Test double of a failing disk: sets the safe file replacing's fault hook
// (see platform/SafeFile.h) for its own life, so that the steps of a write
// fail with the error numbers the hook returns.

#include "platform/SafeFile.h"

namespace platform::safefile_testing {

class ScopedFaults {
 public:
  explicit ScopedFaults(FaultHook hook);
  ~ScopedFaults();
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;
};

}  // namespace platform::safefile_testing

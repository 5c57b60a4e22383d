#pragma once
// Test double of a failing disk for the safe file replacing
// (platform/SafeFile.h): a hook chooses, before each call of a replace, the
// error number the call fails with (0: the call goes to the system).

#include <cstddef>
#include <filesystem>
#include <functional>

#include "platform/SafeFile.h"

namespace platform::safefile_testing {

enum class Step { Create, Write, Sync, Rename };
// Called before each step (for Write, before every write call, with the
// bytes written so far into the temporary); a non-zero result is the error
// number that the step then fails with. An empty hook injects nothing.
using FaultHook = std::function<int(Step step, std::size_t written)>;

// Installs a disk that asks `hook` (an empty hook: the system's disk again).
void SetFaultHook(FaultHook hook);

// The hook for the life of the object.
class ScopedFaults {
 public:
  explicit ScopedFaults(FaultHook hook);
  ~ScopedFaults();
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;
};

// True when `candidate` carries the name of a temporary that a write of
// `file` (the file itself, after its links) makes beside it:
// ".<name>.lbsave-" and six letters or digits.
bool IsTemporaryNameOf(const std::filesystem::path& file, const std::filesystem::path& candidate);

}  // namespace platform::safefile_testing

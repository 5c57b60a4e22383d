/*
 * Reports one fixed priority class and accepts every change without effect.
 */
#include "platform/Process.h"

namespace platform {

unsigned GetPriorityClass() {
  return NORMAL_PRIORITY_CLASS;
}

bool SetPriorityClass(unsigned /*priorityClass*/) {
  return true;
}

}  // namespace platform

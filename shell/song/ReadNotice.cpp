#include "shell/song/ReadNotice.h"

#include <string>

#include "platform/MessageBox.h"

namespace shell {

bool TellReadReport(const engine::ReadReport& report) {
  for (const std::string& message : report.Messages()) platform::MessageBox(message);
  return report.ok();
}

}  // namespace shell

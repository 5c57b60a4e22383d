#pragma once
// The user's words for what reading a song gave: the reader reports kinds and
// figures (engine/ReadReport.h), and this is where they become sentences. No
// Qt here: the boxes go through platform::MessageBox.

#include <string>
#include <vector>

#include "engine/ReadReport.h"

namespace shell {

// What the user is told, in order: the failure; or what was left out, all of
// it in one message, a line for each kind of loss; nothing for a song read
// whole.
std::vector<std::string> ReadMessages(const engine::ReadReport& report);

// Shows the report's messages in message boxes; returns whether the song
// could be read.
bool TellReadReport(const engine::ReadReport& report);

}  // namespace shell

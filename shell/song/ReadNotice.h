#pragma once
// What reading a song gave, told to the user: the reader's report (why the
// song could not be read, or what it left out of the song) in message boxes,
// in the order the report gives them. No Qt here: the boxes go through
// platform::MessageBox.

#include "engine/ReadReport.h"

namespace shell {

// Shows the report's messages; returns whether the song could be read.
bool TellReadReport(const engine::ReadReport& report);

}  // namespace shell

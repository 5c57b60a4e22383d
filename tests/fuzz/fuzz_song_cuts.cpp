// Reads arbitrary bytes as a song, then the same bytes cut short at a length
// the input's last bytes choose. Whatever the cut took away, the open of the
// cut song either says what it left out (a notice or a refusal), or it holds
// every event the whole song gives: nothing is ever lost without a word.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "platform/MessageBox.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongBytes.h"

using namespace engine;

namespace {

int said = 0;

// The song opened as the program opens it: its events in order, or nothing
// when it was refused.
bool Open(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& events) {
  ResetGlobalVar();
  Inizializza_Valori_Parti(kMarkAbsent);
  // What the reader says counts as said, as the program shows it.
  const ReadReport opened = engine::testing::OpenMidifileBytes(bytes, true);
  said += !opened.ok() || opened.LeftSomethingOut() ? 1 : 0;
  if (!opened) return false;
  NewMidiContainer();
  Keep_event = true;
  CutEventOn = false;
  const ReadReport merged = ClearMidifile();
  said += !merged.ok() || merged.LeftSomethingOut() ? 1 : 0;
  Controllo_Parametri_mancanti();
  events.clear();
  for (const auto& e : *MIDI_Container) {
    const std::string time = std::to_string(e->get_time()) + ":";
    events.insert(events.end(), time.begin(), time.end());
    e->write_event(events);
  }
  CloseMidifile();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) {
      ++said;
      return platform::IDOK;
    });
    return true;
  }();
  (void)installed;
  if (size < 2) return 0;
  const std::vector<std::uint8_t> whole(data, data + size);
  std::vector<std::uint8_t> wholeEvents, cutEvents;
  said = 0;
  // A song that is refused, or opens with a notice, has nothing to compare.
  if (!Open(whole, wholeEvents) || said != 0) return 0;

  const std::size_t length = (std::size_t{data[size - 1]} << 8 | data[size - 2]) % size;
  const std::vector<std::uint8_t> cut(data, data + length);
  const bool opened = Open(cut, cutEvents);
  if (said == 0 && (!opened || cutEvents != wholeEvents)) std::abort();  // lost without a word
  return 0;
}

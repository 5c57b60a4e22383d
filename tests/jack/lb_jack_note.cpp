// A short-lived program on the machine that plays one note through a JACK
// device of the program's device layer and ends: lb_jack_note <port> <note>.
// It lists the devices, opens the device of "<port>", sends a note on
// (channel 1) with the given number, closes the device and returns from main,
// as the program does at its end. It prints "sent" or why it could not.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/MidiOut.h"
#include "tests/jack/DeviceNumber.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lb_jack_note <port> <note>\n");
    return 2;
  }
  const std::string wanted = std::string("JACK: ") + argv[1];
  const auto note = static_cast<std::uint32_t>(std::atoi(argv[2]) & 0x7F);
  const auto number = jacktest::DeviceNumber(wanted);
  if (!number) {
    std::printf("no device %s\n", wanted.c_str());
    return 1;
  }
  platform::HMIDIOUT h = 0;
  if (const platform::MMRESULT r = platform::midiOutOpen(h, *number); r != platform::MMSYSERR_NOERROR) {
    std::printf("open failed %u\n", r);
    return 1;
  }
  const platform::MMRESULT r = platform::midiOutShortMsg(h, 0x90u | note << 8 | 100u << 16);
  platform::midiOutClose(h);
  std::printf(r == platform::MMSYSERR_NOERROR ? "sent\n" : "send failed\n");
  return r == platform::MMSYSERR_NOERROR ? 0 : 1;
}

/*
 * Exercises the midiOut calls against a replaceable backend. A RecordingMidiOut installs itself
 * when constructed, notes what is sent, can be told to fail or to change its devices, and puts the
 * previous backend back when destroyed, so each test creates it before its first call. The later
 * tests cover the order of device names and the rule that device numbers refer to the last list
 * taken. Two tests use the system backend instead and run only where no MIDI sequencer can be
 * reached.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "platform/MidiOut.h"
#include "tests/doubles/RecordingMidiOut.h"

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Returns the handle even when the open failed, since the checks only record the failure; the
// caller then goes on with handle 0.
HMIDIOUT OpenOrFail(unsigned device = 0) {
  HMIDIOUT h = 0;
  EXPECT_EQ(midiOutOpen(h, device), MMSYSERR_NOERROR);
  EXPECT_NE(h, 0u);
  return h;
}

// Takes a long message through prepare, send and unprepare, and returns the first failure of
// prepare or send. The header points into the caller's bytes, which therefore have to outlive the
// call. Unprepare runs in either case and its result is not looked at.
MMRESULT SendLong(HMIDIOUT h, const Bytes& bytes) {
  MIDIHDR header;
  header.lpData = bytes.data();
  header.dwBufferLength = static_cast<std::uint32_t>(bytes.size());
  MMRESULT r = midiOutPrepareHeader(h, header);
  if (r == MMSYSERR_NOERROR) r = midiOutLongMsg(h, header);
  midiOutUnprepareHeader(h, header);
  return r;
}

}  // namespace

TEST(MidiOut, DevicesAreListedByNumber) {
  RecordingMidiOut rec({"Alpha", "Beta"});
  ASSERT_EQ(midiOutGetNumDevs(), 2u);
  MIDIOUTCAPS caps;
  ASSERT_EQ(midiOutGetDevCaps(1, caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.szPname, "Beta");
  EXPECT_EQ(midiOutGetDevCaps(2, caps), MMSYSERR_BADDEVICEID);
  // Starting from a value other than 0 shows that a failed open itself clears the handle.
  HMIDIOUT h = 99;
  EXPECT_EQ(midiOutOpen(h, 2), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(h, 0u);
}

TEST(MidiOut, ShortMessagesGoOutWithTheLengthTheirStatusCallsFor) {
  RecordingMidiOut rec;
  const HMIDIOUT h = OpenOrFail();
  struct Case {
    std::uint32_t word;
    MMRESULT result;
    Bytes sent;
  };
  // The status is the lowest byte of the word and the data bytes follow upwards: 0x7F3C90 goes out
  // as 90 3C 7F. The status alone decides how many of them are sent.
  const Case cases[] = {
      {0x7F3C90, MMSYSERR_NOERROR, {0x90, 0x3C, 0x7F}},  // note-on
      {0x004080, MMSYSERR_NOERROR, {0x80, 0x40, 0x00}},  // note-off
      {0x0A07B3, MMSYSERR_NOERROR, {0xB3, 0x07, 0x0A}},  // control change
      {0x7F05C2, MMSYSERR_NOERROR, {0xC2, 0x05}},        // program change: 2 bytes, junk dropped
      {0x0040D0, MMSYSERR_NOERROR, {0xD0, 0x40}},        // channel pressure: 2 bytes
      {0x4000E0, MMSYSERR_NOERROR, {0xE0, 0x00, 0x40}},  // pitch bend
      {0x0000F8, MMSYSERR_NOERROR, {0xF8}},              // clock
      {0x7F3C40, MMSYSERR_INVALPARAM, {}},               // a data byte as status
      {0x0000F0, MMSYSERR_INVALPARAM, {}},               // System Exclusive has no short form
      {0x803C90, MMSYSERR_INVALPARAM, {}},               // a status byte as data
  };
  for (const auto& c : cases) {
    rec.clear();
    EXPECT_EQ(midiOutShortMsg(h, c.word), c.result) << std::hex << c.word;
    const auto m = rec.messages();
    if (c.sent.empty()) {
      EXPECT_TRUE(m.empty()) << std::hex << c.word;
    } else {
      ASSERT_EQ(m.size(), 1u) << std::hex << c.word;
      EXPECT_EQ(m[0], c.sent) << std::hex << c.word;
    }
  }
  EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutShortMsg(h, 0x7F3C90), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midiOutClose(h), MMSYSERR_INVALHANDLE);
}

TEST(MidiOut, LongMessagesAreSentWholeOnlyWhenPrepared) {
  RecordingMidiOut rec;
  const HMIDIOUT h = OpenOrFail();
  // 70000 bytes is more than a 16-bit length can hold, so a cut or split message would show in the
  // comparison below.
  Bytes big(70000, 0x11);
  big.front() = 0xF0;
  big.back() = 0xF7;
  EXPECT_EQ(SendLong(h, big), MMSYSERR_NOERROR);

  // Data and length are valid here, so the missing prepare is the only ground for refusal.
  MIDIHDR unprepared;
  unprepared.lpData = big.data();
  unprepared.dwBufferLength = 4;
  EXPECT_EQ(midiOutLongMsg(h, unprepared), MIDIERR_UNPREPARED);

  const auto sent = rec.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].isLong);
  EXPECT_EQ(sent[0].bytes, big);
  midiOutClose(h);
}

TEST(MidiOut, InjectedFailuresAndBadHandlesGiveTheirCodes) {
  RecordingMidiOut rec;
  HMIDIOUT h = 0;
  rec.RefuseOpen(1, MMSYSERR_ALLOCATED);
  EXPECT_EQ(midiOutOpen(h, 1), MMSYSERR_ALLOCATED);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(rec.opens(1), 0);

  h = OpenOrFail(0);
  const Bytes sysex{0xF0, 0x41, 0xF7};
  rec.FailPrepare(MMSYSERR_INVALPARAM);
  EXPECT_EQ(SendLong(h, sysex), MMSYSERR_INVALPARAM);
  // Setting the prepare result back to no error lets the next send get as far as midiOutLongMsg,
  // where the second injected failure waits.
  rec.FailPrepare(MMSYSERR_NOERROR);
  rec.FailLongMsg(MIDIERR_NOTREADY);
  EXPECT_EQ(SendLong(h, sysex), MIDIERR_NOTREADY);
  EXPECT_EQ(rec.count(), 0u);

  MIDIHDR header;
  header.lpData = sysex.data();
  header.dwBufferLength = 3;
  EXPECT_EQ(midiOutPrepareHeader(0, header), MMSYSERR_INVALHANDLE);
  // The header was never prepared either, yet the bad handle is what gets reported: the handle is
  // checked first.
  EXPECT_EQ(midiOutLongMsg(0, header), MMSYSERR_INVALHANDLE);
  midiOutClose(h);
}

TEST(MidiOut, ResetSendsSustainOffAndAllNotesOffOnEveryChannel) {
  RecordingMidiOut rec;
  const HMIDIOUT h = OpenOrFail();
  ASSERT_EQ(midiOutReset(h), MMSYSERR_NOERROR);
  const auto m = rec.messages();
  ASSERT_EQ(m.size(), 32u);
  // Each channel takes two neighbouring places, controller 64 before controller 123: channel 3 is
  // found at 6 and 7, both with status 0xB3.
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    EXPECT_EQ(m[2 * ch], (Bytes{static_cast<std::uint8_t>(0xB0 | ch), 64, 0}));
    EXPECT_EQ(m[2 * ch + 1], (Bytes{static_cast<std::uint8_t>(0xB0 | ch), 123, 0}));
  }
  // A lost device cannot be reset, and the answer says so.
  rec.LoseOpenDevices(0);
  EXPECT_EQ(midiOutReset(h), MMSYSERR_NODRIVER);
  // The count still stands at 32, so the failed reset added no messages.
  EXPECT_EQ(rec.messages().size(), 32u);
  midiOutClose(h);
}

namespace {
// The callback is a plain function and cannot capture a local, so its calls are collected here; a
// test using it has to clear the list first.
std::vector<std::pair<unsigned, std::uintptr_t>> g_calls;
void Callback(HMIDIOUT, unsigned msg, std::uintptr_t instance, std::uintptr_t, std::uintptr_t) {
  g_calls.emplace_back(msg, instance);
}
}  // namespace

TEST(MidiOut, TheCallbackHearsOpenDoneAndCloseWithItsInstance) {
  RecordingMidiOut rec;
  g_calls.clear();
  HMIDIOUT h = 0;
  ASSERT_EQ(midiOutOpen(h, 0, &Callback, 0x30002), MMSYSERR_NOERROR);
  SendLong(h, {0xF0, 0xF7});
  // The close comes before the list is compared because it makes the last of the three calls.
  midiOutClose(h);
  const std::vector<std::pair<unsigned, std::uintptr_t>> expected = {
      {MOM_OPEN, 0x30002}, {MOM_DONE, 0x30002}, {MOM_CLOSE, 0x30002}};
  EXPECT_EQ(g_calls, expected);
  EXPECT_EQ(rec.openNow(0), 0);
}

TEST(MidiOut, TwoThreadsSendingThroughOneDeviceLoseNothingAndKeepTimeOrder) {
  RecordingMidiOut rec;
  const HMIDIOUT h = OpenOrFail();
  constexpr int kEach = 3000;
  // The first data byte counts 0 to 127 and starts over, so message 130 carries 2. Together with a
  // status of its own for each thread, this lets the check below follow both sequences in the
  // mixed result.
  auto sender = [h](std::uint8_t status) {
    for (int i = 0; i < kEach; ++i)
      midiOutShortMsg(h, status | static_cast<std::uint32_t>(i % 128) << 8 | 0x40u << 16);
  };
  std::thread a(sender, 0x90), b(sender, 0xB1);
  a.join();
  b.join();
  const auto sent = rec.sent();
  ASSERT_EQ(sent.size(), 2u * kEach);
  int perStatus[2] = {0, 0};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(sent[i].bytes.size(), 3u);
    const int who = sent[i].bytes[0] == 0x90 ? 0 : 1;
    EXPECT_EQ(sent[i].bytes[1], perStatus[who]++ % 128);  // each thread's order kept, nothing torn
    if (i > 0) {
      // Times may be equal but never go back, across both threads and not just within one.
      EXPECT_LE(sent[i - 1].time, sent[i].time);
    }
  }
  midiOutClose(h);
}

TEST(MidiOut, RecorderPutsThePreviousBackendBack) {
  {
    RecordingMidiOut outer({"outer"});
    {
      // The inner recorder is destroyed at the end of its block, which must bring back the outer
      // one and not the backend from before both.
      RecordingMidiOut inner({"a", "b", "c"});
      EXPECT_EQ(midiOutGetNumDevs(), 3u);
    }
    MIDIOUTCAPS caps;
    ASSERT_EQ(midiOutGetDevCaps(0, caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.szPname, "outer");
  }
}

TEST(MidiOut, WithoutAMidiServiceTheRealPortsAreAnEmptyListAndSayNothing) {
  if (::access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "this machine has a MIDI service";
  // A JACK server name that no server runs under.
  const std::string server = "lb-none-" + std::to_string(::getpid());
  ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  const auto previous = SetMidiOutBackend(MakeSystemBackend());
  // Capture starts before the first call, so anything the MIDI libraries print while looking for a
  // service fails the test. The checks are all of the kind that carries on after a failure, so the
  // backend and the environment are restored in any case.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(midiOutGetNumDevs(), 0u);
  HMIDIOUT h = 0;
  EXPECT_NE(midiOutOpen(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  SetMidiOutBackend(previous);
  ::unsetenv("JACK_DEFAULT_SERVER");
}

// ---- The device list ------------------------------------------------------------

TEST(MidiOut, NamesAreOrderedAsAPersonReadsTheirNumbers) {
  // Each pair in order: the first before the second, never the other way.
  const std::pair<const char*, const char*> ordered[] = {
      {"in2", "in10"},
      {"in9", "in10"},
      {"in10", "in11"},
      {"in", "in1"},
      {"in1", "in1a"},
      {"in1x", "in2"},
      {"a10:in", "b2:in"},
      {"synth2:in", "synth10:in"},
      {"synth2:in10", "synth2:in100"},
      {"synth10:in1", "synth10:in2"},
      {"port 7", "port 007a"},
      {"in2", "in02"},  // equal numbers: fewer leading zeros first
      {"in02", "in002"},
      {"in0", "in00"},
      {"x99999999999999999999999", "x100000000000000000000000"},  // beyond any integer type
      {"A", "a"},                                                 // letters by their code, as before
      {"128:0", "128:1"},
      {"2:0", "128:0"},
      {"Midi Through:Midi Through Port-0 14:0", "Synth:Synth MIDI 1 128:0"},
  };
  // Digit runs compare as numbers: "in2" comes before "in10", although character by character '1'
  // would come before '2'. Both directions are tried, because a comparison that answers true both
  // ways would pass the first check alone.
  for (const auto& [first, second] : ordered) {
    EXPECT_TRUE(NaturalLess(first, second)) << first << " < " << second;
    EXPECT_FALSE(NaturalLess(second, first)) << second << " !< " << first;
    EXPECT_FALSE(NaturalLess(first, first)) << first;
  }
}

TEST(MidiOut, TheNameOrderIsAStrictWeakOrderOnManyNames) {
  // Names made of letters, separators and digit runs of any length, leading
  // zeros included: the order must be irreflexive, asymmetric and
  // transitive, and sorting must leave each neighbour pair in order.
  std::uint32_t seed = 12345;
  // A fixed seed gives the same names on every run. The unsigned arithmetic wraps by definition,
  // and the low eight bits are dropped because they repeat soonest in this kind of generator.
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const std::string pieces[] = {"in", "out", ":", " ", "0", "00", "1", "2", "9", "10", "09", "100", "a", "B"};
  std::vector<std::string> names;
  for (int i = 0; i < 160; ++i) {
    std::string name;
    const auto parts = 1 + next(5);
    for (std::uint32_t p = 0; p < parts; ++p) name += pieces[next(std::size(pieces))];
    names.push_back(name);
  }
  for (const auto& a : names) {
    EXPECT_FALSE(NaturalLess(a, a)) << a;
    for (const auto& b : names) {
      const bool ab = NaturalLess(a, b), ba = NaturalLess(b, a);
      // Asymmetry first, then totality: two names may tie only when they are identical, which can
      // happen here because the generator may repeat a name.
      EXPECT_FALSE(ab && ba) << a << " / " << b;
      // Neither before the other: the same name.
      EXPECT_TRUE(ab || ba || a == b) << a << " / " << b;
      // Two random third names per pair give 51,200 triples; trying all of them would take 160
      // cubed, about four million.
      for (const auto& c : {names[next(names.size())], names[next(names.size())]}) {
        // This is "a before b and b before c implies a before c", written without an implication.
        EXPECT_TRUE(!ab || !NaturalLess(b, c) || NaturalLess(a, c)) << a << " < " << b << " < " << c;
      }
    }
  }
  // std::sort relies on a strict weak order, the very property checked above.
  std::sort(names.begin(), names.end(), NaturalLess);
  // Asks that no name sorts before its predecessor, not that each sorts after it, since equal
  // names may be neighbours.
  for (std::size_t i = 1; i < names.size(); ++i) EXPECT_FALSE(NaturalLess(names[i], names[i - 1]));
}

TEST(MidiOut, OnlyTheCountListsTheDevicesAndAnOpenTakesTheListedName) {
  RecordingMidiOut rec({"Alpha", "Beta", "Gamma"});
  ASSERT_EQ(midiOutGetNumDevs(), 3u);
  EXPECT_EQ(rec.listings(), 1);

  // Names, opens and closes ask the backend for no list.
  MIDIOUTCAPS caps;
  for (unsigned d = 0; d < 3; ++d) ASSERT_EQ(midiOutGetDevCaps(d, caps), MMSYSERR_NOERROR);
  for (int i = 0; i < 5; ++i) {
    const HMIDIOUT h = OpenOrFail(1);
    EXPECT_EQ(midiOutShortMsg(h, 0x7F3C90), MMSYSERR_NOERROR);
    midiOutClose(h);
  }
  EXPECT_EQ(rec.listings(), 1);
  EXPECT_EQ(rec.opens(1), 5);

  // Devices come and go: a number still names the device of the last list,
  // wherever the system now has it.
  rec.SetDeviceNames({"Aardvark", "Alpha", "Beta", "Gamma"});
  ASSERT_EQ(midiOutGetDevCaps(1, caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.szPname, "Beta");
  // Drops the five notes sent above, so that the next one is alone in the record; the count of
  // listings is not reset by this.
  rec.clear();
  HMIDIOUT h = OpenOrFail(1);
  midiOutShortMsg(h, 0x7F3C90);
  midiOutClose(h);
  ASSERT_EQ(rec.sent().size(), 1u);
  EXPECT_EQ(rec.sent()[0].device, 2u);  // "Beta", now the system's third
  EXPECT_EQ(rec.listings(), 1);

  // A device gone since the list was taken cannot be opened.
  rec.SetDeviceNames({"Alpha", "Gamma"});
  h = 99;
  // Number 1 still means "Beta". The system does have a second device now, but opening "Gamma" in
  // its place would send to the wrong one.
  EXPECT_EQ(midiOutOpen(h, 1), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(h, 0u);

  // The next count lists anew and the numbers follow the new list.
  EXPECT_EQ(midiOutGetNumDevs(), 2u);
  EXPECT_EQ(rec.listings(), 2);
  ASSERT_EQ(midiOutGetDevCaps(1, caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.szPname, "Gamma");
  // Number 2 was valid in the first list and is now past the end.
  EXPECT_EQ(midiOutGetDevCaps(2, caps), MMSYSERR_BADDEVICEID);
}

TEST(MidiOut, BeforeAnyCountTheFirstCallTakesTheList) {
  // Whichever call comes first takes the list and the other reuses it, so both orders end with one
  // listing. The new recorder in each round starts without a list, so nothing carries over from
  // the round before.
  for (const bool openFirst : {false, true}) {
    SCOPED_TRACE(openFirst ? "open first" : "name first");
    RecordingMidiOut rec({"Alpha", "Beta"});
    MIDIOUTCAPS caps;
    if (openFirst) midiOutClose(OpenOrFail(1));
    ASSERT_EQ(midiOutGetDevCaps(1, caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.szPname, "Beta");
    if (!openFirst) midiOutClose(OpenOrFail(1));
    EXPECT_EQ(rec.listings(), 1);
    EXPECT_EQ(rec.opens(1), 1);
  }
}

TEST(MidiOut, TheRealPortsAreOpenedThroughTheSystemTheirNameStartsWith) {
  if (::access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "this machine has a MIDI service";
  const std::string server = "lb-none-" + std::to_string(::getpid());
  ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  // The backend is called directly and never installed, so there is none to put back at the end.
  const auto system = MakeSystemBackend();
  testing::internal::CaptureStderr();
  struct Case {
    const char* name;
    MMRESULT result;
  };
  // The prefix picks the system and the code tells how far the open got: MMSYSERR_NODRIVER means
  // the prefix was recognised but its service is absent, MMSYSERR_BADDEVICEID that no system
  // claimed the name.
  const Case cases[] = {
      {"ALSA: Synth:Synth MIDI 1 128:0", MMSYSERR_NODRIVER},  // the sequencer's side: no sequencer
      {"JACK: synth:in", MMSYSERR_NODRIVER},                  // the server's side: no server
      {"synth:in", MMSYSERR_BADDEVICEID},                     // no system's name
      {"", MMSYSERR_BADDEVICEID},
  };
  for (const auto& c : cases) {
    std::unique_ptr<MidiOutDevice> device;
    EXPECT_EQ(system->Open(c.name, device), c.result) << c.name;
    // A failed open must leave the caller's pointer empty.
    EXPECT_EQ(device, nullptr) << c.name;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ::unsetenv("JACK_DEFAULT_SERVER");
}

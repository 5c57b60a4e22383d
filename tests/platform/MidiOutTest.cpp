#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/MidiOut.h"

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

HMIDIOUT OpenOrFail(unsigned device = 0) {
  HMIDIOUT h = 0;
  EXPECT_EQ(midiOutOpen(h, device), MMSYSERR_NOERROR);
  EXPECT_NE(h, 0u);
  return h;
}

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
  Bytes big(70000, 0x11);
  big.front() = 0xF0;
  big.back() = 0xF7;
  EXPECT_EQ(SendLong(h, big), MMSYSERR_NOERROR);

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
  rec.FailPrepare(MMSYSERR_NOERROR);
  rec.FailLongMsg(MIDIERR_NOTREADY);
  EXPECT_EQ(SendLong(h, sysex), MIDIERR_NOTREADY);
  EXPECT_EQ(rec.count(), 0u);

  MIDIHDR header;
  header.lpData = sysex.data();
  header.dwBufferLength = 3;
  EXPECT_EQ(midiOutPrepareHeader(0, header), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midiOutLongMsg(0, header), MMSYSERR_INVALHANDLE);
  midiOutClose(h);
}

TEST(MidiOut, ResetSendsSustainOffAndAllNotesOffOnEveryChannel) {
  RecordingMidiOut rec;
  const HMIDIOUT h = OpenOrFail();
  ASSERT_EQ(midiOutReset(h), MMSYSERR_NOERROR);
  const auto m = rec.messages();
  ASSERT_EQ(m.size(), 32u);
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    EXPECT_EQ(m[2 * ch], (Bytes{static_cast<std::uint8_t>(0xB0 | ch), 64, 0}));
    EXPECT_EQ(m[2 * ch + 1], (Bytes{static_cast<std::uint8_t>(0xB0 | ch), 123, 0}));
  }
  midiOutClose(h);
}

namespace {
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
      EXPECT_LE(sent[i - 1].time, sent[i].time);
    }
  }
  midiOutClose(h);
}

TEST(MidiOut, RecorderPutsThePreviousBackendBack) {
  {
    RecordingMidiOut outer({"outer"});
    {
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

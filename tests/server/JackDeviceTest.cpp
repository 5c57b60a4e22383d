// The JACK device on a real server: where in the cycle each message lands,
// and System Exclusive messages longer than a cycle can carry. A JACK server
// of the test's own (synchronous, so that a busy machine delays a cycle
// instead of dropping it) and our receiver client, which stamps every message
// with the time of its frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/OutputPort.h"
#include "midi/Player.h"
#include "platform/MidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/jack/DeviceNumber.h"
#include "tests/jack/JackSession.h"
#include "tests/midi/SmfBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using jacktest::Hex;
using jacktest::Received;
using Bytes = std::vector<std::uint8_t>;

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class JackDevice : public ::testing::Test {
 protected:
  // A server with `period` frames per cycle and the receiver on it.
  void Start(int period) {
    midi::CloseAllPhysicalPorts();
    receiver.reset();
    server.reset();  // the old one goes first: it takes its name out of the environment
    server = std::make_unique<jacktest::JackServer>(dir.path(), period, /*synchronous=*/true);
    ASSERT_TRUE(server->ready()) << "jackd did not start";
    receiver = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver");
    ASSERT_TRUE(receiver->ready());
    const auto number = jacktest::DeviceNumber(receiver->deviceName());
    ASSERT_TRUE(number.has_value());
    device = *number;
  }

  bool ServerReportedXruns() const {
    std::ifstream log(server->log());
    for (std::string line; std::getline(log, line);)
      if (line.find("XRun") != std::string::npos) return true;
    return false;
  }

  void TearDown() override {
    midi::CloseAllPhysicalPorts();
    receiver.reset();
    server.reset();
    platform::midiOutSetSenderSlack(0us);
  }

  testsupport::TempDir dir;
  platform::ScriptedMessageBoxes boxes;
  std::unique_ptr<jacktest::JackServer> server;
  std::unique_ptr<jacktest::Receiver> receiver;
  unsigned device = 0;
};

// Messages handed over ahead of their time land on the frames of their due
// times plus one cycle (the sender's slack set to 0), whatever cycle they fall
// in; a message with no due time follows the timed ones before it.
TEST_F(JackDevice, TimedMessagesLandOnTheFrameOfTheirDueTimePlusOneCycle) {
  for (const int period : {64, 256, 1024}) {
    SCOPED_TRACE(::testing::Message() << period << " frames");
    ASSERT_NO_FATAL_FAILURE(Start(period));
    platform::midiOutSetSenderSlack(0us);
    platform::HMIDIOUT handle = 0;
    ASSERT_EQ(platform::midiOutOpen(handle, device), platform::MMSYSERR_NOERROR);
    std::this_thread::sleep_for(100ms);  // the connection reaches the server's graph
    const double cycleUs = period * 1e6 / 48000;
    // Steps that are no whole number of frames or cycles.
    const std::int64_t base = NowUs() + 60000;
    constexpr int kCount = 60;
    constexpr std::int64_t kStepUs = 730;
    for (int i = 0; i < kCount; ++i) {
      const auto msg = static_cast<std::uint32_t>(0x90 | (i % 100 + 10) << 8 | 100 << 16);
      ASSERT_EQ(platform::midiOutShortMsg(handle, msg, base + i * kStepUs), platform::MMSYSERR_NOERROR);
    }
    ASSERT_EQ(platform::midiOutShortMsg(handle, 0x405BB0), platform::MMSYSERR_NOERROR);
    const auto got = receiver->WaitFor([](const auto& m) { return m.size() >= kCount + 1; });
    ASSERT_EQ(got.size(), kCount + 1u);
    std::vector<double> late;
    for (int i = 0; i < kCount; ++i) {
      EXPECT_EQ(got[static_cast<std::size_t>(i)].bytes[1], i % 100 + 10) << i;
      late.push_back(static_cast<double>(got[static_cast<std::size_t>(i)].timeUs - (base + i * kStepUs)));
    }
    EXPECT_EQ(Hex(got.back().bytes), "B0 5B 40");
    EXPECT_GE(got.back().timeUs, got[kCount - 1].timeUs);
    platform::midiOutClose(handle);
    EXPECT_EQ(platform::midiOutGetTrouble(handle).dropped, 0u);
    // A server that a busy machine wakes late (its log says XRun) does not
    // keep time: its cycles stretch, and the latency with them.
    if (ServerReportedXruns()) continue;
    // The same latency for every message, to a few frames (one is 21 µs; the
    // sender's and the receiver's clocks are each set against the server's,
    // whose estimate of its own cycle drifts by some frames on a busy machine;
    // half a millisecond is far below what a listener hears), never less than
    // the cycle and not much more (a server that does not run in real time
    // reckons its cycle a little longer than nominal).
    const auto [least, most] = std::minmax_element(late.begin(), late.end());
    EXPECT_LE(*most - *least, 500.0) << ::testing::PrintToString(late);
    EXPECT_GE(*least, cycleUs - 50);
    EXPECT_LE(*most, cycleUs * 1.5 + 300);
  }
}

// A song with a System Exclusive message between two notes, played through
// the player and its track outputs.
Bytes SongWithSysex(std::size_t size) {
  smf::Track tempo;
  tempo.Tempo(0, 500000).TimeSig(0, 4, 2).End(0);
  Bytes body{0x7D};  // the non-commercial manufacturer number
  for (std::size_t i = 1; i + 2 < size; ++i) body.push_back(static_cast<std::uint8_t>(i % 0x7F));
  body.push_back(0xF7);
  smf::Track one;
  one.Event(0, {0x90, 60, 100}).Event(120, {0x90, 60, 0});
  smf::Append(one.body, smf::Vlq(0));
  one.body.push_back(0xF0);
  smf::Append(one.body, smf::Vlq(static_cast<std::uint32_t>(body.size())));
  smf::Append(one.body, body);
  one.Event(0, {0x90, 62, 100}).Event(120, {0x90, 62, 0}).End(0);
  return smf::File(480, {tempo, one});
}

// Long System Exclusive messages during playback reach the receiver whole,
// between the notes around them, with nothing said to the user; one longer
// than a cycle can carry goes in pieces that the receiver joins.
TEST_F(JackDevice, LongSystemExclusiveDuringPlaybackArrivesWholeBetweenTheNotesAroundIt) {
  ASSERT_NO_FATAL_FAILURE(Start(256));
  engine::ResetGlobalVar();
  engine::Inizializza_Valori_Parti(0);
  for (const std::size_t size :
       {std::size_t{30000}, std::size_t{40000}, std::size_t{65536}, std::size_t{1} << 20}) {
    SCOPED_TRACE(::testing::Message() << size << " bytes");
    const std::size_t before = receiver->messages().size();  // the last round's were awaited
    midi::TMidiData song;
    song.OpenFromMemory(SongWithSysex(size));
    midi::TTrackOutputs outputs;
    outputs.SetDefaultOutputPort(static_cast<int>(device));
    outputs.SetMidiData(&song);
    ASSERT_NO_THROW(outputs.SetActive(true));
    midi::TMidiPlayer player;
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    player.OnStop = [&](bool) {
      std::lock_guard lock(m);
      ended = true;
      cv.notify_all();
    };
    player.SetTrackOutputs(&outputs);
    std::this_thread::sleep_for(100ms);
    player.SetPlay(true);
    {
      std::unique_lock lock(m);
      ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return ended; }));
    }
    player.Stop();
    // The song's five messages, the long one joined from its pieces.
    const auto all = receiver->WaitFor(
        [&](const auto& m) {
          return jacktest::Joined(std::vector<Received>(
                                      m.begin() + static_cast<long>(std::min(before, m.size())), m.end()))
                     .size() >= 5;
        },
        30s);
    outputs.SetActive(false);
    const auto got =
        jacktest::Joined(std::vector<Received>(all.begin() + static_cast<long>(before), all.end()));
    // Letting go of the port resets the instrument; that reset is awaited
    // here, so that it is not taken for the next round's.
    const auto reset = receiver->WaitFor(
        [&](const auto& m) {
          return std::any_of(m.begin() + static_cast<long>(std::min(all.size(), m.size())), m.end(),
                             [](const Received& r) { return Hex(r.bytes) == "BF 7B 00"; });
        },
        30s);
    EXPECT_GT(reset.size(), all.size()) << "no reset when the port was let go";
    std::vector<std::string> heads;
    for (const Received& r : got)
      heads.push_back(r.bytes.front() == 0xF0 ? "F0 (" + std::to_string(r.bytes.size()) + ")" : Hex(r.bytes));
    const std::vector<std::string> expected = {"90 3C 64", "90 3C 00", "F0 (" + std::to_string(size) + ")",
                                               "90 3E 64", "90 3E 00"};
    EXPECT_EQ(heads, expected);
    for (const Received& r : got) {
      if (r.bytes.front() != 0xF0) continue;
      EXPECT_EQ(r.bytes.size(), size);
      EXPECT_EQ(r.bytes.back(), 0xF7);
      bool same = true;
      for (std::size_t i = 2; i + 1 < r.bytes.size() && same; ++i) same = r.bytes[i] == (i - 1) % 0x7F;
      EXPECT_TRUE(same) << "the bytes arrived changed or out of order";
    }
    EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
  }
  engine::Buffer_Eventi_MIDI().Reset();
}

}  // namespace

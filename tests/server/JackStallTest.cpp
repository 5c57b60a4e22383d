// The JACK device on its own, whatever the server does and whoever asks: a
// server that stalls is noticed by the device's next cycle (what was queued is
// dropped and counted, the instrument gets the reset within a second); a
// server killed or stopped and started again gets the device back with its
// reset; callers on a frozen server each return within the bound; every answer
// is true (a reset on a lost device, what a kill drops, an open of a receiver
// that is starting); the program's client leaves the server at exit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/MidiOut.h"
#include "tests/jack/DeviceNumber.h"
#include "tests/jack/JackSession.h"
#include "tests/server/JackServerFixture.h"
#include "tests/support/TestSupport.h"

#ifndef LB_JACK_NOTE
#error "LB_JACK_NOTE names the short-lived program that plays one note"
#endif

namespace {

using namespace std::chrono_literals;
using namespace platform;
using jacktest::Hex;
using jacktest::Received;
using Clock = std::chrono::steady_clock;

// The longest a call may take on a server that does not answer: one request's
// bound (4 s), with room for a busy machine, but less than two bounds.
constexpr auto kOneBound = 6500ms;

std::string Ms(Clock::duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// The 32 messages of midiOutReset, as text.
std::vector<std::string> ResetMessages() {
  std::vector<std::string> r;
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    r.push_back(Hex({static_cast<std::uint8_t>(0xB0 | ch), 64, 0}));
    r.push_back(Hex({static_cast<std::uint8_t>(0xB0 | ch), 123, 0}));
  }
  return r;
}

// Where the whole reset starts in `got` from `from` on (32 messages in a row).
std::optional<std::size_t> FindReset(const std::vector<Received>& got, std::size_t from = 0) {
  const auto reset = ResetMessages();
  for (std::size_t i = from; i + reset.size() <= got.size(); ++i) {
    bool all = true;
    for (std::size_t k = 0; k < reset.size() && all; ++k) all = Hex(got[i + k].bytes) == reset[k];
    if (all) return i;
  }
  return std::nullopt;
}

// Polls midiOutLostReason until `done` holds for it, at most `limit`; every
// answer seen, in order, without repeats.
std::vector<std::string> WatchLoss(HMIDIOUT h, const std::function<bool(const std::string&)>& done,
                                   Clock::duration limit) {
  std::vector<std::string> seen;
  const auto end = Clock::now() + limit;
  for (;;) {
    const std::string why = midiOutLostReason(h);
    if (seen.empty() || seen.back() != why) seen.push_back(why);
    if (done(why) || Clock::now() > end) return seen;
    std::this_thread::sleep_for(5ms);
  }
}

class JackStall : public jacktest::JackServerTest {
 protected:
  // Opens the device and checks that it reaches the receiver.
  HMIDIOUT OpenReaching() {
    HMIDIOUT h = 0;
    EXPECT_EQ(midiOutOpen(h, device), MMSYSERR_NOERROR);
    const std::size_t before = receiver->messages().size();
    EXPECT_EQ(midiOutShortMsg(h, 0x0102B0), MMSYSERR_NOERROR);
    EXPECT_GT(receiver->WaitFor([&](const auto& m) { return m.size() > before; }, kArrival).size(), before)
        << "the device did not reach the receiver";
    return h;
  }
};

// Notes and the pedal held on three channels and twenty notes queued, due in
// the stall: the server stops running cycles for longer than the bound and
// runs again. Whoever asks or not, the device's first cycle after the stall
// finds it lost: the queued notes never arrive and are counted as dropped, the
// reset arrives within a second of the thaw (also when the device was closed
// meanwhile), the loss is told, and the device is back afterwards, reaching
// the receiver with what is sent then.
TEST_F(JackStall, ACycleAfterAStallFindsTheDeviceLostDropsWhatWasQueuedAndSendsTheReset) {
  enum class During { kNothing, kAsking, kClosing };
  struct Case {
    const char* name;
    std::chrono::milliseconds frozen;
    During during;
  };
  const Case cases[] = {
      {"3 s, nobody asks", 3000ms, During::kNothing},
      {"3 s, a caller asks all along", 3000ms, During::kAsking},
      {"9 s, nobody asks", 9000ms, During::kNothing},
      {"9 s, the device is reset and closed meanwhile", 9000ms, During::kClosing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const HMIDIOUT h = OpenReaching();
    for (const std::uint32_t ch : {0u, 4u, 9u}) {
      ASSERT_EQ(midiOutShortMsg(h, 0x7F40B0u | ch), MMSYSERR_NOERROR);  // pedal down
      ASSERT_EQ(midiOutShortMsg(h, 0x643C90u | ch), MMSYSERR_NOERROR);  // a note
    }
    const std::size_t held = receiver->WaitFor([](const auto& m) { return m.size() >= 7; }, kArrival).size();
    ASSERT_EQ(held, 7u);
    // Due in the middle of the stall: a server that runs late would send them late.
    server->Freeze();
    const std::int64_t due = NowUs() + c.frozen.count() * 500;
    for (std::uint32_t i = 0; i < 20; ++i)
      ASSERT_EQ(midiOutShortMsg(h, 0x500091u | (40 + i) << 8, due + i), MMSYSERR_NOERROR);
    const auto thawAt = Clock::now() + c.frozen;
    if (c.during == During::kAsking) {
      const auto told = WatchLoss(
          h, [](const std::string&) { return false; }, c.frozen);
      EXPECT_NE(std::find(told.begin(), told.end(), "the MIDI server does not answer"), told.end())
          << ::testing::PrintToString(told);
    } else if (c.during == During::kClosing) {
      std::this_thread::sleep_for(2s);
      const auto closing = Clock::now();
      EXPECT_EQ(midiOutReset(h), MMSYSERR_NODRIVER);
      EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
      EXPECT_LT(Clock::now() - closing, kOneBound);
    }
    std::this_thread::sleep_until(thawAt);
    const std::int64_t thawUs = NowUs();
    server->Thaw();
    // Nobody asks for a moment: the device notices the stall by itself.
    std::this_thread::sleep_for(300ms);
    if (c.during != During::kClosing) {
      // Told, and back: the loss in words, then none.
      const auto seen = WatchLoss(
          h, [&](const std::string& why) { return why.empty() && midiOutGetTrouble(h).dropped > 0; },
          kArrival);
      EXPECT_TRUE(c.during == During::kAsking ||
                  std::find(seen.begin(), seen.end(), "the MIDI server does not answer") != seen.end())
          << "the loss was never told: " << ::testing::PrintToString(seen);
      EXPECT_EQ(seen.back(), "") << "the device did not come back";
      EXPECT_EQ(midiOutGetTrouble(h).dropped, 20u);
    }
    // The reset, within a second of the thaw, after the held notes.
    const auto got =
        receiver->WaitFor([&](const auto& m) { return FindReset(m, held).has_value(); }, kArrival);
    const auto reset = FindReset(got, held);
    ASSERT_TRUE(reset.has_value()) << "no reset after the stall";
    EXPECT_LT(got[*reset].timeUs - thawUs, 1000000) << "the reset came late";
    for (const Received& r : got)
      EXPECT_NE(r.bytes.front(), 0x91) << "a queued note came late: " << Hex(r.bytes);
    if (c.during != During::kClosing) {
      // Back: what is sent now arrives.
      const std::size_t before = got.size();
      EXPECT_EQ(midiOutShortMsg(h, 0x7F5BB0), MMSYSERR_NOERROR);
      const auto after = receiver->WaitFor([&](const auto& m) { return m.size() > before; }, kArrival);
      ASSERT_GT(after.size(), before);
      EXPECT_EQ(Hex(after.back().bytes), "B0 5B 7F");
      EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
    }
    receiver.reset();
    server.reset();
  }
}

// A server killed, or stopped, with notes queued: the loss is told, what was
// queued is counted as dropped without anyone sending, a reset on the lost
// device says it is lost; once a server of that name runs again with the
// receiver, the device comes back by itself: the reset first, then what is
// sent through the same handle.
TEST_F(JackStall, AServerKilledOrStoppedAndStartedAgainBringsTheDeviceBackWithTheReset) {
  for (const bool kill : {true, false}) {
    SCOPED_TRACE(kill ? "killed" : "stopped");
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const HMIDIOUT h = OpenReaching();
    const std::int64_t due = NowUs() + 5000000;
    for (std::uint32_t i = 0; i < 20; ++i)
      ASSERT_EQ(midiOutShortMsg(h, 0x500091u | (40 + i) << 8, due + i), MMSYSERR_NOERROR);
    if (kill)
      server->Kill();
    else
      server->Stop();
    const auto seen = WatchLoss(
        h, [](const std::string& why) { return !why.empty(); }, kArrival);
    EXPECT_EQ(seen.back(), "the MIDI server stopped");
    receiver.reset();
    const auto end = Clock::now() + kArrival;
    while (midiOutGetTrouble(h).dropped < 20 && Clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(midiOutGetTrouble(h).dropped, 20u) << "what the server took with it was not counted";
    EXPECT_EQ(midiOutReset(h), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiOutShortMsg(h, 0x7F3C90), MMSYSERR_NODRIVER);

    ASSERT_TRUE(server->Restart()) << server->LogTail();
    receiver = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver");
    ASSERT_TRUE(receiver->ready());
    const auto back = WatchLoss(
        h, [](const std::string& why) { return why.empty(); }, kArrival);
    ASSERT_EQ(back.back(), "") << "the device did not come back: " << ::testing::PrintToString(back);
    EXPECT_EQ(midiOutShortMsg(h, 0x7F5BB0), MMSYSERR_NOERROR);
    const auto got = receiver->WaitFor([](const auto& m) { return m.size() >= 33; }, kArrival);
    ASSERT_GE(got.size(), 33u);
    EXPECT_EQ(FindReset(got), std::optional<std::size_t>(0)) << "the reset did not come first";
    EXPECT_EQ(Hex(got[32].bytes), "B0 5B 7F");
    for (const Received& r : got)
      EXPECT_NE(r.bytes.front(), 0x91) << "a queued note came late: " << Hex(r.bytes);
    EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
    receiver.reset();
    server.reset();
  }
}

// Several threads list at once while the program's client is opening on a
// server that does not answer: each returns within one bound, not one after
// the other; once the server runs, the device is listed again.
TEST_F(JackStall, CallersOnAFrozenServerEachReturnWithinOneBound) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // A second server, made the default one and frozen at once: the program's
  // client opens there with the next call, and waits.
  auto frozen = std::make_unique<jacktest::JackServer>(dir.path());
  ASSERT_TRUE(frozen->ready()) << frozen->LogTail();
  frozen->Freeze();
  std::vector<Clock::duration> took(3);
  std::vector<std::thread> callers;
  for (auto& t : took)
    callers.emplace_back([&t] {
      const auto start = Clock::now();
      midiOutGetNumDevs();
      t = Clock::now() - start;
    });
  for (auto& c : callers) c.join();
  frozen->Thaw();
  for (const auto& t : took) EXPECT_LT(t, kOneBound) << "a listing took " << Ms(t);
  frozen.reset();  // the first server is the default one again
  ::setenv("JACK_DEFAULT_SERVER", server->name().c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(StartReceiver());
  const HMIDIOUT h = OpenReaching();
  midiOutClose(h);
}

// An open of a receiver whose port is listed while its client is not yet
// active waits for it within the bound and reaches it; one that stays
// inactive longer is answered within the bound, as not ready. The server
// takes a connection to a client that has marked itself active before it has
// handled the client's activation: an open lands in that gap when the server
// is busy with another client's activation (which waits for the next cycle,
// long here) just then, and what it sends must still arrive.
TEST_F(JackStall, AnOpenOfAReceiverThatIsStartingWaitsForItOrSaysItIsNotReady) {
  struct Case {
    int period;  // frames per cycle, at 48 kHz
    std::chrono::milliseconds inactive;
    bool crowded;
    MMRESULT answer;
  };
  const Case cases[] = {{256, 1500ms, false, MMSYSERR_NOERROR}, {256, 9000ms, false, MIDIERR_NOTREADY},
                        {8192, 1500ms, true, MMSYSERR_NOERROR}, {8192, 1000ms, true, MMSYSERR_NOERROR},
                        {8192, 700ms, true, MMSYSERR_NOERROR},  {8192, 1200ms, true, MMSYSERR_NOERROR}};
  int round = 0;
  for (const Case c : cases) {
    SCOPED_TRACE(::testing::Message() << c.period << " frames a cycle, inactive for " << c.inactive.count()
                                      << " ms" << (c.crowded ? ", crowded" : ""));
    if (!server || server->period() != c.period) {
      receiver.reset();
      server.reset();
      server = std::make_unique<jacktest::JackServer>(dir.path(), c.period, true);
      ASSERT_TRUE(server->ready()) << "jackd did not start:\n" << server->LogTail();
      ASSERT_NO_FATAL_FAILURE(StartReceiver());
    }
    const std::string name = "lb-starting-" + std::to_string(round++);
    // The open runs beside the receiver's start (a receiver is started from
    // the test's main thread: it goes with the thread that started it).
    const std::string listed = "JACK: " + name + "-" + std::to_string(::getpid()) + ":in";
    std::optional<unsigned> number;
    HMIDIOUT h = 0;
    MMRESULT r = MMSYSERR_ERROR;
    Clock::duration took{};
    std::thread open([&] {
      const auto end = Clock::now() + kArrival;
      while (!(number = jacktest::DeviceNumber(listed)) && Clock::now() < end)
        std::this_thread::sleep_for(5ms);
      if (!number) return;
      const auto opening = Clock::now();
      r = midiOutOpen(h, *number);
      took = Clock::now() - opening;
      if (r == MMSYSERR_NOERROR) r = midiOutShortMsg(h, 0x7F5BB0);
    });
    jacktest::Receiver starting(dir.path(), name, c.inactive, c.crowded);
    open.join();
    ASSERT_TRUE(starting.ready());
    ASSERT_TRUE(number.has_value()) << listed << " was not listed";
    EXPECT_EQ(r, c.answer);
    EXPECT_LT(took, kOneBound) << "the open took " << Ms(took);
    if (h) midiOutClose(h);
    if (c.answer == MMSYSERR_NOERROR) {
      const auto got = starting.WaitFor([](const auto& m) { return !m.empty(); }, kArrival);
      ASSERT_FALSE(got.empty()) << "nothing reached the receiver that was starting";
      EXPECT_EQ(Hex(got.front().bytes), "B0 5B 7F");
    }
  }
}

// The output of a command and how long it took.
std::pair<std::string, Clock::duration> RunCommand(const std::string& command) {
  const auto start = Clock::now();
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) out += line;
    ::pclose(pipe);
  }
  return {out, Clock::now() - start};
}

// Short-lived programs, one after another, each playing a note through the
// device on a synchronous server (which waits for every client it runs): each
// finds the device and reaches the receiver, and its client has left the
// server when it ends, so that the server answers the next one at once.
TEST_F(JackStall, AProgramsClientLeavesTheServerAtItsEnd) {
  ASSERT_NO_FATAL_FAILURE(StartServer(/*synchronous=*/true));
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    const auto [said, took] = RunCommand(std::string(LB_JACK_NOTE) + " " + receiver->port() + " " +
                                         std::to_string(60 + run) + " 2>&1");
    EXPECT_EQ(said, "sent\n");
    const auto [clients, listing] = RunCommand("timeout -s KILL 20 jack_lsp 2>&1");
    EXPECT_LT(listing, 2s) << "the server took " << Ms(listing) << " to answer after the program's end";
    // The test's own client is there; no other of the program.
    const std::string ours = "Lacquer Bench " + std::to_string(::getpid());
    std::istringstream ports(clients);
    for (std::string port; std::getline(ports, port);)
      EXPECT_TRUE(port.rfind("Lacquer Bench", 0) != 0 || port.rfind(ours, 0) == 0)
          << "a client stayed: " << port;
    const auto got = receiver->WaitFor(
        [&](const auto& m) {
          return std::any_of(m.begin(), m.end(), [&](const Received& r) {
            return r.bytes == std::vector<std::uint8_t>{0x90, static_cast<std::uint8_t>(60 + run), 100};
          });
        },
        kArrival);
    EXPECT_TRUE(std::any_of(
        got.begin(), got.end(),
        [&](const Received& r) {
          return r.bytes == std::vector<std::uint8_t>{0x90, static_cast<std::uint8_t>(60 + run), 100};
        }))
        << "the note of run " << run << " did not arrive";
  }
}

}  // namespace

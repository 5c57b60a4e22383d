// The JACK device when things go wrong on the server's side, on a real server
// and our receiver: a close delivers what was handed over before it; a
// receiver that goes away, a server that stops, is killed, restarted or
// frozen never crashes or holds a caller, is said in words, and the device
// comes back when the server does; a message longer than a cycle reaches the
// receiver with no loss counted.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/OutputPort.h"
#include "platform/MidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/jack/DeviceNumber.h"
#include "tests/jack/JackSession.h"
#include "tests/server/JackServerFixture.h"
#include "tests/support/TestSupport.h"

#ifndef LB_JACK_SENDER
#error "LB_JACK_SENDER names the program that sends through a device beside the test"
#endif

namespace {

using namespace std::chrono_literals;
using namespace platform;
using jacktest::DeviceNumber;
using jacktest::Hex;
using jacktest::Received;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The longest any call of the device layer may take, whatever the server
// does: a request to the server is waited for 4 s, after a close's delivery
// of at most 4 s; the rest is room for a busy machine.
constexpr auto kCallBound = 12s;
// How long a message handed over may take to reach the receiver on a busy
// machine before it counts as lost.
constexpr auto kArrival = 20s;

// Runs `call` and says how long it took.
template <class F>
Clock::duration Took(F&& call) {
  const auto start = Clock::now();
  call();
  return Clock::now() - start;
}

std::string Ms(Clock::duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

Bytes Sysex(std::size_t size, std::uint8_t seed) {
  Bytes m{0xF0, 0x7D};
  while (m.size() + 1 < size) m.push_back(static_cast<std::uint8_t>((m.size() + seed) % 0x7F));
  m.push_back(0xF7);
  return m;
}

// The 32 messages of midiOutReset.
std::vector<Bytes> ResetMessages() {
  std::vector<Bytes> r;
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    r.push_back({static_cast<std::uint8_t>(0xB0 | ch), 64, 0});
    r.push_back({static_cast<std::uint8_t>(0xB0 | ch), 123, 0});
  }
  return r;
}

MMRESULT SendLong(HMIDIOUT h, const Bytes& m) {
  MIDIHDR header;
  header.lpData = m.data();
  header.dwBufferLength = static_cast<std::uint32_t>(m.size());
  if (const MMRESULT r = midiOutPrepareHeader(h, header); r != MMSYSERR_NOERROR) return r;
  const MMRESULT r = midiOutLongMsg(h, header);
  midiOutUnprepareHeader(h, header);
  return r;
}

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

class JackTrouble : public jacktest::JackServerTest {
 protected:
  void SetUp() override {
    JackServerTest::SetUp();
    StartServer();
  }

  void TearDown() override {
    midi::CloseAllPhysicalPorts();
    JackServerTest::TearDown();
  }

  // Waits for `count` messages at the receiver (joined, the last one whole),
  // at most kArrival.
  std::vector<Bytes> WaitForMessages(std::size_t count) const {
    const auto got = jacktest::Joined(receiver->WaitFor(
        [&](const auto& got) {
          const auto joined = jacktest::Joined(got);
          return joined.size() >= count &&
                 (joined.back().bytes.front() != 0xF0 || joined.back().bytes.back() == 0xF7);
        },
        kArrival));
    std::vector<Bytes> bytes;
    for (const Received& r : got) bytes.push_back(r.bytes);
    return bytes;
  }

  platform::ScriptedMessageBoxes boxes;
};

// Whatever was handed to a device before its close reaches the receiver,
// whole and in order, and the reset before a close among it: short messages,
// timed ones still due, long ones in pieces. Round after round on the same
// port of the program's client.
TEST_F(JackTrouble, ACloseDeliversEverythingHandedOverBeforeItTheResetIncluded) {
  struct Case {
    const char* name;
    std::function<std::vector<Bytes>(HMIDIOUT, int)> send;  // what it sent, in order
  };
  const std::vector<Case> cases = {
      {"a note held, then the reset",
       [](HMIDIOUT h, int round) {
         const Bytes on{0x90, static_cast<std::uint8_t>(60 + round), 100};
         EXPECT_EQ(midiOutShortMsg(h, 0x640090u | static_cast<unsigned>(60 + round) << 8), MMSYSERR_NOERROR);
         EXPECT_EQ(midiOutReset(h), MMSYSERR_NOERROR);
         std::vector<Bytes> all{on};
         for (auto& m : ResetMessages()) all.push_back(m);
         return all;
       }},
      {"notes still due, then the reset",
       [](HMIDIOUT h, int round) {
         std::vector<Bytes> all;
         const std::int64_t base = NowUs() + 300000;
         for (int i = 0; i < 10; ++i) {
           const auto note = static_cast<std::uint8_t>(30 + round * 10 + i);
           EXPECT_EQ(midiOutShortMsg(h, 0x500091u | unsigned{note} << 8, base + i * 5000), MMSYSERR_NOERROR);
           all.push_back({0x91, note, 0x50});
         }
         EXPECT_EQ(midiOutReset(h), MMSYSERR_NOERROR);
         for (auto& m : ResetMessages()) all.push_back(m);
         return all;
       }},
      {"long messages in pieces",
       [](HMIDIOUT h, int round) {
         std::vector<Bytes> all;
         for (const std::size_t size : {std::size_t{100000}, std::size_t{262144}, std::size_t{5000}}) {
           all.push_back(Sysex(size, static_cast<std::uint8_t>(round)));
           EXPECT_EQ(SendLong(h, all.back()), MMSYSERR_NOERROR);
         }
         return all;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(::testing::Message() << "round " << round);
      const std::size_t before = jacktest::Joined(receiver->messages()).size();
      HMIDIOUT h = 0;
      ASSERT_EQ(midiOutOpen(h, device), MMSYSERR_NOERROR);
      const auto sent = c.send(h, round);
      EXPECT_LT(Took([&] { EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR); }), kCallBound);
      const auto got = WaitForMessages(before + sent.size());
      ASSERT_GE(got.size(), before + sent.size()) << "lost at the close";
      const std::vector<Bytes> tail(got.begin() + static_cast<long>(before), got.end());
      ASSERT_EQ(tail.size(), sent.size());
      for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(tail[i] == sent[i])
            << i << ": " << Hex(tail[i]).substr(0, 40) << " for " << Hex(sent[i]).substr(0, 40);
    }
  }
}

// Letting go of the output port with a note and the sustain pedal held (as
// at exit or a device change) switches both off at the instrument.
TEST_F(JackTrouble, LettingGoOfThePortWithANoteAndTheSustainHeldSilencesThem) {
  engine::ResetGlobalVar();
  for (const bool atExit : {false, true}) {
    SCOPED_TRACE(atExit ? "all ports closed at exit" : "the port made inactive");
    const std::size_t before = receiver->messages().size();
    midi::TMidiOutputPort port;
    port.SetPortId(static_cast<int>(device));
    ASSERT_NO_THROW(port.SetActive(true));
    port.NoteOn(3, 64, 100);
    port.OutEvent(engine::TEventData::Make(0xB3, 64, 127));
    if (atExit)
      midi::CloseAllPhysicalPorts();
    else
      port.SetActive(false);
    // The note and the pedal; the port's own clean-up when it is made
    // inactive (the note off, the pedal up); then the device's reset, which
    // switches off both on every channel.
    const std::size_t expected = 2 + (atExit ? 0 : 2) + 32;
    const auto got =
        receiver->WaitFor([&](const auto& m) { return m.size() >= before + expected; }, kArrival);
    ASSERT_EQ(got.size(), before + expected);
    std::vector<std::string> tail;
    for (std::size_t i = before; i < got.size(); ++i) tail.push_back(Hex(got[i].bytes));
    EXPECT_EQ(tail[0].substr(0, 5), "93 40");
    EXPECT_EQ(tail[1], "B3 40 7F");
    if (!atExit) {
      EXPECT_EQ(std::vector<std::string>(tail.begin() + 2, tail.begin() + 4),
                (std::vector<std::string>{"83 40 00", "B3 40 00"}));
    }
    std::vector<std::string> reset;
    for (const Bytes& m : ResetMessages()) reset.push_back(Hex(m));
    EXPECT_EQ(std::vector<std::string>(tail.end() - 32, tail.end()), reset);
  }
  engine::Buffer_Eventi_MIDI().Reset();
}

// A receiver that goes away makes its device lost, said with the port's
// name; what was queued for it is dropped and counted, later sends are
// refused, and a receiver of the same name that comes back is reached by a
// new open, with nothing of the old queue.
TEST_F(JackTrouble, AReceiverThatGoesAwayIsToldDroppedAndCountedNeverDeliveredLate) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    HMIDIOUT h = 0;
    ASSERT_EQ(midiOutOpen(h, device), MMSYSERR_NOERROR);
    // The last round's receiver goes at once, perhaps before the connection
    // reaches the server's graph.
    const bool atOnce = round == 2;
    const std::size_t before = receiver->messages().size();
    ASSERT_EQ(midiOutShortMsg(h, 0x0102B0), MMSYSERR_NOERROR);
    if (!atOnce) {
      ASSERT_GT(receiver->WaitFor([&](const auto& m) { return m.size() > before; }, kArrival).size(), before);
    }
    // Twenty notes due well after the receiver has gone.
    const std::int64_t due = NowUs() + 3000000;
    for (int i = 0; i < 20; ++i)
      ASSERT_EQ(midiOutShortMsg(h, 0x640092u | static_cast<unsigned>(40 + i) << 8, due + i),
                MMSYSERR_NOERROR);
    receiver->Stop();
    const auto end = Clock::now() + kArrival;
    while (midiOutLostReason(h).empty() && Clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(midiOutLostReason(h), "the port " + receiver->port() + " went away");
    EXPECT_EQ(midiOutShortMsg(h, 0x7F3C90), MMSYSERR_NODRIVER);
    // Every message handed over arrived or was dropped and counted.
    const auto arrived = receiver->messages().size() - before;
    const auto trouble = [&] { return midiOutGetTrouble(h).dropped; };
    const auto dropEnd = Clock::now() + kArrival;
    while (trouble() + arrived < 21 && Clock::now() < dropEnd) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(trouble() + arrived, 21u);
    EXPECT_LE(arrived, 1u) << "a note went out before its time";
    EXPECT_LT(Took([&] { midiOutClose(h); }), kCallBound);

    StartReceiver();
    if (HasFatalFailure()) return;
    HMIDIOUT again = 0;
    ASSERT_EQ(midiOutOpen(again, device), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutShortMsg(again, 0x7F5BB0), MMSYSERR_NOERROR);
    const auto got = receiver->WaitFor([](const auto& m) { return !m.empty(); }, kArrival);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(Hex(got.front().bytes), "B0 5B 7F");  // a new receiver's first message
    midiOutClose(again);
    // Past the old notes' due time: none of them came.
    std::this_thread::sleep_until(Clock::time_point(std::chrono::microseconds(due + 100000)));
    for (const Received& r : receiver->messages()) EXPECT_NE(r.bytes.front(), 0x92) << Hex(r.bytes);
  }
}

// A message longer than a cycle can carry goes in pieces with no lost event
// at the receiver, alone or behind others in the same cycle.
TEST_F(JackTrouble, LongMessagesGoInPiecesWithNoLossCounted) {
  HMIDIOUT h = 0;
  ASSERT_EQ(midiOutOpen(h, device), MMSYSERR_NOERROR);
  std::vector<Bytes> sent;
  std::uint8_t seed = 0;
  for (const std::size_t size :
       {std::size_t{33000}, std::size_t{40000}, std::size_t{70000}, std::size_t{70000}, std::size_t{200000},
        std::size_t{20}, std::size_t{65536}}) {
    sent.push_back(Bytes{0x90, static_cast<std::uint8_t>(seed), 1});
    ASSERT_EQ(midiOutShortMsg(h, 0x010090u | unsigned{seed} << 8), MMSYSERR_NOERROR);
    sent.push_back(Sysex(size, ++seed));
    ASSERT_EQ(SendLong(h, sent.back()), MMSYSERR_NOERROR);
  }
  const auto got = WaitForMessages(sent.size());
  midiOutClose(h);
  ASSERT_EQ(got.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i)
    EXPECT_TRUE(got[i] == sent[i]) << i << ": " << got[i].size() << " bytes for " << sent[i].size();
  receiver->Stop();
  EXPECT_EQ(receiver->Lost(), 0u);
}

// Locked memory of this process, in kB (VmLck of /proc/self/status).
long LockedKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// An open device's queue, which the server's process thread reads, is locked
// in memory (when the locked-memory limit allows it), and unlocked again at
// its close.
TEST_F(JackTrouble, AnOpenDevicesQueueIsLockedInMemory) {
  // The first device opens the client, which locks memory of its own.
  HMIDIOUT first = 0;
  ASSERT_EQ(midiOutOpen(first, device), MMSYSERR_NOERROR);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &limit), 0);
  const long before = LockedKb();
  if (geteuid() != 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<long>(limit.rlim_cur / 1024) < before + 4096 + 64)
    GTEST_SKIP() << "the locked-memory limit leaves no room for a queue";
  HMIDIOUT h = 0;
  ASSERT_EQ(midiOutOpen(h, device), MMSYSERR_NOERROR);
  EXPECT_GE(LockedKb(), before + 4096);
  midiOutClose(h);
  EXPECT_LT(LockedKb(), before + 4096);
  midiOutClose(first);
}

// A server that stops answering (SIGSTOP): every call returns within its
// bound, the device counts as lost, and once the server runs again a new
// listing and open reach the receiver.
TEST_F(JackTrouble, AFrozenServerHoldsNoCallAndTheDeviceComesBackWhenItRuns) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    HMIDIOUT open = 0, closing = 0;
    ASSERT_EQ(midiOutOpen(open, device), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutOpen(closing, device), MMSYSERR_NOERROR);
    server->Freeze();
    std::vector<std::pair<std::string, Clock::duration>> calls;
    calls.emplace_back("short message", Took([&] { midiOutShortMsg(open, 0x403CB0); }));
    calls.emplace_back("reset", Took([&] { midiOutReset(closing); }));
    calls.emplace_back("close", Took([&] { midiOutClose(closing); }));
    HMIDIOUT another = 0;
    calls.emplace_back("open", Took([&] { midiOutOpen(another, device); }));
    if (another) calls.emplace_back("close of that", Took([&] { midiOutClose(another); }));
    calls.emplace_back("listing", Took([&] { midiOutGetNumDevs(); }));
    calls.emplace_back("open after it", Took([&] { midiOutOpen(another, 0); }));
    if (another) calls.emplace_back("close of that", Took([&] { midiOutClose(another); }));
    calls.emplace_back("close of the first", Took([&] { midiOutClose(open); }));
    server->Thaw();
    for (const auto& [name, took] : calls) EXPECT_LT(took, kCallBound) << name << " took " << Ms(took);

    // Running again: the device is there for a new listing and open.
    const std::size_t before = receiver->messages().size();
    std::optional<unsigned> number;
    const auto end = Clock::now() + kArrival;
    while (!(number = DeviceNumber(receiver->deviceName())) && Clock::now() < end)
      std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(number.has_value()) << "the device did not come back";
    HMIDIOUT h = 0;
    MMRESULT r = MMSYSERR_NODRIVER;
    while ((r = midiOutOpen(h, *number)) != MMSYSERR_NOERROR && Clock::now() < end)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(r, MMSYSERR_NOERROR);
    const std::uint32_t mark = 0xB0u | static_cast<unsigned>(0x10 + round) << 8 | 0x55u << 16;
    ASSERT_EQ(midiOutShortMsg(h, mark), MMSYSERR_NOERROR);
    const Bytes wanted{0xB0, static_cast<std::uint8_t>(0x10 + round), 0x55};
    const auto got = receiver->WaitFor(
        [&](const auto& m) {
          return std::any_of(m.begin() + static_cast<long>(std::min(before, m.size())), m.end(),
                             [&](const Received& x) { return x.bytes == wanted; });
        },
        kArrival);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const Received& x) { return x.bytes == wanted; }));
    midiOutClose(h);
  }
}

// A server that stops cleanly takes with it the store of metadata that
// libjack shares among every server and client of the user, and libjack
// setting that store up again in two processes at once, or while a server
// starts and sets it up too, can end one of them with a bus error. While no
// server runs, the program's listings and opens leave the store alone; the
// next server sets it up, and the device comes back on it.
TEST_F(JackTrouble, WhileNoServerRunsListingsAndOpensLeaveTheSharedStoreToTheNextServer) {
  HMIDIOUT h = 0;
  ASSERT_EQ(midiOutOpen(h, device), MMSYSERR_NOERROR);
  receiver.reset();
  server->Stop();
  const std::filesystem::path store = "/dev/shm/jack_db-" + std::to_string(::getuid());
  std::error_code ec;
  if (std::filesystem::exists(store, ec))
    GTEST_SKIP() << "another JACK program on the machine keeps " << store << " set up";
  EXPECT_NE(midiOutShortMsg(h, 0x407F90), MMSYSERR_NOERROR) << "the device was not lost with its server";
  midiOutClose(h);
  for (int round = 0; round < 50; ++round) {
    const unsigned count = midiOutGetNumDevs();
    for (unsigned d = 0; d <= count; ++d) {
      HMIDIOUT other = 0;
      if (midiOutOpen(other, d) == MMSYSERR_NOERROR) midiOutClose(other);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(store, ec)) << "a listing or an open set up " << store;

  ASSERT_TRUE(server->Restart()) << server->LogTail();
  ASSERT_NO_FATAL_FAILURE(StartReceiver());
  HMIDIOUT back = 0;
  ASSERT_EQ(midiOutOpen(back, device), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutShortMsg(back, 0x407F90), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(back), MMSYSERR_NOERROR);
  const auto got = WaitForMessages(1);
  ASSERT_FALSE(got.empty()) << "nothing reached the receiver on the server started again";
  EXPECT_EQ(Hex(got.front()), Hex({0x90, 0x7F, 0x40}));
}

// Several programs send through the device layer, list and open, while the
// server is killed or stopped and started again many times: none crashes, no
// call takes longer than its bound, each reaches the receiver again once the
// server is back, and each ends cleanly. The test's own process lists and
// opens too.
TEST_F(JackTrouble, ProgramsSurviveAServerKilledAndRestartedManyTimesAndComeBack) {
  constexpr int kSenders = 3;
  constexpr int kRestarts = 12;
  std::vector<std::unique_ptr<jacktest::ChildProcess>> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.push_back(std::make_unique<jacktest::ChildProcess>(
        std::vector<std::string>{LB_JACK_SENDER, receiver->port(), std::to_string(s)},
        dir.path() / ("sender-" + std::to_string(s) + ".log")));

  std::atomic<bool> done{false};
  std::vector<std::string> slow;
  std::thread lister([&] {
    const std::string name = receiver->deviceName();
    while (!done) {
      unsigned count = 0;
      const auto listing = Took([&] { count = midiOutGetNumDevs(); });
      if (listing > kCallBound) slow.push_back("listing took " + Ms(listing));
      for (unsigned d = 0; d < count; ++d) {
        MIDIOUTCAPS caps;
        if (midiOutGetDevCaps(d, caps) != MMSYSERR_NOERROR || caps.szPname != name) continue;
        HMIDIOUT h = 0;
        const auto opening = Took([&] { midiOutOpen(h, d); });
        if (opening > kCallBound) slow.push_back("open took " + Ms(opening));
        if (h == 0) continue;
        midiOutShortMsg(h, 0x7F0FBF);
        const auto closing = Took([&] { midiOutClose(h); });
        if (closing > kCallBound) slow.push_back("close took " + Ms(closing));
      }
      std::this_thread::sleep_for(10ms);
    }
  });
  // Joined however the test ends.
  struct Joiner {
    std::atomic<bool>& done;
    std::thread& thread;
    ~Joiner() {
      done = true;
      if (thread.joinable()) thread.join();
    }
  } joiner{done, lister};

  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> pause(200, 1500);
  for (int restart = 0; restart < kRestarts; ++restart) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    if (restart % 2 == 0)
      server->Kill();
    else
      server->Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random) / 4));
    ASSERT_TRUE(server->Restart()) << "restart " << restart << ":\n" << server->LogTail();
    receiver.reset();
    receiver = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver");
  }
  std::error_code ec;
  auto logSince = std::filesystem::file_size(server->log(), ec);  // what the last start wrote follows
  const auto driverStopped = [&] {
    const auto size = std::filesystem::file_size(server->log(), ec);
    return size > logSince &&
           server->LogTail(size - logSince).find("Driver is not running") != std::string::npos;
  };
  // Back for good: every sender reaches the receiver again. A server whose
  // own driver stopped cycling (its log says "Driver is not running") lets no
  // program in; it is started again, at most twice, and that is said.
  const auto cameBack = [&](std::size_t before) {
    return receiver->WaitFor(
        [&](const auto& m) {
          for (int s = 0; s < kSenders; ++s)
            if (std::none_of(m.begin() + static_cast<long>(std::min(before, m.size())), m.end(),
                             [&](const Received& r) { return r.bytes.front() == (0x90 | s); }))
              return false;
          return true;
        },
        kArrival);
  };
  std::size_t before = receiver->messages().size();
  auto got = cameBack(before);
  for (int again = 0; again < 2 && driverStopped(); ++again) {
    std::cout << "The server's driver stopped; started again:\n" << server->LogTail(400) << "\n";
    server->Stop();
    logSince = std::filesystem::file_size(server->log(), ec);
    ASSERT_TRUE(server->Restart()) << server->LogTail();
    receiver.reset();
    receiver = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver");
    before = receiver->messages().size();
    got = cameBack(before);
  }
  done = true;
  lister.join();
  bool allBack = true;
  for (int s = 0; s < kSenders; ++s) {
    SCOPED_TRACE(::testing::Message() << "sender " << s);
    auto& sender = *senders[static_cast<std::size_t>(s)];
    const bool back = std::any_of(got.begin() + static_cast<long>(std::min(before, got.size())), got.end(),
                                  [&](const Received& r) { return r.bytes.front() == (0x90 | s); });
    allBack = allBack && back;
    const std::string threads = back ? "" : sender.Threads();
    EXPECT_TRUE(sender.Running()) << "it crashed or ended: " << sender.HowItEnded();
    EXPECT_EQ(sender.Stop(), 0) << "it crashed or hung at its end";
    std::ifstream in(dir.path() / ("sender-" + std::to_string(s) + ".log"));
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string end = log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
    EXPECT_TRUE(back) << "it did not come back: " << end << "\nIts threads:\n" << threads;
    EXPECT_TRUE(log.rfind("slow ", 0) != 0 && log.find("\nslow ") == std::string::npos) << end;
    EXPECT_NE(log.find(" slow 0"), std::string::npos) << end;
  }
  if (!allBack) {
    std::ifstream in(receiver->log());
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ADD_FAILURE() << "The receiver got " << got.size() - std::min(before, got.size())
                  << " messages since the last start; it wrote: "
                  << log.substr(log.size() > 800 ? log.size() - 800 : 0) << "\nIts threads:\n"
                  << receiver->Threads() << "\nThe server wrote: " << server->LogTail()
                  << "\nThe server's threads:\n"
                  << server->Threads();
  }
  EXPECT_TRUE(slow.empty()) << ::testing::PrintToString(slow);
}

}  // namespace

#pragma once
// A test with a JACK server of its own and our receiver on it, listed by the
// program's device layer (the real ports in place of any other backend).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/MidiOut.h"
#include "tests/jack/DeviceNumber.h"
#include "tests/jack/JackSession.h"
#include "tests/support/TestSupport.h"

namespace jacktest {

class JackServerTest : public ::testing::Test {
 protected:
  // How long a message handed over, or a device listed anew, may take on a
  // busy machine.
  static constexpr auto kArrival = std::chrono::seconds(20);

  void SetUp() override { previous_ = platform::SetMidiOutBackend(platform::MakeSystemBackend()); }

  void TearDown() override {
    if (server) server->Thaw();
    receiver.reset();
    server.reset();
    platform::SetMidiOutBackend(previous_);
  }

  // A server (`synchronous`: it waits for every client's cycle, so that
  // nothing sent is lost to a late client) with our receiver on it, listed.
  void StartServer(bool synchronous = true) {
    server = std::make_unique<JackServer>(dir.path(), 256, synchronous);
    ASSERT_TRUE(server->ready()) << "jackd did not start:\n" << server->LogTail();
    ASSERT_NO_FATAL_FAILURE(StartReceiver());
  }

  // Our receiver "lb-receiver" started anew; `device` its number. A server
  // just started may be slow to answer while clients that left with the last
  // one time out: the device is listed within kArrival.
  void StartReceiver() {
    receiver.reset();
    receiver = std::make_unique<Receiver>(dir.path(), "lb-receiver");
    if (!receiver->ready()) {
      std::ifstream in(receiver->log());
      FAIL() << "the receiver did not start; it wrote:\n"
             << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
             << "\nThe server wrote: " << server->LogTail();
    }
    std::optional<unsigned> number;
    const auto end = std::chrono::steady_clock::now() + kArrival;
    while (!(number = DeviceNumber(receiver->deviceName())) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(number.has_value()) << "the receiver was not listed within " << kArrival.count() << " s";
    device = *number;
  }

  testsupport::TempDir dir;
  std::unique_ptr<JackServer> server;
  std::unique_ptr<Receiver> receiver;
  unsigned device = 0;

 private:
  std::shared_ptr<platform::MidiOutBackend> previous_;
};

}  // namespace jacktest

/*
 * Fakes MIDI output devices and logs what is sent to them. The test object, the installed backend
 * and each open device share one State: the backend finds a device by name and opens it, the
 * device passes its sends to Record, and the test reads the log or injects failures. The mutex
 * guards the log and the maps, while the counters and failure codes read on the send path are
 * atomics. Each device also has its own lost flag, which State reaches through weak pointers.
 */
#include "tests/doubles/RecordingMidiOut.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <span>
#include <utility>

namespace platform {

struct RecordingMidiOut::State {
  std::vector<std::string> names;
  mutable std::mutex mutex;
  std::vector<Sent> sent;
  std::atomic<std::size_t> count{0};
  std::atomic<bool> keep{true};
  std::map<unsigned, MMRESULT> refuseOpen;
  std::atomic<MMRESULT> failPrepare{MMSYSERR_NOERROR};
  std::atomic<MMRESULT> failLong{MMSYSERR_NOERROR};
  std::atomic<std::uint64_t> missedCycles{0};
  std::atomic<std::uint64_t> dropped{0};
  std::map<unsigned, int> opens;
  std::map<unsigned, int> openNow;
  // The open devices' lost flags, by device number.
  std::map<unsigned, std::vector<std::weak_ptr<std::atomic<bool>>>> lost;
  int listings = 0;

  void Record(unsigned device, std::span<const std::uint8_t> bytes, bool isLong, MidiDue due) {
    count.fetch_add(1, std::memory_order_relaxed);
    // The count has already grown, so a message that is not kept still shows in count(). Returning
    // before the lock and the copy keeps this path free of allocation.
    if (!keep.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mutex);  // stamped under the lock: the log is in time order
    sent.push_back({device, {bytes.begin(), bytes.end()}, isLong, Clock::now(), due});
  }
};

namespace {

class RecordingDevice final : public MidiOutDevice {
 public:
  RecordingDevice(std::shared_ptr<RecordingMidiOut::State> state, unsigned id)
      : state_(std::move(state)), id_(id) {
    std::lock_guard lock(state_->mutex);
    // lost_ is already built here, since member initialisers run before the constructor's body.
    // The list holds it weakly, so the flag of a closed device expires.
    state_->lost[id_].push_back(lost_);
  }
  ~RecordingDevice() override {
    std::lock_guard lock(state_->mutex);
    // Pairs with the increment in Open, which comes before the device is made.
    --state_->openNow[id_];
  }

  MMRESULT SendShort(std::span<const std::uint8_t> bytes, MidiDue due) override {
    if (lost_->load()) return MMSYSERR_NODRIVER;
    state_->Record(id_, bytes, false, due);
    return MMSYSERR_NOERROR;
  }
  MMRESULT Prepare() override { return state_->failPrepare.load(); }
  MMRESULT SendLong(std::span<const std::uint8_t> bytes, MidiDue due) override {
    if (lost_->load()) return MMSYSERR_NODRIVER;
    // A lost device answers before an injected failure does, and neither case reaches the log or
    // the count.
    if (const MMRESULT r = state_->failLong.load(); r != MMSYSERR_NOERROR) return r;
    state_->Record(id_, bytes, true, due);
    return MMSYSERR_NOERROR;
  }
  MidiOutTrouble Trouble() const override { return {state_->missedCycles.load(), state_->dropped.load()}; }
  std::string LostReason() const override { return lost_->load() ? "the recording device went away" : ""; }

 private:
  std::shared_ptr<RecordingMidiOut::State> state_;
  unsigned id_;
  std::shared_ptr<std::atomic<bool>> lost_ = std::make_shared<std::atomic<bool>>(false);
};

class RecordingBackend final : public MidiOutBackend {
 public:
  explicit RecordingBackend(std::shared_ptr<RecordingMidiOut::State> state) : state_(std::move(state)) {}

  std::vector<std::string> DeviceNames() override {
    std::lock_guard lock(state_->mutex);
    ++state_->listings;
    return state_->names;
  }

  MMRESULT Open(const std::string& name, std::unique_ptr<MidiOutDevice>& device) override {
    unsigned id = 0;
    {
      // The lock ends with this block because RecordingDevice's constructor takes the same
      // non-recursive mutex.
      std::lock_guard lock(state_->mutex);
      const auto& names = state_->names;
      // The device number is the place of the first match, so of two devices with the same name
      // only the first can be opened.
      const auto found = std::find(names.begin(), names.end(), name);
      if (found == names.end()) return MMSYSERR_BADDEVICEID;
      id = static_cast<unsigned>(found - names.begin());
      // A refused open leaves both counters alone, so opens() counts successful opens only.
      if (const auto it = state_->refuseOpen.find(id); it != state_->refuseOpen.end()) return it->second;
      ++state_->opens[id];
      ++state_->openNow[id];
    }
    device = std::make_unique<RecordingDevice>(state_, id);
    return MMSYSERR_NOERROR;
  }

 private:
  std::shared_ptr<RecordingMidiOut::State> state_;
};

}  // namespace

RecordingMidiOut::RecordingMidiOut(std::vector<std::string> deviceNames) : state_(std::make_shared<State>()) {
  // Filled before the backend is installed, since no lock is held here.
  state_->names = std::move(deviceNames);
  previous_ = SetMidiOutBackend(std::make_shared<RecordingBackend>(state_));
}

RecordingMidiOut::~RecordingMidiOut() {
  // Devices still open share ownership of the state, so they can go on recording after this object
  // is gone.
  SetMidiOutBackend(std::move(previous_));
}

std::vector<RecordingMidiOut::Sent> RecordingMidiOut::sent() const {
  std::lock_guard lock(state_->mutex);
  return state_->sent;
}

std::vector<std::vector<std::uint8_t>> RecordingMidiOut::messages() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(state_->sent.size());
  for (const auto& s : state_->sent) out.push_back(s.bytes);
  return out;
}

std::size_t RecordingMidiOut::count() const {
  return state_->count.load();
}

void RecordingMidiOut::clear() {
  std::lock_guard lock(state_->mutex);
  state_->sent.clear();
  // Only the log and the message count start over; open counts, listings and injected failures
  // stay.
  state_->count = 0;
}

void RecordingMidiOut::SetKeepMessages(bool keep) {
  state_->keep = keep;
}

void RecordingMidiOut::RefuseOpen(unsigned device, MMRESULT code) {
  std::lock_guard lock(state_->mutex);
  if (code == MMSYSERR_NOERROR)
    state_->refuseOpen.erase(device);
  else
    state_->refuseOpen[device] = code;
}

void RecordingMidiOut::LoseOpenDevices(unsigned device) {
  std::lock_guard lock(state_->mutex);
  auto& flags = state_->lost[device];
  for (const auto& weak : flags)
    if (const auto flag = weak.lock()) flag->store(true);
  // Drops the entries of closed devices, so that repeated opening and closing does not pile them
  // up.
  std::erase_if(flags, [](const auto& weak) { return weak.expired(); });
}

void RecordingMidiOut::BringBackOpenDevices(unsigned device) {
  std::lock_guard lock(state_->mutex);
  auto& flags = state_->lost[device];
  for (const auto& weak : flags)
    if (const auto flag = weak.lock()) flag->store(false);
  std::erase_if(flags, [](const auto& weak) { return weak.expired(); });
}

void RecordingMidiOut::AddTrouble(const MidiOutTrouble& more) {
  // Adds up over calls: 2 missed cycles and then 3 more make each device report 5.
  state_->missedCycles += more.missedCycles;
  state_->dropped += more.dropped;
}

void RecordingMidiOut::FailPrepare(MMRESULT code) {
  state_->failPrepare = code;
}
void RecordingMidiOut::FailLongMsg(MMRESULT code) {
  state_->failLong = code;
}

int RecordingMidiOut::opens(unsigned device) const {
  std::lock_guard lock(state_->mutex);
  // find, unlike [], adds no entry for a device that was never opened.
  const auto it = state_->opens.find(device);
  return it == state_->opens.end() ? 0 : it->second;
}

int RecordingMidiOut::openNow(unsigned device) const {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->openNow.find(device);
  return it == state_->openNow.end() ? 0 : it->second;
}

int RecordingMidiOut::listings() const {
  std::lock_guard lock(state_->mutex);
  return state_->listings;
}

void RecordingMidiOut::SetDeviceNames(std::vector<std::string> names) {
  std::lock_guard lock(state_->mutex);
  // Open devices keep the number they were opened with. After {A, B} becomes {B}, a B opened
  // before still records as 1, while a new open of B gets 0.
  state_->names = std::move(names);
}

}  // namespace platform

#include "midi/OutputPort.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "engine/Velocity.h"
#include "platform/MessageBox.h"

namespace midi {

const std::array<int, 128> ControllerDefaults = [] {
  std::array<int, 128> d{};
  d[7] = 90;    // volume
  d[10] = 64;   // pan
  d[11] = 127;  // expression
  d[91] = 40;   // reverb send
  return d;
}();

namespace {

constexpr int kSustain = 64;

// The opened devices. The lock guards the list and every device's user list;
// nothing is sent and no device is opened or closed while it is held.
struct PortListState {
  std::mutex mutex;
  bool exists = false;
  std::vector<std::unique_ptr<TPhysicalOutputPort>> entries;
  // The devices, by name, that were lost before their reset could go out.
  std::set<std::string> owedReset;

  // Frees the list when no device is left in it.
  void FreeIfEmpty() {
    if (std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e != nullptr; })) {
      entries.clear();
      exists = false;
    }
  }
};

PortListState& PortList() {
  static PortListState list;
  return list;
}

std::uint32_t Pack(const TEventData& e) {
  return static_cast<std::uint32_t>(e.status) | static_cast<std::uint32_t>(e.b2) << 8 |
         static_cast<std::uint32_t>(e.b3) << 16;
}

std::string ErrorName(platform::MMRESULT code) {
  switch (code) {
    case platform::MMSYSERR_INVALHANDLE:
      return "MMSYSERR_INVALHANDLE";
    case platform::MMSYSERR_INVALPARAM:
      return "MMSYSERR_INVALPARAM";
    case platform::MIDIERR_UNPREPARED:
      return "MIDIERR_UNPREPARED";
    case platform::MIDIERR_NOTREADY:
      return "MIDIERR_NOTREADY";
    default:
      return "";
  }
}

void ReportLongError(platform::MMRESULT code) {
  platform::MessageBox("ERRORE: " + std::to_string(code) + " " + ErrorName(code));
}

// A System Exclusive message the device could not take: said in words, once
// per opened device (a song may hold many such messages).
void ReportNotTaken(std::atomic<bool>& told, std::size_t bytes) {
  if (told.exchange(true)) return;
  platform::MessageBox("A System Exclusive message of " + std::to_string(bytes) +
                       " bytes could not be sent: the MIDI device cannot take a message that long. "
                       "Further such messages are skipped without a word.");
}

bool ValidChannel(int channel) {
  return channel >= 0 && channel < 16;
}
bool ValidData(int value) {
  return value >= 0 && value < 128;
}

}  // namespace

// ---------------------------------------------------------------- the device

TPhysicalOutputPort::TPhysicalOutputPort(int pID, int portNo) : PortID_(pID), PortNo_(portNo) {
  ControllerArray_.fill(ControllerDefaults);
  CurrentPatch_.fill(0);
  CurrentBank_.fill(127);
}

namespace {

// The name of device `pID` in the current listing; empty when there is none.
std::string DeviceName(int pID) {
  platform::MIDIOUTCAPS caps;
  if (pID < 0 || platform::midiOutGetDevCaps(static_cast<unsigned>(pID), caps) != platform::MMSYSERR_NOERROR)
    return {};
  return caps.szPname;
}

// The reset sent through a device opened for it alone, found by name in the
// current listing; its close delivers it. Whether it went out.
bool ResetThroughFreshDevice(const std::string& name) {
  for (unsigned id = 0;; ++id) {
    platform::MIDIOUTCAPS caps;
    if (platform::midiOutGetDevCaps(id, caps) != platform::MMSYSERR_NOERROR) return false;
    if (caps.szPname != name) continue;
    platform::HMIDIOUT handle = 0;
    if (platform::midiOutOpen(handle, id) != platform::MMSYSERR_NOERROR) return false;
    const bool sent = platform::midiOutLostReason(handle).empty();
    platform::midiOutReset(handle);
    platform::midiOutClose(handle);
    return sent;
  }
}

}  // namespace

TPhysicalOutputPort::~TPhysicalOutputPort() {
  if (Handle_ == 0) return;
  const bool lost = Lost();
  platform::midiOutReset(Handle_);
  platform::midiOutClose(Handle_);
  if (!lost || Name_.empty()) return;
  // A lost device's instrument may be back (its server froze and runs again)
  // with notes and pedals still held from before the loss, which nothing
  // could switch off. It gets the reset through a device of its own, unless
  // another device still reaches it (that one resets it when it closes);
  // when it cannot be reached now, the reset is owed until it can.
  PortListState& list = PortList();
  {
    std::lock_guard lock(list.mutex);
    if (std::any_of(list.entries.begin(), list.entries.end(),
                    [&](const auto& d) { return d && d->Name_ == Name_ && !d->Lost(); }))
      return;
  }
  if (ResetThroughFreshDevice(Name_)) return;
  std::lock_guard lock(list.mutex);
  list.owedReset.insert(Name_);
}

TPhysicalOutputPort* TPhysicalOutputPort::Create(int pID, TMidiOutputPort& user) {
  PortListState& list = PortList();
  TPhysicalOutputPort* device = nullptr;
  int portNo = 0;
  const std::string name = DeviceName(pID);
  bool replacesLost = false;
  {
    std::lock_guard lock(list.mutex);
    list.exists = true;
    replacesLost =
        !name.empty() && (list.owedReset.contains(name) ||
                          std::any_of(list.entries.begin(), list.entries.end(),
                                      [&](const auto& d) { return d && d->Name_ == name && d->Lost(); }));
    portNo = static_cast<int>(list.entries.size());
    list.entries.push_back(std::unique_ptr<TPhysicalOutputPort>(new TPhysicalOutputPort(pID, portNo)));
    device = list.entries.back().get();
    device->Name_ = name;
    device->AddUser(user);
  }
  const std::uintptr_t instance =
      static_cast<std::uintptr_t>(portNo & 0xFFFF) | static_cast<std::uintptr_t>(user.userNo & 0xFFFF) << 16;
  platform::HMIDIOUT handle = 0;
  const platform::MMRESULT r =
      pID < 0 ? platform::MMSYSERR_BADDEVICEID
              : platform::midiOutOpen(handle, static_cast<unsigned>(pID), &MidiOutCallback, instance);
  if (r != platform::MMSYSERR_NOERROR) {
    std::unique_ptr<TPhysicalOutputPort> doomed;
    {
      std::lock_guard lock(list.mutex);
      doomed = std::move(list.entries[static_cast<std::size_t>(portNo)]);
      list.FreeIfEmpty();
    }
    user.userNo = -1;
    throw EMidiOutputPort("Unable to open port");
  }
  device->Handle_ = handle;
  // The device it replaces was lost with what it could not switch off: the
  // instrument starts from silence.
  if (replacesLost) {
    platform::midiOutReset(handle);
    if (platform::midiOutLostReason(handle).empty()) {
      std::lock_guard lock(list.mutex);
      list.owedReset.erase(name);
    }
  }
  return device;
}

// Called with the port list locked.
void TPhysicalOutputPort::AddUser(TMidiOutputPort& user) {
  const auto free = std::find(UserList_.begin(), UserList_.end(), nullptr);
  if (free != UserList_.end()) {
    *free = &user;
    user.userNo = static_cast<int>(free - UserList_.begin());
  } else {
    UserList_.push_back(&user);
    user.userNo = static_cast<int>(UserList_.size()) - 1;
  }
}

void TPhysicalOutputPort::RemoveUser(TMidiOutputPort& user) {
  PortListState& list = PortList();
  std::unique_ptr<TPhysicalOutputPort> doomed;  // the last user closes the device
  {
    std::lock_guard lock(list.mutex);
    const int slot = user.userNo;
    if (slot >= 0 && slot < static_cast<int>(UserList_.size()) &&
        UserList_[static_cast<std::size_t>(slot)] == &user)
      UserList_[static_cast<std::size_t>(slot)] = nullptr;
    const bool othersLeft =
        std::any_of(UserList_.begin(), UserList_.end(), [](const auto* u) { return u != nullptr; });
    if (!othersLeft) {
      doomed = std::move(list.entries[static_cast<std::size_t>(PortNo_)]);
      list.FreeIfEmpty();
    }
  }
  user.userNo = -1;
  doomed.reset();  // may destroy this object: nothing of it is used after here
}

std::vector<TMidiOutputPort*> TPhysicalOutputPort::UserList() const {
  std::lock_guard lock(PortList().mutex);
  return UserList_;
}

std::uint8_t TPhysicalOutputPort::CurrentBank(int channel) const {
  std::lock_guard lock(mutex_);
  return ValidChannel(channel) ? CurrentBank_[static_cast<std::size_t>(channel)] : 0;
}

std::uint8_t TPhysicalOutputPort::CurrentPatch(int channel) const {
  std::lock_guard lock(mutex_);
  return ValidChannel(channel) ? CurrentPatch_[static_cast<std::size_t>(channel)] : 0;
}

int TPhysicalOutputPort::Controller(int channel, int controller) const {
  std::lock_guard lock(mutex_);
  if (!ValidChannel(channel) || !ValidData(controller)) return 0;
  return ControllerArray_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(controller)];
}

bool TPhysicalOutputPort::Lost() const {
  const bool lost = lost_.load(std::memory_order_relaxed) || !platform::midiOutLostReason(Handle_).empty();
  // Back by itself (its server runs again): a later loss is another, told
  // again.
  if (!lost) toldLoss_.store(false, std::memory_order_relaxed);
  return lost;
}

std::string TPhysicalOutputPort::LostReason() const {
  std::string why = platform::midiOutLostReason(Handle_);
  if (why.empty() && lost_.load(std::memory_order_relaxed)) why = "the MIDI device went away";
  return why;
}

std::string TPhysicalOutputPort::TakeLossToTell() {
  std::string why = LostReason();
  if (why.empty() || toldLoss_.exchange(true)) return {};
  return why;
}

void TPhysicalOutputPort::ResetControllers() {
  std::lock_guard lock(mutex_);
  ControllerArray_.fill(ControllerDefaults);
}

void TPhysicalOutputPort::PatchChange(int /*bank*/, int patch, int channel) {
  if (!ValidChannel(channel) || !ValidData(patch)) return;
  std::lock_guard lock(mutex_);
  auto& cached = CurrentPatch_[static_cast<std::size_t>(channel)];
  if (cached == patch) return;
  SendResult(platform::midiOutShortMsg(
      Handle_,
      Pack(TEventData::Make(static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(patch)))));
  cached = static_cast<std::uint8_t>(patch);
}

void TPhysicalOutputPort::ChannelMessage(const TEventData& e, bool send, platform::MidiDue due) {
  std::lock_guard lock(mutex_);
  if (send) SendResult(platform::midiOutShortMsg(Handle_, Pack(e), due));
  const std::size_t channel = e.Channel();
  if (e.Kind() == 0xB0)
    ControllerArray_[channel][e.b2] = e.b3;
  else if (e.Kind() == 0xC0)
    CurrentPatch_[channel] = e.b2;
}

// ---------------------------------------------------------------- the logical port

TMidiOutputPort::~TMidiOutputPort() {
  SetActive(false);
}

void TMidiOutputPort::midiOutCallback(unsigned /*uMsg*/, std::uintptr_t /*dw1*/, std::uintptr_t /*dw2*/) {}

void TMidiOutputPort::SetPortId(int value) {
  if (value == fPortID) return;
  const bool wasActive = Active();
  SetActive(false);
  fPortID = value;
  if (wasActive) SetActive(true);
}

void TMidiOutputPort::SetActive(bool value) {
  if (value == Active()) return;
  if (!value) {
    AllNotesOff();
    ResetControllers();
    TPhysicalOutputPort* device = fPhysicalPort;
    fPhysicalPort = nullptr;
    device->RemoveUser(*this);
    ForgetNotes();
    return;
  }
  PortListState& list = PortList();
  {
    std::lock_guard lock(list.mutex);
    for (const auto& device : list.entries) {
      if (device && device->PortID_ == fPortID && !device->Lost()) {
        device->AddUser(*this);
        fPhysicalPort = device.get();
        return;
      }
    }
  }
  fPhysicalPort = TPhysicalOutputPort::Create(fPortID, *this);
}

platform::HMIDIOUT TMidiOutputPort::Handle() const {
  return fPhysicalPort ? fPhysicalPort->Handle() : 0;
}

void TMidiOutputPort::ForgetNotes() {
  for (auto& row : NoteArray) row.fill(0);
  ForgetHeldNotes();
}

void TMidiOutputPort::ForgetHeldNotes() {
  for (auto& row : held_) row.fill(HeldNotes{});
}

int TMidiOutputPort::NoteCount(int channel, int note) const {
  if (!ValidChannel(channel) || !ValidData(note)) return 0;
  return NoteArray[static_cast<std::size_t>(channel)][static_cast<std::size_t>(note)];
}

void TMidiOutputPort::OutEvent(const TEventData& event, std::span<const std::uint8_t> sysex,
                               platform::MidiDue due) {
  if (!fPhysicalPort) return;
  if (event.IsChannelMessage()) {
    HandleChannelMessage(event, true, false, due);
  } else if (event.status == 0xF0 && !engine::FPlay_first) {
    // F0, the stored bytes up to their first F7, and an F7 when they have none,
    // built in the port's own buffer, which only ever grows.
    const auto end = std::find(sysex.begin(), sysex.end(), std::uint8_t{0xF7});
    std::vector<std::uint8_t>& message = longMessage_;
    message.clear();
    message.push_back(0xF0);
    if (end != sysex.end()) {
      message.insert(message.end(), sysex.begin(), end + 1);
    } else {
      message.insert(message.end(), sysex.begin(), sysex.end());
      message.push_back(0xF7);
    }
    PutLong(message, due);
  }
}

// One channel message through the part hooks. `applyShift` is false for the
// clean-up's note-offs, whose numbers are already the counted ones;
// `neverSilent` sends even while FPlay_first is set.
void TMidiOutputPort::HandleChannelMessage(TEventData e, bool applyShift, bool neverSilent,
                                           platform::MidiDue due) {
  TPhysicalOutputPort* device = fPhysicalPort;
  if (!device) return;
  const std::uint8_t kind = e.Kind();
  const std::size_t channel = e.Channel();
  if (kind == 0xC0 || kind == 0xD0) e.b3 = 0;
  if (e.b2 > 0x7F || e.b3 > 0x7F) return;  // not a valid message: nothing to send or count
  const bool silent = !neverSilent && engine::FPlay_first;
  const bool noteOn = kind == 0x90 && e.b3 > 0;
  const bool noteOff = kind == 0x80 || (kind == 0x90 && e.b3 == 0);
  const engine::TParte& part = engine::Parte[static_cast<int>(channel) + 1];

  if ((noteOn || noteOff) && applyShift) {
    // The key shift applies only to what is sent; a note-off follows the
    // number its note-on was counted as, whatever the shift is now.
    HeldNotes& held = held_[channel][e.b2];
    std::optional<std::uint8_t> note;
    if (noteOn) {
      note = engine::ShiftKey(e.b2, silent ? 0 : part.KeyShift_value.load());
      if (held.depth == kHeldDepth) {
        std::copy(held.countedAs.begin() + 1, held.countedAs.end(), held.countedAs.begin());
        --held.depth;
      }
      held.countedAs[held.depth++] = note ? *note : kDroppedNote;
    } else if (held.depth > 0) {
      const std::uint8_t countedAs = held.countedAs[--held.depth];
      if (countedAs != kDroppedNote) note = countedAs;
    } else {
      note = engine::ShiftKey(e.b2, silent ? 0 : part.KeyShift_value.load());
    }
    if (!note) return;  // moved outside 0..127: dropped
    e.b2 = *note;
  }

  bool send = !silent;
  if (!silent && noteOn) {
    if (part.MuteBtn_status)
      send = false;  // still entered in the ring and counted, velocity as received
    else
      e.b3 = engine::ComprimiNota(e.b3, e.status);
  }
  device->ChannelMessage(e, send, due);
  if (!silent) engine::Buffer_Eventi_MIDI().Push(e);

  int& count = NoteArray[channel][e.b2];
  if (noteOn)
    ++count;
  else if (noteOff && count > 0)
    --count;
}

void TMidiOutputPort::PutLong(std::span<const std::uint8_t> message, platform::MidiDue due) {
  if (message.size() > std::numeric_limits<std::uint32_t>::max()) {
    ReportLongError(platform::MMSYSERR_INVALPARAM);
    return;
  }
  // The device layer has taken the bytes when the send returns: the header
  // points at the caller's bytes, and nothing is copied or allocated.
  platform::MIDIHDR header;
  header.lpData = message.data();
  header.dwBufferLength = static_cast<std::uint32_t>(message.size());
  const platform::HMIDIOUT handle = Handle();
  auto failed = [this, &message](platform::MMRESULT r) {
    if (r == platform::MMSYSERR_NOERROR) return;
    if (r == platform::MMSYSERR_NODRIVER && fPhysicalPort)
      fPhysicalPort->SendResult(r);
    else if (r == platform::MIDIERR_NOTREADY && fPhysicalPort)
      ReportNotTaken(fPhysicalPort->toldLongFailure_, message.size());
    else
      ReportLongError(r);
  };
  failed(platform::midiOutPrepareHeader(handle, header));
  failed(platform::midiOutLongMsg(handle, header, due));
  platform::midiOutUnprepareHeader(handle, header);
}

void TMidiOutputPort::AllNotesOff() {
  TPhysicalOutputPort* device = fPhysicalPort;
  if (!device) {
    ForgetNotes();
    return;
  }
  for (int channel = 0; channel < 16; ++channel)
    for (int note = 0; note < 128; ++note)
      while (NoteArray[static_cast<std::size_t>(channel)][static_cast<std::size_t>(note)] > 0)
        HandleChannelMessage(
            TEventData::Make(static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(note)),
            false, true);
  ForgetHeldNotes();  // every counted note is off now
  for (int channel = 0; channel < 16; ++channel)
    if (device->Controller(channel, kSustain) != ControllerDefaults[kSustain])
      HandleChannelMessage(TEventData::Make(static_cast<std::uint8_t>(0xB0 | channel), kSustain,
                                            static_cast<std::uint8_t>(ControllerDefaults[kSustain])),
                           false, true);
}

void TMidiOutputPort::ResetControllers() {
  if (fPhysicalPort) fPhysicalPort->ResetControllers();
}

void TMidiOutputPort::PatchChange(int bank, int patch, int channel) {
  if (fPhysicalPort) fPhysicalPort->PatchChange(bank, patch, channel);
}

void TMidiOutputPort::NoteOn(int channel, int note, int velocity) {
  if (!ValidChannel(channel) || !ValidData(note) || !ValidData(velocity)) return;
  OutEvent(TEventData::Make(static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note),
                            static_cast<std::uint8_t>(velocity)));
}

// ---------------------------------------------------------------- the port list

void MidiOutCallback(platform::HMIDIOUT /*handle*/, unsigned uMsg, std::uintptr_t dwUser, std::uintptr_t dw1,
                     std::uintptr_t dw2) {
  const std::size_t portNo = dwUser & 0xFFFF;
  const std::size_t userNo = (dwUser >> 16) & 0xFFFF;
  PortListState& list = PortList();
  std::lock_guard lock(list.mutex);
  if (portNo >= list.entries.size() || !list.entries[portNo]) return;
  const auto& users = list.entries[portNo]->UserList_;
  if (userNo >= users.size() || !users[userNo]) return;
  users[userNo]->midiOutCallback(uMsg, dw1, dw2);
}

std::string LossMessage(const std::string& reason) {
  return "Error. Midi Device not found: " + reason + ".";
}

void CloseAllPhysicalPorts() {
  std::vector<std::unique_ptr<TPhysicalOutputPort>> doomed;
  {
    PortListState& list = PortList();
    std::lock_guard lock(list.mutex);
    for (auto& device : list.entries) {
      if (!device) continue;
      for (TMidiOutputPort* user : device->UserList_) {
        if (!user) continue;
        user->fPhysicalPort = nullptr;
        user->userNo = -1;
        user->ForgetNotes();
      }
      doomed.push_back(std::move(device));
    }
    list.entries.clear();
    list.exists = false;
  }
  doomed.clear();  // resets and closes each device
  // The instruments still owed a reset get it now, if they can be reached.
  std::set<std::string> owed;
  {
    PortListState& list = PortList();
    std::lock_guard lock(list.mutex);
    owed.swap(list.owedReset);
  }
  for (const std::string& name : owed) ResetThroughFreshDevice(name);
}

bool PortListExists() {
  std::lock_guard lock(PortList().mutex);
  return PortList().exists;
}

int PortListCount() {
  std::lock_guard lock(PortList().mutex);
  return static_cast<int>(PortList().entries.size());
}

TPhysicalOutputPort* PortListEntry(int portNo) {
  PortListState& list = PortList();
  std::lock_guard lock(list.mutex);
  if (portNo < 0 || portNo >= static_cast<int>(list.entries.size())) return nullptr;
  return list.entries[static_cast<std::size_t>(portNo)].get();
}

}  // namespace midi

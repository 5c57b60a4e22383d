// The machine's real output ports: the ALSA sequencer's, then JACK's, each
// name telling the system it belongs to.

#include "platform/MidiOutSystem.h"

#include <array>
#include <string_view>
#include <utility>

namespace platform {
namespace {

class SystemBackend final : public MidiOutBackend {
 public:
  std::vector<std::string> DeviceNames() override {
    std::vector<std::string> names;
    for (const System& system : systems_)
      for (std::string& name : system.backend->DeviceNames())
        names.push_back(std::string(system.prefix) + name);
    return names;
  }

  MMRESULT Open(unsigned id, std::unique_ptr<MidiOutDevice>& device) override {
    for (const System& system : systems_) {
      const auto count = static_cast<unsigned>(system.backend->DeviceNames().size());
      if (id < count) return system.backend->Open(id, device);
      id -= count;
    }
    return MMSYSERR_BADDEVICEID;
  }

 private:
  struct System {
    std::string_view prefix;
    std::shared_ptr<MidiOutBackend> backend;
  };
  std::array<System, 2> systems_{{{"ALSA: ", MakeAlsaBackend()}, {"JACK: ", MakeJackBackend()}}};
};

}  // namespace

std::shared_ptr<MidiOutBackend> MakeSystemBackend() {
  return std::make_shared<SystemBackend>();
}

}  // namespace platform

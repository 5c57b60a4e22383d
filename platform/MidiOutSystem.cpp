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

  // The name tells the system; that system opens the port of the rest.
  MMRESULT Open(const std::string& name, std::unique_ptr<MidiOutDevice>& device) override {
    const std::string_view n(name);
    for (const System& system : systems_)
      if (n.substr(0, system.prefix.size()) == system.prefix)
        return system.backend->Open(std::string(n.substr(system.prefix.size())), device);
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

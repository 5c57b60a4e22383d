#pragma once
// The whole set-up the windows show, which the live sender sends when the
// instrument may have missed messages (editors::IShownSetUp, provided while
// this lives), and the watch for a lost device that comes back by itself:
// while the set-up is owed, the device layer is asked every 250 ms whether
// the device answers again, and then the set-up goes out (see
// OutputDevices::CatchUpWhenBack). User-interface thread only.

#include <QObject>
#include <QTimer>

#include "editors/live/LiveSender.h"
#include "editors/live/Registry.h"
#include "shell/devices/OutputDevices.h"

namespace shell {

class TShownSetUp : public QObject, public editors::IShownSetUp {
 public:
  static constexpr int kWatchMs = 250;

  // A new main window: nothing is owed yet.
  explicit TShownSetUp(OutputDevices& devices, QObject* parent = nullptr);

  void SendShownSetUp() override;
  void SetUpOwed() override;
  // The device is being watched for.
  bool Watching() const { return watch_.isActive(); }

 private:
  void Watch();

  OutputDevices& devices_;
  QTimer watch_;
  bool watching_ = false;  // a tick is at work (its messages may run the event loop)
  editors::Provide<editors::IShownSetUp> provided_{*this};
};

}  // namespace shell

/*
 * Sends the shown set-up on request and, once one is owed, polls the device layer from a timer
 * until the catch-up succeeds, which stops the timer.
 */
#include "shell/ShownSetUp.h"

#include <utility>

#include "engine/GlobalVar.h"
#include "shell/SetupSender.h"

namespace shell {

TShownSetUp::TShownSetUp(OutputDevices& devices, QObject* parent) : QObject(parent), devices_(devices) {
  editors::LiveSender().ForgetOwedSetUp();
  watch_.setInterval(kWatchMs);
  connect(&watch_, &QTimer::timeout, this, [this] { Watch(); });
}

void TShownSetUp::SendShownSetUp() {
  shell::SendShownSetUp();
}

void TShownSetUp::SetUpOwed() {
  if (!watch_.isActive()) watch_.start();
}

void TShownSetUp::Watch() {
  // Returning here keeps a nested tick from starting a second catch-up inside the first.
  if (std::exchange(watching_, true)) return;
  // A refresh of the windows sends nothing: not now either.
  if (!engine::Update_event_from_midifile && devices_.CatchUpWhenBack()) watch_.stop();
  watching_ = false;
}

}  // namespace shell

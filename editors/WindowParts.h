#pragma once
// Small pieces every editor window uses to build and drive its controls.

#include <QEvent>
#include <QFont>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <string>

#include "controls/IcAnalog.h"
#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "engine/GlobalVar.h"
#include "platform/gui/Control.h"

namespace editors {

// A part number of the model (1..16).
inline bool ValidPart(int p) {
  return p >= 1 && p <= engine::kParts;
}

// A refresh from the song is running: the controls show the model and send
// nothing back.
inline bool Guarded() {
  return engine::Update_event_from_midifile;
}

// A control's position as a data byte (0..127).
inline std::uint8_t DigitByte(const controls::TIcAnalogCControl& c) {
  return static_cast<std::uint8_t>(std::clamp(c.Digit(), 0, 127));
}

// Sets a control's position only when it differs from the one it shows, so
// that an unchanged value raises no change event.
inline void SetIfDiffers(controls::TIcAnalogCControl& c, int value) {
  if (c.Digit() != value) c.SetDigit(value);
}

// Places a widget: an instrument-style control by its bounds, any other by
// its geometry.
inline void Place(QWidget& w, int x, int y, int width, int height) {
  if (auto* c = dynamic_cast<platform::Control*>(&w))
    c->setBounds(x, y, width, height);
  else
    w.setGeometry(x, y, width, height);
}

// A mixer's switch button (mute, solo, a display mode) at the given place:
// its state shows in the text colour, `on` while down, which both looks keep
// (the 3D look's gradient covers the face colour).
inline controls::TIcColBitBtn* MakeSwitch(QWidget* parent, const std::string& name, const std::string& text,
                                          platform::Colour on, int x, int y, int w, int h) {
  auto* b = new controls::TIcColBitBtn(parent);
  b->setName(name);
  Place(*b, x, y, w, h);
  b->SetMode(controls::mSwitch);
  b->SetTextOn(text);
  b->SetTextOff(text);
  b->SetTextColOn(on);
  b->ButtonBevel.setWidth(2);
  b->GradBtnFace.setVisible(false);
  b->textFont().setSize(7);
  return b;
}

// A knob or slider whose positions and values run from `from` to `to`,
// standing at `initial`.
inline void SetupRange(controls::TIcAnalogCControl& c, int from, int to, int initial) {
  c.SignalSettings.SetDigitalFrom(from);
  c.SignalSettings.SetDigitalTo(to);
  c.SignalSettings.SetValueFrom(static_cast<float>(from));
  c.SignalSettings.SetValueTo(static_cast<float>(to));
  c.SignalSettings.SetValueFormat("##0");
  c.SignalSettings.SetValueUnit("");
  c.SetDigit(initial);
}

// A dial from `from` to `to` standing at `from`, with its caption below it.
inline controls::TIcDial* MakeDial(QWidget* parent, const std::string& name, const std::string& caption,
                                   int from, int to, int x, int y, int w, int h) {
  auto* dial = new controls::TIcDial(parent);
  dial->setName(name);
  Place(*dial, x, y, w, h);
  dial->SetOptions({controls::opName2});
  dial->textFont().setSize(7);
  dial->SignalSettings.SetName2(caption);
  SetupRange(*dial, from, to, from);
  return dial;
}

// A plain push button that is never a dialog's default button.
inline QPushButton* MakePushButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                                   int w, int h) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, w, h);
  b->setAutoDefault(false);
  return b;
}

// The widget's font at another point size.
inline QFont SmallFont(const QWidget& w, int points) {
  QFont f = w.font();
  f.setPointSize(points);
  return f;
}

// The frame of a tool window in the main window's MDI area: a title with the
// minimise button and the close box. The close box and the Close item of the
// title-bar menu need the system-menu hint; without it Qt draws neither.
inline constexpr Qt::WindowFlags kToolWindowFrame = Qt::SubWindow | Qt::CustomizeWindowHint |
                                                    Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Closes a tool window: the MDI child that holds it, or the widget itself.
inline void CloseHost(QWidget& w) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget()))
    sub->close();
  else
    w.close();
}

// Watches the mouse on a list's viewport. A press on another item changes the
// row, and the click that follows on release must not count a second time;
// keys change the row without a press.
class PressWatcher : public QObject {
 public:
  using QObject::QObject;
  bool pressing = false;
  bool rowChangedByPress = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      pressing = true;
      rowChangedByPress = false;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      pressing = false;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace editors

#pragma once
// The transport bar's song time: a time in milliseconds shown as
// hh:mm:ss.cs, with at least two digits for the hours.

#include <cstdint>
#include <string>

#include "midi/display/DisplayLook.h"
#include "platform/gui/Control.h"

namespace midi::display {

class TTimeDisplay : public platform::Control {
  Q_OBJECT

 public:
  explicit TTimeDisplay(QWidget* parent = nullptr);

  std::int64_t Time() const { return fTime; }
  // When the value differs: splits it into hours, minutes, seconds and
  // hundredths and redraws the text.
  void SetTime(std::int64_t ms);
  std::int64_t Hours() const { return fHours; }
  std::int64_t Mins() const { return fMins; }
  std::int64_t Secs() const { return fSecs; }
  std::int64_t CS() const { return fCs; }

  TBevelCut BevelInner() const { return fBevelInner; }
  TBevelCut BevelOuter() const { return fBevelOuter; }
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  TAlignment Alignment() const { return fAlignment; }
  void SetBevelInner(TBevelCut value);
  void SetBevelOuter(TBevelCut value);
  void SetBorderStyle(TBorderStyle value);
  void SetAlignment(TAlignment value);

  // The text shown, e.g. "01:02:05.67".
  std::string TimeText() const;
  // The text rectangle of the last paint.
  platform::Rect TextRect() const { return r; }

 protected:
  void paint(platform::Canvas& canvas) override;

 private:
  template <class T>
  void Store(T& field, T value);
  void UpdateDisplay();
  void UpdateDisplay(platform::Canvas& canvas);

  std::int64_t fTime = 0;
  std::int64_t fHours = 0;
  std::int64_t fMins = 0;
  std::int64_t fSecs = 0;
  std::int64_t fCs = 0;
  TBevelCut fBevelInner = TBevelCut::None;
  TBevelCut fBevelOuter = TBevelCut::None;
  TBorderStyle fBorderStyle = TBorderStyle::None;
  TAlignment fAlignment = TAlignment::LeftJustify;
  platform::Rect r;
};

}  // namespace midi::display

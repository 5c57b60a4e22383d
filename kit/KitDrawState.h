#pragma once
// Keeps a canvas's pen, brush and clip as they were while a kit routine
// draws with its own.

#include "platform/gui/Canvas.h"
#include "platform/gui/Region.h"

namespace kit {

class KitCanvasState {
 public:
  explicit KitCanvasState(platform::Canvas& c)
      : c_(c), pen_(c.pen()), brush_(c.brush()), hadClip_(c.hasClip()), clip_(c.clipRegion()) {}
  KitCanvasState(const KitCanvasState&) = delete;
  KitCanvasState& operator=(const KitCanvasState&) = delete;
  ~KitCanvasState() {
    c_.pen().setColor(pen_.color());
    c_.pen().setWidth(pen_.width());
    c_.pen().setStyle(pen_.style());
    c_.brush().setColor(brush_.color());
    c_.brush().setStyle(brush_.style());
    c_.brush().setPattern(brush_.pattern());
    if (hadClip_)
      c_.setClipRegion(clip_);
    else
      c_.resetClip();
  }

 private:
  platform::Canvas& c_;
  const platform::Pen pen_;
  const platform::Brush brush_;
  const bool hadClip_;
  const platform::Region clip_;
};

}  // namespace kit

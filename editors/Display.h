#pragma once
// The instrument-style display of the channel mixer (the voice line, the 16
// part labels, one level or activity column per part) and the parameter
// curves of the part editor. Every mixer procedure draws only while the
// channel mixer exists and does nothing otherwise; part numbers outside 1..16
// draw nothing. User-interface thread only.

#include <QWidget>
#include <vector>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Types.h"

class QLabel;

namespace platform {
class Canvas;
}

namespace editors {

// Mixer display: the voice line of the part last touched, the 16 part labels
// coloured by presence, and one column per part that shows either the level
// (volume, reverb, chorus) or the pan of every part while a display-mode
// button is down, or otherwise a live-activity bar that jumps up on every note
// and falls back step by step. Every mixer procedure draws only while the
// channel mixer exists (GlobalMixerOn and its window); called at another time
// it does nothing. Part numbers outside 1..16 draw nothing.
//
// Each column keeps what was drawn in a back buffer of its own size, so a
// repaint by the window system shows the bars again instead of losing them.
//
// Coordinates are pixels inside a column, y growing downwards; rectangles
// leave out their right and bottom edges. N(x) below rounds halves to the even
// neighbour. User-interface thread only.

// One display column (DisBar1 .. DisBar16): a box whose drawing lives in a
// back buffer of the box's size and is copied to the screen on every paint.
class TDisplayColumn : public QWidget {
 public:
  explicit TDisplayColumn(QWidget* parent = nullptr);

  // The back buffer; draw on its canvas, then call Show().
  platform::Bitmap& Buffer() { return buffer_; }
  const platform::Bitmap& Buffer() const { return buffer_; }
  platform::Canvas& Canvas();
  // Erases the whole box to the display background (ColorDisplayBG).
  void Erase();
  // What was drawn reaches the screen at the next paint.
  void Show() { update(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  platform::Bitmap buffer_;
};

// The widgets of the channel mixer that the procedures below draw on; the
// mixer (editors/GlobalMixer.h) is one.
class TMixerDisplay {
 public:
  // The display column of part p (1..16).
  virtual TDisplayColumn& DisBar(int p) const = 0;
  // The label of part p (1..16) under its column.
  virtual QLabel& DisplayLabel(int p) const = 0;
  // The voice line.
  virtual QLabel& ChannelProgram() const = 0;
  // Whether a display-mode button is down.
  virtual bool AnyDisplayModeDown() const = 0;

 protected:
  TMixerDisplay() = default;
  TMixerDisplay(const TMixerDisplay&) = default;
  TMixerDisplay& operator=(const TMixerDisplay&) = default;
  ~TMixerDisplay() = default;
};

// The channel mixer's display while the mixer exists (GlobalMixerOn and its
// window), else null. The mixer's unit gives it.
TMixerDisplay* MixerDisplay();

// What Disegna_Barre draws for the presence mark (any CC of 127 or above).
inline constexpr int kPresenceMark = 128;

// The voice line for a part the song uses: "Ch:" part "  " voice "  Bnk: "
// bank "  PgCh: " program + 1. A part the song does not use changes nothing.
void scrivi_nome_voce_su_display(int Part);
// Part labels black for present parts, grey (808080h) for the others.
void Setta_label_display();
// All part labels grey.
void Spegni_label_display();
// Labels of present parts black (the others keep their colour), then the voice
// line of the first present part; with no part present the line stays.
void Aggiorna_label_display();
// Erases the 16 columns, in part order.
void Cancella_tutte_le_colonne();
// One part's volume (CC 7), reverb (91) or chorus (93) bar, or the presence
// mark (CC 127 and above: a bar of value 10, no level array written). A value
// not above the one last drawn erases only the column above the new top; with
// Repaint the column is erased first and the bar drawn whole.
void Disegna_Barre(int CC, int Part, bool Repaint);
// One part's pan as a bar down (below 64) or up (above 64) from the middle.
void Disegna_Pan(int Part);
// One part's live-activity bar; nothing while a display-mode button is down or
// while another drawing of this kind is under way.
void Disegna_Barra_dinamica(int Part, int Velocity);

// ---- The part editor's curves: the points of each polyline, for a paint box
// of width W and height H, from the positions (0..127) of the part editor's
// dials. The part editor paints them with PaintCurve in its paint handler.

// Envelope: start (3, H-3), then attack peak, decay to sustain, release.
std::vector<platform::Point> ADSRPoints(int Attack, int Decay, int Sustain, int Release, int W, int H);
// Filter: flat, resonance peak, fall to the bottom.
std::vector<platform::Point> TVFPoints(int CutOff, int Resonance, int W, int H);
// Vibrato: flat for the delay, then a 14-stroke zigzag (clipped at the box).
std::vector<platform::Point> LFOPoints(int Rate, int Depth, int Delay, int W, int H);
// Fills the canvas with `background`, then draws the polyline with the
// canvas's current pen.
void PaintCurve(platform::Canvas& canvas, platform::Colour background,
                const std::vector<platform::Point>& points);

}  // namespace editors

/*
 * Draws the mixer display: one buffered column per part for levels, pan or velocity, the part
 * labels and voice line, and the point lists for three parameter curves. The drawing functions
 * fetch the mixer display on each call and do nothing without one. Bars are updated incrementally:
 * a rising level draws the bar again, a falling one erases what lies above its new top. This
 * relies on the last level kept per part in engine arrays and on the column still showing the same
 * kind of bar.
 */
#include "editors/Display.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "controls/IcColBitBtn.h"
#include "editors/WindowParts.h"
#include "engine/GlobalVar.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Graphics.h"

namespace editors {
namespace {

using platform::Point;
using platform::Rect;
using platform::RoundHalfEven;
namespace colors = platform::colors;

constexpr platform::Colour kLabelPresent = colors::Black;
constexpr platform::Colour kLabelAbsent = colors::Gray;  // 808080h

void SetLabelColour(QLabel& label, platform::Colour c) {
  QPalette pal = label.palette();
  pal.setColor(QPalette::WindowText, platform::ToQColor(c));
  label.setPalette(pal);
}

// A bar of height r standing on the column's bottom, in the brush colour with
// a solid pen of the pen colour round it.
void DrawBar(TDisplayColumn& column, int r, platform::Colour fill, platform::Colour outline) {
  platform::Canvas& c = column.Canvas();
  const int W = c.width(), H = c.height();
  c.brush().setStyle(platform::BrushStyle::Solid);
  c.brush().setColor(fill);
  c.pen().setStyle(platform::PenStyle::Solid);
  c.pen().setColor(outline);
  c.rectangle(Rect(0, H - r, W, H));
  column.Show();
}

// The column above the new top of a bar of height r goes back to the background.
void EraseAbove(TDisplayColumn& column, int r) {
  platform::Canvas& c = column.Canvas();
  const int W = c.width(), H = c.height();
  c.brush().setStyle(platform::BrushStyle::Solid);
  c.brush().setColor(engine::ColorDisplayBG);
  c.pen().setStyle(platform::PenStyle::Clear);
  c.fillRect(Rect(0, 0, W + 1, H - r));
  column.Show();
}

}  // namespace

// ---- TDisplayColumn

TDisplayColumn::TDisplayColumn(QWidget* parent) : QWidget(parent), buffer_(10, 53) {
  // paintEvent covers the widget from the buffer, so Qt need not clear the background first, which
  // avoids flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Erase();
}

platform::Canvas& TDisplayColumn::Canvas() {
  return buffer_.canvas();
}

void TDisplayColumn::Erase() {
  platform::Canvas& c = buffer_.canvas();
  c.brush().setStyle(platform::BrushStyle::Solid);
  c.brush().setColor(engine::ColorDisplayBG);
  c.fillRect(buffer_.rect());
  update();
}

void TDisplayColumn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, buffer_.image());
}

void TDisplayColumn::resizeEvent(QResizeEvent*) {
  // A real size change discards the drawn bar; the column stays empty until the next drawing call.
  if (buffer_.width() == width() && buffer_.height() == height()) return;
  buffer_.setSize(width(), height());
  Erase();
}

// ---- Voice line and labels

void scrivi_nome_voce_su_display(int Part) {
  TMixerDisplay* mixer = MixerDisplay();
  // ValidPart comes before the array access, so an out-of-range part never indexes
  // Present_Channel. A part that is not present leaves the earlier text standing.
  if (!mixer || !ValidPart(Part) || engine::Present_Channel[Part] == 0) return;
  const engine::TParte& part = engine::Parte[Part];
  const std::string line = "Ch:" + std::to_string(Part) + "  " + part.Nome_Voice +
                           "  Bnk: " + std::to_string(static_cast<int>(part.Bank)) +
                           "  PgCh: " + std::to_string(static_cast<int>(part.ProgCh) + 1);
  mixer->ChannelProgram().setText(QString::fromStdString(line));
}

void Setta_label_display() {
  TMixerDisplay* mixer = MixerDisplay();
  if (!mixer) return;
  for (int p = 1; p <= engine::kParts; ++p)
    SetLabelColour(mixer->DisplayLabel(p), engine::Present_Channel[p] != 0 ? kLabelPresent : kLabelAbsent);
}

void Spegni_label_display() {
  TMixerDisplay* mixer = MixerDisplay();
  if (!mixer) return;
  for (int p = 1; p <= engine::kParts; ++p) SetLabelColour(mixer->DisplayLabel(p), kLabelAbsent);
}

// Unlike Setta_label_display, this does not grey the labels of absent parts; it only darkens those
// present. The voice line then shows the lowest-numbered part present.
void Aggiorna_label_display() {
  TMixerDisplay* mixer = MixerDisplay();
  if (!mixer) return;
  for (int p = 1; p <= engine::kParts; ++p)
    if (engine::Present_Channel[p] != 0) SetLabelColour(mixer->DisplayLabel(p), kLabelPresent);
  for (int p = 1; p <= engine::kParts; ++p) {
    if (engine::Present_Channel[p] != 0) {
      scrivi_nome_voce_su_display(p);
      break;
    }
  }
}

// ---- Columns

void Cancella_tutte_le_colonne() {
  TMixerDisplay* mixer = MixerDisplay();
  if (!mixer) return;
  for (int p = 1; p <= engine::kParts; ++p) mixer->DisBar(p).Erase();
}

void Disegna_Barre(int CC, int Part, bool Repaint) {
  TMixerDisplay* mixer = MixerDisplay();
  // The part is checked before any level array is touched.
  if (!mixer || !ValidPart(Part)) return;

  int value = 0;
  bool rising = false;
  auto level = [&](engine::Byte v, engine::Byte& last) {
    value = v;
    // The comparison must precede the store below, or no level would ever count as rising. An
    // equal level is not rising either and takes the erasing path.
    rising = value > last;
    last = v;
  };
  switch (CC) {
    case 7:
      level(engine::Parte[Part].Volume, engine::Display_Volume_Bar[Part]);
      break;
    case 91:
      level(engine::Parte[Part].Reverb, engine::Display_Reverb_Bar[Part]);
      break;
    case 93:
      level(engine::Parte[Part].Chorus, engine::Display_Chorus_Bar[Part]);
      break;
    default:
      if (CC < 127) return;
      value = 10;  // the presence mark
      rising = true;
      break;
  }

  TDisplayColumn& column = mixer->DisBar(Part);
  // After another kind of bar was shown, the caller needs Repaint: the stored level says nothing
  // about what the column holds now.
  if (Repaint) column.Erase();
  const int H = column.Buffer().height();
  // Level 160 would fill the column. At height 53, level 100 gives 33 rows, level 60 gives 20 and
  // the presence mark of 10 gives 3.
  const int r = RoundHalfEven(static_cast<double>(value) * H / 160.0);
  if (!rising && !Repaint)
    EraseAbove(column, r);
  else
    DrawBar(column, r, colors::Black, colors::Black);
}

void Disegna_Pan(int Part) {
  TMixerDisplay* mixer = MixerDisplay();
  if (!mixer || !ValidPart(Part)) return;
  TDisplayColumn& column = mixer->DisBar(Part);
  column.Erase();
  platform::Canvas& c = column.Canvas();
  const int W = c.width(), H = c.height();
  const int pan = engine::Parte[Part].Pan;
  const int mid = H / 2;
  // The factor 1.3 lets the extremes reach the column's ends: at height 53, pan 0 gives r 28 from
  // mid 26 downward, and pan 127 gives r 27 upward. Pan 64 gets a single row.
  const int r = RoundHalfEven(H * 1.3 / 160.0 * std::abs(pan - 64));
  Rect bar;
  if (pan < 64)
    bar = Rect(0, mid, W, mid + r);
  else if (pan > 64)
    bar = Rect(0, mid - r, W, mid);
  else
    bar = Rect(0, mid - 1, W, mid);
  c.brush().setStyle(platform::BrushStyle::Solid);
  c.brush().setColor(colors::Black);
  c.fillRect(bar);
  column.Show();
}

void Disegna_Barra_dinamica(int Part, int Velocity) {
  if (!engine::fDisegna_barre) return;
  // The flag blocks nested calls while a bar is being drawn. Release sets it again on every way
  // out, including the early return below.
  engine::fDisegna_barre = false;
  struct Release {
    ~Release() { engine::fDisegna_barre = true; }
  } release;

  TMixerDisplay* mixer = MixerDisplay();
  if (!mixer || mixer->AnyDisplayModeDown() || !ValidPart(Part)) return;
  // The limit keeps the value within the byte stored at the end. Velocity 0 after a higher one
  // clears the whole column.
  Velocity = std::clamp(Velocity, 0, 255);
  TDisplayColumn& column = mixer->DisBar(Part);
  const int H = column.Buffer().height();
  const int r = RoundHalfEven(static_cast<double>(Velocity) * H / 160.0);
  if (Velocity >= engine::Display_Dinamic_Bar[Part])
    DrawBar(column, r, engine::ColorDisplayBAR, colors::Black);
  else
    EraseAbove(column, r);
  engine::Display_Dinamic_Bar[Part] = static_cast<engine::Byte>(Velocity);
}

// ---- Curves

std::vector<Point> ADSRPoints(int A, int D, int S, int R, int W, int H) {
  const int yBase = H - 3, xMax = W - 3;
  const int x1 = RoundHalfEven(A * 32.0 / 127.0) + 3;
  const int y = RoundHalfEven((127 - S) * 48.0 / 127.0) + 15;
  const int dx1 = RoundHalfEven((127.0 - S) * D * 32.0 / 16129.0);
  const int dx2 = RoundHalfEven(static_cast<double>(R) * S * 32.0 / 16129.0);
  return {{3, yBase}, {x1, 15}, {x1 + dx1, y}, {xMax - dx2, y}, {xMax, yBase}};
}

// C slides the whole corner sideways, from x 21 at 0 to 101 at 127, and Q lifts the peak by up to
// 20 pixels. C 64 with Q 127 peaks at x 79, y 8.
std::vector<Point> TVFPoints(int C, int Q, int /*W*/, int H) {
  const int x1 = RoundHalfEven(C * 80.0 / 127.0) + 21;
  const int dy = RoundHalfEven(Q * 20.0 / 127.0);
  return {{3, 28}, {x1, 28}, {x1 + 18, 28 - dy}, {x1 + 36, H - 3}};
}

// L sets the length of the flat start, P the height of the swings and V their spacing: 26 pixels
// at V 0, 6 at V 127. The number of swings is fixed and does not follow the width.
std::vector<Point> LFOPoints(int V, int P, int L, int /*W*/, int H) {
  const int yMid = H / 2 + 2;
  const int x0 = RoundHalfEven(L * 32.0 / 127.0) + 3;
  const int dy = RoundHalfEven(P * 20.0 / 127.0);
  const int dx = RoundHalfEven((127 - V) * 20.0 / 127.0) + 6;
  std::vector<Point> points{{3, yMid}, {x0, yMid}};
  for (int k = 1; k <= 14; ++k) points.push_back({x0 + k * dx, k % 2 == 1 ? yMid - dy : yMid + dy});
  return points;
}

// The fill removes the previous curve, so an empty list leaves a blank canvas. The line uses
// whatever pen the caller has set.
void PaintCurve(platform::Canvas& canvas, platform::Colour background, const std::vector<Point>& points) {
  canvas.brush().setStyle(platform::BrushStyle::Solid);
  canvas.brush().setColor(background);
  canvas.fillRect(Rect(0, 0, canvas.width(), canvas.height()));
  if (points.empty()) return;
  canvas.moveTo(points.front().x, points.front().y);
  for (std::size_t i = 1; i < points.size(); ++i) canvas.lineTo(points[i].x, points[i].y);
}

}  // namespace editors

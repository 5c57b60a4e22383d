/*
 * Draws a borderless window from a generated picture with two labels lying on it. The constructor
 * builds the panel, the labels and their click handlers; MakeSplash then sizes, centres and paints
 * the window for start-up, and showEvent writes the version in at each showing. The two size
 * constants govern both the drawn picture and the panel that carries it, so the two stay equal.
 */
#include "shell/Splash.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "kit/KitControls.h"
#include "kit/KitFormExt.h"
#include "kit/KitGraph.h"
#include "shell/FileHistory.h"

namespace shell {
namespace {

constexpr int kPictureWidth = 420;
constexpr int kPictureHeight = 240;

// A label that reports a click.
class ClickLabel : public QLabel {
 public:
  ClickLabel(std::function<void()> onClick, QWidget* parent) : QLabel(parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Counts as a click when the left button is let go inside the label, so dragging off it
    // cancels. An empty callback is skipped.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

TSplashForm::TSplashForm(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
  setObjectName("SplashForm");
  // The client: a white panel without a frame, showing the picture at its
  // own size; the labels lie on it.
  KitPanelFill1 = new kit::TKitPanelFill(this);
  KitPanelFill1->setObjectName("KitPanelFill1");
  KitPanelFill1->setColor(platform::colors::White);
  kit::TKitBevel& bevel = KitPanelFill1->Bevel();
  bevel.SetMode(kit::TKitBevelMode::bmCustom);
  bevel.SetBevelWidthInner(0);
  bevel.SetBevelWidthOuter(0);
  bevel.SetBorderWidth(0);
  bevel.SetBorderSides({});
  bevel.SetEdgeStyle(kit::TKitEdgeStyle::etBump);
  bevel.SetStandardStyle(kit::TKitBorderStyle::lsNone);
  kit::TKitFillObject& fill = KitPanelFill1->FillObject();
  fill.SetFillStyle(kit::TKitFillStyle::sfBitmap);
  fill.SetTileMode(kit::TKitTileMode::tmNone);
  fill.SetBitmap(SplashPicture());
  KitPanelFill1->SetTransparentBorder(true);
  KitPanelFill1->setFixedSize(kPictureWidth, kPictureHeight);
  KitPanelFill1->OnClick = [this](platform::Control&) { KitPanelFill1Click(); };
  auto* inner = new QVBoxLayout(KitPanelFill1);
  // The stretch pushes both labels to the bottom, clear of the title, which SplashPicture centres
  // in the upper two thirds.
  inner->addStretch();
  Label1 = new QLabel(KitPanelFill1);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setStyleSheet("color: white;");
  // The version text lets the mouse through to the panel beneath, so a click on it closes the
  // window too.
  Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
  inner->addWidget(Label1);
  Label10 = new ClickLabel([this] { Label10Click(); }, KitPanelFill1);
  Label10->setObjectName("Label10");
  Label10->setAlignment(Qt::AlignCenter);
  Label10->setStyleSheet("color: rgb(170, 200, 255); text-decoration: underline;");
  Label10->setText(kMakerHomePage);
  inner->addWidget(Label10);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(3, 3, 3, 3);  // the border
  outer->addWidget(KitPanelFill1);

  KitForm1 = kit::KitPlaceFormExtension(*this, "SplashForm");
}

platform::Bitmap TSplashForm::SplashPicture() {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient shade(0, 0, 0, kPictureHeight);
  shade.setColorAt(0, QColor(24, 32, 64));
  shade.setColorAt(1, QColor(120, 30, 20));
  p.fillRect(image.rect(), shade);
  p.setPen(QColor(240, 200, 120));
  QFont f = QApplication::font();
  f.setPointSize(20);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, kPictureWidth, kPictureHeight * 2 / 3), Qt::AlignCenter, kApplicationTitle);
  // Ended before the image is handed on, so that no painter is still active on it when the bitmap
  // is made.
  p.end();
  return platform::Bitmap(image);
}

void TSplashForm::MakeSplash() {
  // The size must be settled first, because the centring below subtracts half of it.
  adjustSize();
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  // Paints at once instead of waiting for the event loop, which may not be running yet during
  // start-up.
  repaint();
}

void TSplashForm::showEvent(QShowEvent* event) {
  Label1->setText(kVersion);
  QDialog::showEvent(event);
}

void TSplashForm::KitPanelFill1Click() {
  close();
}

void TSplashForm::Label10Click() {
  OpenWebPage(kMakerHomePage);
}

}  // namespace shell

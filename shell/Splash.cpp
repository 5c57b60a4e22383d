#include "shell/Splash.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/Main.h"

namespace shell {
namespace {

// The picture: a dark gradient with the product's name; reports a click.
class SplashPicture : public QWidget {
 public:
  explicit SplashPicture(std::function<void()> onClick, QWidget* parent)
      : QWidget(parent), onClick_(std::move(onClick)) {
    setObjectName("KitPanelFill1");
    setMinimumSize(420, 240);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor(24, 32, 64));
    fill.setColorAt(1, QColor(120, 30, 20));
    p.fillRect(rect(), fill);
    p.setPen(QColor(240, 200, 120));
    QFont f = font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 0, 0, -height() / 3), Qt::AlignCenter, kApplicationTitle);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

// A label that reports a click.
class ClickLabel : public QLabel {
 public:
  ClickLabel(std::function<void()> onClick, QWidget* parent) : QLabel(parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

TSplashForm::TSplashForm(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
  setObjectName("SplashForm");
  KitPanelFill1 = new SplashPicture([this] { KitPanelFill1Click(); }, this);
  auto* inner = new QVBoxLayout(KitPanelFill1);
  inner->addStretch();
  Label1 = new QLabel(KitPanelFill1);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setStyleSheet("color: white;");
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
}

void TSplashForm::MakeSplash() {
  adjustSize();
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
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
  if (OpenWebPage) OpenWebPage(kMakerHomePage);
}

}  // namespace shell

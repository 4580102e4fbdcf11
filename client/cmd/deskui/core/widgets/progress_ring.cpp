/*
 * Paints a turning three-quarter arc and offers a button that swaps its label for that arc while
 * busy. The animation only asks for repaints and runs while the ring is shown; the angle itself is
 * computed from the clock at paint time, so rings painted together stand at the same angle.
 */
#include "core/widgets/progress_ring.h"

#include "core/async/clock.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"

#include <QPainter>
#include <QVariantAnimation>

namespace core::widgets {

namespace {

constexpr qint64 kTurnMs = 1000;

}  // namespace

ProgressRing::ProgressRing(int size, bool onPrimary, QWidget* parent)
    : QWidget(parent), onPrimary_(onPrimary), frames_(new QVariantAnimation(this)) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  frames_->setStartValue(0.0);
  frames_->setEndValue(1.0);
  frames_->setDuration(static_cast<int>(kTurnMs));
  frames_->setLoopCount(-1);
  connect(frames_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

ProgressRing::~ProgressRing() { frames_->stop(); }

void ProgressRing::setStroke(qreal width) {
  stroke_ = width;
  update();
}

void ProgressRing::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  frames_->start();
}

void ProgressRing::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  frames_->stop();
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme::ThemeContextX::scheme(this);
  // Without a set stroke, a ring of 18 gets a pen of 2 and one of 36 a pen of 4.
  const qreal pen = stroke_ > 0 ? stroke_ : std::max<qreal>(2.0, width() / 9.0);
  const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
  const qint64 run = async::elapsed().count() % kTurnMs;
  // Qt counts sixteenths of a degree anticlockwise from three o'clock. At run 0 the arc starts at
  // 1440, the top; at 250 ms it starts at 1440 - 1440 = 0, a quarter turn clockwise.
  const int start = 90 * 16 - static_cast<int>(run * 360 * 16 / kTurnMs);
  painter.setPen(QPen(theme::toQColor(onPrimary_ ? scheme.onPrimary : scheme.primary), pen, Qt::SolidLine, Qt::RoundCap));
  painter.drawArc(box, start, -270 * 16);
}

BusyButton::BusyButton(const QString& text, QWidget* parent) : QPushButton(parent) {
  ring_ = new ProgressRing(18, false, this);
  ring_->hide();
  setLabel(text);
}

void BusyButton::setLabel(const QString& text) {
  label_ = text;
  setAccessibleName(text);
  // While busy the text stays empty; setBusy(false) puts the new label_ up.
  if (!busy_) {
    setText(text);
  }
  updateGeometry();
}

void BusyButton::setBusy(bool busy) {
  if (busy_ == busy) {
    // A repeated call must stop here, or restMinimumWidth_ would be overwritten with the widened
    // value.
    return;
  }
  busy_ = busy;
  // The ring takes the filled button's foreground colour.
  const bool filled = property("variant").toString() == QLatin1String("filled") ||
                      property("variant").toString() == QLatin1String("danger");
  // A ring's colour is fixed at construction, so a new one picks up the current variant.
  delete ring_;
  ring_ = new ProgressRing(18, filled, this);
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
  ring_->setVisible(busy);
  // Keeps the width the label gave, so the button does not shrink while busy.
  if (busy) {
    restMinimumWidth_ = minimumWidth();
    // Measured before setText empties the label, while sizeHint still includes it.
    setMinimumWidth(std::max(minimumWidth(), sizeHint().width()));
  } else {
    setMinimumWidth(restMinimumWidth_);
  }
  setText(busy ? QString() : label_);
}

void BusyButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

}  // namespace core::widgets

#include "features/settings/presentation/widgets/busy_spinner.h"

#include "core/theme/reduced_motion.h"
#include "core/theme/theme_context.h"

#include <QPainter>

namespace features::settings {

BusySpinner::BusySpinner(int size, double stroke, QWidget* parent) : QWidget(parent), size_(size), stroke_(stroke) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusySpinner::setColourOnPrimary(bool onPrimary) {
  onPrimary_ = onPrimary;
  update();
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  QPen pen(core::theme::toQColor(onPrimary_ ? scheme.onPrimary : scheme.primary), stroke_);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const double inset = stroke_ / 2 + 1;
  const QRectF ring = QRectF(0, 0, size_, size_).adjusted(inset, inset, -inset, -inset);
  painter.drawArc(ring, -angle_ * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (core::theme::reducedMotion()) {
    return;
  }
  timer_ = core::async::periodic(std::chrono::milliseconds(33), [this] {
    angle_ = (angle_ + 12) % 360;
    update();
  });
}

void BusySpinner::hideEvent(QHideEvent* event) {
  timer_.cancel();
  QWidget::hideEvent(event);
}

}  // namespace features::settings

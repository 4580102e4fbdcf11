/*
 * Paints a push button with an icon and a label whose colours blend between an unselected and a
 * selected look. setSelected moves fill_ between 0 and 1, at once or through a tween, and
 * paintEvent derives the colours from it. Size hints and painting share the same icon size, gap
 * and medium font weight, and must stay in step.
 */
#include "features/tools/convert/presentation/widgets/channel_option.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/reduced_motion.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"

#include <QPainter>

#include <chrono>

namespace features::convert_tools {

namespace {

// Blends each channel, alpha included, in a straight line: t = 0 gives from, t = 1 gives to.
QColor mix(const QColor& from, const QColor& to, double t) {
  const auto at = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(static_cast<float>(at(from.redF(), to.redF())), static_cast<float>(at(from.greenF(), to.greenF())),
                          static_cast<float>(at(from.blueF(), to.blueF())), static_cast<float>(at(from.alphaF(), to.alphaF())));
}

constexpr int kIcon = 20;
constexpr int kGap = 8;

}  // namespace

ChannelOption::ChannelOption(int channels, QString icon, QWidget* parent)
    : QPushButton(parent), channels_(channels), icon_(std::move(icon)) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  core::theme::setTextRole(this, core::theme::TextRole::labelLarge);
}

void ChannelOption::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  setAccessibleName(label);
  // The label's width is part of sizeHint, so the layout has to ask again.
  updateGeometry();
  update();
}

void ChannelOption::setSelected(bool selected) {
  const double target = selected ? 1 : 0;
  if (shownOnce_ && isChecked() == selected) return;
  setChecked(selected);
  // The first call jumps to its end state, so a new button does not animate on appearing. Stopping
  // the tween keeps a running one from overwriting fill_.
  if (!shownOnce_ || core::theme::reducedMotion()) {
    shownOnce_ = true;
    tween_.stop();
    fill_ = target;
    update();
    return;
  }
  // Starts from the colour now shown, so a reversal midway does not jump: from 0.4 towards 1, half
  // the time gives 0.7.
  const double from = fill_;
  tween_.start(std::chrono::milliseconds(200), [this, from, target](double t) {
    fill_ = from + (target - from) * t;
    update();
  });
}

QSize ChannelOption::sizeHint() const {
  QFont medium = font();
  medium.setWeight(QFont::Medium);
  const int text = QFontMetrics(medium).horizontalAdvance(label_);
  // A label 50 wide gives 20 + 8 + 50 + 32 = 110.
  return {kIcon + kGap + text + 32, 48};
}

QSize ChannelOption::minimumSizeHint() const { return {kIcon + 24, 48}; }

void ChannelOption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor fill = mix(toneColor(this, Tone::surfaceHighest), toneColor(this, Tone::primary), fill_);
  const QColor border = mix(toneColor(this, Tone::outline, 0.3), toneColor(this, Tone::primary), fill_);
  const QColor content = mix(toneColor(this, Tone::onSurface), toneColor(this, Tone::onPrimary), fill_);
  // Half a pixel inwards keeps the one-pixel border inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 12, 12);
  if (hasFocus()) {
    // The focus ring changes colour at half fill, to stand out from the background.
    painter.setPen(QPen(toneColor(this, fill_ > 0.5 ? Tone::onPrimary : Tone::primary), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), 10, 10);
  }
  QFont medium = font();
  medium.setWeight(QFont::Medium);
  const QFontMetrics metrics(medium);
  // At width 110 this leaves 58, enough for that 50-wide label; at the minimum of 44 it is -8,
  // hence the clamp to 0.
  const int available = width() - 24 - kIcon - kGap;
  const QString text = metrics.elidedText(label_, Qt::ElideRight, std::max(0, available));
  const int contentWidth = kIcon + kGap + metrics.horizontalAdvance(text);
  // Centres icon and shortened text as one block.
  const double left = (width() - contentWidth) / 2.0;
  core::theme::MaterialIcons::paint(painter, QRectF(left, (height() - kIcon) / 2.0, kIcon, kIcon), icon_, content);
  painter.setFont(medium);
  painter.setPen(content);
  painter.drawText(QRectF(left + kIcon + kGap, 0, width() - left - kIcon - kGap, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

}  // namespace features::convert_tools

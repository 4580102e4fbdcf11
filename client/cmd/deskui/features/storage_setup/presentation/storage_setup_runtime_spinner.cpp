/*
 * Draws a turning icon whose angle comes from the clock, not from the animation. The constructor
 * records a start time and runs an endless animation that only requests repaints; each paint then
 * works out the angle from the time elapsed. Late or skipped frames make the turn coarser but
 * never slower.
 */
#include "features/storage_setup/presentation/storage_setup_runtime_spinner.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"

#include <QPainter>
#include <QVariantAnimation>

namespace features::storage_setup {

StorageSetupRuntimeSpinner::StorageSetupRuntimeSpinner(QWidget* parent)
    : QWidget(parent), start_(core::async::elapsed()), frames_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("storage_setup_runtime_spinner"));
  setFixedSize(kIconSize, kIconSize);
  frames_->setStartValue(0.0);
  frames_->setEndValue(1.0);
  frames_->setDuration(static_cast<int>(kTurnDuration.count()));
  frames_->setLoopCount(-1);
  connect(frames_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  frames_->start();
}

StorageSetupRuntimeSpinner::~StorageSetupRuntimeSpinner() { frames_->stop(); }

double StorageSetupRuntimeSpinner::turns() const {
  // The remainder keeps only the current turn: 3000 ms after the start, 3000 % 1200 = 600 and 600
  // / 1200 gives 0.5, or 180 degrees. The result stays below 1.
  const auto run = (core::async::elapsed() - start_).count() % kTurnDuration.count();
  return static_cast<double>(run) / static_cast<double>(kTurnDuration.count());
}

void StorageSetupRuntimeSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPointF centre = QRectF(rect()).center();
  // Rotation is about the origin, so the origin moves to the centre first and back afterwards.
  painter.translate(centre);
  painter.rotate(angleDegrees());
  painter.translate(-centre);
  // The colour is read on every frame, so a theme switch recolours without restarting the turn.
  core::theme::MaterialIcons::paint(painter, QRectF(rect()), QStringLiteral("sync_rounded"),
                                    core::theme::toQColor(core::theme::ThemeContextX::scheme(this).primary));
}

}  // namespace features::storage_setup

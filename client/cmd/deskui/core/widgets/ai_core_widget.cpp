#include "core/widgets/ai_core_widget.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_manager.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace core::widgets {

namespace {
using core::theme::toQColor;
using core::theme::withOpacity;
constexpr std::chrono::microseconds kFullDuration(20'000'000);
}  // namespace

AiCoreWidget::AiCoreWidget(AiCoreState state, double intensity, int size, const QString& semanticLabel, QWidget* parent)
    : QWidget(parent), state_(state), intensity_(intensity), size_(size), semanticLabel_(semanticLabel) {
  setObjectName(QStringLiteral("ai_core"));
  setFixedSize(size, size);
  refreshLabel();
  core::theme::onThemeChange(this, [this] {
    refreshLabel();
    if (isVisible()) {
      play(false);
    }
  });
}

void AiCoreWidget::refreshLabel() {
  setAccessibleName(semanticLabel_.isEmpty() ? aiCorePresentationOf(this, state_).label : semanticLabel_);
}

void AiCoreWidget::setState(AiCoreState state) {
  const bool restart = !played_ || state != state_;
  state_ = state;
  refreshLabel();
  play(restart);
}

void AiCoreWidget::setIntensity(double intensity) {
  intensity_ = intensity;
  play(false);
}

void AiCoreWidget::play(bool restart) {
  timer_.cancel();
  const auto& manager = core::theme::ThemeManager::instance();
  played_ = true;
  if (!aiCoreAnimates(state_, manager.animationsDisabled(), manager.highContrast())) {
    progress_ = 0;  // the first frame, still
    update();
    return;
  }
  if (restart) {
    progress_ = 0;
  }
  startProgress_ = progress_;
  started_ = core::async::clock().elapsed();
  const AiCoreSegment segment = aiCoreSegmentOf(state_);
  const double end = segment.endFrame / kAiCoreTimelineFrames;
  const double playMs = aiCorePlayTime(state_, intensity_, kFullDuration).count() / 1000.0;
  QPointer<AiCoreWidget> self(this);
  timer_ = core::async::clock().schedule(core::async::Duration(0), core::async::Duration(33), [self, segment, end, playMs] {
    if (!self) {
      return;
    }
    const double t = static_cast<double>((core::async::clock().elapsed() - self->started_).count());
    if (segment.loops) {
      self->progress_ = end * std::fmod(t, playMs) / playMs;
    } else {
      const double f = std::min(1.0, t / playMs);
      self->progress_ = self->startProgress_ + (end - self->startProgress_) * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(f);
      if (f >= 1.0) {
        self->timer_.cancel();
      }
    }
    self->update();
  });
}

void AiCoreWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  play(!played_);
}

void AiCoreWidget::hideEvent(QHideEvent* event) {
  timer_.cancel();
  QWidget::hideEvent(event);
}

bool AiCoreWidget::drawsAnimationAsset() const {
  const auto& manager = core::theme::ThemeManager::instance();
  return lottie_ && aiCoreAnimates(state_, manager.animationsDisabled(), manager.highContrast());
}

void AiCoreWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size_;
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const auto& manager = core::theme::ThemeManager::instance();
  const bool highContrast = manager.highContrast();
  const AiCorePresentation look = aiCorePresentationOf(this, state_);
  const QRectF square(0, 0, s, s);
  QPainterPath tile;
  tile.addRoundedRect(square, 0.22 * s, 0.22 * s);

  if (state_ != AiCoreState::unavailable && !manager.animationsDisabled() && !highContrast) {
    // The glow: the state colour fading out from the centre.
    QRadialGradient glow(square.center(), s * 0.62);
    const double opacity = 0.18 + 0.22 * std::clamp(intensity_, 0.0, 1.0);
    glow.setColorAt(0.55, toQColor(withOpacity(look.color, opacity)));
    glow.setColorAt(1.0, toQColor(withOpacity(look.color, 0)));
    p.fillRect(square, glow);
  }
  // The brand layer: the chip mark on a raised tile.
  p.fillPath(tile, toQColor(highContrast ? scheme.surfaceContainer : scheme.surfaceContainerHigh));
  const double mark = s * 0.46;
  core::theme::MaterialIcons::paint(p, QRectF((s - mark) / 2, (s - mark) / 2, mark, mark), QStringLiteral("memory"),
                                    toQColor(scheme.primary));
  if (drawsAnimationAsset()) {
    // The pulsing ring from the bundled animation, tinted in the state's colour.
    QImage ring = lottie_->render(progress_, QSize(size_, size_));
    QPainter tint(&ring);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(ring.rect(), toQColor(look.color));
    tint.end();
    p.drawImage(QPointF(0, 0), ring);
  }
  if (!highContrast) {
    // The animation layer: signal dots beside and below the chip, and the heat glow.
    const double dot = std::max(2.0, s * 0.035);
    const QColor lit = toQColor(look.color);
    auto drawDot = [&](QPointF c, int opacityPercent) {
      if (opacityPercent <= 0) {
        return;
      }
      QColor color = lit;
      color.setAlphaF(opacityPercent / 100.0);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(c, dot, dot);
    };
    for (int k = 1; k <= 4; ++k) {
      const double y = s * (0.32 + 0.12 * (k - 1));
      drawDot({s * 0.12, y}, aiCoreLeftDotOpacity(state_, k, progress_));
      drawDot({s * 0.88, y}, aiCoreRightDotOpacity(state_, k, progress_));
    }
    for (int k = 1; k <= 8; ++k) {
      drawDot({s * (0.22 + 0.08 * (k - 1)), s * 0.86}, aiCoreBottomDotOpacity(state_, k, intensity_));
    }
    const int heat = aiCoreHeatGlowOpacity(intensity_);
    if (heat > 0) {
      QColor h = toQColor(aiCoreHeatColor(intensity_));
      h.setAlphaF(heat / 100.0 * 0.6);
      p.setPen(QPen(h, std::max(1.5, s * 0.02)));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF((s - mark) / 2, (s - mark) / 2, mark, mark).adjusted(-s * 0.03, -s * 0.03, s * 0.03, s * 0.03),
                        s * 0.08, s * 0.08);
    }
  }
  // The state badge at the bottom-right corner.
  const double pad = 0.035 * s;
  const double iconSize = 0.25 * s;
  const double d = iconSize + 2 * pad;
  const QRectF badge(s - d - 1, s - d - 1, d, d);
  p.setPen(QPen(toQColor(look.color), 1));
  p.setBrush(toQColor(scheme.surfaceContainer));
  p.drawEllipse(badge);
  core::theme::MaterialIcons::paint(p, badge.adjusted(pad, pad, -pad, -pad), look.icon, toQColor(look.color));
}

}  // namespace core::widgets

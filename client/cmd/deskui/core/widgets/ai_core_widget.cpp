/*
 * Paints a square emblem in layers, from the glow through the brand and an animation frame to the
 * state badge, and moves the animation on by clock ticks. The first show schedules the loading of
 * the animation, which then calls play(). play() starts a timer whose ticks write progress_ and
 * ask for a repaint, and paintEvent() reads progress_ for the frame and its layer values. Changes
 * of state, intensity or theme go through play() again, which decides between restarting and
 * carrying on.
 */
#include "core/widgets/ai_core_widget.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_manager.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace core::widgets {

namespace {

using core::theme::toQColor;
using core::theme::withOpacity;

constexpr const char* kBrandImagePath = ":/assets/branding/app_icon.png";
constexpr const char* kBrandSvgPath = ":/assets/branding/ai_core/source/ai_core.svg";

// Loaded on first use and then shared by all emblems; a failed load leaves a null image, which
// drawsBrandFallback() tests.
const QImage& brandImage() {
  static const QImage image(QString::fromLatin1(kBrandImagePath));
  return image;
}

QSvgRenderer& brandSvg() {
  static QSvgRenderer renderer(QString::fromLatin1(kBrandSvgPath));
  return renderer;
}

// Three box passes over the alpha of a padded canvas: close to a Gaussian of that sigma.
void blurAlpha(std::vector<float>& alpha, int edge, double sigma) {
  // Three box passes of width w add up to a variance of (w² - 1) / 4, so w = sqrt(4σ² + 1), and
  // the radius is about half of that. A sigma of 10 gives radius 10, a box of 21 pixels.
  const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(4 * sigma * sigma + 1) / 2)));
  std::vector<float> line(static_cast<std::size_t>(edge));
  const auto pass = [&](bool rows) {
    for (int a = 0; a < edge; ++a) {
      const auto at = [&](int b) -> float& {
        return alpha[static_cast<std::size_t>(rows ? a * edge + b : b * edge + a)];
      };
      float sum = 0;
      // The first window, centred on pixel 0; places outside the canvas count as 0, so alpha fades
      // towards the border.
      for (int b = -radius; b <= radius; ++b) {
        sum += b >= 0 && b < edge ? at(b) : 0;
      }
      for (int b = 0; b < edge; ++b) {
        // Results go to a separate line first, because the sliding sum still has to subtract the
        // unblurred values behind it.
        line[static_cast<std::size_t>(b)] = sum / static_cast<float>(2 * radius + 1);
        const int out = b - radius;
        const int in = b + radius + 1;
        // Moves the window one pixel by adding the entering value and dropping the leaving one, so
        // the cost does not grow with the radius.
        sum += (in < edge ? at(in) : 0) - (out >= 0 ? at(out) : 0);
      }
      for (int b = 0; b < edge; ++b) {
        at(b) = line[static_cast<std::size_t>(b)];
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
}

}  // namespace

AiCoreWidget::AiCoreWidget(AiCoreState state, double intensity, int size, const QString& semanticLabel, QWidget* parent,
                           AiCoreBrandSource brandSource)
    : QWidget(parent),
      state_(state),
      intensity_(intensity),
      size_(size),
      semanticLabel_(semanticLabel),
      brandSource_(brandSource) {
  setObjectName(QStringLiteral("ai_core"));
  setFixedSize(size, size);
  refreshLabel();
  // A change of theme or of the accessibility wishes plays again from the current frame.
  core::theme::onThemeChange(this, [this] {
    refreshLabel();
    // A hidden emblem does not start a timer here; showEvent() plays when it appears again.
    if (controllerMade_ && isVisible()) {
      play();
    }
  });
}

void AiCoreWidget::refreshLabel() {
  setAccessibleName(semanticLabel_.isEmpty() ? aiCorePresentationOf(this, state_).label : semanticLabel_);
}

// state_ is set first because both the label and play() read it. play() compares it with
// lastPlayed_, so setting the same state again carries on instead of starting over.
void AiCoreWidget::setState(AiCoreState state) {
  state_ = state;
  refreshLabel();
  if (controllerMade_) {
    play();
  }
  update();
}

void AiCoreWidget::setIntensity(double intensity) {
  intensity_ = intensity;
  if (controllerMade_) {
    play();
  }
  update();
}

void AiCoreWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!controllerMade_) {
    controllerMade_ = true;
    // The asset loads after the first frame, which shows the brand alone.
    QPointer<AiCoreWidget> self(this);
    // The zero delay lets the show finish first. The emblem may be destroyed before the callback
    // runs, hence the guarded pointer.
    loading_ = core::async::clock().schedule(core::async::Duration(0), std::nullopt, [self] {
      if (self) {
        self->attachAnimation();
      }
    });
  } else if (lottie_) {
    // Shown again after hiding: progress_ was kept, so the animation resumes where it stopped.
    play();
  }
}

void AiCoreWidget::hideEvent(QHideEvent* event) {
  timer_.cancel();
  QWidget::hideEvent(event);
}

void AiCoreWidget::attachAnimation() {
  lottie_ = AiCoreLottie::bundled();
  if (!lottie_) {
    return;  // no animation layer; the emblem stays still
  }
  // Must be set before play(), which works out the play time from it.
  fullDuration_ = lottie_->duration();
  play();
}

void AiCoreWidget::play() {
  if (!lottie_) {
    return;
  }
  // Decided before lastPlayed_ is overwritten, otherwise a new state would never be noticed.
  const bool restart = !played_ || state_ != lastPlayed_;
  lastPlayed_ = state_;
  timer_.cancel();
  played_ = true;
  const auto& manager = core::theme::ThemeManager::instance();
  if (!aiCoreAnimates(state_, manager.animationsDisabled(), manager.highContrast())) {
    progress_ = 0;  // the first frame, still
    update();
    return;
  }
  if (restart) {
    progress_ = 0;
  }
  // Ticks compute the progress from this start point and the elapsed time, not by adding steps, so
  // a late tick does not slow the animation down.
  startProgress_ = progress_;
  started_ = core::async::clock().elapsed();
  const AiCoreSegment segment = aiCoreSegmentOf(state_);
  const double end = segment.endFrame / kAiCoreTimelineFrames;
  const double playMs = static_cast<double>(aiCorePlayTime(state_, intensity_, fullDuration_).count()) / 1000.0;
  QPointer<AiCoreWidget> self(this);
  // One tick per frame of the asset's 30 frames a second.
  timer_ = core::async::clock().schedule(core::async::Duration(0), core::async::Duration(33), [self, segment, end, playMs] {
    if (!self) {
      return;
    }
    const double t = static_cast<double>((core::async::clock().elapsed() - self->started_).count());
    if (segment.loops) {
      // Repeats from 0 to the segment's end, carrying on from where the last play left off.
      self->progress_ = std::fmod(self->startProgress_ + end * t / playMs, end);
    } else {
      // Capping at 1 makes the last tick land on the end frame even when it comes late. The easing
      // is symmetric, so at half the play time the progress is halfway there.
      const double f = std::min(1.0, t / playMs);
      self->progress_ =
          self->startProgress_ + (end - self->startProgress_) * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(f);
      if (f >= 1.0) {
        self->timer_.cancel();
      }
    }
    self->update();
  });
}

bool AiCoreWidget::drawsAnimationAsset() const {
  return lottie_ && !core::theme::ThemeManager::instance().highContrast();
}

// High contrast forces the fallback even when the brand loaded well; otherwise it stands in for an
// image or SVG that did not load.
bool AiCoreWidget::drawsBrandFallback() const {
  if (core::theme::ThemeManager::instance().highContrast()) {
    return true;
  }
  return brandSource_ == AiCoreBrandSource::raster ? brandImage().isNull() : !brandSvg().isValid();
}

void AiCoreWidget::paintBrand(QPainter& painter, bool highContrast) {
  const double s = size_;
  if (drawsBrandFallback()) {
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, s, s), 0.22 * s, 0.22 * s);
    // In high contrast paintEvent() has already filled the tile with its own colour.
    if (!highContrast) {
      painter.fillPath(tile, toQColor(scheme.surfaceContainerHigh));
    }
    const double mark = s * 0.46;
    core::theme::MaterialIcons::paint(painter, QRectF((s - mark) / 2, (s - mark) / 2, mark, mark),
                                      QStringLiteral("memory"), toQColor(scheme.primary));
    return;
  }
  const double ratio = devicePixelRatioF();
  const QSize pixels(static_cast<int>(std::ceil(s * ratio)), static_cast<int>(std::ceil(s * ratio)));
  // The brand is kept scaled in device pixels, so size 96 at a ratio of 1.5 needs 144 × 144 and a
  // move to another screen can call for a new picture.
  if (brand_.size() != pixels) {
    if (brandSource_ == AiCoreBrandSource::raster) {
      brand_ = brandImage().scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
      brand_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      brand_.fill(Qt::transparent);
      QPainter svg(&brand_);
      const QSizeF fit = QSizeF(brandSvg().defaultSize()).scaled(QSizeF(pixels), Qt::KeepAspectRatio);
      brandSvg().render(&svg, QRectF(QPointF((pixels.width() - fit.width()) / 2, (pixels.height() - fit.height()) / 2), fit));
    }
    brand_.setDevicePixelRatio(ratio);
  }
  // Back to logical units, since the image may be narrower or lower than the square after keeping
  // its aspect ratio and is centred by this size.
  const QSizeF drawn = QSizeF(brand_.size()) / ratio;
  painter.drawImage(QPointF((s - drawn.width()) / 2, (s - drawn.height()) / 2), brand_);
}

// The blur is costly, so its result stays in glow_ and is made again when the key built from
// colour, opacity, size and pixel ratio changes.
void AiCoreWidget::paintGlow(QPainter& painter, core::theme::Argb color) {
  // One shadow in the state's colour: the square drawn in by 0.08 × s and blurred by 0.24 × s.
  // The view keeps to its rounded square, so the glow shows where the brand image leaves room.
  const double s = size_;
  const double opacity = 0.18 + 0.22 * std::clamp(intensity_, 0.0, 1.0);
  const quint64 key = (static_cast<quint64>(color) << 32) ^ (static_cast<quint64>(std::lround(opacity * 1000)) << 16) ^
                      static_cast<quint64>(size_) ^ (static_cast<quint64>(devicePixelRatioF() * 4) << 12);
  if (glow_.isNull() || key != glowKey_) {
    glowKey_ = key;
    const double ratio = devicePixelRatioF();
    const int edge = static_cast<int>(std::ceil(s * ratio));
    const double sigma = 0.24 * s * ratio * 0.57735 + 0.5;  // blur radius to sigma, as box shadows do
    // Room for the blur to fade out beyond the square. For size 96 at ratio 1, sigma is about
    // 13.8, the padding 42 and the canvas 180.
    const int pad = static_cast<int>(std::ceil(3 * sigma));
    const int canvas = edge + 2 * pad;
    QImage shape(canvas, canvas, QImage::Format_Alpha8);
    shape.fill(0);
    {
      // The inner block ends this painter before the pixels are read below.
      QPainter p(&shape);
      p.setRenderHint(QPainter::Antialiasing);
      const double inset = 0.08 * s * ratio;
      // The corner radius shrinks with the inset, from 0.22 × s to 0.14 × s, so the corners stay
      // concentric with the tile's.
      const double radius = std::max(0.0, 0.22 * s - 0.08 * s) * ratio;
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(pad + inset, pad + inset, edge - 2 * inset, edge - 2 * inset), radius, radius);
    }
    std::vector<float> alpha(static_cast<std::size_t>(canvas) * static_cast<std::size_t>(canvas));
    for (int y = 0; y < canvas; ++y) {
      const uchar* row = shape.constScanLine(y);
      for (int x = 0; x < canvas; ++x) {
        alpha[static_cast<std::size_t>(y * canvas + x)] = row[x] / 255.0F;
      }
    }
    blurAlpha(alpha, canvas, sigma);
    glow_ = QImage(edge, edge, QImage::Format_ARGB32_Premultiplied);
    const QColor tint = toQColor(color);
    for (int y = 0; y < edge; ++y) {
      auto* row = reinterpret_cast<QRgb*>(glow_.scanLine(y));
      for (int x = 0; x < edge; ++x) {
        // Skips the padding and keeps the middle part, which has the emblem's own size.
        const double a = alpha[static_cast<std::size_t>((y + pad) * canvas + x + pad)] * opacity;
        // The image format stores premultiplied colours, so the tint has to be multiplied by its
        // alpha.
        row[x] = qPremultiply(qRgba(tint.red(), tint.green(), tint.blue(), static_cast<int>(std::lround(a * 255))));
      }
    }
    glow_.setDevicePixelRatio(ratio);
  }
  // Saved and restored so that the clip does not cut the layers painted afterwards.
  painter.save();
  QPainterPath tile;
  tile.addRoundedRect(QRectF(0, 0, s, s), 0.22 * s, 0.22 * s);
  painter.setClipPath(tile);
  painter.drawImage(QPointF(0, 0), glow_);
  painter.restore();
}

void AiCoreWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double s = size_;
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const auto& manager = core::theme::ThemeManager::instance();
  const bool highContrast = manager.highContrast();
  const AiCorePresentation look = aiCorePresentationOf(this, state_);

  // High contrast gets a plain tile in place of the glow; without it, the glow is left out in
  // unavailable and while animations are disabled.
  if (highContrast) {
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, s, s), 0.22 * s, 0.22 * s);
    p.fillPath(tile, toQColor(scheme.surfaceContainer));
  } else if (state_ != AiCoreState::unavailable && !manager.animationsDisabled()) {
    paintGlow(p, look.color);
  }
  paintBrand(p, highContrast);
  if (drawsAnimationAsset()) {
    const double ratio = devicePixelRatioF();
    // The same progress_ picks the frame and the dot values, which keeps the two in step. The
    // frame is rendered in device pixels and then marked with the ratio, so it covers s × s
    // logical units.
    QImage frame = lottie_->render(progress_, QSize(static_cast<int>(std::ceil(s * ratio)), static_cast<int>(std::ceil(s * ratio))),
                                   aiCoreLayerValuesOf(state_, intensity_, progress_));
    frame.setDevicePixelRatio(ratio);
    p.drawImage(QPointF(0, 0), frame);
  }
  // The state badge at the bottom-right corner.
  const double pad = 0.035 * s;
  const double iconSize = 0.25 * s;
  const double d = iconSize + 2 * pad;
  // The extra 1 leaves room for the outline, half of which falls outside the ellipse. For size 96
  // the badge is 30.72 wide and starts at 64.28.
  const QRectF badge(s - d - 1, s - d - 1, d, d);
  p.setPen(QPen(toQColor(look.color), 1));
  p.setBrush(toQColor(scheme.surfaceContainer));
  p.drawEllipse(badge);
  core::theme::MaterialIcons::paint(p, badge.adjusted(pad, pad, -pad, -pad), look.icon, toQColor(look.color));
}

}  // namespace core::widgets

/*
 * Loads a small copy of the picture on a worker, renders it through the current settings on a
 * worker, and paints the result with its border and shadow. A new file or copy clears the old
 * result and raises a run number, so late answers for the previous picture are dropped. One render
 * runs at a time, and changes made meanwhile are gathered into one more. The border is painted
 * here and is not part of the render, so changing it costs a repaint. Showing the original is
 * reported to the owner, who must answer with setShowOriginal.
 */
#include "features/tools/image/presentation/pages/image_effects/effects_preview.h"

#include "core/async/worker.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace features::image_tools {

namespace {

// Leaves out the border fields, which paintEvent draws itself. A new setting that alters pixels
// has to be added here and to the comparison in setSettings, or the preview will not follow it.
EffectsPreviewSettings effectsPreviewSettingsOf(const EffectsPageSettings& s) {
  return {.filter = s.filter,
          .brightness = s.brightness,
          .contrast = s.contrast,
          .filterIntensity = s.filterIntensity,
          .gamma = s.gamma,
          .hue = s.hue,
          .saturation = s.saturation,
          .sharpen = s.sharpen,
          .blurType = s.blurType,
          .blurAmount = s.blurAmount};
}

}  // namespace

EffectsPreviewStage::EffectsPreviewStage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("image_effects_stage"));
  setMinimumSize(240, 220);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
  hint_ = core::widgets::plainLabel({}, this);
  hint_->setObjectName(QStringLiteral("image_effects_original_hint"));
  pressTimer_.setSingleShot(true);
  pressTimer_.setInterval(500);  // a long press
  connect(&pressTimer_, &QTimer::timeout, this, [this] {
    // Reports the long press without changing showOriginal_; the state and the hint change when
    // the owner calls setShowOriginal.
    if (onShowOriginal_) {
      onShowOriginal_(true);
    }
  });
  core::i18n::followTexts(this, [this](const auto&) {
    refreshHint();
    setAccessibleName(core::i18n::tr(static_cast<const QWidget*>(this), QStringLiteral("image_tools.effects.preview"),
                                     QString::fromUtf8("效果预览")));
  });
}

void EffectsPreviewStage::setFile(const QString& path) {
  // The number goes along with the load and is compared when the answer comes. If file A is run 1
  // and file B run 2, A's copy is dropped even when it arrives last.
  const int run = ++loadRun_;
  // A render still running is of the previous picture: its answer is not drawn over this one.
  ++renderRun_;
  failed_ = false;
  // A null copy with failed_ false is the loading state, in which paintEvent stops after the
  // checkerboard.
  copy_ = {};
  rendered_ = {};
  update();
  QPointer<EffectsPreviewStage> self(this);
  // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
  // coroutine's frame, while captures would die with the temporary lambda at the first suspension.
  [](QPointer<EffectsPreviewStage> self, core::async::LifetimeToken alive, QString path, int run) -> QCoro::Task<> {
    QImage copy;
    std::exception_ptr problem;
    try {
      copy = co_await core::async::runOnWorker([path] { return EffectsFilterUtils::decodePreviewCopy(path); });
    } catch (...) {
      problem = std::current_exception();
    }
    if (!alive || !self || run != self->loadRun_) {
      co_return;
    }
    // A null copy counts as failed even when nothing was thrown, so the callback can get a null
    // picture together with a null problem.
    self->setCopy(copy, copy.isNull());
    if (self->onCopyLoaded_) {
      self->onCopyLoaded_(copy, problem);
    }
  }(self, lifetime_.token(), path, run);
}

void EffectsPreviewStage::setCopy(const QImage& copy, bool failed) {
  // Makes a render still running for the earlier copy stale. With rendered_ cleared, the plain
  // copy is painted until the new render arrives; for a null copy requestRender does nothing.
  ++renderRun_;
  copy_ = copy;
  failed_ = failed;
  rendered_ = {};
  requestRender();
  update();
}

void EffectsPreviewStage::setSettings(const EffectsPageSettings& settings) {
  const bool pixelsChange = effectsPreviewSettingsOf(settings).filter != effectsPreviewSettingsOf(settings_).filter ||
                            settings.brightness != settings_.brightness || settings.contrast != settings_.contrast ||
                            settings.saturation != settings_.saturation || settings.hue != settings_.hue ||
                            settings.gamma != settings_.gamma || settings.filterIntensity != settings_.filterIntensity ||
                            settings.sharpen != settings_.sharpen || settings.blurType != settings_.blurType ||
                            settings.blurAmount != settings_.blurAmount;
  settings_ = settings;
  // Border changes skip the render but still need the repaint below, since they alter the frame
  // and the room left for the picture.
  if (pixelsChange) {
    requestRender();
  }
  update();
}

void EffectsPreviewStage::setShowOriginal(bool on) {
  if (on != showOriginal_) {
    showOriginal_ = on;
    refreshHint();
    update();
  }
}

// Narrow or short (stacked over the settings in a small window): a thin margin leaves the picture room.
int EffectsPreviewStage::margin() const { return width() < 600 || height() < 260 ? 16 : 32; }

void EffectsPreviewStage::requestRender() {
  if (copy_.isNull()) {
    return;
  }
  if (rendering_) {
    // However many changes arrive during a render, they cost one further render, which reads
    // settings_ when it starts.
    renderQueued_ = true;  // one more render once this one is in, with the settings of then
    return;
  }
  render();
}

void EffectsPreviewStage::render() {
  rendering_ = true;
  renderQueued_ = false;
  const int run = ++renderRun_;
  // QImage shares its pixels until one side writes, so this is cheap, and the worker keeps its own
  // handle if copy_ is replaced meanwhile.
  const QImage copy = copy_;
  const EffectsPreviewSettings settings = effectsPreviewSettingsOf(settings_);
  const QRectF shown = pictureRect();
  // Turns screen units into copy pixels for the blur: a copy 1024 wide shown 512 wide gives 2.
  // Without room for a picture the factor is 1.
  const double pixelsPerLogical = shown.width() > 0 ? copy.width() / shown.width() : 1.0;
  QPointer<EffectsPreviewStage> self(this);
  [](QPointer<EffectsPreviewStage> self, core::async::LifetimeToken alive, EffectsPreviewRenderer renderer, QImage copy,
     EffectsPreviewSettings settings, double ppl, int run) -> QCoro::Task<> {
    QImage out;
    try {
      // A renderer that throws leaves out null. The previous result then stays on screen, and
      // rendering_ is still cleared below so that later requests can run.
      out = co_await core::async::runOnWorker([renderer, copy, settings, ppl] { return renderer(copy, settings, ppl); });
    } catch (...) {
    }
    if (!alive || !self) {
      co_return;
    }
    self->rendering_ = false;
    // The run differs when setFile or setCopy came in between. A mere settings change does not
    // raise it, so this result is shown until the queued render replaces it.
    if (run == self->renderRun_ && !out.isNull()) {
      self->rendered_ = out;
      self->update();
    }
    if (self->renderQueued_) {
      self->render();
    }
  }(self, lifetime_.token(), renderer_, copy, settings, pixelsPerLogical, run);
}

QRectF EffectsPreviewStage::pictureRect() const {
  // The border lies outside the picture, so its width is taken from the room on all sides. The 40
  // taken off the bottom is the hint's strip. A borderless 800 × 600 stage leaves 736 × 496, and a
  // 4:3 picture becomes about 661 × 496.
  const double border = settings_.borderEnabled && !showOriginal_ ? settings_.borderWidth : 0;
  const QRectF space = QRectF(rect()).adjusted(margin() + border, margin() + border, -margin() - border,
                                               -margin() - border - 40);
  // Without a copy a 4:3 shape stands in, which gives the broken-image card its size.
  QSizeF picture = copy_.isNull() ? QSizeF(4, 3) : QSizeF(copy_.size());
  if (space.width() <= 0 || space.height() <= 0) {
    return {};
  }
  picture.scale(space.size(), Qt::KeepAspectRatio);
  return QRectF(space.center() - QPointF(picture.width() / 2, picture.height() / 2), picture);
}

void EffectsPreviewStage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshHint();
  if (settings_.blurAmount > 0) {
    requestRender();  // the blur's deviation is in screen units
  }
}

void EffectsPreviewStage::refreshHint() {
  const QString text =
      showOriginal_ ? core::i18n::tr(static_cast<const QWidget*>(this), QStringLiteral("image_tools.effects.viewing_original"),
                                     QString::fromUtf8("正在查看原图"))
                    : core::i18n::tr(static_cast<const QWidget*>(this), QStringLiteral("image_tools.effects.long_press_original"),
                                     QString::fromUtf8("长按查看原图"));
  core::widgets::setPlainText(hint_, text);
  const QColor fill = showOriginal_ ? core::theme::toQColor(core::theme::ThemeContextX::scheme(this).primary)
                                    : QColor(0, 0, 0, 222);
  hint_->setStyleSheet(QStringLiteral("QLabel#image_effects_original_hint { background: %1; color: white; "
                                      "border-radius: 14px; padding: 5px 14px; font-size: 12px; }")
                           .arg(fill.name(QColor::HexArgb)));
  // The size follows from the text and the style just set, so the label is measured here and
  // centred afterwards.
  hint_->adjustSize();
  hint_->move((width() - hint_->width()) / 2, height() - hint_->height() - 16);
}

void EffectsPreviewStage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath stage;
  stage.addRoundedRect(QRectF(rect()), 16, 16);
  painter.fillPath(stage, core::theme::toQColor(core::theme::ThemeContextX::semantic(this).textPrimary));
  painter.save();
  painter.setClipPath(stage);
  for (int j = 0; j * 15 < height(); ++j) {
    for (int i = 0; i * 15 < width(); ++i) {
      painter.fillRect(QRect(i * 15, j * 15, 15, 15), checkerColor(i, j));
    }
  }
  painter.restore();
  const QRectF picture = pictureRect();
  // A failed load goes on despite its null copy, because the placeholder is still to be drawn.
  if (picture.isEmpty() || (copy_.isNull() && !failed_)) {
    return;
  }
  const bool decorated = !showOriginal_;
  const double border = decorated && settings_.borderEnabled ? settings_.borderWidth : 0;
  const double outer = decorated ? settings_.borderRadius : 0;
  // The inner corner is the outer radius less the border, so both curves share a centre: radius 20
  // with border 5 gives 15. A border wider than the radius gives square corners.
  const double inner = decorated ? std::max(0.0, settings_.borderRadius - border) : 0;
  const QRectF frame = picture.adjusted(-border, -border, border, border);
  // The drop shadow, then the border, then the picture.
  for (int i = 6; i >= 1; --i) {
    QPainterPath shadow;
    shadow.addRoundedRect(frame.adjusted(-i * 1.6, -i * 1.6 + 4, i * 1.6, i * 1.6 + 4), outer + i, outer + i);
    painter.fillPath(shadow, QColor(0, 0, 0, 12));
  }
  if (border > 0) {
    QPainterPath framePath;
    framePath.addRoundedRect(frame, outer, outer);
    painter.fillPath(framePath, settings_.borderColor);
  }
  QPainterPath clip;
  clip.addRoundedRect(picture, inner, inner);
  painter.save();
  painter.setClipPath(clip);
  if (failed_) {
    painter.fillRect(picture, core::theme::toQColor(core::theme::ThemeContextX::semantic(this).textMuted));
    core::theme::MaterialIcons::paint(painter, QRectF(picture.center() - QPointF(32, 32), QSizeF(64, 64)),
                                      QStringLiteral("broken_image"), QColor(255, 255, 255, 138));
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& shown = showOriginal_ || rendered_.isNull() ? copy_ : rendered_;
    painter.drawImage(picture, shown);
  }
  painter.restore();
}

void EffectsPreviewStage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressTimer_.start();
  }
}

void EffectsPreviewStage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  // A release before the 500 ms are up cancels the timer, so a plain click never shows the
  // original.
  pressTimer_.stop();
  if (showOriginal_ && onShowOriginal_) {
    onShowOriginal_(false);
  }
}

}  // namespace features::image_tools

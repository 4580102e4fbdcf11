/*
 * Shows one image as a tile, partly painted and partly made of child widgets: paintEvent draws the
 * thumbnail, format tag, status badge and border, while labels, the remove button and the progress
 * bar sit on top. setState replaces the whole state; applyState pushes it into the child widgets
 * and repaints. The thumbnail is loaded on a worker, at construction and when the path changes,
 * with run_ telling a current result from an outdated one. The free functions format byte counts
 * and savings.
 */
#include "features/tools/image/presentation/widgets/image_grid_preview.h"

#include "core/async/worker.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr int kGridThumbnailSide = 480;

QString gridText(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

}  // namespace

// Units step at 1024 and 1048576 bytes: 1023 gives "1023 B", 1536 gives "1.5 KB" and 1572864 gives
// "1.5 MB".
QString formatTileSize(qint64 bytes) {
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  if (bytes < 1048576) {
    return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
  }
  return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// Differs from formatTileSize only from 1048576 bytes up, where it keeps two decimals: 1572864
// bytes read "1.50 MB".
QString formatResultBytes(qint64 bytes) {
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  if (bytes < 1048576) {
    return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
  }
  return QString::number(bytes / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

// Positive when the output is smaller, negative when it grew. Multiplying before dividing keeps
// the percentage in integers: 1000 to 333 bytes is 66700 / 1000 = 66. An empty input returns 0
// instead of dividing by zero.
qint64 savingPercent(qint64 before, qint64 after) {
  if (before == 0) {
    return 0;
  }
  // Integer division truncates towards zero: the whole-number part.
  return (before - after) * 100 / before;
}

// The sign describes the change in file size, so a saving gets a minus: 1000 to 750 gives "-25%",
// 1000 to 1200 gives "+20%". A result of 0 reads "-0%".
QString savingTagText(qint64 before, qint64 after) {
  const qint64 saving = savingPercent(before, after);
  if (saving < 0) {
    return QStringLiteral("+") + QString::number(-saving) + QLatin1Char('%');
  }
  return QStringLiteral("-") + QString::number(saving) + QLatin1Char('%');
}

ImageGridPreview::ImageGridPreview(State state, QWidget* parent) : QFrame(parent), state_(std::move(state)) {
  setObjectName(QStringLiteral("image_grid_preview"));
  core::widgets::setAccessibleRole(this, QAccessible::ListItem);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addStretch(3);  // the thumbnail is painted in the upper three fifths
  info_ = new QWidget(this);
  auto* info = new QVBoxLayout(info_);
  info->setContentsMargins(Spacing::mdPlus, Spacing::sm, Spacing::mdPlus, Spacing::md);
  info->setSpacing(Spacing::xxs);
  name_ = new core::widgets::ElidedText(state_.name, info_);
  name_->setMaxLines(1);
  name_->setTextRole(core::theme::TextRole::labelLarge);
  info->addWidget(name_);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->setSpacing(Spacing::sm);
  sizes_ = new QLabel(info_);
  sizes_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(sizes_, core::theme::TextRole::bodySmall);
  sizeRow->addWidget(sizes_);
  result_ = new QLabel(info_);
  result_->setObjectName(QStringLiteral("image_grid_result"));
  result_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(result_, core::theme::TextRole::labelMedium);
  sizeRow->addWidget(result_);
  saving_ = new QLabel(info_);
  saving_->setObjectName(QStringLiteral("image_grid_saving"));
  saving_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(saving_, core::theme::TextRole::labelSmall);
  sizeRow->addWidget(saving_);
  sizeRow->addStretch(1);
  info->addLayout(sizeRow);
  note_ = new core::widgets::ElidedText(QString(), info_);
  note_->setObjectName(QStringLiteral("image_grid_note"));
  note_->setMaxLines(2);
  note_->setTextRole(core::theme::TextRole::bodySmall);
  info->addWidget(note_);
  // The 3 to 2 stretch has to match the three fifths that paintEvent gives the thumbnail; changing
  // one alone would let the labels and the picture overlap or drift apart.
  column->addWidget(info_, 2);
  remove_ = new QToolButton(this);
  remove_->setObjectName(QStringLiteral("image_grid_remove"));
  remove_->setCursor(Qt::PointingHandCursor);
  remove_->setFixedSize(24, 24);
  remove_->setIconSize(QSize(14, 14));
  remove_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), Qt::white, 14));
  remove_->setStyleSheet(QStringLiteral("QToolButton#image_grid_remove { background: rgba(0,0,0,115); border: none; "
                                        "border-radius: 12px; }"));
  // The handler is looked up at click time, so a later setState can swap or drop it without
  // reconnecting.
  connect(remove_, &QToolButton::clicked, this, [this] {
    if (state_.onRemove) {
      state_.onRemove();
    }
  });
  core::i18n::followTexts(remove_, [this](const auto&) {
    const QString text = gridText(remove_, "image_tools.common.remove", "Remove");
    remove_->setAccessibleName(text);
    // Qt shows a tool tip as rich text when it looks like markup, hence the escaping.
    remove_->setToolTip(text.toHtmlEscaped());
  });
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("image_grid_progress"));
  bar_->setTextVisible(false);
  bar_->setRange(0, 1000);
  bar_->setFixedHeight(3);
  // applyState writes theme colours into style sheets and captures one for the note, so a theme
  // change has to run it again.
  core::theme::onThemeChange(this, [this] {
    const auto& s = ThemeContextX::scheme(this);
    bar_->setStyleSheet(QStringLiteral("QProgressBar { background: transparent; border: none; }"
                                       "QProgressBar::chunk { background: %1; }")
                            .arg(toQColor(s.primary).name()));
    applyState();
  });
  applyState();
  loadThumbnail();
}

void ImageGridPreview::setState(State state) {
  // Compared before the move overwrites the old path. Progress updates for the same file then keep
  // the thumbnail already loaded.
  const bool newPath = state.path != state_.path;
  state_ = std::move(state);
  applyState();
  if (newPath) {
    loadThumbnail();
  }
}

void ImageGridPreview::loadThumbnail() {
  // Each load takes a new number. If the path changes while load 1 is running, load 2 raises run_
  // to 2 and the late result of load 1 is discarded.
  const int run = ++run_;
  loading_ = true;
  thumbnail_ = {};
  update();
  const QString path = state_.path;
  auto alive = lifetime_.token();
  QPointer<ImageGridPreview> self(this);
  // The lambda captures nothing and takes its inputs as parameters: parameters are copied into the
  // coroutine frame, whereas captures would die with the temporary lambda while the coroutine is
  // still suspended.
  [](QPointer<ImageGridPreview> self, core::async::LifetimeToken alive, QString path, int run) -> QCoro::Task<> {
    QImage image;
    try {
      // A failed load is swallowed and leaves image null, which paintEvent shows as the
      // placeholder icon.
      image = co_await core::async::runOnWorker([path] { return loadCheckedThumbnail(path, kGridThumbnailSide); });
    } catch (...) {
    }
    // The liveness tests come before self->run_ is read; short-circuiting keeps a destroyed tile
    // from being dereferenced.
    if (!alive || !self || run != self->run_) {
      co_return;  // the tile is gone or shows another file now
    }
    self->thumbnail_ = image;
    self->loading_ = false;
    self->update();
  }(self, alive, path, run);
}

void ImageGridPreview::applyState() {
  const auto& s = ThemeContextX::scheme(this);
  const auto& status = ThemeContextX::statusVisual(this);
  name_->setText(state_.name);
  setAccessibleName(state_.name + QStringLiteral(", ") + formatTileSize(state_.size));
  // The format tag drawn on the thumbnail.
  setAccessibleDescription(state_.format.toUpper());
  // Both conditions are needed: the labels below dereference resultSize, so a completed state
  // without a size shows no result.
  const bool done = state_.isCompleted && state_.resultSize.has_value();
  sizes_->setText(formatTileSize(state_.size));
  sizes_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(s.onSurfaceVariant).name()));
  result_->setVisible(done);
  // An output larger than its input is no saving: it shows in the warning colour.
  const bool grown = done && *state_.resultSize > state_.size;
  // grown compares bytes, not the truncated percentage, so an output less than one percent larger
  // still takes the warning colour.
  if (done) {
    result_->setText(QStringLiteral("→ ") + formatTileSize(*state_.resultSize));
    result_->setStyleSheet(QStringLiteral("QLabel#image_grid_result { color: %1; font-weight: 600; }")
                               .arg(toQColor(grown ? status.warning : status.success).name()));
  }
  saving_->setVisible(done);
  if (done) {
    saving_->setText(savingTagText(state_.size, *state_.resultSize));
    const bool grew = grown;
    saving_->setStyleSheet(
        QStringLiteral("QLabel#image_grid_saving { color: %1; background: %2; border-radius: 4px; padding: 1px 5px; }")
            .arg(toQColor(grew ? status.warning : status.success).name(),
                 toQColor(grew ? status.warningBackground : status.successBackground).name(QColor::HexArgb)));
  }
  note_->setText(state_.note);
  note_->setVisible(!state_.note.isEmpty());
  const QColor noteColor = toQColor(state_.noteIsError ? status.error : status.warning);
  note_->setColorOf([noteColor](const QWidget*) { return noteColor; });
  setToolTip(core::widgets::plainToolTip(state_.note));
  if (!state_.note.isEmpty()) {
    setAccessibleName(state_.name + QStringLiteral(", ") + formatTileSize(state_.size) + QStringLiteral(", ") +
                      state_.note);
  }
  // Needs a handler and an idle tile, so the button is not offered while the image is being
  // processed.
  remove_->setVisible(static_cast<bool>(state_.onRemove) && !state_.isProcessing);
  bar_->setVisible(state_.isProcessing);
  // The bar's 0 to 1000 range holds tenths of a percent: 42.5 becomes 425, and an out-of-range 130
  // is clamped to 1000.
  bar_->setValue(static_cast<int>(std::clamp(state_.progress, 0.0, 100.0) * 10));
  update();
}

void ImageGridPreview::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Neither widget is in the layout, so both are placed by hand. The bar leaves one pixel free at
  // the sides and bottom for the border.
  remove_->move(6, 6);
  bar_->setGeometry(1, height() - 4, width() - 2, 3);
}

void ImageGridPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  const auto& status = ThemeContextX::statusVisual(this);
  // The half-pixel inset puts the one-pixel border on pixel centres, so its straight lines stay
  // crisp.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.addRoundedRect(frame, 12, 12);
  p.fillPath(outline, toQColor(state_.hasError ? status.errorBackground : s.surfaceContainerLow));
  // Thumbnail: the upper three fifths, the picture scaled to cover it.
  const QRectF thumb(frame.left(), frame.top(), frame.width(), frame.height() * 3 / 5);
  p.save();
  QPainterPath clip;
  clip.setFillRule(Qt::WindingFill);  // the square lower half adds to the rounded top, not cuts it out
  clip.addRoundedRect(thumb, 12, 12);
  clip.addRect(thumb.adjusted(0, thumb.height() / 2, 0, 0));
  p.setClipPath(clip);
  p.fillRect(thumb, toQColor(s.surfaceContainerHighest));
  if (!thumbnail_.isNull()) {
    // Expanding scales by the larger ratio: a 480 x 320 picture in a 200 x 120 area becomes 200 x
    // 133.3, centred, and the clip cuts off the excess above and below.
    const QSizeF scaled = QSizeF(thumbnail_.size()).scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(thumb.center().x() - scaled.width() / 2, thumb.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, thumbnail_);
  } else {
    core::theme::MaterialIcons::paint(p, QRectF(thumb.center().x() - 20, thumb.center().y() - 20, 40, 40),
                                      QStringLiteral("image"), toQColor(status.neutral));
  }
  // Drops the clip, so the tag, badge and border are not cut to the thumbnail.
  p.restore();
  // The format tag at the thumbnail's bottom right.
  if (!state_.format.isEmpty()) {
    QFont tagFont = font();
    tagFont.setBold(true);
    tagFont.setPixelSize(10);
    p.setFont(tagFont);
    const QString tag = state_.format.toUpper();
    const int w = QFontMetrics(tagFont).horizontalAdvance(tag) + 10;
    const QRectF box(thumb.right() - w - 6, thumb.bottom() - 22, w, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 138));
    p.drawRoundedRect(box, 4, 4);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, tag);
  }
  // The status badge at the top right: processing, else completed, else failed.
  if (state_.isProcessing || state_.isCompleted || state_.hasError) {
    const QRectF badge(frame.right() - 30, frame.top() + 6, 24, 24);
    p.setPen(Qt::NoPen);
    if (state_.isProcessing) {
      p.setBrush(toQColor(s.surface));
      p.drawEllipse(badge);
      p.setPen(QPen(toQColor(s.outlineVariant), 2.5));
      p.drawEllipse(badge.adjusted(5, 5, -5, -5));
      p.setPen(QPen(toQColor(s.primary), 2.5, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at 90
      // * 16 with a negative span runs clockwise from the top; 25 percent gives 1440, a quarter
      // turn.
      const int span = static_cast<int>(std::clamp(state_.progress, 0.0, 100.0) / 100 * 360 * 16);
      p.drawArc(badge.adjusted(5, 5, -5, -5), 90 * 16, -span);
    } else if (state_.isCompleted) {
      // The success background is a tint: over the surface, so the picture does not show through.
      p.setBrush(toQColor(s.surface));
      p.drawEllipse(badge);
      p.setBrush(toQColor(status.successBackground));
      p.drawEllipse(badge);
      core::theme::MaterialIcons::paint(p, badge.adjusted(4, 4, -4, -4), QStringLiteral("check"),
                                        toQColor(status.successText));
    } else {
      p.setBrush(toQColor(status.error));
      p.drawEllipse(badge);
      core::theme::MaterialIcons::paint(p, badge.adjusted(4, 4, -4, -4), QStringLiteral("close"), toQColor(s.onError));
    }
  }
  // Drawn last so that the border lies over the edge of the thumbnail.
  p.setPen(QPen(toQColor(state_.hasError ? status.errorBorder : s.outlineVariant), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
}

}  // namespace features::image_tools

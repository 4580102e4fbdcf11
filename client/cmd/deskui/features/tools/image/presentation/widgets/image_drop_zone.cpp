/*
 * Builds a scrollable column of icon, texts and buttons inside a frame that it paints itself, and
 * animates that frame on hover and drag. Two animated values carry the state: scale_ sets the
 * margins the frame is drawn within, and look_ blends border, fill and icon glow from idle to
 * active. Hover and drag events start tweens, whose ticks call applyScale or applyLook and request
 * a repaint. Drops go through the tracker in drag_ to handleDroppedPaths, which sorts them and
 * calls the page back.
 */
#include "features/tools/image/presentation/widgets/image_drop_zone.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/page_parts.h"

#include <QDropEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QString dropZoneText(const QWidget* context, const char* key, const char* fallback,
                     const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

}  // namespace

DroppedPaths ImageDropZone::filterDroppedPaths(const QStringList& paths, const QStringList& allowedExtensions,
                                               bool allowMultiple) {
  return core::widgets::sortDrop(paths, {.extensions = allowedExtensions,
                                         .extensionOf = core::widgets::ExtensionOf::path,
                                         .folders = true,
                                         .take = allowMultiple ? core::widgets::DropTake::all
                                                               : core::widgets::DropTake::firstAccepted});
}

ImageDropZone::ImageDropZone(Options options, QWidget* parent)
    : QFrame(parent),
      options_(std::move(options)),
      drag_(core::widgets::DragCarries::urls, [this](bool dragging) { setDragging(dragging); }) {
  setObjectName(QStringLiteral("image_drop_zone"));
  core::widgets::setAccessibleRole(this, QAccessible::Section);
  setAcceptDrops(true);
  setAttribute(Qt::WA_Hover);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The viewport must not fill itself, or it would cover the gradient that paintEvent draws on the
  // frame behind it.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  inner_ = new QWidget(scroll);
  inner_->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(inner_);
  column->setSpacing(Spacing::lg);
  column->addStretch(1);
  iconTile_ = new QLabel(inner_);
  iconTile_->setObjectName(QStringLiteral("image_drop_zone_icon"));
  iconTile_->setAlignment(Qt::AlignCenter);
  column->addWidget(iconTile_, 0, Qt::AlignHCenter);
  title_ = new QLabel(options_.title, inner_);
  title_->setTextFormat(Qt::PlainText);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  subtitle_ = core::widgets::pageLabel(options_.subtitle, core::theme::TextRole::bodyMedium, inner_, "secondary", true);
  subtitle_->setAlignment(Qt::AlignCenter);
  column->addWidget(title_);
  column->addWidget(subtitle_);
  column->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(Spacing::lg);
  buttons->addStretch(1);
  selectFiles_ = new QPushButton(inner_);
  selectFiles_->setObjectName(QStringLiteral("image_drop_zone_select_files"));
  // Without this, a push button inside a dialog would become auto-default and answer the Enter
  // key.
  selectFiles_->setAutoDefault(false);
  core::theme::setVariant(selectFiles_, "variant", "filled");
  connect(selectFiles_, &QPushButton::clicked, this, [this] {
    if (options_.onSelectFiles) {
      options_.onSelectFiles();
    }
  });
  buttons->addWidget(selectFiles_);
  // selectFolder_ stays null when the page gives no folder callback, so later code has to test it,
  // as applyTexts does.
  if (options_.onSelectFolder) {
    selectFolder_ = new QPushButton(inner_);
    selectFolder_->setObjectName(QStringLiteral("image_drop_zone_select_folder"));
    selectFolder_->setAutoDefault(false);
    core::theme::setVariant(selectFolder_, "variant", "outlined");
    connect(selectFolder_, &QPushButton::clicked, this, [this] {
      if (options_.onSelectFolder) {
        options_.onSelectFolder();
      }
    });
    buttons->addWidget(selectFolder_);
  }
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addSpacing(4);
  auto* hintRow = new QHBoxLayout;
  hintRow->setSpacing(Spacing::sm);
  hintRow->addStretch(1);
  auto* info = new QLabel(inner_);
  info->setFixedSize(16, 16);
  core::theme::onThemeChange(info, [info] {
    info->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("info_outline"), 16,
                                                       toQColor(ThemeContextX::scheme(info).onSurfaceVariant),
                                                       info->devicePixelRatioF()));
  });
  hintRow->addWidget(info);
  hint_ = core::widgets::pageLabel(QString(), core::theme::TextRole::bodySmall, inner_, "secondary", true);
  hint_->setObjectName(QStringLiteral("image_drop_zone_formats"));
  hintRow->addWidget(hint_);
  hintRow->addStretch(1);
  column->addLayout(hintRow);
  column->addStretch(1);
  // The column is already installed on inner_ here; QScrollArea needs the layout to be in place
  // before setWidget, or the content does not show.
  scroll->setWidget(inner_);
  outer->addWidget(scroll);

  setAccessibleName(options_.title);
  setAccessibleDescription(options_.subtitle);
  core::i18n::followTexts(this, [this](const auto&) { applyTexts(); });
  // Icons are tinted when they are made, so a new theme has to rebuild them through applyTexts;
  // update() then repaints the frame, which reads its colours at paint time.
  core::theme::onThemeChange(this, [this] {
    applyTexts();
    update();
  });
}

void ImageDropZone::applyTexts() {
  const QString add = dropZoneText(this, "image_tools.drop_zone.add_image", "Select image");
  selectFiles_->setText(add);
  selectFiles_->setAccessibleName(add);
  selectFiles_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("add"), toQColor(ThemeContextX::scheme(this).onPrimary), 18));
  if (selectFolder_ != nullptr) {
    const QString folder = dropZoneText(this, "image_tools.drop_zone.add_folder", "Select folder");
    selectFolder_->setText(folder);
    selectFolder_->setAccessibleName(folder);
    selectFolder_->setIcon(
        core::theme::MaterialIcons::icon(QStringLiteral("folder_open"), toQColor(ThemeContextX::scheme(this).primary), 18));
  }
  hint_->setText(dropZoneText(this, "image_tools.drop_zone.supported_formats_hint", "Supported formats: {formats}",
                              {{QStringLiteral("formats"), options_.allowedExtensions.join(QStringLiteral(", "))}}));
  // The hint's minimum width is measured from its text, so the layout pass has to follow a text
  // change.
  applyLook();
}

void ImageDropZone::applyLook() {
  // Short as well as narrow: a zone stacked over the settings in a small window keeps its button
  // in view instead of scrolling it under its edge.
  const bool shortZone = height() < kShortHeight;
  // A height of 339 counts as short and 340 does not; short implies compact, even for a wide zone.
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(width()) || shortZone;
  const int iconSize = compact ? 40 : 48;
  const int tile = iconSize + (shortZone ? 16 : 32);
  const int look = shortZone ? 2 : compact ? 1 : 0;
  // This runs on animation ticks too, so the tile size and title role are touched only when the
  // look changes. Tiles come out at 48 + 32 = 80 pixels when wide, 40 + 32 = 72 when compact and
  // 40 + 16 = 56 when short.
  if (compact_ != look) {
    compact_ = look;
    iconTile_->setFixedSize(tile, tile);
    core::theme::setTextRole(title_, compact ? core::theme::TextRole::titleMedium : core::theme::TextRole::titleLarge);
  }
  const auto& s = ThemeContextX::scheme(this);
  iconTile_->setPixmap(core::theme::MaterialIcons::pixmap(options_.icon, iconSize, toQColor(s.primary), devicePixelRatioF()));
  // look_ going from 0 to 1 moves the glow's opacity from 0.12 to 0.30. A radius of half the tile
  // makes it a circle.
  const QColor glow = toQColor(core::theme::withOpacity(s.primary, 0.12 + 0.18 * look_));
  iconTile_->setStyleSheet(QStringLiteral("QLabel#image_drop_zone_icon { background: %1; border-radius: %2px; }")
                               .arg(glow.name(QColor::HexArgb))
                               .arg(tile / 2));
  const int pad = compact ? 16 : 32;
  if (auto* column = qobject_cast<QVBoxLayout*>(inner_->layout())) {
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(shortZone ? Spacing::sm : Spacing::lg);
  }
  // The formats line keeps one line while the zone has room for it (a wrapped label between two
  // stretches would wrap early) and wraps only when it has not.
  const int room = width() - 2 * pad - 16 - Spacing::sm - 24;
  // room is what the row leaves after both paddings, the 16-pixel info icon, the spacing and a
  // further 24; at width 400 and pad 16 that is 328 less Spacing::sm. The text asks for its own
  // width up to that limit, and the outer max keeps a very narrow zone from passing a negative
  // minimum.
  hint_->setMinimumWidth(std::max(0, std::min(hint_->fontMetrics().horizontalAdvance(hint_->text()) + 4, room)));
}

void ImageDropZone::handleDroppedPaths(const QStringList& paths) {
  // Ends the drag state first, so the zone returns to rest even when the drop holds no usable
  // path.
  drag_.leave();
  if (paths.isEmpty()) {
    return;
  }
  const DroppedPaths dropped = filterDroppedPaths(paths, options_.allowedExtensions, options_.allowMultiple);
  if (!dropped.rejectedExtensions.isEmpty()) {
    // A missing scope costs only the warning; the accepted paths below are still delivered. A
    // mixed drop does both, warning about the rejected files and passing on the rest.
    if (auto* scope = core::state::findScope(this)) {
      scope->read(core::feedback::appFeedbackProvider.notifier())
          .warning(dropZoneText(this, "image_tools.common.unsupported_format", "Unsupported format: {formats}",
                                {{QStringLiteral("formats"), dropped.rejectedExtensions.join(QStringLiteral(", "))}}));
    }
  }
  if (!dropped.accepted.isEmpty() && options_.onFilesDropped) {
    options_.onFilesDropped(dropped.accepted);
  }
}

void ImageDropZone::setDragging(bool dragging) {
  // Starts from the current scale, so a drag that leaves halfway through the growth shrinks back
  // from there without a jump.
  const double from = scale_;
  const double to = dragging ? 1.05 : 1.0;
  scaleTween_.start(std::chrono::milliseconds(200), [this, from, to](double t) {
    // Ease in and out.
    const double eased = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    // At t = 0.25 eased is 2 * 0.0625 = 0.125, so growing from 1.0 gives 1.00625; at t = 0.75 it
    // is 0.875, giving 1.04375.
    scale_ = from + (to - from) * eased;
    applyScale();
  });
  const double lookFrom = look_;
  // isActive() also counts hovering, so the highlight stays on when a drag ends while hovering_ is
  // still set.
  const double lookTo = isActive() ? 1.0 : 0.0;
  lookTween_.start(std::chrono::milliseconds(200), [this, lookFrom, lookTo](double t) {
    look_ = lookFrom + (lookTo - lookFrom) * t;
    applyLook();
    update();
  });
}

void ImageDropZone::applyScale() {
  // The frame is drawn inset at rest and grows into its margin while a drag is over it.
  setContentsMargins(core::widgets::growthInset(size(), scale_, 1.05));
  update();
}

void ImageDropZone::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Both the growth margins and the compact thresholds derive from the size, so both are
  // recomputed here.
  applyScale();
  applyLook();
}

void ImageDropZone::dragEnterEvent(QDragEnterEvent* event) { drag_.enter(event); }

void ImageDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  QFrame::dragLeaveEvent(event);
  drag_.leave();
}

void ImageDropZone::dropEvent(QDropEvent* event) { handleDroppedPaths(drag_.drop(event)); }

void ImageDropZone::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  hovering_ = true;
  const double from = look_;
  lookTween_.start(std::chrono::milliseconds(200), [this, from](double t) {
    look_ = from + (1.0 - from) * t;
    applyLook();
    update();
  });
}

void ImageDropZone::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  hovering_ = false;
  // The drag keeps the highlight up. hovering_ is already false, so when the drag ends setDragging
  // finds the zone inactive and fades it.
  if (drag_.dragging()) {
    return;
  }
  const double from = look_;
  lookTween_.start(std::chrono::milliseconds(200), [this, from](double t) {
    look_ = from * (1.0 - t);
    applyLook();
    update();
  });
}

void ImageDropZone::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  // contentsRect() carries the margins set by applyScale, which is how the scale becomes visible
  // in the painted frame.
  const QRectF frame = QRectF(contentsRect()).adjusted(1, 1, -1, -1);
  QPainterPath path;
  path.addRoundedRect(frame, 16, 16);
  if (look_ > 0) {
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    QColor a = toQColor(s.primaryContainer);
    QColor b = toQColor(s.secondaryContainer);
    a.setAlphaF(a.alphaF() * look_);
    b.setAlphaF(b.alphaF() * look_);
    gradient.setColorAt(0, a);
    gradient.setColorAt(1, b);
    p.fillPath(path, gradient);
  }
  const QColor border = core::widgets::mixDragColors(toQColor(s.outlineVariant), toQColor(s.primary), look_);
  const double width = 1 + look_;
  p.setPen(QPen(border, width));
  p.setBrush(Qt::NoBrush);
  // The pen grows from 1 to 2 pixels with look_; insetting by half its width keeps the whole
  // stroke inside the frame.
  p.drawRoundedRect(frame.adjusted(width / 2, width / 2, -width / 2, -width / 2), 16, 16);
}

}  // namespace features::image_tools

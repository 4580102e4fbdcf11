/*
 * Draws a panel that takes files by drop, click or key and hands the request to callbacks. The
 * drag_ helper reports the start and end of a drag to setDragging, which moves highlight_ between
 * 0 and 1, at once or over 200 ms. applyLook switches the words and the icon immediately, while
 * paintEvent blends the fill and border by highlight_. setTexts keeps both prompts, so applyLook
 * can pick one whenever the drag state or the theme changes.
 */
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_drop_zone.h"

#include <QBoxLayout>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include "core/theme/material_icons.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

}  // namespace

OcrDropZone::OcrDropZone(std::function<void(QStringList)> onDrop, std::function<void()> onPickFiles,
                         std::function<void()> onPickFolder, QWidget* parent)
    : QWidget(parent),
      onDrop_(std::move(onDrop)),
      onPickFiles_(std::move(onPickFiles)),
      drag_(core::widgets::DragCarries::urls, [this](bool dragging) { setDragging(dragging); }) {
  setObjectName(QStringLiteral("ocr_drop_zone"));
  setAcceptDrops(true);
  setFixedHeight(100);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Lets assistive tools trigger the same file picking as a click or a key press.
  core::widgets::setAccessiblePress(this, [this] {
    if (onPickFiles_) onPickFiles_();
  });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 12, 14, 12);
  row->setSpacing(Spacing::lgPlus);
  icon_ = new QLabel(this);
  row->addWidget(icon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  prompt_ = new QLabel(this);
  prompt_->setTextFormat(Qt::PlainText);
  prompt_->setWordWrap(true);
  QFont f = prompt_->font();
  f.setPixelSize(14);
  f.setWeight(QFont::Medium);
  prompt_->setFont(f);
  hint_ = new QLabel(this);
  hint_->setTextFormat(Qt::PlainText);
  hint_->setWordWrap(true);
  QFont h = hint_->font();
  h.setPixelSize(12);
  hint_->setFont(h);
  colorLabel(hint_, [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
  texts->addWidget(prompt_);
  texts->addWidget(hint_);
  row->addLayout(texts, 1);
  folder_ = core::widgets::pageButton(QString(), "tonal", this, QStringLiteral("folder_open"));
  folder_->setObjectName(QStringLiteral("ocr_pick_folder"));
  // The folder callback lives in this connection and not in a member, as the button is its one
  // user.
  connect(folder_, &QPushButton::clicked, this, [onPickFolder = std::move(onPickFolder)] {
    if (onPickFolder) {
      onPickFolder();
    }
  });
  row->addWidget(folder_);
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(200);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    highlight_ = value.toDouble();
    update();
  });
  // The icon is drawn in a scheme colour, so a theme change has to set it again.
  core::theme::onThemeChange(this, [this] { applyLook(); });
}

void OcrDropZone::setTexts(const QString& prompt, const QString& release, const QString& hint, const QString& folder) {
  promptText_ = prompt;
  releaseText_ = release;
  // Set before applyLook, which copies the hint into the accessible description.
  hint_->setText(hint);
  // The shown text is escaped so that an ampersand isn't taken as a shortcut mark; the accessible
  // name gets the plain text.
  folder_->setText(core::widgets::escapeMnemonics(folder));
  folder_->setAccessibleName(folder);
  applyLook();
}

// Returns what is shown now, so during a drag this is the release text.
QString OcrDropZone::promptText() const { return prompt_->text(); }

void OcrDropZone::setDragging(bool dragging) {
  animation_->stop();
  if (core::theme::reducedMotion()) {
    highlight_ = dragging ? 1.0 : 0.0;
    update();
  } else {
    // Starts from the present value, so a drag that leaves at 0.4 fades from 0.4 to 0 without a
    // jump.
    animation_->setStartValue(highlight_);
    animation_->setEndValue(dragging ? 1.0 : 0.0);
    animation_->start();
  }
  applyLook();
}

void OcrDropZone::applyLook() {
  const auto& scheme = ThemeContextX::scheme(this);
  // Asks the helper and not setDragging's argument, so that setTexts and theme changes get the
  // right state too. This relies on the helper updating its state before it calls back.
  const bool dragging = drag_.dragging();
  prompt_->setText(dragging ? releaseText_ : promptText_);
  setAccessibleName(prompt_->text());
  setAccessibleDescription(hint_->text());
  core::theme::MaterialIcons::setOn(icon_, dragging ? QStringLiteral("download") : QStringLiteral("upload_file"), 32,
                                    toQColor(dragging ? scheme.primary : scheme.onSurfaceVariant));
  update();
}

void OcrDropZone::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  const QColor neutralFill = toQColor(scheme.surfaceContainerLow);
  const QColor activeFill = toQColor(scheme.primaryContainer);
  const QColor neutralBorder = withAlpha(toQColor(scheme.outline), 0.5);
  const QColor activeBorder = toQColor(scheme.primary);
  // The border grows from 1 to 2. The rectangle is inset by half of that, since a pen straddles
  // its path and the outer half would otherwise be cut off at the widget's edge.
  const double width = 1 + highlight_;
  painter.setPen(
      QPen(core::widgets::mixDragColors(neutralBorder, activeBorder, highlight_), width, highlight_ > 0.5 ? Qt::SolidLine : Qt::DashLine));
  painter.setBrush(core::widgets::mixDragColors(neutralFill, activeFill, highlight_));
  painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
  if (hasFocus()) {
    painter.setPen(QPen(activeBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 9, 9);
  }
}

void OcrDropZone::dragEnterEvent(QDragEnterEvent* event) { drag_.enter(event); }

void OcrDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  QWidget::dragLeaveEvent(event);
  drag_.leave();
}

void OcrDropZone::dropEvent(QDropEvent* event) {
  // Only local files: a dropped web address is not read.
  const QStringList paths = drag_.drop(event);
  // The list isn't checked for being empty, so the receiver has to cope with a drop that yields no
  // paths.
  if (onDrop_) {
    onDrop_(paths);
  }
}

void OcrDropZone::mouseReleaseEvent(QMouseEvent* event) {
  // A press that slides off the panel before the release picks nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPickFiles_) {
    onPickFiles_();
  }
  QWidget::mouseReleaseEvent(event);
}

void OcrDropZone::keyPressEvent(QKeyEvent* event) {
  // Without a callback these keys go to the base class like the others, so a parent can still
  // handle them.
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      onPickFiles_) {
    onPickFiles_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace features::plugin_manager

/*
 * Shows one file record as a selectable row with a checkbox, icon, name, path or kind, reference
 * badge and size. Record data enters through showRecord, which refreshes only the parts whose
 * inputs changed, and selection enters through setSelected. Clicks and keys only emit toggled and
 * leave selected_ alone, so the receiver has to answer with setSelected. Theme and text changes
 * repaint from the stored record_, texts_ and referenceText_, which is why these are updated
 * before the paint helpers run.
 */
#include "features/knowledge/bases/presentation/kb_file_record_tile.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Caps the badge in pixels, padding included; paintBadge derives its text width from the same
// value, so the two stay in step.
constexpr int kBadgeMaxWidth = 180;

}  // namespace

KBFileRecordTile::KBFileRecordTile(QWidget* parent) : QFrame(parent) {
  core::widgets::setAccessiblePress(this, [this] { emit toggled(); });
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  outer->setSpacing(Spacing::md);
  row_ = new QHBoxLayout;
  row_->setSpacing(Spacing::lg);
  outer->addLayout(row_);
  second_ = new QHBoxLayout;
  second_->setSpacing(Spacing::md);
  outer->addLayout(second_);

  check_ = new QCheckBox(this);
  // Uses clicked because setChecked does not emit it: setSelected can update the box without
  // sending toggled back to the receiver.
  connect(check_, &QCheckBox::clicked, this, [this] { emit toggled(); });
  row_->addWidget(check_);
  icon_ = new QLabel(this);
  icon_->setFixedSize(40, 40);
  icon_->setAlignment(Qt::AlignCenter);
  core::theme::onThemeChange(icon_, [this] { paintIcon(); });
  row_->addWidget(icon_);
  auto* info = new QVBoxLayout;
  info->setSpacing(Spacing::xs);
  name_ = new core::widgets::ElidedText(QString(), this);
  name_->setObjectName(QStringLiteral("kb_file_record_name"));
  name_->setMaxLines(1);
  name_->setTextRole(TextRole::titleSmall);
  name_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  info->addWidget(name_);
  where_ = new core::widgets::ElidedText(QString(), this);
  where_->setObjectName(QStringLiteral("kb_file_record_path"));
  where_->setMaxLines(1);
  where_->setTextRole(TextRole::bodySmall);
  where_->setColorOf(ui::outline);
  // Keeps a copy of the texts so that showRecord can later word the file kind without being handed
  // them.
  core::i18n::followTexts(where_, [this](const Texts& texts) {
    texts_ = texts;
    showWhere();
  });
  info->addWidget(where_);
  row_->addLayout(info, 1);

  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("kb_file_record_reference"));
  badge_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(badge_, TextRole::labelSmall);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  badge_->setMinimumWidth(96);
  badge_->setMaximumWidth(kBadgeMaxWidth);
  core::theme::onThemeChange(badge_, [this] { paintBadge(); });
  size_ = ui::label(QString(), TextRole::bodySmall, this, "muted");
  size_->setObjectName(QStringLiteral("kb_file_record_size"));
  size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  size_->setFixedWidth(110);
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(200);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    fill_ = v.value<QColor>();
    update();
  });
  // A running fade still aims at colours of the old theme, so it is stopped and the fill is taken
  // afresh from the new one.
  core::theme::onThemeChange(this, [this] {
    fade_->stop();
    fill_ = fillFor(selected_);
    update();
  });
  fill_ = fillFor(selected_);
  // Sets the starting layout here, since resizeEvent calls place only when the compact state
  // changes.
  compact_ = core::layout::AppBoxConstraintsX::isCompact(width());
  place();
}

// Swaps in the new record first, because the helpers called below read record_, and keeps the old
// one for comparison. An empty object name marks the first call, when every part is filled even if
// it equals the defaults; the flag must be read before the name is set.
void KBFileRecordTile::showRecord(const KBFile& record, const QString& referenceText) {
  const KBFile before = std::exchange(record_, record);
  const bool first = objectName().isEmpty();
  if (first || before.fileRecordId != record.fileRecordId) {
    setObjectName(core::debug::MCPDebugKeys::knowledgeFilePoolRecord(record.fileRecordId));
  }
  if (first || before.fileName != record.fileName) {
    setAccessibleName(record.fileName);
    check_->setAccessibleName(record.fileName);
    name_->setText(record.fileName);
  }
  if (first || fileIconName(before) != fileIconName(record) || before.fileIcon() != record.fileIcon()) {
    icon_->setAccessibleName(record.fileIcon());
    paintIcon();
  }
  if (first || before.filePath != record.filePath || before.mimeType != record.mimeType) showWhere();
  const bool referenced = record.knowledgeBaseCount > 0;
  // Only the step between zero and some references changes the colour. Going from 1 to 3 knowledge
  // bases repaints the badge only if referenceText differs too.
  if (first || referenceText != referenceText_ || (before.knowledgeBaseCount > 0) != referenced) {
    referenceText_ = referenceText;
    badge_->setProperty("referenced", referenced);
    core::widgets::setPlainToolTip(badge_, referenceText);
    paintBadge();
  }
  if (const QString size = record.formattedSize(); size_->text() != size) size_->setText(size);
}

// Falls back to the file kind when the record has no path, so the second line still says something
// about the file.
void KBFileRecordTile::showWhere() {
  where_->setText(record_.filePath.isEmpty() ? fileKindText(record_.mimeType, texts_) : record_.filePath);
}

void KBFileRecordTile::paintIcon() {
  icon_->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                           .arg(ui::css(toQColor(ThemeContextX::scheme(icon_).surfaceContainerHighest))));
  icon_->setPixmap(core::theme::MaterialIcons::pixmap(fileIconName(record_), 22, ui::primary(icon_), icon_->devicePixelRatioF()));
}

void KBFileRecordTile::paintBadge() {
  // Primary while a knowledge base uses the record; the warning colour for an orphan.
  const QColor c = record_.knowledgeBaseCount > 0 ? ui::primary(badge_) : toQColor(ThemeContextX::statusVisual(badge_).warning);
  badge_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 3px 8px;")
                            .arg(ui::css(c), ui::css(ui::withAlpha(c, 28))));
  // The 16 is the 8px padding on both sides, leaving 164px for text. A longer text is cut with an
  // ellipsis here, while the tooltip set in showRecord keeps it whole.
  badge_->setText(badge_->fontMetrics().elidedText(referenceText_, Qt::ElideRight, kBadgeMaxWidth - 16));
}

// Moves badge and size to the line that fits compact_. Both are taken out of both lines first, so
// it works from either layout and can be repeated.
void KBFileRecordTile::place() {
  // The badge and the size only change line; the tile's own widgets stay as they are.
  row_->removeWidget(badge_);
  row_->removeWidget(size_);
  second_->removeWidget(badge_);
  second_->removeWidget(size_);
  // The stretch is added once and stays in the second line. With the badge inserted at 0 and the
  // size appended, the compact order is badge, stretch, size.
  if (second_->count() == 0) second_->addStretch(1);
  if (compact_) {
    second_->insertWidget(0, badge_, 0, Qt::AlignVCenter);
    second_->addWidget(size_, 0, Qt::AlignVCenter);
  } else {
    row_->addWidget(badge_, 0, Qt::AlignVCenter);
    row_->addWidget(size_, 0, Qt::AlignVCenter);
  }
}

void KBFileRecordTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(width());
  // Resizing within the same width class needs no new layout; only crossing the breakpoint does.
  if (compact == compact_) return;
  compact_ = compact;
  place();
}

void KBFileRecordTile::setSelected(bool selected) {
  // Runs before the early return on purpose: a click flips the checkbox by itself, so the box may
  // disagree with selected_ even when the selection has not changed.
  check_->setChecked(selected);
  if (selected == selected_) return;
  selected_ = selected;
  // The tint fades in and out; an unshown tile takes it at once.
  fade_->stop();
  if (!isVisible()) {
    fill_ = fillFor(selected_);
    update();
    return;
  }
  // Starts from the colour currently shown, so reversing the selection halfway through a fade
  // continues without a jump.
  fade_->setStartValue(fill_);
  fade_->setEndValue(fillFor(selected_));
  fade_->start();
}

QColor KBFileRecordTile::fillFor(bool selected) const {
  const auto& s = ThemeContextX::scheme(this);
  return selected ? ui::withAlpha(toQColor(s.primaryContainer), 80) : toQColor(s.surface);
}

void KBFileRecordTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1px border on the pixel grid and keeps it inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(toQColor(ThemeContextX::semantic(this).divider), 1));
  painter.setBrush(toQColor(ThemeContextX::scheme(this).surface));
  painter.drawRoundedRect(box, 12, 12);
  // After deselection the tint is still drawn until the fade ends. Its last colour is the plain
  // surface, so dropping this layer then changes nothing visible.
  if (selected_ || fade_->state() == QAbstractAnimation::Running) {
    painter.setBrush(fill_);
    painter.drawRoundedRect(box, 12, 12);
  }
}

void KBFileRecordTile::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the tile does not toggle, which lets the user drag away to cancel a press.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit toggled();
  QFrame::mouseReleaseEvent(event);
}

void KBFileRecordTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit toggled();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace features::knowledge_base

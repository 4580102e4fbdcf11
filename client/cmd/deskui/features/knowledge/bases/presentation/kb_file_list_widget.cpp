/*
 * Shows a knowledge base's files as a scrolling list of tiles, with a selection bar for removing
 * several at once. The owner hands each listing snapshot and the live ingest progress to setData,
 * which drops tiles of unlisted files and lets refreshTiles create, move and update the rest
 * through setState. Tiles report taps and long presses by signal; the list turns these into
 * opening a file or changing the selection, then refreshes tiles and toolbar together. Scrolling
 * near the end asks for the next page through a callback, and removal passes two confirmations
 * before an asynchronous callback runs. Tiles and toolbar both rearrange themselves when their
 * width crosses the compact limit.
 */
#include "features/knowledge/bases/presentation/kb_file_list_widget.h"

#include "core/theme/spacing.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/knowledge/bases/presentation/categories/category_label_helper.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/paging/paging_failure_text.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The colours are functions of a widget, not stored values, so they are looked up in the current
// theme whenever paintStatus runs. In a tile, fill is the status badge's background, text colours
// the status text and both icons, and box is the background behind the file type icon.
struct StatusLook {
  const char* icon;
  std::function<QColor(const QWidget*)> fill;
  std::function<QColor(const QWidget*)> text;
  std::function<QColor(const QWidget*)> box;
};

// Maps a status to its icon name and colours. The sv helper turns a pointer to a member of the
// status theme into a colour function, so a row of the switch just names the theme fields it
// needs.
StatusLook lookOf(FileProcessingStatus status) {
  const auto sv = [](auto member) {
    return [member](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).*member); };
  };
  using V = core::theme::StatusVisualTheme;
  switch (status) {
    case FileProcessingStatus::processing: return {"sync", sv(&V::infoBackground), sv(&V::infoText), sv(&V::infoBackground)};
    case FileProcessingStatus::completed:
      return {"check_circle", sv(&V::successBackground), sv(&V::successText), sv(&V::successBackground)};
    case FileProcessingStatus::failed: return {"error", sv(&V::errorBackground), sv(&V::errorText), sv(&V::errorBackground)};
    // Pending leaves the switch and takes the neutral look below, as would a value outside the
    // listed cases. With no default label, compilers that check enum switches can point out a
    // newly added status here.
    case FileProcessingStatus::pending: break;
  }
  return {"schedule", [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).surfaceMuted); },
          [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); },
          [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHighest); }};
}

}  // namespace

// The quality findings of one file, as small badges.
QWidget* fileQualityBadges(const FileQualityDiagnostic& d, const Texts& texts, QWidget* parent) {
  // A null result means there is nothing to show, so callers must test it before adding the row to
  // a layout.
  if (!d.hasIssue()) return nullptr;
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("kb_file_quality_badges"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::sm);
  const auto warning = [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); };
  const auto error = [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); };
  // The inner lambda copies color because the parameter ends when this call returns, while the
  // pill's background function may be called after that. The text takes the full colour and the
  // background the same colour at alpha 30.
  const auto badge = [&](const QString& text, std::function<QColor(const QWidget*)> color) {
    layout->addWidget(ui::pill(text, row, color, [color](const QWidget* w) { return ui::withAlpha(color(w), 30); }, 6));
  };
  // A group size of 1 is the file alone and gives no badge; a size of 3 gives a badge with ×3.
  if (d.duplicateGroupSize > 1) {
    badge(ui::tr(texts, "kb.quality.duplicate_content", "重复内容 ×{count}",
                 {{QStringLiteral("count"), QVariant(QString::number(d.duplicateGroupSize))}}),
          warning);
  }
  if (d.emptyContent) badge(ui::tr(texts, "kb.quality.empty_content", "内容为空"), error);
  if (d.ocrQualityState == OCRQualityState::lowConfidence) {
    badge(ui::tr(texts, "kb.quality.low_confidence_ocr", "{count} 页识别置信度低",
                 {{QStringLiteral("count"), QVariant(QString::number(d.ocrLowConfidencePageCount))}}),
          warning);
  }
  layout->addStretch(1);
  return row;
}

// Sets up just the tile's behaviour and an empty layout. The child widgets are made by the first
// setState call, so a tile that has not had one yet shows nothing.
KBFileTile::KBFileTile(QWidget* parent) : QFrame(parent) {
  core::theme::setVariant(this, "surface", "card");
  core::widgets::setAccessiblePress(this, [this] { emit tapped(); });
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // One press gives at most one long press: the timer fires once, 550 ms after the left button
  // goes down, unless the release stops it first. The flag set here tells mouseReleaseEvent that
  // the press has already been used.
  pressTimer_.setSingleShot(true);
  pressTimer_.setInterval(550);
  connect(&pressTimer_, &QTimer::timeout, this, [this] {
    longPressFired_ = true;
    emit longPressed();
  });
  // build() later fetches this layout through layout() and casts it to QVBoxLayout, so the type
  // here and the cast there must change together.
  new QVBoxLayout(this);
  core::theme::onThemeChange(this, [this] { applySelection(); });
}

// Runs from rebuild and on theme changes, because the tint is written into the style sheet as a
// fixed colour and would otherwise keep the old theme's value.
void KBFileTile::applySelection() {
  if (!selected_) {
    setStyleSheet(QString());
    return;
  }
  const auto& s = ThemeContextX::scheme(this);
  // The property is set before the sheet so that the selector matches when the sheet is applied.
  // It limits the tint to this frame; a plain QFrame rule would also reach the labels inside, as
  // QLabel derives from QFrame. The property stays set after deselection, and emptying the sheet
  // is what removes the tint.
  setProperty("selectedTile", true);
  setStyleSheet(QStringLiteral("QFrame[selectedTile=\"true\"] { background: %1; border-radius: 12px; }")
                    .arg(ui::css(ui::withAlpha(toQColor(s.primaryContainer), 60))));
}

// Compares all inputs with those of the last call and returns early when nothing changed, so the
// list can call this for its tiles on every refresh at little cost. Anything new that affects the
// tile's look has to join this comparison, or a change in it would not be shown.
void KBFileTile::setState(const KBFile& file, const std::optional<ActiveFileStatus>& live, const Texts& texts,
                          bool selectionMode, bool selected) {
  // The language counts as an input because the labels are translated: the same file in another
  // language must be rebuilt. Without texts there is no language, which is kept apart from any
  // real language value.
  const std::optional<QString> language =
      texts ? std::optional<QString>(QString::number(static_cast<int>(texts->language()))) : std::nullopt;
  // built_ makes the first call go through even when the arguments happen to equal the members'
  // initial values.
  if (built_ && file == file_ && live == live_ && selectionMode == selectionMode_ && selected == selected_ &&
      language == language_) {
    return;
  }
  file_ = file;
  live_ = live;
  selectionMode_ = selectionMode;
  selected_ = selected;
  language_ = language;
  built_ = true;
  rebuild(texts);
}

// Creates the child widgets once, with empty texts; rebuild fills them in. The gaps are kept as
// members so that rebuild can resize them between zero and their real height as the parts after
// them come and go.
void KBFileTile::build() {
  auto* outer = qobject_cast<QVBoxLayout*>(layout());
  outer->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  outer->setSpacing(Spacing::lg);
  row_ = new QHBoxLayout;
  row_->setSpacing(Spacing::lg);
  outer->addLayout(row_);
  check_ = new QCheckBox(this);
  // Listens to clicked, which is emitted for user clicks and not for setChecked, so rebuild can
  // set the box without causing another tap. The list decides the new selection, and the next
  // setState writes it back to the box.
  connect(check_, &QCheckBox::clicked, this, [this] { emit tapped(); });
  row_->addWidget(check_, 0, Qt::AlignTop);
  box_ = new QLabel(this);
  box_->setObjectName(QStringLiteral("kb_file_type_icon"));
  box_->setFixedSize(48, 48);
  box_->setAlignment(Qt::AlignCenter);
  row_->addWidget(box_, 0, Qt::AlignTop);

  info_ = new QVBoxLayout;
  info_->setSpacing(Spacing::xs);
  name_ = new core::widgets::ElidedText(QString(), this);
  name_->setObjectName(QStringLiteral("kb_file_name"));
  name_->setMaxLines(1);
  name_->setTextRole(TextRole::titleSmall);
  name_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  name_->setMinimumWidth(60);
  info_->addWidget(name_);
  auto* meta = new QHBoxLayout;
  meta->setSpacing(Spacing::lg);
  size_ = ui::label(QString(), TextRole::bodySmall, this, "muted");
  size_->setObjectName(QStringLiteral("kb_file_size"));
  meta->addWidget(size_);
  mime_ = new core::widgets::ElidedText(QString(), this);
  mime_->setObjectName(QStringLiteral("kb_file_mime"));
  mime_->setMaxLines(1);
  mime_->setTextRole(TextRole::bodySmall);
  mime_->setColorOf(ui::outline);
  meta->addWidget(mime_, 1);
  info_->addLayout(meta);
  // Gaps that are there only with what follows them; a gap of no size takes no spacing either.
  tagsGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  info_->addSpacerItem(tagsGap_);
  // Unlike tagsGap_, this gap is not placed in the layout here; the first rebuild adds it after
  // the tags, which keeps the order of name, details, tags, badges.
  badgesGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  row_->addLayout(info_, 1);

  statusBox_ = new QWidget(this);
  statusBox_->setObjectName(QStringLiteral("kb_file_status_block"));
  auto* status = new QVBoxLayout(statusBox_);
  status->setContentsMargins(Insets::none);
  status->setSpacing(Spacing::none);
  auto* badge = new QWidget(statusBox_);
  badge->setObjectName(QStringLiteral("kb_file_status"));
  auto* badgeRow = new QHBoxLayout(badge);
  badgeRow->setContentsMargins(8, 3, 10, 3);
  badgeRow->setSpacing(Spacing::xs);
  statusIcon_ = new QLabel(badge);
  statusIcon_->setFixedSize(14, 14);
  badgeRow->addWidget(statusIcon_);
  statusText_ = ui::label(QString(), TextRole::labelSmall, badge);
  statusText_->setObjectName(QStringLiteral("kb_file_status_text"));
  badgeRow->addWidget(statusText_);
  status->addWidget(badge, 0, Qt::AlignRight);
  progressGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  status->addSpacerItem(progressGap_);
  bar_ = new QProgressBar(statusBox_);
  bar_->setObjectName(QStringLiteral("kb_file_progress"));
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setFixedSize(120, 4);
  core::theme::onThemeChange(bar_, [bar = bar_] {
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                           .arg(ui::css(toQColor(ThemeContextX::semantic(bar).surfaceMuted)), ui::css(ui::primary(bar))));
  });
  status->addWidget(bar_, 0, Qt::AlignRight);
  barGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  status->addSpacerItem(barGap_);
  auto* chunks = new QHBoxLayout;
  chunks->setSpacing(Spacing::xs);
  chunks->addStretch(1);
  chunksIcon_ = core::widgets::pageIcon(QStringLiteral("grid_view"), 12, ui::outline, statusBox_);
  chunks->addWidget(chunksIcon_);
  chunksText_ = ui::label(QString(), TextRole::labelSmall, statusBox_, "muted");
  chunksText_->setObjectName(QStringLiteral("kb_file_chunks"));
  chunks->addWidget(chunksText_);
  status->addLayout(chunks);
  errorGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  status->addSpacerItem(errorGap_);
  // One line, cut to the block's width; the whole text stays in the tooltip.
  error_ = new core::widgets::ElidedText(QString(), statusBox_);
  error_->setObjectName(QStringLiteral("kb_file_error"));
  error_->setMaxLines(1);
  error_->setTextRole(TextRole::labelSmall);
  error_->setAlignment(Qt::AlignRight);
  error_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  status->addWidget(error_);
  status->addStretch(1);
  core::theme::onThemeChange(this, [this] { paintStatus(); });
  // The width is read afresh because resize events that came before this point had no status block
  // to place, and resizeEvent acts only when the compact state changes.
  compact_ = core::layout::AppBoxConstraintsX::isCompact(width());
  placeStatus();
}

// Applies everything that depends on theme colours to the icon box and the status badge, from
// state_ and file_. It is separate from rebuild so that a theme change can repaint them without
// touching texts or layout.
void KBFileTile::paintStatus() {
  if (box_ == nullptr) return;
  const StatusLook look = lookOf(state_.status);
  box_->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(ui::css(look.box(box_))));
  box_->setPixmap(core::theme::MaterialIcons::pixmap(fileIconName(file_), 24, look.text(box_), box_->devicePixelRatioF()));
  core::theme::MaterialIcons::setOn(statusIcon_, QString::fromLatin1(look.icon), 14, look.text(statusIcon_));
  // The badge is not kept as a member and is reached as the icon's parent, so the icon must stay a
  // direct child of it. The sheet selects by object name, which keeps the rounded background off
  // the icon and text inside.
  auto* badge = statusIcon_->parentWidget();
  badge->setStyleSheet(QStringLiteral("#kb_file_status { background: %1; border-radius: 12px; }").arg(ui::css(look.fill(badge))));
  statusText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(ui::css(look.text(statusText_))));
}

// Copies the stored inputs into the widgets, creating these on the first call. It expects setState
// to have set file_, live_, selectionMode_, selected_ and language_ beforehand.
void KBFileTile::rebuild(const Texts& texts) {
  if (row_ == nullptr) build();
  setObjectName(QStringLiteral("kb_file_tile_") + file_.fileRecordId);
  setAccessibleName(file_.fileName);
  // The file record and the live entry, if there is one, are merged into a single row state; the
  // status, its label and the progress below are read from that and not from the file directly.
  state_ = fileRowState(file_, live_ ? &*live_ : nullptr);
  applySelection();

  check_->setObjectName(QStringLiteral("kb_file_select_") + file_.fileRecordId);
  check_->setAccessibleName(file_.fileName);
  check_->setChecked(selected_);
  check_->setVisible(selectionMode_);
  box_->setAccessibleName(file_.fileIcon());
  name_->setText(file_.fileName);
  core::widgets::setPlainText(size_, file_.formattedSize());
  mime_->setText(fileKindText(file_.mimeType, texts));

  // The tags and the quality badges are each one piece made by a shared builder; they are made
  // again only when what they show changes.
  const QString tagsKey = file_.labels.join(QLatin1Char('\n')) + QLatin1Char('\n') + language_.value_or(QString());
  if (tagsKey != tagsKey_) {
    tagsKey_ = tagsKey;
    // Deleting a child widget also takes it out of its layout, and deleting null does nothing, so
    // no separate removal is needed. The pointer must be reset, since the branch below may leave
    // it without a new widget.
    delete tags_;  // update-in-place-ok: a tag list without focus, made again only when the labels change
    tags_ = nullptr;
    if (!file_.labels.isEmpty()) {
      // The shared category tags: five, then "+N"; they wrap, so they never widen a narrow row.
      tags_ = CategoryLabelHelper::buildSmallTagList(this, file_.labels, texts);
      tags_->setParent(this);
      tags_->setObjectName(QStringLiteral("kb_file_labels"));
      // The position is found from the gap rather than fixed. On a first build the name is item 0,
      // the details 1 and the gap 2, so the tags go in at 3, and the badges' gap and badges follow
      // at 4 and 5. Tags that appear later still land before the badges.
      info_->insertWidget(info_->indexOf(tagsGap_) + 1, tags_);
    }
    tagsGap_->changeSize(0, tags_ != nullptr ? 4 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  }
  // Comparing with tagsKey_ brings in the language, as the badge texts are translated too. As that
  // key also holds the labels, a label change remakes the badges as well.
  if (!badgesShown_ || file_.qualityDiagnostic != *badgesShown_ || tagsKey_ != badgesKey_) {
    badgesShown_ = file_.qualityDiagnostic;
    badgesKey_ = tagsKey_;
    delete badges_;  // update-in-place-ok: badges without focus, made again only when the diagnosis changes
    badges_ = fileQualityBadges(file_.qualityDiagnostic, texts, this);
    if (info_->indexOf(badgesGap_) < 0) info_->addSpacerItem(badgesGap_);
    if (badges_ != nullptr) info_->insertWidget(info_->indexOf(badgesGap_) + 1, badges_);
    badgesGap_->changeSize(0, badges_ != nullptr ? 4 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  }

  core::widgets::setPlainText(statusText_, statusLabel(state_.statusName, texts));
  const bool processing = state_.status == FileProcessingStatus::processing;
  // Chunk counts are shown while processing and after completion. Pending and failed files hide
  // them, and the gap above shrinks to nothing with them.
  const bool counted = processing || state_.status == FileProcessingStatus::completed;
  progressGap_->changeSize(0, counted ? 8 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  bar_->setVisible(processing);
  // Progress is a fraction, held to 0 to 1 and scaled to the bar's range of 0 to 1000. For example
  // 0.4567 becomes 456.7 and is rounded to 457, while 1.2 is cut to 1 and fills the bar.
  bar_->setValue(static_cast<int>(std::lround(std::clamp(state_.progress, 0.0, 1.0) * 1000)));
  bar_->setAccessibleName(statusText_->text());
  barGap_->changeSize(0, processing ? 4 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  chunksIcon_->setVisible(counted);
  chunksText_->setVisible(counted);
  core::widgets::setPlainText(
      chunksText_, ui::tr(texts, "kb.file.chunks_progress", "{done}/{total} 分块",
                          {{QStringLiteral("done"), QVariant(QString::number(file_.processingSummary.chunksDone))},
                           {QStringLiteral("total"), QVariant(QString::number(file_.processingSummary.chunksTotal))}}));
  // A failed file without a message shows just its status badge; an empty error line would take up
  // height for nothing.
  const bool failed = state_.status == FileProcessingStatus::failed && !file_.errorMessage.isEmpty();
  errorGap_->changeSize(0, failed ? 8 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  error_->setVisible(failed);
  error_->setText(file_.errorMessage);
  core::widgets::setPlainToolTip(error_, failed ? file_.errorMessage : QString());
  paintStatus();
  // Resizing a spacer that is already in a layout does not make the layout measure again, so both
  // layouts holding gaps are invalidated after all the changes.
  info_->invalidate();
  statusBox_->layout()->invalidate();
}

// Moves the status block between the row beside the file details and a line of its own below them.
// It does nothing before build has made the block.
void KBFileTile::placeStatus() {
  if (statusBox_ == nullptr) return;
  auto* outer = qobject_cast<QVBoxLayout*>(layout());
  // The block is taken out of both layouts because its present place is not tracked; removing it
  // from the layout that does not hold it has no effect. It keeps its parent and contents
  // throughout.
  row_->removeWidget(statusBox_);
  outer->removeWidget(statusBox_);
  if (compact_) {
    // Under the file, to the right, as wide as the row allows.
    statusBox_->setMinimumWidth(0);
    statusBox_->setMaximumWidth(QWIDGETSIZE_MAX);
    outer->addWidget(statusBox_, 0, Qt::AlignRight);
  } else {
    statusBox_->setMinimumWidth(160);
    statusBox_->setMaximumWidth(220);
    row_->addWidget(statusBox_, 0, Qt::AlignTop);
  }
}

void KBFileTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(width());
  // Layout work is done just when the width crosses the compact limit, not at each step of a drag.
  if (compact == compact_) return;
  compact_ = compact;
  placeStatus();
}

// The left button starts the long press timer and clears the flag of the previous press. The right
// button counts as a long press at once, without waiting.
void KBFileTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    longPressFired_ = false;
    pressTimer_.start();
  } else if (event->button() == Qt::RightButton) {
    emit longPressed();
  }
  QFrame::mousePressEvent(event);
}

void KBFileTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressTimer_.stop();
    // A press that already counted as long must not also tap: the long press selects the file, and
    // a tap on release would deselect it again. Letting go outside the tile cancels the tap.
    if (!longPressFired_ && rect().contains(event->position().toPoint())) emit tapped();
  }
  QFrame::mouseReleaseEvent(event);
}

// Gives the frame the keyboard behaviour of a button. The handled keys return before the base
// class call, so they stay accepted and do not travel on to the parent.
void KBFileTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit tapped();
    return;
  }
  QFrame::keyPressEvent(event);
}

// Builds the toolbar and the scrolling body once; later calls change their contents. The callbacks
// in actions are tested before use, so an empty one just turns its feature off.
KBFileListWidget::KBFileListWidget(QString knowledgeBaseId, Actions actions, QWidget* parent)
    : QWidget(parent), knowledgeBaseId_(std::move(knowledgeBaseId)), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("kb_file_list"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);

  // The selection bar: tinted, a line under it; its buttons share the first line on wide
  // widths and take a second one, scrolling sideways, on compact ones.
  toolbar_ = new QFrame(this);
  toolbar_->setObjectName(QStringLiteral("kb_file_selection_bar"));
  core::theme::onThemeChange(toolbar_, [bar = toolbar_] {
    const auto& s = ThemeContextX::scheme(bar);
    bar->setStyleSheet(QStringLiteral("#kb_file_selection_bar { background: %1; border: none; border-bottom: 1px solid %2; }")
                           .arg(ui::css(toQColor(s.primaryContainer)), ui::css(toQColor(ThemeContextX::semantic(bar).divider))));
  });
  toolbarLines_ = new QVBoxLayout(toolbar_);
  toolbarLines_->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::md));
  toolbarLines_->setSpacing(Spacing::sm);
  firstLine_ = new QHBoxLayout;
  firstLine_->setSpacing(Spacing::md);
  selectAll_ = new QCheckBox(toolbar_);
  selectAll_->setObjectName(QStringLiteral("kb_file_select_all"));
  connect(selectAll_, &QCheckBox::clicked, this, [this] { toggleSelectAll(); });
  firstLine_->addWidget(selectAll_);
  selectedCount_ = ui::label(QString(), TextRole::labelLarge, toolbar_);
  selectedCount_->setObjectName(QStringLiteral("kb_file_selected_count"));
  firstLine_->addWidget(selectedCount_, 1);
  toolbarLines_->addLayout(firstLine_);

  // Created without a parent, because placeButtons decides whether the toolbar or the scroll
  // area's holder owns it.
  buttons_ = new QWidget;
  buttons_->setObjectName(QStringLiteral("kb_file_selection_buttons"));
  auto* buttonRow = new QHBoxLayout(buttons_);
  buttonRow->setContentsMargins(Insets::none);
  buttonRow->setSpacing(Spacing::md);
  remove_ = new QPushButton(buttons_);
  remove_->setObjectName(QStringLiteral("kb_file_remove_selected"));
  ui::styleTonalDanger(remove_, true);
  connect(remove_, &QPushButton::clicked, this, [this] { confirmRemove(); });
  buttonRow->addWidget(remove_);
  removing_ = new core::widgets::ProgressRing(18, false, buttons_);
  removing_->setObjectName(QStringLiteral("kb_file_removing"));
  removing_->hide();
  buttonRow->addWidget(removing_);
  exit_ = new QPushButton(buttons_);
  exit_->setObjectName(QStringLiteral("kb_file_selection_exit"));
  core::theme::setVariant(exit_, "variant", "text");
  connect(exit_, &QPushButton::clicked, this, [this] { setSelectionMode(false); });
  buttonRow->addWidget(exit_);
  buttonRow->addStretch(1);
  buttonsScroll_ = new QScrollArea(toolbar_);
  buttonsScroll_->setObjectName(QStringLiteral("kb_file_selection_buttons_scroll"));
  buttonsScroll_->setFrameShape(QFrame::NoFrame);
  buttonsScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  buttonsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  buttonsScroll_->setWidgetResizable(true);
  buttonsScroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  buttonsScroll_->hide();
  // The scroll area keeps one holder; the buttons move between it and the first line.
  auto* holder = new QWidget;
  buttonsHolder_ = new QHBoxLayout(holder);
  buttonsHolder_->setContentsMargins(Insets::none);
  buttonsScroll_->setWidget(holder);
  toolbar_->hide();
  column->addWidget(toolbar_);
  // Has to come after the first line, the holder and the scroll area exist, as placeButtons works
  // on all three.
  placeButtons();

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("kb_file_scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  rows_ = new QVBoxLayout(body);
  rows_->setContentsMargins(Spacing::xxl, Spacing::md, Spacing::xxl, Spacing::xl);
  rows_->setSpacing(Spacing::md);
  footer_ = ui::label(QString(), TextRole::bodySmall, body, "muted");
  footer_->setObjectName(QStringLiteral("kb_file_list_footer"));
  footer_->setAlignment(Qt::AlignCenter);
  // The footer and the stretch are added first and stay last: tiles are inserted at positions
  // counted from 0, which pushes these two down. A tile's index in this layout thus equals its
  // file's index in the listing.
  rows_->addWidget(footer_);
  rows_->addStretch(1);
  scroll_->setWidget(body);
  column->addWidget(scroll_, 1);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
  // The range is watched as well as the value because a list too short to scroll emits no value
  // changes. When the range changes, for instance as rows are added or the window grows, the
  // distance to the end is checked again.
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });
}

// Moves the one set of buttons between the toolbar's first line and the sideways scrolling line.
// The buttons are moved, not rebuilt, so their connections and state carry over.
void KBFileListWidget::placeButtons() {
  if (compact_) {
    firstLine_->removeWidget(buttons_);
    buttonsHolder_->addWidget(buttons_);
    buttons_->show();
    const int bar = buttonsScroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Vertical scrolling is off, so room for the horizontal bar is added to the height; otherwise
    // the bar would cover part of the buttons. With buttons 36 high and a bar of 14, the area is
    // fixed at 50.
    buttonsScroll_->setFixedHeight(buttons_->sizeHint().height() + bar);
    toolbarLines_->addWidget(buttonsScroll_);
    buttonsScroll_->show();
  } else {
    buttonsHolder_->removeWidget(buttons_);
    toolbarLines_->removeWidget(buttonsScroll_);
    buttonsScroll_->hide();
    buttons_->setParent(toolbar_);
    firstLine_->addWidget(buttons_);
    // Setting a new parent hides a widget, so it has to be shown again explicitly.
    buttons_->show();
  }
}

void KBFileListWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(width());
  if (compact == compact_) return;
  compact_ = compact;
  placeButtons();
}

// Takes a whole snapshot, not a difference: what is missing from result disappears from the list.
// The result, live entries and texts are stored because selection changes refresh the tiles later
// without new data.
void KBFileListWidget::setData(const FileListResult& result, const std::optional<IngestBatchProgress>& progress,
                               const Texts& texts) {
  // Later entries of the same file replace earlier ones.
  QHash<QString, ActiveFileStatus> live;
  if (progress) {
    for (const auto& f : progress->activeFiles) live.insert(f.fileRecordId, f);
  }
  result_ = result;
  live_ = std::move(live);
  texts_ = texts;
  // Rows of files no longer listed go; the others are kept and updated in place. The selection
  // is kept as it is until it is cleared.
  QSet<QString> listed;
  for (const auto& f : result_.files) listed.insert(f.fileRecordId);
  bool dropped = false;
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (!listed.contains(it.key())) {
      rows_->removeWidget(it.value());
      it.value()->hide();
      // Deletion waits for the event loop, which matters if this call was reached from one of the
      // tile's own signals. Until then the tile still exists, hence the hide above.
      it.value()->deleteLater();
      it = tiles_.erase(it);
      dropped = true;
    } else {
      ++it;
    }
  }
  if (dropped) {
    // The mirror of the row order must lose the same tiles as the layout before refreshTiles
    // compares positions. Reading the property of dropped tiles works here because their deletion
    // is still pending.
    tileOrder_.erase(std::remove_if(tileOrder_.begin(), tileOrder_.end(),
                                    [this](KBFileTile* tile) { return !tiles_.contains(tile->property("kbFileId").toString()); }),
                     tileOrder_.end());
  }
  refreshTiles();
  refreshToolbar();
  // A list whose paging was refused says so where it ends, so that it is not taken for the whole.
  const auto refused = core::paging::pagingFailureText(texts_, result_.pagingFailure);
  // A refusal takes precedence over a next page token; with neither, the text is empty and the
  // footer is hidden.
  footer_->setText(refused ? *refused
                   : result_.nextPageToken ? ui::tr(texts_, "kb.file.loading_more", "正在加载更多文件…")
                                           : QString());
  const char* tone = refused ? "error" : "muted";
  // The variant is set again just when the tone differs, so repeated snapshots do not restyle the
  // footer.
  if (footer_->property("tone").toString() != QLatin1String(tone)) core::theme::setVariant(footer_, "tone", tone);
  footer_->setVisible(refused || result_.nextPageToken.has_value());
}

// Walks the files in listing order and gives each its tile at the same position, then passes on
// its data, live entry and selection state. It serves new snapshots and selection changes alike;
// in the latter case no tile moves.
void KBFileListWidget::refreshTiles() {
  int position = 0;
  for (const auto& file : result_.files) {
    auto* tile = tiles_.value(file.fileRecordId);
    const bool fresh = tile == nullptr;
    if (fresh) {
      tile = new KBFileTile(rows_->parentWidget());
      const QString id = file.fileRecordId;
      tile->setProperty("kbFileId", id);
      // The id is captured, not the file, so a tap opens the entry as it stands in the latest
      // listing. In selection mode the same tap toggles the file instead.
      connect(tile, &KBFileTile::tapped, this, [this, id] {
        if (selectionMode_) {
          toggle(id);
          return;
        }
        for (const auto& f : result_.files) {
          if (f.fileRecordId == id && actions_.openFile) actions_.openFile(f);
        }
      });
      connect(tile, &KBFileTile::longPressed, this, [this, id] {
        if (selectionMode_) return;
        // The mode is switched on before toggle, whose refresh shows the checkboxes and the
        // toolbar along with the first selected file.
        selectionMode_ = true;
        toggle(id);
      });
      tiles_.insert(id, tile);
    }
    // The rows' order is mirrored here, so that a snapshot that moves nothing costs one look per
    // row instead of a search of the layout for each.
    if (position >= tileOrder_.size() || tileOrder_[position] != tile) {
      if (!fresh) {
        tileOrder_.removeOne(tile);
        rows_->removeWidget(tile);
      }
      tileOrder_.insert(position, tile);
      rows_->insertWidget(position, tile);
    }
    ++position;
    const auto it = live_.constFind(file.fileRecordId);
    tile->setState(file, it == live_.constEnd() ? std::nullopt : std::optional<ActiveFileStatus>(*it), texts_,
                   selectionMode_, selected_.contains(file.fileRecordId));
  }
}

// Leaving the mode forgets the selection; entering it keeps what is there. Both containers are
// cleared together because they must hold the same ids: selected_ answers lookups and order_
// remembers the sequence of selection.
void KBFileListWidget::setSelectionMode(bool on) {
  selectionMode_ = on;
  if (!on) {
    selected_.clear();
    order_.clear();
  }
  refreshTiles();
  refreshToolbar();
}

void KBFileListWidget::toggle(const QString& id) {
  if (selected_.remove(id)) {
    order_.removeAll(id);
    // Deselecting the last file leaves selection mode, so the toolbar goes away without a press of
    // the cancel button.
    if (selected_.isEmpty()) selectionMode_ = false;
  } else {
    selected_.insert(id);
    order_.append(id);
  }
  refreshTiles();
  refreshToolbar();
}

bool KBFileListWidget::allSelected() const {
  // Counts, as ids of files that left the listing may still be selected.
  return !result_.files.isEmpty() && selected_.size() == result_.files.size();
}

void KBFileListWidget::toggleSelectAll() {
  if (allSelected()) {
    setSelectionMode(false);
    return;
  }
  // Adds the loaded files that are not selected yet, so earlier choices keep their place: with C
  // selected and A, B, C listed, the order becomes C, A, B. Files on pages still to be loaded are
  // not included.
  for (const auto& f : result_.files) {
    if (!selected_.contains(f.fileRecordId)) {
      selected_.insert(f.fileRecordId);
      order_.append(f.fileRecordId);
    }
  }
  refreshTiles();
  refreshToolbar();
}

// Brings the toolbar in line with the selection, the language and a running removal. The methods
// that change any of these call it afterwards, as the toolbar does not watch them itself.
void KBFileListWidget::refreshToolbar() {
  toolbar_->setVisible(selectionMode_);
  // Written on each refresh because a click has already flipped the box by itself; this puts it
  // back to what the selection really says.
  selectAll_->setChecked(allSelected());
  selectAll_->setAccessibleName(ui::tr(texts_, "kb.file.select_all", "全选已加载"));
  selectedCount_->setText(ui::tr(texts_, "kb.file.selected_count", "已选择 {selected} / {total} 个文件",
                                 {{QStringLiteral("selected"), QVariant(QString::number(selected_.size()))},
                                  {QStringLiteral("total"), QVariant(QString::number(result_.files.size()))}}));
  remove_->setText(ui::tr(texts_, "common.delete", "删除"));
  remove_->setEnabled(!selected_.isEmpty() && !deleting_);
  remove_->setVisible(!deleting_);
  removing_->setVisible(deleting_);
  selectAll_->setEnabled(!deleting_);
  const QColor error = toQColor(ThemeContextX::scheme(remove_).error);
  // The icon's colour is chosen from the button's enabled state, so this must follow the
  // setEnabled call above.
  remove_->setIcon(core::theme::MaterialIcons::icon(
      QStringLiteral("delete"), remove_->isEnabled() ? error : ui::withAlpha(ui::onSurface(remove_), 97), 18));
  exit_->setText(ui::tr(texts_, "common.cancel", "取消"));
  // New button texts can change the height the buttons need, so the fixed height of the scrolling
  // line is worked out again here.
  if (compact_) buttonsScroll_->setFixedHeight(buttons_->sizeHint().height() +
                                               buttonsScroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void KBFileListWidget::maybeLoadMore() {
  if (!result_.nextPageToken || !actions_.loadMore) return;
  auto* bar = scroll_->verticalScrollBar();
  // Asks for more within 200 pixels of the end. With a maximum of 1500 that starts at a value of
  // 1300; a list too short to scroll has both at 0 and qualifies at once. Many scroll steps can
  // fall in this zone, so loadMore may be called several times for one token.
  if (bar->maximum() - bar->value() <= 200) actions_.loadMore();
}

void KBFileListWidget::confirmRemove() {
  if (selected_.isEmpty()) return;
  // The ids are copied, in the order they were selected, before the first dialog opens. Both
  // dialogs and the removal use this copy, so the count the user confirmed matches what is removed
  // even if the selection changes meanwhile.
  const QList<QString> ids = order_;
  const core::i18n::I18nArgs count{{QStringLiteral("count"), QVariant(QString::number(ids.size()))}};
  // The dialogs answer later, when the list may already be gone; the guarded pointer then reads as
  // null and the callbacks stop.
  QPointer<KBFileListWidget> self(this);
  core::widgets::AppDialog::DangerOptions first;
  first.confirmLabel = ui::tr(texts_, "common.continue_action", "继续");
  first.confirmKey = QStringLiteral("kb_file_remove_confirm");
  core::widgets::AppDialog::confirmDanger(
      this, ui::tr(texts_, "kb.file.remove.confirm_title", "移除文件"),
      ui::tr(texts_, "kb.file.remove.confirm_message", "确定要从当前知识库移除选中的 {count} 个文件吗？", count), first,
      [self, ids, count](std::optional<bool> confirmed) {
        // Comparing the optional with true treats a dialog closed without an answer the same as a
        // refusal.
        if (!self || confirmed != true) return;
        core::widgets::AppDialog::DangerOptions second;
        second.confirmLabel = ui::tr(self->texts_, "kb.file.remove.confirm_action", "移除");
        second.confirmKey = QStringLiteral("kb_file_remove_confirm_final");
        core::widgets::AppDialog::confirmDanger(
            self, ui::tr(self->texts_, "kb.file.remove.second_title", "再次确认移除"),
            ui::tr(self->texts_, "kb.file.remove.second_message",
                   "这 {count} 个文件的分块和索引将从当前知识库删除，此操作不可撤销。", count),
            second, [self, ids](std::optional<bool> again) {
              // deleting_ is tested again at this late point because another removal may have
              // started while the dialogs were open.
              if (!self || again != true || !self->actions_.removeFiles || self->deleting_) return;
              // The coroutine takes its data as parameters, which are copied into its frame.
              // Captures would belong to the lambda object, which is gone once this callback
              // returns, while the coroutine is still waiting. It starts running at once, and
              // dropping the returned task does not stop it.
              auto task = [](QPointer<KBFileListWidget> self, QList<QString> ids) -> QCoro::Task<void> {
                self->deleting_ = true;
                self->refreshToolbar();
                auto removal = self->actions_.removeFiles(ids);
                const bool removed = co_await removal;
                // The list can be destroyed during the wait, so the pointer is tested before any
                // member is touched again.
                if (!self) co_return;
                // Cleared before either branch, since both end in refreshToolbar, which shows the
                // delete button again in place of the progress ring.
                self->deleting_ = false;
                // A failure keeps the selection for another try.
                if (removed) {
                  self->setSelectionMode(false);
                } else {
                  self->refreshToolbar();
                }
              };
              (void)task(self, ids);
            });
      });
}

}  // namespace features::knowledge_base

/*
 * Builds the page that joins several videos into one file: a zone to pick files, a list of entries
 * that can be dragged, a format choice and a start button. Picked paths go through addPaths, which
 * reads each one's metadata and appends to entries_, the state behind what the page shows. Edits
 * of that list end in entriesChanged, which either rebuilds the page's parts or syncs the rows and
 * calls render. process hands the paths, in list order, to runJob. Label pointers kept for render
 * exist only between a rebuild with entries and the next rebuild.
 */
#include "features/tools/video/presentation/pages/editing/merge/video_merge_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/tap_frame.h"
#include "core/widgets/themed_parts.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/widgets/focus.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/settings_section.h"
#include "features/tools/video/presentation/widgets/video_rows.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

// The name serves as tooltip and accessible name, since the button shows only an icon. The icon is
// drawn in a fixed colour, so the theme callback has to draw it again rather than leave it to the
// style sheet.
QToolButton* mergeIconButton(const QString& icon, const QString& name, QWidget* parent, VideoAccent accent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIconSize(QSize(20, 20));
  button->setAccessibleName(name);
  button->setToolTip(core::widgets::plainToolTip(name));
  followVideoTheme(button, [button, icon, accent] {
    button->setIcon(core::theme::MaterialIcons::icon(icon, videoAccentColor(button, accent), 20));
  });
  return button;
}

// Marks a drag as coming from an entry card. The payload is the entry's index as decimal text, so
// card and list have to agree on that form.
constexpr const char* kMergeEntryMime = "application/x-corvane-merge-entry";
// Below it the add zone and the option cards stand one under another.
constexpr int kMergeRowFrom = 600;

// An icon tile, a small caption over a semi-bold value and, with an action, a chevron; only a card
// with an action is a button.
struct OptionCard final {
  // The value label sits inside the frame, so both pointers end with the frame; a holder that
  // keeps them has to drop them when the card is replaced.
  QFrame* frame;
  QLabel* value;
};

// Makes a card with an empty value label, which the caller fills. An empty onTap gives a plain
// frame with no chevron that is announced as static text; otherwise a TapFrame carries the caption
// and the action.
OptionCard optionCard(const QString& objectName, const QString& icon, const QString& caption, VideoAccent accent,
                      std::function<void()> onTap) {
  // Read before onTap is moved from, because a moved-from std::function need not be empty or full;
  // the later tests depend on this copy.
  const bool tappable = static_cast<bool>(onTap);
  QFrame* card = tappable ? new core::widgets::TapFrame(caption, std::move(onTap)) : new QFrame;
  card->setObjectName(objectName);
  if (!tappable) core::widgets::setAccessibleRole(card, QAccessible::StaticText);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
  row->setSpacing(Spacing::mdPlus);
  auto* tile = new core::widgets::ThemedIcon(card, icon, 20, [accent](const QWidget* w) { return videoAccentColor(w, accent); });
  tile->setFixedSize(36, 36);
  tile->setAlignment(Qt::AlignCenter);
  row->addWidget(tile);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  auto* captionLabel = videoLabel(caption, card, false);
  core::theme::setTextRole(captionLabel, core::theme::TextRole::bodySmall);
  core::theme::setVariant(captionLabel, "tone", "variant");
  texts->addWidget(captionLabel);
  auto* value = videoLabel(QString(), card, false);
  core::theme::setTextRole(value, core::theme::TextRole::titleSmall);
  texts->addWidget(value);
  row->addLayout(texts, 1);
  if (tappable) row->addWidget(new core::widgets::ThemedIcon(card, QStringLiteral("chevron_right"), 20, videoMutedColor));
  followVideoTheme(card, [card, tile, accent] {
    const auto& s = core::theme::ThemeContextX::scheme(card);
    QColor fill = videoAccentColor(card, accent);
    fill.setAlphaF(0.12);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; border: none;").arg(videoCss(fill)));
    // The selector names this one object because QLabel is itself a QFrame: a bare QFrame rule
    // would also draw a border round the labels inside. The object name therefore has to be set
    // before this runs.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(card->objectName(), videoCss(core::theme::toQColor(s.surface)),
                                 videoCss(core::theme::toQColor(s.outlineVariant))));
  });
  return {card, value};
}

// The list of entries: a card dragged by the mouse and dropped on the list moves to the drop point.
// The list reports the new index as a position among the entries before the move.
class MergeDropList final : public QWidget {
 public:
  explicit MergeDropList(std::function<void(int, int)> onReorder) : onReorder_(std::move(onReorder)) {
    setAcceptDrops(true);
  }

 protected:
  // Leaves a drag without the entry format unaccepted, so files dragged in from outside are not
  // taken here. Qt sends move and drop events only after an accepted enter, which is why those two
  // handlers do not test the format again.
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMergeEntryMime))) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    const int from = event->mimeData()->data(QString::fromLatin1(kMergeEntryMime)).toInt();
    // Counts the visible cards whose centre lies above the drop point. With three cards and a drop
    // between the centres of the second and the third, to is 2; dragging card 0 there calls
    // reorder(0, 2), which puts it at index 1. A drop below the last centre gives the number of
    // cards, meaning the end.
    int to = 0;
    const auto cards = findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QFrame* card : cards) {
      // A card whose entry went stays a child until it is deleted.
      if (!card->isHidden() && event->position().y() > card->geometry().center().y()) ++to;
    }
    event->acceptProposedAction();
    if (onReorder_) onReorder_(from, to);
  }

 private:
  std::function<void(int, int)> onReorder_;
};

// An entry's card starts a drag once the mouse has moved far enough.
class MergeEntryCard final : public QFrame {
 public:
  explicit MergeEntryCard(QWidget* parent) : QFrame(parent) { setCursor(Qt::OpenHandCursor); }
  [[nodiscard]] int index() const { return index_; }
  // syncList sets this again for each row on every sync, so it stays the entry's current position.
  // The button handlers and the drag read it at the time of use and need no new connections after
  // a move.
  void setIndex(int index) { index_ = index; }

  // makeCard fills these pointers and syncList writes through them, so a card must come from
  // makeCard before it is synced. The widgets belong to the card.
  QLabel* position = nullptr;
  core::widgets::ElidedText* name = nullptr;
  QLabel* duration = nullptr;
  // Kept apart from the text so that icon and size can be hidden together when the size is
  // unknown.
  QLabel* sizeIcon = nullptr;
  QLabel* size = nullptr;
  QToolButton* up = nullptr;
  QToolButton* down = nullptr;

 protected:
  // Remembers where the press began; mouseMoveEvent measures from here, so a small tremble during
  // a click does not become a drag.
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->position().toPoint();
    QFrame::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance()) {
      return;
    }
    // Qt deletes the QDrag once the drag is over, and the QDrag owns the mime data, so neither is
    // freed here.
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMergeEntryMime), QByteArray::number(index_));
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    // Runs its own event loop until the drop, so the list's dropEvent, and with it reorder and a
    // row sync, happens inside this call. No member is touched afterwards, which keeps this
    // handler independent of what the sync did to the card.
    drag->exec(Qt::MoveAction);
  }

 private:
  int index_ = 0;
  QPoint pressed_;
};

}  // namespace

// The clear button has to exist before rebuild, because rebuild ends in render, which sets its
// text and visibility. Called from the constructor, rebuild is this class's own version, even if a
// class were derived from it.
VideoMergePage::VideoMergePage(QWidget* parent)
    : VideoToolPageBase({.icon = QStringLiteral("merge_type"), .backWhileProcessing = true, .stacked = true},
                        VideoPageFallbacks::english, parent) {
  setObjectName(QStringLiteral("video_merge_page"));
  // In the app bar, as the list's one edit that a running merge leaves open (its paths are taken).
  clear_ = new QPushButton(this);
  clear_->setObjectName(QStringLiteral("video_merge_clear"));
  clear_->setAutoDefault(false);
  core::theme::setVariant(clear_, "variant", "text");
  followVideoTheme(clear_, [this] {
    clear_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("clear_all"), videoAccentColor(clear_, VideoAccent::secondary), 20));
  });
  connect(clear_, &QPushButton::clicked, this, [this] { clear(); });
  frame()->addAppBarAction(clear_);
  rebuild();
}

// An entry whose duration was not reported is stored with zero, so it adds nothing and the sum can
// be shorter than the merged video.
VideoDuration VideoMergePage::totalDuration() const {
  VideoDuration sum{0};
  for (const auto& e : entries_) sum += e.duration;
  return sum;
}

// A cancelled dialog gives an empty list and changes nothing. The task is not awaited: entries
// appear one by one as their metadata arrives.
void VideoMergePage::addFiles() {
  const auto picked = dialogs()->openFiles(this, t("video_tools.merge.select_videos", "Select videos to merge"),
                                           videoPickerExtensions(), true);
  if (picked.isEmpty()) return;
  (void)addPaths(picked);
}

// Loads one file at a time, so the entries keep the order of the paths. The list is taken by value
// because the coroutine goes on after the caller has returned and a reference could dangle.
QCoro::Task<> VideoMergePage::addPaths(QStringList paths) {
  // A clear during a load raises the counter. With 4 noted here and 5 found after the await, the
  // batch ends and the file just read is not added to the list the user has emptied.
  const std::uint64_t cleared = clearGeneration_;
  for (const QString& path : paths) {
    const auto metadata = co_await loadMetadata(path);
    // Missing metadata ends the whole batch, not just this file: the entries added before it stay
    // and the later paths are not tried.
    if (!metadata || cleared != clearGeneration_) co_return;
    // Taken after the await and before the append, since the list may have been edited while the
    // metadata was loading.
    const bool wasEmpty = entries_.isEmpty();
    entries_.append({QFileInfo(path).fileName(), path, metadata->duration.value_or(VideoDuration(0)),
                     metadata->fileSizeLabel().value_or(QString())});
    entriesChanged(wasEmpty);
  }
}

// wasEmpty is the state before the change, so callers have to note it before they edit entries_.
// Going from 0 to 1 entry or from 1 to 0 rebuilds; going from 2 to 3 updates the rows, then the
// totals and the start button.
void VideoMergePage::entriesChanged(bool wasEmpty) {
  // Only the first entry or the last one gone changes which parts exist; else the rows follow.
  if (wasEmpty != entries_.isEmpty()) {
    rebuild();
    return;
  }
  syncList();
  render();
}

void VideoMergePage::removeFile(int index) {
  if (index < 0 || index >= entries_.size()) return;
  entries_.removeAt(index);
  // A valid index proves the list was not empty before, so false is right here and in reorder.
  entriesChanged(false);
}

// newIndex is the gap to insert at, counted before the move, as the drop list reports it. Of A, B,
// C, reorder(0, 2) gives B, A, C, while reorder(2, 0) gives C, A, B.
void VideoMergePage::reorder(int oldIndex, int newIndex) {
  if (oldIndex < 0 || oldIndex >= entries_.size()) return;
  // Taking the entry out shifts everything behind it one place forward, so a target behind it
  // drops by one. Thus reorder(i, i) and reorder(i, i + 1) both leave the order as it was.
  if (oldIndex < newIndex) --newIndex;
  // The check above guarantees at least one entry, so the upper bound is never below zero, as
  // std::clamp requires. A target of -1 becomes 0.
  newIndex = std::clamp(newIndex, 0, static_cast<int>(entries_.size()) - 1);
  const auto entry = entries_.takeAt(oldIndex);
  entries_.insert(newIndex, entry);
  entriesChanged(false);
}

void VideoMergePage::clear() {
  // Raised even when the list is already empty, so a first file still being read is dropped as
  // well.
  ++clearGeneration_;
  const bool wasEmpty = entries_.isEmpty();
  entries_.clear();
  entriesChanged(wasEmpty);
}

void VideoMergePage::setOutputFormat(const QString& format) {
  format_ = format;
  render();
}

// Needs two entries and no running job, the same limit that render applies to the button; the
// check here also covers direct calls.
QCoro::Task<> VideoMergePage::process() {
  if (entries_.size() < 2 || processing_) co_return;
  // The job gets its own copy of the paths, so clearing or reordering the list while it runs does
  // not change what is merged.
  QStringList paths;
  for (const auto& e : entries_) paths.append(e.path);
  // The output goes beside the first entry: with /v/a.mov first and the format mkv, the wanted
  // path is /v/merged_output.mkv. Reordering can therefore change the target folder.
  const QString folder = QFileInfo(entries_.first().path).path();
  const QString output = freeVideoOutputPath(QDir(folder).filePath(QStringLiteral("merged_output.") + format_));
  co_await runJob(jobs::Merge{paths, output},
                  {t("video_tools.feedback.generic_saved", "Saved to {file}"),
                   t("video_tools.feedback.merge_complete_title", "Video merge complete"),
                   t("video_tools.feedback.merge_failed", "Merge failed: {error}"), {}});
}

// Ties rows_ to this list's layout, so rebuild must reset rows_ before the list is replaced. The
// list starts without cards; the syncList call at the end of rebuild fills it.
QWidget* VideoMergePage::buildList() {
  auto* list = new MergeDropList([this](int from, int to) { reorder(from, to); });
  list->setObjectName(QStringLiteral("video_merge_list"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  rows_.emplace(column);
  return list;
}

// Builds only what stays the same for an entry; position, name, duration, size and the state of
// the arrows come from syncList. The object name is derived from the path, which is also the key
// of the row, so it stays right when the row moves.
QFrame* VideoMergePage::makeCard(const MergeVideoItem& entry) {
  auto* card = new MergeEntryCard(nullptr);
  card->setObjectName(core::debug::MCPDebugKeys::videoMergeFile(entry.path));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(Spacing::mdPlus, Spacing::md, Spacing::md, Spacing::md);
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(new core::widgets::ThemedIcon(card, QStringLiteral("drag_indicator"), 18, videoMutedColor));
  card->position = videoLabel(QString(), card, false);
  card->position->setMinimumWidth(20);
  card->position->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(card->position, core::theme::TextRole::titleSmall);
  row->addWidget(card->position);
  row->addWidget(new core::widgets::ThemedIcon(card, QStringLiteral("movie"), 24, [](const QWidget* w) {
    return videoAccentColor(w, VideoAccent::secondary);
  }));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  card->name = new core::widgets::ElidedText(QString(), card);
  card->name->setMaxLines(1);
  card->name->setTextRole(core::theme::TextRole::titleSmall);
  texts->addWidget(card->name);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(Spacing::lg);
  // Adds an icon and an empty label and returns the label. iconLabel may be null when the caller
  // has no need to hide the icon later.
  const auto chip = [card, chips](const QString& icon, QLabel** iconLabel) {
    auto* mark = new core::widgets::ThemedIcon(card, icon, 14, videoMutedColor);
    if (iconLabel != nullptr) *iconLabel = mark;
    chips->addWidget(mark);
    auto* label = videoLabel(QString(), card, false);
    core::theme::setVariant(label, "tone", "variant");
    chips->addWidget(label);
    return label;
  };
  card->duration = chip(QStringLiteral("schedule"), nullptr);
  card->size = chip(QStringLiteral("storage"), &card->sizeIcon);
  chips->addStretch(1);
  texts->addLayout(chips);
  row->addLayout(texts, 1);
  card->up = mergeIconButton(QStringLiteral("arrow_upward"), t("video_tools.merge.move_up", "Move up"), card,
                             VideoAccent::neutral);
  connect(card->up, &QToolButton::clicked, this, [this, card] { reorder(card->index(), card->index() - 1); });
  card->down = mergeIconButton(QStringLiteral("arrow_downward"), t("video_tools.merge.move_down", "Move down"), card,
                               VideoAccent::neutral);
  // The target is a gap counted before the move, so one step down is index + 2: from index 1 it
  // passes 3, which reorder lowers to 2. Passing index + 1 would change nothing.
  connect(card->down, &QToolButton::clicked, this, [this, card] { reorder(card->index(), card->index() + 2); });
  auto* remove = mergeIconButton(QStringLiteral("close"), t("common.delete", "Delete"), card, VideoAccent::error);
  // The click comes from a button inside the card, so removing the row must leave the card alive
  // until this handler has returned.
  connect(remove, &QToolButton::clicked, this, [this, card] { removeFile(card->index()); });
  row->addWidget(card->up);
  row->addWidget(card->down);
  row->addWidget(remove);
  followVideoTheme(card, [card] {
    const auto& s = core::theme::ThemeContextX::scheme(card);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(card->objectName(), videoCss(core::theme::toQColor(s.surfaceContainerLow)),
                                 videoCss(core::theme::toQColor(s.outlineVariant))));
  });
  return card;
}

// Brings the cards in line with entries_, matching them by path. It does nothing while the list is
// empty, since rebuild then leaves rows_ unset.
void VideoMergePage::syncList() {
  if (!rows_) return;
  // Counts along as the update callback runs, so the callbacks have to come in list order and
  // before sync returns; the lambda refers to this local.
  int index = 0;
  const int count = static_cast<int>(entries_.size());
  rows_->sync(
      entries_, [](const MergeVideoItem& entry) { return entry.path; },
      [this](const MergeVideoItem& entry) { return makeCard(entry); },
      [this, &index, count](QFrame& frame, const MergeVideoItem& entry) {
        // Valid because the factory passed above is makeCard, which creates nothing but
        // MergeEntryCard.
        auto& card = static_cast<MergeEntryCard&>(frame);
        card.setIndex(index);
        core::widgets::setPlainText(card.position, QString::number(index + 1));
        card.name->setText(entry.name);
        card.name->setAccessibleName(videoFileAccessibleName(this, entry.name));
        core::widgets::setPlainText(card.duration, formatDurationCompact(entry.duration));
        core::widgets::setPlainText(card.size, entry.sizeText);
        card.size->setVisible(!entry.sizeText.isEmpty());
        card.sizeIcon->setVisible(!entry.sizeText.isEmpty());
        // The first card cannot go up and the last cannot go down; a single entry has both arrows
        // disabled.
        card.up->setEnabled(index > 0);
        card.down->setEnabled(index + 1 < count);
        ++index;
      });
}

// Makes the two option cards, stacked until the width watch reports at least kMergeRowFrom. The
// encoding card gets no action and so is not a button.
QWidget* VideoMergePage::buildSettingsBar() {
  auto* bar = new QWidget;
  auto* row = new QBoxLayout(QBoxLayout::TopToBottom, bar);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lg);
  // A fixed label: the request carries no mode.
  const auto encoding = optionCard(QStringLiteral("video_merge_encoding_mode"), QStringLiteral("bolt"),
                                   t("video_tools.merge.encoding_mode", "Encoding mode"), VideoAccent::success, {});
  const QString fast = t("video_tools.merge.fast_concat", "Fast concat");
  core::widgets::setPlainText(encoding.value, fast);
  encoding.frame->setAccessibleName(t("video_tools.merge.encoding_mode", "Encoding mode") + QStringLiteral(": ") + fast);
  row->addWidget(encoding.frame, 1);
  const auto format = optionCard(QStringLiteral("video_merge_output_format"), QStringLiteral("video_file"),
                                 t("video_tools.merge.output_format_short", "Output format"), VideoAccent::secondary,
                                 [this] { (void)showFormatPicker(); });
  // Kept so that render can show a newly chosen format without rebuilding the bar; rebuild sets
  // both to null before it makes new ones.
  formatCard_ = format.frame;
  formatValue_ = format.value;
  row->addWidget(format.frame, 1);
  new VideoWidthWatch(bar, bar, [row](int width) {
    row->setDirection(width >= kMergeRowFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  });
  return new SettingsSection(t("video_tools.merge.settings", "Merge settings"), QStringLiteral("settings"), {bar});
}

core::widgets::ResponsiveDialog* VideoMergePage::showFormatPicker() {
  // The sheet's callback may run after the page is gone, so it holds a guarded pointer that turns
  // null then and the choice is ignored.
  QPointer<VideoMergePage> self(this);
  return showMergeFormatSheet(this, format_, [self](const QString& format) {
    if (self) self->setOutputFormat(format);
  });
}

// Both the zone and the button in it open the file dialog. A QPushButton accepts its own mouse
// events, so a click on it does not also reach the zone behind.
QWidget* VideoMergePage::buildAddFileZone() {
  auto* zone = new core::widgets::TapFrame(t("video_tools.merge.add_files", "Add video files"), [this] { addFiles(); });
  zone->setObjectName(QStringLiteral("video_merge_add_files"));
  const QString hint = t("video_tools.merge.add_files_hint", "Supports MP4, AVI, MKV, MOV and batch selection");
  zone->setAccessibleDescription(hint);
  auto* main = new QBoxLayout(QBoxLayout::TopToBottom, zone);
  main->setContentsMargins(Insets::all(Spacing::xl));
  main->setSpacing(Spacing::lg);
  auto* icon = new core::widgets::ThemedIcon(zone, QStringLiteral("video_library"), 40, [](const QWidget* w) {
    return videoAccentColor(w, VideoAccent::secondary);
  });
  main->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  auto* title = videoLabel(t("video_tools.merge.add_files", "Add video files"), zone);
  core::theme::setTextRole(title, core::theme::TextRole::titleMedium);
  texts->addWidget(title);
  auto* hintLabel = videoLabel(hint, zone);
  core::theme::setTextRole(hintLabel, core::theme::TextRole::bodySmall);
  core::theme::setVariant(hintLabel, "tone", "variant");
  texts->addWidget(hintLabel);
  main->addLayout(texts);
  auto* select = new QPushButton(t("video_tools.merge.select_files", "Select files"), zone);
  select->setObjectName(QStringLiteral("video_merge_select_files"));
  select->setAutoDefault(false);
  core::theme::setVariant(select, "variant", "filled");
  followVideoTheme(select, [select] {
    select->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("add"),
                                                     core::theme::toQColor(core::theme::ThemeContextX::scheme(select).onPrimary), 18));
  });
  connect(select, &QPushButton::clicked, this, [this] { addFiles(); });
  main->addWidget(select);
  // At 600 and wider, icon, texts and button stand in a row and the texts take the spare width,
  // which pushes the button to the far edge. Below that they are stacked and centred, and the
  // stretch goes back to 0 so the texts do not grow in height.
  new VideoWidthWatch(zone, zone, [main, texts, icon, title, hintLabel, select](int width) {
    const bool row = width >= kMergeRowFrom;
    main->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    main->setStretchFactor(texts, row ? 1 : 0);
    main->setAlignment(icon, row ? Qt::AlignVCenter : Qt::AlignHCenter);
    main->setAlignment(select, row ? Qt::AlignVCenter : Qt::AlignHCenter);
    const Qt::Alignment text = row ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignVCenter;
    title->setAlignment(text);
    hintLabel->setAlignment(text);
  });
  followVideoTheme(zone, [zone] {
    const auto& s = core::theme::ThemeContextX::scheme(zone);
    zone->setStyleSheet(QStringLiteral("QFrame#video_merge_add_files { background: %1; border: 2px dashed %2; border-radius: 16px; }")
                            .arg(videoCss(core::theme::toQColor(s.surfaceContainerLow)), videoCss(core::theme::toQColor(s.outline))));
  });
  return zone;
}

// Takes the place of the list while there are no entries. The two videos asked for in its text
// match the minimum that process checks.
QWidget* VideoMergePage::buildEmptyState() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("video_merge_empty"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Spacing::lg, Spacing::xxl, Spacing::lg, Spacing::xxl);
  column->setSpacing(Spacing::md);
  column->setAlignment(Qt::AlignCenter);
  column->addWidget(new core::widgets::ThemedIcon(box, QStringLiteral("video_library"), 64, [](const QWidget* w) {
    QColor c = videoMutedColor(w);
    c.setAlphaF(0.5);
    return c;
  }), 0, Qt::AlignHCenter);
  auto* title = videoLabel(t("video_tools.merge.empty_title", "No video files"), box);
  title->setObjectName(QStringLiteral("video_merge_empty_title"));
  title->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(title, core::theme::TextRole::titleMedium);
  core::theme::setVariant(title, "tone", "variant");
  column->addWidget(title);
  auto* desc = videoLabel(t("video_tools.merge.empty_desc", "Add at least two video files to merge"), box);
  desc->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(desc, core::theme::TextRole::bodyMedium);
  core::theme::setVariant(desc, "tone", "variant");
  column->addWidget(desc);
  return box;
}

// Creates the two labels empty and keeps them for render, which fills them in after each change of
// the list.
QWidget* VideoMergePage::buildSummary() {
  auto* summary = new QWidget;
  summary->setObjectName(QStringLiteral("video_merge_summary"));
  auto* column = new QVBoxLayout(summary);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  auto* count = videoLabel(QString(), summary, false);
  count->setObjectName(QStringLiteral("video_merge_file_count"));
  core::theme::setTextRole(count, core::theme::TextRole::titleSmall);
  column->addWidget(count);
  auto* duration = videoLabel(QString(), summary, false);
  duration->setObjectName(QStringLiteral("video_merge_total_duration"));
  core::theme::setTextRole(duration, core::theme::TextRole::bodySmall);
  core::theme::setVariant(duration, "tone", "variant");
  column->addWidget(duration);
  fileCount_ = count;
  totalDuration_ = duration;
  // Above the button (a narrow bar) the texts stand centred, beside it on the left.
  new VideoWidthWatch(summary, frame()->boundary(), [count, duration](int width) {
    const Qt::Alignment align = width >= kMergeRowFrom ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignVCenter;
    count->setAlignment(align);
    duration->setAlignment(align);
  });
  return summary;
}

// Replaces the page's parts and suits both a first build and a later one, as the texts are looked
// up again and the entries and format live in members.
void VideoMergePage::rebuild() {
  frame()->setTexts(t("video_tools.merge.title", "Merge Videos"), QString());
  processingMessage_ = t("video_tools.merge.processing", "Merging videos...");
  // rows_ and the label pointers refer to widgets of the previous build. They are dropped before
  // the setters below replace those widgets, so nothing can write to a deleted label.
  rows_.reset();
  fileCount_ = nullptr;
  totalDuration_ = nullptr;
  formatCard_ = nullptr;
  formatValue_ = nullptr;
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xl);
  column->addWidget(buildAddFileZone());
  // Without entries there is nothing to set and nothing to run: no settings bar, no bottom bar.
  if (entries_.isEmpty()) {
    column->addWidget(buildEmptyState());
    frame()->setSettings(nullptr);
    frame()->setBottomLeading(nullptr);
  } else {
    column->addWidget(buildList());
    frame()->setSettings(buildSettingsBar());
    frame()->setBottomLeading(buildSummary());
  }
  frame()->setBottomBarVisible(!entries_.isEmpty());
  frame()->setPreview(area);
  // Comes after buildList, which creates rows_, and before render; a new list would otherwise stay
  // without cards.
  syncList();
  render();
}

// Writes the current state into widgets that already exist and creates none, so it can run after
// any small change, such as a new format.
void VideoMergePage::render() {
  const QColor accent = videoAccentColor(this, VideoAccent::secondary);
  frame()->setAccent(accent);
  const QString clearText = t("video_tools.merge.clear", "Clear");
  clear_->setText(clearText);
  clear_->setAccessibleName(clearText);
  clear_->setVisible(!entries_.isEmpty());
  // These labels, like the format card below, are null while the list is empty, because rebuild
  // then makes neither the summary nor the settings bar.
  if (fileCount_ && totalDuration_) {
    core::widgets::setPlainText(
        fileCount_, t("video_tools.merge.file_count", "{count} videos", {{QStringLiteral("count"), static_cast<int>(entries_.size())}}));
    core::widgets::setPlainText(totalDuration_, t("video_tools.merge.total_duration", "Total duration: {duration}",
                                                  {{QStringLiteral("duration"), formatDurationCompact(totalDuration())}}));
  }
  if (formatCard_ && formatValue_) {
    core::widgets::setPlainText(formatValue_, format_.toUpper());
    formatCard_->setAccessibleName(t("video_tools.merge.output_format_short", "Output format") + QStringLiteral(": ") +
                                   format_.toUpper());
  }
  // With fewer than two entries the button gets no action. processing_ is passed on too, so the
  // button's state follows a running job.
  frame()->processButton()->setState(t("video_tools.merge.start", "Start merge"), QStringLiteral("merge_type"),
                                     entries_.size() >= 2 ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, accent);
}

// Opens the sheet and returns at once; the choice arrives later through onChosen. Dismissing the
// sheet calls nothing, so the format stays as it was. The sheet deletes itself on close, so a
// caller must not hold the returned pointer beyond that.
core::widgets::ResponsiveDialog* showMergeFormatSheet(QWidget* context, const QString& current,
                                                      std::function<void(const QString&)> onChosen) {
  const QString title = videoText(context, "video_tools.merge.output_format", "Select output format");
  auto* heading = videoLabel(title, nullptr, false);
  heading->setObjectName(QStringLiteral("video_merge_format_title"));
  core::theme::setTextRole(heading, core::theme::TextRole::titleMedium);
  core::widgets::setAccessibleRole(heading, QAccessible::Heading);
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  auto* sheet = new core::widgets::ResponsiveDialog(
      context, {.title = heading, .content = rows, .semanticLabel = title, .cornerRadius = 16, .barrierDismissible = true,
                .fromBottom = true});
  sheet->setObjectName(QStringLiteral("video_merge_format_sheet"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  QRadioButton* checked = nullptr;
  // These strings are at once the label, in capitals, the value compared with current and the
  // suffix of the output file, so they have to stay lower case and without a dot.
  for (const char* f : {"mp4", "mkv", "avi", "mov"}) {
    const QString value = QString::fromLatin1(f);
    auto* radio = new QRadioButton(core::widgets::escapeMnemonics(value.toUpper()), rows);
    radio->setObjectName(QStringLiteral("video_merge_format_") + value);
    radio->setMinimumHeight(44);
    radio->setCursor(Qt::PointingHandCursor);
    // If current is none of the four, no radio is checked and the focus call at the end is
    // skipped.
    radio->setChecked(value == current);
    radio->setIconSize(QSize(22, 22));
    // The mark is the radio icon, filled in the primary colour for the current format.
    const auto look = [radio] {
      const auto& s = core::theme::ThemeContextX::scheme(radio);
      radio->setIcon(core::theme::MaterialIcons::icon(
          radio->isChecked() ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
          core::theme::toQColor(radio->isChecked() ? s.primary : s.onSurfaceVariant), 22));
      // The real indicator is shrunk to nothing because the icon takes its place; otherwise two
      // marks would show.
      radio->setStyleSheet(QStringLiteral("QRadioButton { padding: 6px 8px; border-radius: 8px; spacing: 0px; }"
                                          "QRadioButton:hover { background: %1; }"
                                          "QRadioButton::indicator { width: 0px; height: 0px; border: none; "
                                          "background: transparent; image: none; }")
                               .arg(videoCss(core::theme::toQColor(core::theme::withOpacity(s.onSurface, 0.08)))));
    };
    followVideoTheme(radio, look);
    // Choosing one radio unchecks its sibling, and both emit toggled, so the old mark and the new
    // one are each redrawn.
    QObject::connect(radio, &QRadioButton::toggled, radio, look);
    if (value == current) checked = radio;
    // Uses clicked, not toggled, so that picking the format already set also closes the sheet, and
    // the radio that loses its mark reports nothing. The callback runs before accept, while the
    // sheet is still there.
    QObject::connect(radio, &QRadioButton::clicked, sheet, [sheet, value, onChosen] {
      if (onChosen) onChosen(value);
      sheet->accept();
    });
    column->addWidget(radio);
  }
  sheet->open();
  // Done after open, so that the keyboard starts at the current format.
  if (checked != nullptr) checked->setFocus();
  return sheet;
}

}  // namespace features::video_tools

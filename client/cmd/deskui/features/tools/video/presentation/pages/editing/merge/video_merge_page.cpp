#include "features/tools/video/presentation/pages/editing/merge/video_merge_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/settings_section.h"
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
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

QToolButton* mergeIconButton(const QString& icon, const QString& name, QWidget* parent, VideoAccent accent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIconSize(QSize(20, 20));
  button->setAccessibleName(name);
  button->setToolTip(name.toHtmlEscaped());
  followVideoTheme(button, [button, icon, accent] {
    button->setIcon(core::theme::MaterialIcons::icon(icon, videoAccentColor(button, accent), 20));
  });
  return button;
}

constexpr const char* kMergeEntryMime = "application/x-corvane-merge-entry";

// The list of entries: a card dragged by the mouse and dropped on the list moves to the drop point.
// The list reports the new index as a position among the entries before the move.
class MergeDropList final : public QWidget {
 public:
  explicit MergeDropList(std::function<void(int, int)> onReorder) : onReorder_(std::move(onReorder)) {
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMergeEntryMime))) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    const int from = event->mimeData()->data(QString::fromLatin1(kMergeEntryMime)).toInt();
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
  void setIndex(int index) { index_ = index; }

  QLabel* position = nullptr;
  core::widgets::ElidedText* name = nullptr;
  QLabel* duration = nullptr;
  QLabel* sizeIcon = nullptr;
  QLabel* size = nullptr;
  QToolButton* up = nullptr;
  QToolButton* down = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->position().toPoint();
    QFrame::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance()) {
      return;
    }
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMergeEntryMime), QByteArray::number(index_));
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    drag->exec(Qt::MoveAction);
  }

 private:
  int index_ = 0;
  QPoint pressed_;
};

}  // namespace

VideoMergePage::VideoMergePage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("merge_type"), QColor(), {}, true},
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

VideoDuration VideoMergePage::totalDuration() const {
  VideoDuration sum{0};
  for (const auto& e : entries_) sum += e.duration;
  return sum;
}

void VideoMergePage::addFiles() {
  const auto picked = dialogs()->openFiles(this, t("video_tools.merge.select_videos", "Select videos to merge"),
                                           videoPickerExtensions(), true);
  if (picked.isEmpty()) return;
  (void)addPaths(picked);
}

QCoro::Task<> VideoMergePage::addPaths(QStringList paths) {
  for (const QString& path : paths) {
    const auto metadata = co_await loadMetadata(path);
    if (!metadata) co_return;
    const bool wasEmpty = entries_.isEmpty();
    entries_.append({QFileInfo(path).fileName(), path, metadata->duration.value_or(VideoDuration(0)),
                     metadata->fileSizeLabel().value_or(QString())});
    entriesChanged(wasEmpty);
  }
}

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
  entriesChanged(false);
}

void VideoMergePage::reorder(int oldIndex, int newIndex) {
  if (oldIndex < 0 || oldIndex >= entries_.size()) return;
  if (oldIndex < newIndex) --newIndex;
  newIndex = std::clamp(newIndex, 0, static_cast<int>(entries_.size()) - 1);
  const auto entry = entries_.takeAt(oldIndex);
  entries_.insert(newIndex, entry);
  entriesChanged(false);
}

void VideoMergePage::clear() {
  const bool wasEmpty = entries_.isEmpty();
  entries_.clear();
  entriesChanged(wasEmpty);
}

void VideoMergePage::setOutputFormat(const QString& format) {
  format_ = format;
  render();
}

QCoro::Task<> VideoMergePage::process() {
  if (entries_.size() < 2 || processing_) co_return;
  QStringList paths;
  for (const auto& e : entries_) paths.append(e.path);
  const QString folder = QFileInfo(entries_.first().path).path();
  const QString output = freeVideoOutputPath(QDir(folder).filePath(QStringLiteral("merged_output.") + format_));
  co_await runJob(jobs::Merge{paths, output},
                  {t("video_tools.feedback.generic_saved", "Saved to {file}"),
                   t("video_tools.feedback.merge_complete_title", "Video merge complete"),
                   t("video_tools.feedback.merge_failed", "Merge failed: {error}"), {}});
}

QWidget* VideoMergePage::buildList() {
  auto* list = new MergeDropList([this](int from, int to) { reorder(from, to); });
  list->setObjectName(QStringLiteral("video_merge_list"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  rows_.emplace(column);
  return list;
}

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
  connect(card->down, &QToolButton::clicked, this, [this, card] { reorder(card->index(), card->index() + 2); });
  auto* remove = mergeIconButton(QStringLiteral("close"), t("common.delete", "Delete"), card, VideoAccent::error);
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

void VideoMergePage::syncList() {
  if (!rows_) return;
  int index = 0;
  const int count = static_cast<int>(entries_.size());
  rows_->sync(
      entries_, [](const MergeVideoItem& entry) { return entry.path; },
      [this](const MergeVideoItem& entry) { return makeCard(entry); },
      [this, &index, count](QFrame& frame, const MergeVideoItem& entry) {
        auto& card = static_cast<MergeEntryCard&>(frame);
        card.setIndex(index);
        core::widgets::setPlainText(card.position, QString::number(index + 1));
        card.name->setText(entry.name);
        card.name->setAccessibleName(videoFileAccessibleName(this, entry.name));
        core::widgets::setPlainText(card.duration, formatDurationCompact(entry.duration));
        core::widgets::setPlainText(card.size, entry.sizeText);
        card.size->setVisible(!entry.sizeText.isEmpty());
        card.sizeIcon->setVisible(!entry.sizeText.isEmpty());
        card.up->setEnabled(index > 0);
        card.down->setEnabled(index + 1 < count);
        ++index;
      });
}

QWidget* VideoMergePage::buildSettingsBar() {
  auto* bar = new QWidget;
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  const auto option = [this, bar](const QString& icon, const QString& caption, const QString& value, VideoAccent accent,
                                  std::function<void()> onTap) {
    auto* card = new QPushButton(bar);
    card->setObjectName(onTap ? QStringLiteral("video_merge_output_format") : QStringLiteral("video_merge_encoding_mode"));
    card->setAutoDefault(false);
    card->setEnabled(static_cast<bool>(onTap) || true);
    card->setMinimumHeight(56);
    card->setText(core::widgets::escapeMnemonics(caption + QStringLiteral(": ") + value));
    card->setAccessibleName(caption + QStringLiteral(": ") + value);
    core::theme::setVariant(card, "variant", "outlined");
    followVideoTheme(card, [card, icon, accent] {
      card->setIcon(core::theme::MaterialIcons::icon(icon, videoAccentColor(card, accent), 20));
    });
    if (onTap) connect(card, &QPushButton::clicked, this, onTap);
    return card;
  };
  column->addWidget(option(QStringLiteral("bolt"), t("video_tools.merge.encoding_mode", "Encoding mode"),
                           t("video_tools.merge.fast_concat", "Fast concat"), VideoAccent::success, {}));
  auto* format = option(QStringLiteral("video_file"), t("video_tools.merge.output_format_short", "Output format"),
                        format_.toUpper(), VideoAccent::secondary, nullptr);
  formatButton_ = format;
  auto* menu = new QMenu(format);
  for (const char* f : {"mp4", "mkv", "avi", "mov"}) {
    const QString value = QString::fromLatin1(f);
    auto* action = menu->addAction(core::widgets::escapeMnemonics(value.toUpper()));
    action->setCheckable(true);
    action->setData(value);
    connect(action, &QAction::triggered, this, [this, value] { setOutputFormat(value); });
  }
  menu->setTitle(t("video_tools.merge.output_format", "Select output format"));
  format->setMenu(menu);
  column->addWidget(format);
  auto* summary = videoLabel(QString(), bar);
  summary_ = summary;
  summary->setObjectName(QStringLiteral("video_merge_summary"));
  summary->setWordWrap(true);
  column->addWidget(summary);
  return new SettingsSection(t("video_tools.merge.settings", "Merge settings"), QStringLiteral("settings"), {bar});
}

void VideoMergePage::rebuild() {
  frame()->setTexts(t("video_tools.merge.title", "Merge Videos"),
                    t("video_tools.merge.add_files_hint", "Supports MP4, AVI, MKV, MOV and batch selection"));
  processingMessage_ = t("video_tools.merge.processing", "Merging videos...");
  rows_.reset();
  summary_ = nullptr;
  formatButton_ = nullptr;
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xl);
  auto* zone = new QPushButton(area);
  zone->setObjectName(QStringLiteral("video_merge_add_files"));
  zone->setAutoDefault(false);
  zone->setMinimumHeight(72);
  zone->setText(t("video_tools.merge.add_files", "Add video files") + QStringLiteral("  ·  ") +
                t("video_tools.merge.select_files", "Select files"));
  zone->setAccessibleName(t("video_tools.merge.add_files", "Add video files"));
  core::theme::setVariant(zone, "variant", "tonal");
  followVideoTheme(zone, [zone] {
    zone->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("video_library"),
                                                   videoAccentColor(zone, VideoAccent::secondary), 24));
    zone->setIconSize(QSize(24, 24));
  });
  connect(zone, &QPushButton::clicked, this, [this] { addFiles(); });
  column->addWidget(zone);
  if (entries_.isEmpty()) {
    auto* empty = buildEmptySettings(QStringLiteral("video_library"), t("video_tools.merge.empty_title", "No video files") +
                                                                           QLatin1Char('\n') +
                                                                           t("video_tools.merge.empty_desc", "Add at least two video files to merge"));
    column->addWidget(empty);
    frame()->setSettings(buildEmptySettings(QStringLiteral("merge_type"),
                                            t("video_tools.merge.empty_desc", "Add at least two video files to merge")));
  } else {
    column->addWidget(buildList());
    frame()->setSettings(buildSettingsBar());
  }
  frame()->setPreview(area);
  syncList();
  render();
}

void VideoMergePage::render() {
  const QColor accent = videoAccentColor(this, VideoAccent::secondary);
  frame()->setAccent(accent);
  const QString clearText = t("video_tools.merge.clear", "Clear");
  clear_->setText(clearText);
  clear_->setAccessibleName(clearText);
  clear_->setVisible(!entries_.isEmpty());
  if (summary_) {
    summary_->setText(t("video_tools.merge.file_count", "{count} videos", {{QStringLiteral("count"), static_cast<int>(entries_.size())}}) +
                      QStringLiteral("  ·  ") +
                      t("video_tools.merge.total_duration", "Total duration: {duration}",
                        {{QStringLiteral("duration"), formatDurationCompact(totalDuration())}}));
  }
  if (formatButton_) {
    const QString text = t("video_tools.merge.output_format_short", "Output format") + QStringLiteral(": ") + format_.toUpper();
    formatButton_->setText(core::widgets::escapeMnemonics(text));
    formatButton_->setAccessibleName(text);
    if (auto* menu = formatButton_->menu()) {
      for (QAction* action : menu->actions()) action->setChecked(action->data().toString() == format_);
    }
  }
  frame()->processButton()->setState(t("video_tools.merge.start", "Start merge"), QStringLiteral("merge_type"),
                                     entries_.size() >= 2 ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, accent);
}

}  // namespace features::video_tools

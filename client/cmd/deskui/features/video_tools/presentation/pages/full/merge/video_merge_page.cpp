#include "features/video_tools/presentation/pages/full/merge/video_merge_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "features/video_tools/domain/video_output_paths.h"
#include "features/video_tools/presentation/widgets/processing_widgets.h"
#include "features/video_tools/presentation/widgets/settings_section.h"
#include "features/video_tools/presentation/widgets/video_tool_style.h"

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
      if (event->position().y() > card->geometry().center().y()) ++to;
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
  MergeEntryCard(int index, QWidget* parent) : QFrame(parent), index_(index) { setCursor(Qt::OpenHandCursor); }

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
  int index_;
  QPoint pressed_;
};

}  // namespace

VideoMergePage::VideoMergePage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("merge_type"), QColor()}, VideoPageFallbacks::english,
                        parent) {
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
    entries_.append({QFileInfo(path).fileName(), path, metadata->duration.value_or(VideoDuration(0)),
                     metadata->fileSizeLabel().value_or(QString())});
    rebuild();
  }
}

void VideoMergePage::removeFile(int index) {
  if (index < 0 || index >= entries_.size()) return;
  entries_.removeAt(index);
  rebuild();
}

void VideoMergePage::reorder(int oldIndex, int newIndex) {
  if (oldIndex < 0 || oldIndex >= entries_.size()) return;
  if (oldIndex < newIndex) --newIndex;
  newIndex = std::clamp(newIndex, 0, static_cast<int>(entries_.size()) - 1);
  const auto entry = entries_.takeAt(oldIndex);
  entries_.insert(newIndex, entry);
  rebuild();
}

void VideoMergePage::clear() {
  entries_.clear();
  rebuild();
}

void VideoMergePage::setOutputFormat(const QString& format) {
  format_ = format;
  rebuild();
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
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  for (int i = 0; i < entries_.size(); ++i) {
    const auto& entry = entries_[i];
    auto* card = new MergeEntryCard(i, list);
    card->setObjectName(core::debug::MCPDebugKeys::videoMergeFile(entry.path));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(videoIconLabel(card, QStringLiteral("drag_indicator"), 18, videoMutedColor));
    auto* position = videoLabel(QString::number(i + 1), card, false);
    position->setMinimumWidth(20);
    position->setAlignment(Qt::AlignCenter);
    core::theme::setTextRole(position, core::theme::TextRole::titleSmall);
    row->addWidget(position);
    row->addWidget(videoIconLabel(card, QStringLiteral("movie"), 24, [](const QWidget* w) {
      return videoAccentColor(w, VideoAccent::secondary);
    }));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = new core::widgets::ElidedText(entry.name, card);
    name->setMaxLines(1);
    name->setTextRole(core::theme::TextRole::titleSmall);
    name->setAccessibleName(videoFileAccessibleName(this, entry.name));
    texts->addWidget(name);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(12);
    const auto chip = [card, chips](const QString& icon, const QString& text) {
      chips->addWidget(videoIconLabel(card, icon, 14, videoMutedColor));
      auto* label = videoLabel(text, card, false);
      core::theme::setVariant(label, "tone", "variant");
      chips->addWidget(label);
    };
    chip(QStringLiteral("schedule"), formatDurationCompact(entry.duration));
    if (!entry.sizeText.isEmpty()) chip(QStringLiteral("storage"), entry.sizeText);
    chips->addStretch(1);
    texts->addLayout(chips);
    row->addLayout(texts, 1);
    auto* up = mergeIconButton(QStringLiteral("arrow_upward"), t("video_tools.merge.move_up", "Move up"), card,
                               VideoAccent::neutral);
    up->setEnabled(i > 0);
    connect(up, &QToolButton::clicked, this, [this, i] { reorder(i, i - 1); });
    auto* down = mergeIconButton(QStringLiteral("arrow_downward"), t("video_tools.merge.move_down", "Move down"), card,
                                 VideoAccent::neutral);
    down->setEnabled(i + 1 < entries_.size());
    connect(down, &QToolButton::clicked, this, [this, i] { reorder(i, i + 2); });
    auto* remove = mergeIconButton(QStringLiteral("close"), t("common.delete", "Delete"), card, VideoAccent::error);
    connect(remove, &QToolButton::clicked, this, [this, i] { removeFile(i); });
    row->addWidget(up);
    row->addWidget(down);
    row->addWidget(remove);
    followVideoTheme(card, [card] {
      const auto& s = core::theme::ThemeContextX::scheme(card);
      card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                              .arg(card->objectName(), videoCss(core::theme::toQColor(s.surfaceContainerLow)),
                                   videoCss(core::theme::toQColor(s.outlineVariant))));
    });
    column->addWidget(card);
  }
  return list;
}

QWidget* VideoMergePage::buildSettingsBar() {
  auto* bar = new QWidget;
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const auto option = [this, bar](const QString& icon, const QString& caption, const QString& value, VideoAccent accent,
                                  std::function<void()> onTap) {
    auto* card = new QPushButton(bar);
    card->setObjectName(onTap ? QStringLiteral("video_merge_output_format") : QStringLiteral("video_merge_encoding_mode"));
    card->setAutoDefault(false);
    card->setEnabled(static_cast<bool>(onTap) || true);
    card->setMinimumHeight(56);
    card->setText(caption + QStringLiteral(": ") + value);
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
  auto* menu = new QMenu(format);
  for (const char* f : {"mp4", "mkv", "avi", "mov"}) {
    const QString value = QString::fromLatin1(f);
    auto* action = menu->addAction(value.toUpper());
    action->setCheckable(true);
    action->setChecked(value == format_);
    connect(action, &QAction::triggered, this, [this, value] { setOutputFormat(value); });
  }
  menu->setTitle(t("video_tools.merge.output_format", "Select output format"));
  format->setMenu(menu);
  column->addWidget(format);
  auto* summary = videoLabel(t("video_tools.merge.file_count", "{count} videos", {{QStringLiteral("count"), static_cast<int>(entries_.size())}}) +
                                 QStringLiteral("  ·  ") +
                                 t("video_tools.merge.total_duration", "Total duration: {duration}",
                                   {{QStringLiteral("duration"), formatDurationCompact(totalDuration())}}),
                             bar);
  summary->setObjectName(QStringLiteral("video_merge_summary"));
  summary->setWordWrap(true);
  column->addWidget(summary);
  return new SettingsSection(t("video_tools.merge.settings", "Merge settings"), QStringLiteral("settings"), {bar});
}

void VideoMergePage::rebuild() {
  frame()->setTexts(t("video_tools.merge.title", "Merge Videos"),
                    t("video_tools.merge.add_files_hint", "Supports MP4, AVI, MKV, MOV and batch selection"));
  processingMessage_ = t("video_tools.merge.processing", "Merging videos...");
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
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
  render();
}

void VideoMergePage::render() {
  const QColor accent = videoAccentColor(this, VideoAccent::secondary);
  frame()->setAccent(accent);
  const QString clearText = t("video_tools.merge.clear", "Clear");
  clear_->setText(clearText);
  clear_->setAccessibleName(clearText);
  clear_->setVisible(!entries_.isEmpty());
  frame()->processButton()->setState(t("video_tools.merge.start", "Start merge"), QStringLiteral("merge_type"),
                                     entries_.size() >= 2 ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, accent);
}

}  // namespace features::video_tools

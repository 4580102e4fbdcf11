/*
 * Shows batch conversions as grids of tiles, one grid with thumbnails and a remove button, the
 * other with a status line and a button to open the output. Both work alike: the owner passes a
 * whole new list, the grid stores it and gives the file paths to TileGrid as keys, and TileGrid's
 * callbacks create tiles and fill them by index from the stored list. Each tile remembers the look
 * it last showed and skips the work when nothing visible has changed. The stored list and texts
 * must therefore be in place before setKeys().
 */
#include "features/tools/convert/presentation/widgets/batch_grids.h"

#include "core/theme/material_icons.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/domain/format_size.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"
#include "features/tools/convert/presentation/widgets/file_tile_parts.h"
#include "features/tools/convert/presentation/widgets/tile_grid.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace features::convert_tools {

using core::theme::TextRole;

namespace {

// Compares against lower-case extensions: clip.mkv gives the movie icon, and anything unlisted,
// such as notes.pdf, the plain file icon.
QString batchFileIcon(const QString& name) {
  const QString e = lowerExtension(name);
  if (QStringList{"jpg", "jpeg", "png", "gif", "webp", "bmp"}.contains(e)) return QStringLiteral("image");
  if (QStringList{"mp4", "mov", "avi", "mkv"}.contains(e)) return QStringLiteral("movie");
  if (QStringList{"mp3", "wav", "flac", "aac"}.contains(e)) return QStringLiteral("audiotrack");
  return QStringLiteral("insert_drive_file");
}

// Serves both file types, as it needs only a path member. The order is kept and duplicates stay,
// so a key's position matches the file's index in the list.
QStringList pathsOf(const auto& files) {
  QStringList paths;
  paths.reserve(files.size());
  for (const auto& file : files) paths.append(file.path);
  return paths;
}

// One tile of the node-agent batch grid; its parts exist once and present() sets what differs.
class BatchTile final : public CtBox {
 public:
  // Holds what decides the tile's appearance. A new visible value has to be added here too, or
  // present() will take the tile as unchanged and not refresh it.
  struct Look {
    QString name;
    qint64 size = 0;
    std::optional<qint64> resultSize;
    BatchFileStatus status = BatchFileStatus::pending;
    QString removeText;  // changes with the language
    bool operator==(const Look&) const = default;
  };

  BatchTile(std::function<void(int)> onRemove, QWidget* parent)
      : CtBox(parent, Tone::surfaceLow, Tone::divider, 12),
        parts_(this, QStringLiteral("convert_full_batch_thumbnail"), QStringLiteral("convert_full_batch_remove"), true) {
    setObjectName(QStringLiteral("convert_full_batch_tile"));
    core::widgets::setAccessibleRole(this, QAccessible::ListItem);
    // index_ is read at the click, not when the tile is made, so the button removes the file the
    // tile stands for at that moment.
    connect(parts_.remove(), &QToolButton::clicked, this, [this, onRemove = std::move(onRemove)] {
      if (onRemove) onRemove(index_);
    });
  }

  void present(const BatchFile& file, int index, const Look& look) {
    // Index and path are stored before the early return: a tile can move to another position, or
    // stand for another file, while looking exactly the same.
    index_ = index;
    path_ = file.path;
    if (shown_ && *shown_ == look) return;
    const bool done = file.status == BatchFileStatus::completed;
    const bool ended = done || file.status == BatchFileStatus::failed;
    setLook(Tone::surfaceLow, ended ? (done ? Tone::success : Tone::error) : Tone::divider, 1, 1, ended ? 2 : 1);
    parts_.showMark(ended ? (done ? QStringLiteral("check_circle") : QStringLiteral("cancel")) : QString(),
                    done ? Tone::success : Tone::error);
    // The icon is set only for a new name, so a change of status or size leaves a thumbnail
    // already on show alone.
    if (!shown_ || shown_->name != look.name) {
      parts_.setName(file.name);
      parts_.thumbnail()->showIcon({.name = batchFileIcon(file.name)});
    }
    // Once there is a result, its size replaces the original one. From 1000 bytes, a result of 900
    // is marked as success, while 1000 or more is a warning; without a result the original size is
    // muted.
    parts_.setSecondLine(formatSize(file.resultSize.value_or(file.size)),
                         !file.resultSize ? Tone::muted : *file.resultSize < file.size ? Tone::success : Tone::warning);
    // Reads the second line back, so it has to follow setSecondLine().
    setAccessibleName(file.name + QStringLiteral(", ") + parts_.secondLine());
    parts_.showBusy(file.status == BatchFileStatus::processing);
    // Only a pending file gets a remove text; in any other state the text is empty.
    parts_.showRemove(file.status == BatchFileStatus::pending ? look.removeText : QString(), file.name);
    shown_ = look;
    update();
  }

  [[nodiscard]] const QString& path() const { return path_; }
  // A null image (none): the file kind's icon stays.
  void showThumbnail(const QImage& image) {
    if (!image.isNull()) parts_.thumbnail()->showImage(image);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    CtBox::resizeEvent(event);
    parts_.place();
  }

 private:
  FileTileParts parts_;
  int index_ = -1;
  QString path_;
  // Empty until the first present(), which therefore always fills the whole tile.
  std::optional<Look> shown_;
};

// One tile of the batch image grid: the name in bold, its status and, once a run has ended, the
// button that opens its output.
class BatchImageTile final : public CtBox {
 public:
  // The output path is not part of the look, only whether it can be opened. The texts arrive
  // translated, so a change of language counts as a new look.
  struct Look {
    QString name;
    QString status;
    Tone statusTone = Tone::muted;
    bool canOpen = false;
    QString openText;
    bool operator==(const Look&) const = default;
  };

  BatchImageTile(std::function<void(const BatchImageFile&)> onOpen, QWidget* parent)
      : CtBox(parent, Tone::surfaceLow, Tone::divider, 12), onOpen_(std::move(onOpen)) {
    setObjectName(QStringLiteral("convert_lite_batch_tile"));
    core::widgets::setAccessibleRole(this, QAccessible::ListItem);
    auto* row = ctRow(this, 10, {12, 8, 8, 8});
    row->addWidget(ctIcon(this, QStringLiteral("image"), 24, Tone::primary));
    auto* texts = new QWidget(this);
    auto* column = ctColumn(texts, 2);
    name_ = ctLabel(texts, TextRole::titleSmall, Tone::onSurface, false);
    setLabelTone(name_, Tone::onSurface, true);
    status_ = new core::widgets::ElidedText(QString(), texts);
    status_->setMaxLines(1);
    status_->setTextRole(TextRole::bodySmall);
    // The colour is worked out from statusTone_ when asked for, so present() only has to change
    // that member and request a repaint.
    status_->setColorOf([this](const QWidget* w) { return toneColor(w, statusTone_); });
    column->addWidget(name_);
    column->addWidget(status_);
    row->addWidget(texts, 1);
    open_ = new QToolButton(this);
    open_->setObjectName(QStringLiteral("convert_lite_batch_open_output"));
    core::theme::setVariant(open_, "variant", "icon");
    // The icon is drawn in a fixed colour, so it has to be made again when the theme changes.
    core::theme::onThemeChange(open_, [open = open_] {
      open->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("open_in_new"), toneColor(open, Tone::primary), 20));
    });
    connect(open_, &QToolButton::clicked, this, [this] { if (onOpen_) onOpen_(file_); });
    row->addWidget(open_);
  }

  void present(const BatchImageFile& file, const Look& look) {
    // Stored ahead of the early return because the open button passes on file_: a new output path
    // alone does not change the look but must still reach the click.
    file_ = file;
    if (shown_ && *shown_ == look) return;
    if (!shown_ || shown_->name != look.name) {
      // Shortened in the middle to 200 pixels, which keeps the start of the name and its extension
      // readable. The accessible name below carries it in full.
      core::widgets::setPlainText(name_, name_->fontMetrics().elidedText(file.name, Qt::ElideMiddle, 200));
    }
    statusTone_ = look.statusTone;
    status_->setText(look.status);
    // Needed when only the tone differs, since the text itself is then the same.
    status_->update();
    setAccessibleName(file.name + QStringLiteral(", ") + look.status);
    open_->setVisible(look.canOpen);
    core::widgets::setPlainToolTip(open_, look.openText);
    open_->setAccessibleName(look.openText);
    shown_ = look;
  }

 private:
  std::function<void(const BatchImageFile&)> onOpen_;
  BatchImageFile file_;
  std::optional<Look> shown_;
  QLabel* name_ = nullptr;
  core::widgets::ElidedText* status_ = nullptr;
  Tone statusTone_ = Tone::muted;
  QToolButton* open_ = nullptr;
};

}  // namespace

BatchFileGrid::BatchFileGrid(std::function<void(int)> onRemove, QWidget* parent)
    : QWidget(parent), onRemove_(std::move(onRemove)),
      thumbnails_(QSize(120, 80), [this](const QString& path) { showThumbnailOf(path); }) {
  setObjectName(QStringLiteral("convert_full_batch_grid"));
  grid_ = new TileGrid(
      {.maxTileWidth = 140, .spacing = 12, .widthToHeight = 0.85},
      [this](qsizetype) { return new BatchTile([this](int index) { if (onRemove_) onRemove_(index); }, grid_); },
      [this](QWidget& tile, qsizetype index) {
        // The index is valid because setFiles() replaces files_ before it hands over the keys made
        // from the same list.
        const BatchFile& file = files_[index];
        static_cast<BatchTile&>(tile).present(file, static_cast<int>(index),
                                              {file.name, file.size, file.resultSize, file.status, removeText_});
        // Made once per path on a worker; the tile shows its icon until then.
        if (!file.isImage()) return;
        // A thumbnail that is already there is shown straight away by the next line; one still
        // being made arrives later through showThumbnailOf().
        thumbnails_.request(file.path);
        if (const auto made = thumbnails_.thumbnail(file.path)) static_cast<BatchTile&>(tile).showThumbnail(*made);
      },
      this);
  ctColumn(this, 0)->addWidget(grid_);
}

// The list and the remove text come first because the fill callback reads both. The text is looked
// up on each call, so tiles follow a change of language.
void BatchFileGrid::setFiles(const QList<BatchFile>& files) {
  files_ = files;
  removeText_ = ct(this, "convert_tools.batch.remove", QStringLiteral("移除"));
  const QStringList paths = pathsOf(files);
  thumbnails_.keepOnly(paths);
  grid_->setKeys(paths);
}

// Works by path, not index, because the list may have changed while the thumbnail was being made.
// If no tile has the path any more, nothing happens.
void BatchFileGrid::showThumbnailOf(const QString& path) {
  const QImage image = thumbnails_.thumbnail(path).value_or(QImage());
  for (qsizetype i = 0; i < grid_->count(); ++i) {
    auto* tile = static_cast<BatchTile*>(grid_->tileAt(i));
    // The loop does not stop at a match, so a file listed twice gets its picture on both tiles.
    if (tile != nullptr && tile->path() == path) tile->showThumbnail(image);
  }
}

BatchImageFileGrid::BatchImageFileGrid(std::function<void(const BatchImageFile&)> onOpenOutput, QWidget* parent)
    : QWidget(parent), onOpenOutput_(std::move(onOpenOutput)) {
  setObjectName(QStringLiteral("convert_lite_batch_grid"));
  auto* column = ctColumn(this, 0);
  empty_ = new CtBox(this, Tone::none, Tone::divider, 12);
  empty_->setFixedHeight(240);
  emptyText_ = ctLabel(empty_, TextRole::bodyMedium, Tone::muted, false);
  emptyText_->setAlignment(Qt::AlignCenter);
  ctColumn(empty_, 0)->addWidget(emptyText_);
  column->addWidget(empty_);
  grid_ = new TileGrid(
      {.maxTileWidth = 320, .spacing = 12, .widthToHeight = 2.8, .minTileHeight = 64},
      [this](qsizetype) { return new BatchImageTile([this](const BatchImageFile& f) { if (onOpenOutput_) onOpenOutput_(f); }, grid_); },
      [this](QWidget& tile, qsizetype index) {
        const BatchImageFile& file = files_[index];
        // Indexed by the status value, like statusTexts_, so both lists must follow the order of
        // the enum. Status 2, for example, pairs the success tone with the completed text.
        static constexpr Tone kTones[] = {Tone::muted, Tone::primary, Tone::success, Tone::error};
        const int status = static_cast<int>(file.status);
        // The open button waits for the whole batch: a file that already has an output path does
        // not offer it until finished_ is set.
        static_cast<BatchImageTile&>(tile).present(
            file, {.name = file.name, .status = statusTexts_.value(status), .statusTone = kTones[status],
                   .canOpen = finished_ && file.outputPath.has_value(), .openText = openText_});
      },
      this);
  column->addWidget(grid_);
}

// The list, the flag and the texts are all read by the fill callback, so they are set before
// setKeys().
void BatchImageFileGrid::setState(const QList<BatchImageFile>& files, bool isFinished) {
  files_ = files;
  finished_ = isFinished;
  // Looked up once an update, not once a tile.
  statusTexts_ = {ct(this, "convert_tools.batch_image.status_idle", QStringLiteral("等待转换")),
                  ct(this, "convert_tools.batch_image.status_processing", QStringLiteral("转换中")),
                  ct(this, "convert_tools.batch_image.status_completed", QStringLiteral("已完成")),
                  ct(this, "convert_tools.batch_image.status_failed", QStringLiteral("失败"))};
  openText_ = ct(this, "convert_tools.batch_image.open_output", QStringLiteral("打开输出文件"));
  emptyText_->setText(ct(this, "convert_tools.batch_image.no_files", QStringLiteral("暂无文件")));
  // Exactly one of the placeholder and the grid is visible, depending on whether the list is
  // empty.
  empty_->setVisible(files.isEmpty());
  grid_->setVisible(!files.isEmpty());
  grid_->setKeys(pathsOf(files));
}

}  // namespace features::convert_tools

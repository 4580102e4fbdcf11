/*
 * Shows files to be diagnosed as a grid of tiles under a header with pick buttons, or an empty or
 * no-match page in its place. setState() is the way in: it stores the state, sets the texts, picks
 * the page and gives the TileGrid its keys; the grid then has presentTile() fill tiles from
 * shown_. Thumbnails requested there come back through showThumbnailOf(), which finds tiles by
 * path. Clicks, drags and drops change nothing here: they go out through callbacks_, and the view
 * follows with the next setState().
 */
#include "features/tools/convert/presentation/widgets/detection_file_area.h"

#include "core/file/format_utils.h"
#include "core/theme/material_icons.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/plain_text.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/presentation/widgets/detection_looks.h"
#include "features/tools/convert/presentation/widgets/file_tile_parts.h"
#include "features/tools/convert/presentation/widgets/tile_grid.h"

#include <QDragEnterEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace features::convert_tools {

using core::theme::TextRole;


// One file of the grid. Its parts exist once; present() sets what differs from what it shows.
class DetectionTile final : public ClickableBox {
 public:
  // A copy of the values a tile was last given. The file record is shared and changes in place, so
  // comparing records by pointer would not show that a tile is out of date.
  struct Look {
    QString name;
    QString path;
    qint64 size = 0;
    DetectionFileStatus status = DetectionFileStatus::pending;
    std::optional<DetectionResult> result;
    bool selected = false;
    bool removable = false;
    QString removeText;  // changes with the language, so every text is looked up again then
    QString error;       // why it failed, also in the failed file's tooltip
    bool operator==(const Look& other) const {
      // Two missing results are equal, a missing and a present one are not. Of the result only
      // these three fields count: a tile that is to show another one needs it compared here, or
      // present() would skip its change.
      const auto sameResult = [](const std::optional<DetectionResult>& a, const std::optional<DetectionResult>& b) {
        if (!a || !b) return a.has_value() == b.has_value();
        return a->formatName == b->formatName && a->category == b->category && a->isMismatch == b->isMismatch;
      };
      return name == other.name && path == other.path && size == other.size && status == other.status &&
             sameResult(result, other.result) && selected == other.selected && removable == other.removable &&
             removeText == other.removeText && error == other.error;
    }
  };

  DetectionTile(std::function<void(const DetectionFileRef&)> onTap, std::function<void(const DetectionFileRef&)> onRemove,
                QWidget* parent)
      : ClickableBox(parent, Tone::surfaceLow, Tone::divider, 12),
        parts_(this, QStringLiteral("convert_lite_detection_thumbnail"), QStringLiteral("convert_lite_detection_remove"), false) {
    setObjectName(QStringLiteral("convert_lite_detection_tile"));
    // file_ is read at the click, not captured, so a tile that has since been given another file
    // reports the new one.
    setOnTap([this, onTap = std::move(onTap)] { if (onTap && file_) onTap(file_); });
    connect(parts_.remove(), &QToolButton::clicked, this, [this, onRemove = std::move(onRemove)] {
      if (onRemove && file_) onRemove(file_);
    });
  }

  void present(const DetectionFileRef& file, const Look& look) {
    // Set before the early return: another record may look the same, and clicks must still report
    // the one now shown.
    file_ = file;
    if (shown_ && *shown_ == look) return;
    const DetectionFile& f = *file;
    // A refused rename keeps what the file was found to be: only the fix failed.
    const bool analysed = f.result.has_value() &&
                          (f.status == DetectionFileStatus::completed || f.status == DetectionFileStatus::failed);
    const Tone resultTone = detectionResultTone(f);
    Tone border = Tone::divider;
    bool thick = true;
    // The first match wins: selected, unknown, mismatched, then the plain status. A selected file
    // with a mismatch gets the primary border, 2 wide; a completed one that matches gets the
    // success border, 1 wide; a pending one keeps the divider tone.
    if (look.selected) border = Tone::primary;
    else if (f.isUnknown()) border = Tone::neutral;
    else if (f.result && f.result->isMismatch) border = Tone::warning;
    else {
      thick = false;
      if (f.status == DetectionFileStatus::completed) border = Tone::success;
      else if (f.status == DetectionFileStatus::failed) border = Tone::error;
    }
    setLook(Tone::surfaceLow, border, 1, 1, thick ? 2 : 1);
    // Judged by the name's extension alone. Files with other extensions keep their icon, and
    // presentTile() asks for no thumbnail for them.
    decodable_ = QStringList{"jpg", "jpeg", "png", "gif", "webp", "bmp", "tiff", "tif"}.contains(lowerExtension(f.name));
    // Until there is a result, the category comes from the extension, so a pending file already
    // has a fitting icon.
    category_ = f.result ? f.result->category : FormatDetectionCategoryX::getCategoryFromExtension(f.name);
    // A decodable file with an unchanged path keeps its picture, so a change of status or
    // selection doesn't flash the icon. A new path must drop the old picture first.
    if (!decodable_ || !shown_ || shown_->path != look.path) parts_.thumbnail()->showIcon(icon());
    parts_.setName(f.name);
    parts_.setSecondLine(analysed ? detectionFormatNameText(this, f.result->formatName) : core::file::formatBytes(f.size),
                         analysed ? resultTone : Tone::muted);
    // Must follow setSecondLine(), whose text it reads back. A failed file reads as name, second
    // line and error.
    setAccessibleName(f.name + QStringLiteral(", ") + parts_.secondLine() +
                      (look.error.isEmpty() ? QString() : QStringLiteral(", ") + look.error));
    parts_.setNote(look.error, Tone::error);
    core::widgets::setPlainToolTip(this, look.error);
    if (f.status == DetectionFileStatus::completed) {
      parts_.showMark(f.isUnknown() ? QStringLiteral("help")
                      : (f.result && f.result->isMismatch) ? QStringLiteral("warning")
                                                          : QStringLiteral("check_circle"),
                      resultTone);
    } else {
      // Pending and processing pass an empty name, which clears a mark left from an earlier state.
      parts_.showMark(f.status == DetectionFileStatus::failed ? QStringLiteral("cancel") : QString(), Tone::error);
    }
    parts_.showBusy(f.status == DetectionFileStatus::processing);
    parts_.showRemove(look.removable ? look.removeText : QString(), f.name);
    shown_ = look;
    update();
  }

  [[nodiscard]] const DetectionFileRef& file() const { return file_; }
  [[nodiscard]] bool decodable() const { return decodable_; }
  // A null image: the file has none, so the icon stays.
  void showThumbnail(const QImage& image) {
    if (image.isNull()) {
      parts_.thumbnail()->showIcon(icon());
    } else {
      parts_.thumbnail()->showImage(image);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ClickableBox::resizeEvent(event);
    parts_.place();
  }

 private:
  // The category's icon, large, in its colour on a box tinted with it.
  [[nodiscard]] TileThumbnail::Icon icon() const {
    const auto info = getCategoryIcon(category_);
    return {.name = info.icon, .tone = info.color, .box = info.color, .boxAlpha = 0.1, .size = 40, .radius = 10};
  }

  FileTileParts parts_;
  DetectionFileRef file_;
  // Empty until the first present(), so that call can't be skipped.
  std::optional<Look> shown_;
  QString category_;
  bool decodable_ = false;
};

DetectionFileListArea::DetectionFileListArea(Callbacks callbacks, QWidget* parent)
    : CtBox(parent, Tone::none, Tone::none, 12), callbacks_(std::move(callbacks)),
      thumbnails_(QSize(136, 88), [this](const QString& path) { showThumbnailOf(path); }) {
  setObjectName(QStringLiteral("convert_lite_detection_area"));
  setAcceptDrops(true);
  auto* column = ctColumn(this, 0, {0, 0, 0, 0});
  setupHeader(column);
  column->addWidget(ctDivider(this));
  content_ = new QStackedWidget(this);
  column->addWidget(content_, 1);
  empty_ = new DropPickEmptyState(
      {QStringLiteral("healing"), QStringLiteral("convert_lite_detection_empty_files"),
       QStringLiteral("convert_lite_detection_empty_folder"), "outlined", QStringLiteral("add"), Tone::primary,
       {24, 24, 24, 24}},
      [this] { if (callbacks_.onPickFiles) callbacks_.onPickFiles(); },
      [this] { if (callbacks_.onPickFolder) callbacks_.onPickFolder(); }, content_);
  // The pages are chosen by index in setState(): 0 is this one, 1 comes from setupNoMatch() and 2
  // from setupGrid(). Changing the order of these calls would show the wrong page.
  content_->addWidget(empty_);
  setupNoMatch();
  setupGrid();
}

void DetectionFileListArea::setupHeader(QVBoxLayout* column) {
  auto* header = new QWidget(this);
  auto* headerRow = ctRow(header, 10, {20, 14, 20, 14});
  auto* texts = new QWidget(header);
  auto* textColumn = ctColumn(texts, 2);
  headerTitle_ = ctLabel(texts, TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(headerTitle_, Tone::onSurface, true);
  headerSubtitle_ = ctLabel(texts, TextRole::bodySmall, Tone::muted);
  textColumn->addWidget(headerTitle_);
  textColumn->addWidget(headerSubtitle_);
  headerRow->addWidget(texts, 1);
  headerFolder_ = ctButton(header, QStringLiteral("convert_lite_detection_pick_folder"), "outlined", QStringLiteral("folder"));
  headerFiles_ = ctButton(header, QStringLiteral("convert_lite_detection_pick_files"), "filled", QStringLiteral("add"), Tone::onPrimary);
  connect(headerFolder_, &QPushButton::clicked, this, [this] { if (callbacks_.onPickFolder) callbacks_.onPickFolder(); });
  connect(headerFiles_, &QPushButton::clicked, this, [this] { if (callbacks_.onPickFiles) callbacks_.onPickFiles(); });
  headerRow->addWidget(headerFolder_);
  headerRow->addWidget(headerFiles_);
  column->addWidget(header);
}

void DetectionFileListArea::setupNoMatch() {
  auto* noMatch = new QWidget(content_);
  auto* noMatchColumn = ctColumn(noMatch, 12);
  noMatchColumn->addStretch(1);
  noMatchColumn->addWidget(ctIcon(noMatch, QStringLiteral("filter_alt_off"), 40, Tone::muted), 0, Qt::AlignHCenter);
  noMatch_ = ctLabel(noMatch, TextRole::bodyMedium, Tone::muted);
  noMatch_->setAlignment(Qt::AlignCenter);
  noMatchColumn->addWidget(noMatch_);
  clearFilter_ = ctButton(noMatch, QStringLiteral("convert_lite_detection_clear_filter"), "text", QStringLiteral("close"));
  connect(clearFilter_, &QPushButton::clicked, this, [this] {
    // Only asks for the filter to be lifted; the page changes once setState() arrives with the new
    // one.
    if (callbacks_.onFilterChanged) callbacks_.onFilterChanged(DetectionFilterType::all);
  });
  noMatchColumn->addWidget(clearFilter_, 0, Qt::AlignHCenter);
  noMatchColumn->addStretch(1);
  content_->addWidget(noMatch);
}

void DetectionFileListArea::setupGrid() {
  auto* gridPage = new QWidget(content_);
  auto* gridColumn = ctColumn(gridPage, 0);
  banner_ = new CtBox(gridPage, Tone::primaryContainer, Tone::none, 0);
  banner_->setLook(Tone::primaryContainer, Tone::none, 0.5);
  auto* bannerRow = ctRow(banner_, 8, {20, 6, 12, 6});
  bannerRow->addWidget(ctIcon(banner_, QStringLiteral("filter_alt"), 18, Tone::primary));
  bannerText_ = ctLabel(banner_, TextRole::bodyMedium, Tone::onSurface, false);
  bannerRow->addWidget(bannerText_, 1);
  bannerClear_ = ctButton(banner_, QStringLiteral("convert_lite_detection_banner_clear"), "text", QStringLiteral("close"));
  connect(bannerClear_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onFilterChanged) callbacks_.onFilterChanged(DetectionFilterType::all);
  });
  bannerRow->addWidget(bannerClear_);
  gridColumn->addWidget(banner_);
  scroll_ = new QScrollArea(gridPage);
  scroll_->setObjectName(QStringLiteral("convert_lite_detection_scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The first function makes a tile, the second fills it. The maker reads grid_ as the parent when
  // it runs, so it depends on this assignment being done; the keys come later, from setKeys(). The
  // filler looks the file up by index, so shown_ must have the order of the keys.
  grid_ = new TileGrid(
      {.maxTileWidth = 160, .spacing = 12, .widthToHeight = 0.85, .padding = {20, 16, 20, 16}},
      [this](qsizetype) {
        return new DetectionTile([this](const DetectionFileRef& file) { if (callbacks_.onSelect) callbacks_.onSelect(file); },
                                 [this](const DetectionFileRef& file) { removeFile(file); }, grid_);
      },
      [this](QWidget& tile, qsizetype index) { presentTile(static_cast<DetectionTile&>(tile), shown_[index]); }, scroll_);
  grid_->setObjectName(QStringLiteral("convert_lite_detection_grid"));
  scroll_->setWidget(grid_);
  // An entry may then be without a tile, which is why showThumbnailOf() tests for null.
  grid_->makeOnlyInSightOf(scroll_);
  gridColumn->addWidget(scroll_, 1);
  content_->addWidget(gridPage);
}

void DetectionFileListArea::setState(const QList<DetectionFileRef>& files, const QList<DetectionFileRef>& filteredFiles,
                                     DetectionFilterType filter, const DetectionFileRef& selectedFile, bool isDragging,
                                     bool removable) {
  if (files != files_) {
    files_ = files;
    QStringList listed;
    listed.reserve(files.size());
    for (const auto& file : files) listed.append(file->path);
    // Gets the paths of all files, not just the filtered ones, so that switching a filter doesn't
    // throw away thumbnails already made.
    thumbnails_.keepOnly(listed);
  }
  // These three must be set before showGrid(), because presentTile() reads them while the tiles
  // are filled.
  selected_ = selectedFile;
  removable_ = removable;
  removeText_ = ct(this, "convert_tools.detect.remove", QStringLiteral("移除"));
  if (isDragging != dragging_) {
    dragging_ = isDragging;
    setLook(isDragging ? Tone::primaryContainer : Tone::none, isDragging ? Tone::primary : Tone::none, 0.2, 1, 2);
  }
  headerTitle_->setText(ct(this, "convert_tools.detect.header_title", QStringLiteral("批量文件格式诊断")));
  headerSubtitle_->setText(ct(this, "convert_tools.detect.header_subtitle", QStringLiteral("检测文件真实格式，发现并修复扩展名错误")));
  headerFolder_->setText(ct(this, "convert_tools.detect.select_folder", QStringLiteral("选择文件夹")));
  headerFiles_->setText(ct(this, "convert_tools.detect.add_files", QStringLiteral("添加文件")));
  // The flag governs adding as well as removing: when it is false, neither pick button works.
  headerFolder_->setEnabled(removable);
  headerFiles_->setEnabled(removable);
  if (files.isEmpty()) {
    // Empties the grid behind the page, so shown_ holds no records of files that have left the
    // list.
    showGrid({});
    content_->setCurrentIndex(0);
    empty_->present(isDragging,
                    isDragging ? ct(this, "convert_tools.detect.release_to_add", QStringLiteral("释放以添加文件"))
                               : ct(this, "convert_tools.detect.drop_here", QStringLiteral("拖拽文件或文件夹到此处")),
                    ct(this, "convert_tools.detect.empty_line", QStringLiteral("诊断文件格式，发现扩展名错误并一键修复")),
                    ct(this, "convert_tools.detect.choose_files", QStringLiteral("选择文件")),
                    ct(this, "convert_tools.detect.select_folder", QStringLiteral("选择文件夹")));
    return;
  }
  // An empty list under the filter `all` goes on to the grid page, since there is no filter to
  // clear. Having no files at all was handled above and takes precedence.
  if (filteredFiles.isEmpty() && filter != DetectionFilterType::all) {
    showGrid({});
    content_->setCurrentIndex(1);
    noMatch_->setText(ct(this, "convert_tools.detect.no_match", QStringLiteral("没有符合筛选条件的文件")));
    clearFilter_->setText(ct(this, "convert_tools.detect.clear_filter", QStringLiteral("清除筛选")));
    return;
  }
  content_->setCurrentIndex(2);
  banner_->setVisible(filter != DetectionFilterType::all);
  bannerText_->setText(ct(this, "convert_tools.detect.filter_banner", QStringLiteral("当前筛选: {filter} ({count} 个文件)"),
                          {{QStringLiteral("filter"), detectionFilterText(this, filter)},
                           {QStringLiteral("count"), QString::number(filteredFiles.size())}}));
  bannerClear_->setText(ct(this, "convert_tools.detect.banner_clear", QStringLiteral("清空")));
  showGrid(filteredFiles);
}

void DetectionFileListArea::showGrid(const QList<DetectionFileRef>& filteredFiles) {
  if (filteredFiles == shown_) {
    // The same records may have changed in place, so the tiles are presented again; each one whose
    // look is equal returns early.
    grid_->showTiles();
    return;
  }
  // Must precede setKeys(), since presentTile() gets its file as shown_[index].
  shown_ = filteredFiles;
  // A file is its record: a fixed extension renames it without making it another tile.
  QStringList keys;
  keys.reserve(filteredFiles.size());
  // The key is the record's address in hexadecimal, for example 4096 as "1000". shown_ shares
  // ownership of the records, so no listed address can pass to another record.
  for (const auto& file : filteredFiles) keys.append(QString::number(reinterpret_cast<quintptr>(file.get()), 16));
  grid_->setKeys(keys);
}

void DetectionFileListArea::presentTile(DetectionTile& tile, const DetectionFileRef& file) {
  // The button needs the list to be open to change, a file still pending and someone to tell; a
  // completed file therefore has none.
  const bool removable = removable_ && file->status == DetectionFileStatus::pending && callbacks_.onRemove;
  tile.present(file, {.name = file->name, .path = file->path, .size = file->size, .status = file->status,
                      .result = file->result, .selected = file == selected_, .removable = removable,
                      .removeText = removeText_,
                      .error = file->status == DetectionFileStatus::failed ? file->error.value_or(QString()) : QString()});
  if (!tile.decodable()) return;
  // A repeated request does nothing. The next line serves a picture already made, as for a tile
  // presented again; one still on its way arrives through showThumbnailOf().
  thumbnails_.request(file->path);
  if (const auto made = thumbnails_.thumbnail(file->path)) tile.showThumbnail(*made);
}

void DetectionFileListArea::removeFile(const DetectionFileRef& file) {
  if (!callbacks_.onRemove) return;
  // The index reported is the place in the full list, not among the tiles in view. If a filter
  // shows only the third of three files, removing it reports 2, not 0. A file no longer listed
  // gives -1, which the callback must expect.
  const auto at = std::find(files_.cbegin(), files_.cend(), file);
  callbacks_.onRemove(at == files_.cend() ? -1 : static_cast<int>(at - files_.cbegin()));
}

void DetectionFileListArea::showThumbnailOf(const QString& path) {
  // A missing entry and a file without a picture both become a null image, which the tile answers
  // with its icon.
  const QImage image = thumbnails_.thumbnail(path).value_or(QImage());
  // Goes through all tiles without stopping at the first, so files listed under the same path each
  // get the picture.
  for (qsizetype i = 0; i < grid_->count(); ++i) {
    auto* tile = static_cast<DetectionTile*>(grid_->tileAt(i));
    if (tile != nullptr && tile->file() && tile->file()->path == path) tile->showThumbnail(image);
  }
}

void DetectionFileListArea::dragEnterEvent(QDragEnterEvent* event) {
  // Without accepting here, Qt would send this widget no drop. The highlight isn't set directly:
  // it waits for setState() with isDragging.
  event->acceptProposedAction();
  if (callbacks_.onDraggingChanged) callbacks_.onDraggingChanged(true);
}

void DetectionFileListArea::dragLeaveEvent(QDragLeaveEvent* event) {
  CtBox::dragLeaveEvent(event);
  if (callbacks_.onDraggingChanged) callbacks_.onDraggingChanged(false);
}

void DetectionFileListArea::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  // A drop ends the drag without a leave event, so the end must be reported here too. It comes
  // before the files, and also when the drop holds no local path.
  if (callbacks_.onDraggingChanged) callbacks_.onDraggingChanged(false);
  const QStringList paths = core::widgets::localDropPaths(event->mimeData());
  if (!paths.isEmpty() && callbacks_.onFilesDropped) callbacks_.onFilesDropped(paths);
}

}  // namespace features::convert_tools

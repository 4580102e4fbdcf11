/*
 * Collects images by dialog or drop, lets the user select among them and writes copies without
 * metadata. Each path goes through addFile(), which reads it on a worker and appends it to files_
 * and selection_; processFiles() then sends the selected ones to the service one after another.
 * The setters and the coroutines change fields and call changed(), while refresh() alone writes
 * the state into the widgets that build() made. As the page can be closed at any wait, each
 * coroutine holds an alive token and tests it before touching members again.
 */
#include "features/tools/image/presentation/pages/image_metadata_remove_page.h"

#include "core/file/outside_file.h"
#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/pages/image_metadata_remove/metadata_file_tile.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/services/analysis/exif_reader.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/optimization/image_metadata_remove_service.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::ThemeDataVisualX;
using core::theme::toQColor;

// One list for the dialog, the check of dropped files and the folder scan, so the three agree on
// what is accepted. Entries are lower case and without a dot.
const QStringList& metadataExtensions() {
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp")};
  return extensions;
}

// Decides whether the tile shows its EXIF badge. An entry counts when its name begins with one of
// three group words; the space in each prefix keeps longer words from matching. A read error
// counts as no EXIF, so it never keeps a file from being added.
bool metadataHasExif(const QString& path) {
  try {
    for (const auto& entry : ExifReader::read(path)) {
      if (entry.name.startsWith(QLatin1String("Image ")) || entry.name.startsWith(QLatin1String("EXIF ")) ||
          entry.name.startsWith(QLatin1String("GPS "))) {
        return true;
      }
    }
  } catch (...) {
  }
  return false;
}

// Returns JPEG bytes 200 pixels wide with the height in proportion, so 400 by 300 becomes 200 by
// 150. The result is empty when the picture gives no image or cannot be encoded, and the tile then
// draws its placeholder.
QByteArray metadataThumbnail(const QString& path) {
  // Within the pixel cap, decoded at about the thumbnail's size where the format allows.
  const QImage image = loadCheckedThumbnail(path, 400);
  if (image.isNull() || image.width() <= 0) return {};
  const QImage small = image.scaledToWidth(200, Qt::SmoothTransformation);
  QByteArray out;
  // The buffer writes straight into out, so out has to outlive the save, and the buffer must be
  // open for writing before it.
  QBuffer target(&out);
  target.open(QIODevice::WriteOnly);
  return small.save(&target, "JPEG", 85) ? out : QByteArray();
}

QLabel* metadataChip(QWidget* parent, const QString& name) { return pageChip(parent, name); }

// The background is the text color at a tenth of its opacity. Both are written with HexArgb, as
// the plain color name would drop the alpha and give a solid chip. The selector uses the chip's
// object name, so a chip without one would get no style.
void styleMetadataChip(QLabel* chip, const QColor& color) {
  QColor tint = color;
  tint.setAlphaF(0.1);
  chip->setStyleSheet(QStringLiteral("QLabel#%1 { color: %2; background: %3; border-radius: 10px; padding: 2px 10px; }")
                          .arg(chip->objectName(), color.name(QColor::HexArgb), tint.name(QColor::HexArgb)));
}

}  // namespace

// Steps by 1024 with one decimal from KB on: 1023 reads "1023 B", 1536 reads "1.5 KB" and 1048576
// reads "1.0 MB". MB is the largest unit, so 3 GB reads "3072.0 MB".
QString MetadataFileInfo::formattedSize() const {
  if (size < 1024) return QString::number(size) + QStringLiteral(" B");
  if (size < 1024 * 1024) return QString::number(size / 1024.0, 'f', 1) + QStringLiteral(" KB");
  return QString::number(size / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// All file access happens on a worker, so the window stays responsive. The lambda has its own copy
// of the path because it runs on another thread. An exception from the worker, such as a file that
// cannot be opened, comes out of the co_await and reaches addFile().
QCoro::Task<MetadataFileInfo> readMetadataFileInfo(QString path) {
  co_return co_await core::async::runOnWorker([path]() -> MetadataFileInfo {
    MetadataFileInfo info;
    info.path = path;
    info.name = QFileInfo(path).fileName();
    // Opened by the one opener to know it can be read: a file that cannot is no input.
    info.size = core::file::OutsideFile::open(path, core::file::kMaxPictureFileBytes)->size();
    info.hasExif = metadataHasExif(path);
    info.thumbnail = metadataThumbnail(path);
    return info;
  });
}

ImageMetadataRemovePage::ImageMetadataRemovePage(QWidget* parent)
    : ImageToolPageBase(QStringLiteral("image_metadata_remove_page"), parent) {}

ImageMetadataRemovePage::~ImageMetadataRemovePage() = default;

// Before build() there is no list, and the null test in the loop condition makes the result empty.
QList<MetadataFileTile*> ImageMetadataRemovePage::tiles() const {
  QList<MetadataFileTile*> out;
  for (qsizetype i = 0; tiles_ && i < tiles_->count(); ++i) {
    if (auto* tile = tiles_->at(i)) out.append(tile);
  }
  return out;
}

// The pointer leads into files_ and holds until the list next changes. A coroutine must therefore
// look the file up again after every wait instead of keeping the pointer.
MetadataFileInfo* ImageMetadataRemovePage::find(const QString& path) {
  for (auto& file : files_) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

// Returns the reason a file was not added. An empty string stands for an added file, for one that
// is already listed and for a page that is gone, so callers have to report just the non-empty
// ones.
QCoro::Task<QString> ImageMetadataRemovePage::addFile(QString path) {
  // Also a path whose add is still reading: two drops of one file never make two tiles.
  if (find(path) != nullptr || adding_.contains(path)) co_return QString();
  const auto alive = this->alive();
  adding_.insert(path);
  MetadataFileInfo info;
  // The exception is carried out of the handler so that success and failure share the lines below,
  // above all the removal from adding_.
  std::exception_ptr failure;
  try {
    info = co_await readMetadataFileInfo(path);
  } catch (...) {
    failure = std::current_exception();
  }
  // The token comes first: adding_ and everything after it are members of the page.
  if (!alive) co_return QString();
  // Has to come before the failure returns, or a path that failed once would be taken for one
  // still being read and could not be tried again.
  adding_.remove(path);
  if (failure) co_return imageToolErrorMessage(this, failure);
  // The list may have changed during the wait, so the first check is repeated before the append.
  if (find(path) != nullptr) co_return QString();
  files_.append(info);
  // New files start out selected, so a user who wants all of them can start the run right away.
  selection_.append(path);
  changed();
  co_return QString();
}

// Names at most three reasons but counts them all: five skipped files give the number 5, three
// reasons and "...". With nothing skipped there is no message.
void ImageMetadataRemovePage::reportSkipped(const QStringList& reasons) {
  if (reasons.isEmpty()) return;
  if (auto* fb = feedback()) {
    QStringList shown = reasons.mid(0, 3);
    if (reasons.size() > 3) shown << QStringLiteral("...");
    fb->warning(t("image_tools.metadata.skipped_files", QString::fromUtf8("{count} 个文件未添加：{reasons}"),
                  {{QStringLiteral("count"), static_cast<int>(reasons.size())},
                   {QStringLiteral("reasons"), shown.join(QStringLiteral("；"))}}));
  }
}

// Adds the picked files one by one, so the tiles appear in the order picked and the reasons are
// gathered into a single message at the end.
QCoro::Task<> ImageMetadataRemovePage::selectFiles() {
  // Taken before the dialog opens, since the page may be closed while the dialog is up.
  const auto alive = this->alive();
  const QStringList picked = platform()->openFiles(this, t("image_tools.common.select_image", QString::fromUtf8("选择图片")),
                                                   metadataExtensions(), true);
  QStringList skipped;
  for (const QString& path : picked) {
    // Checked ahead of each file because addFile() waits, and it is itself a member of the page.
    // The list being walked is a local of the coroutine, so the reference stays good across the
    // waits.
    if (!alive) co_return;
    const QString reason = co_await addFile(path);
    if (!reason.isEmpty()) skipped << reason;
  }
  if (alive) reportSkipped(skipped);
}

// Takes a mix of files and folders. The overlay stays up for the search and for the reading of
// every file found, until the last one has been dealt with.
QCoro::Task<> ImageMetadataRemovePage::handleDroppedFiles(QStringList paths) {
  const auto alive = this->alive();
  scanning_ = true;
  changed();
  // Files dropped as they are and not of the four formats are said, not passed over in silence.
  QStringList skipped;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    // Looks at the dropped items themselves. A folder is not a file, so what it holds in other
    // formats is left out without a message.
    if (info.isFile() && !metadataExtensions().contains(droppedPathExtension(path))) {
      skipped << t("image_tools.metadata.unsupported_file", QString::fromUtf8("不支持的格式：{file}"),
                   {{QStringLiteral("file"), info.fileName()}});
    }
  }
  const QStringList found = co_await findDroppedFiles(paths, metadataExtensions(), true, false);
  for (const QString& path : found) {
    if (!alive) co_return;
    const QString reason = co_await addFile(path);
    if (!reason.isEmpty()) skipped << reason;
  }
  // The loop tests the token before each file, but not after the last one, nor when nothing was
  // found; this covers both cases.
  if (!alive) co_return;
  // Turned off before the message, so the message does not come up beneath a busy overlay.
  scanning_ = false;
  changed();
  reportSkipped(skipped);
}

// A path that is no longer listed can be taken out of the selection but not put in. With the other
// methods this keeps selection_ a list of known files without duplicates.
void ImageMetadataRemovePage::toggleSelection(const QString& path) {
  if (selection_.contains(path)) selection_.removeAll(path);
  else if (find(path) != nullptr) selection_.append(path);
  changed();
}

void ImageMetadataRemovePage::toggleSelectAll() {
  // Comparing the sizes is enough because the selection holds listed files, each once. With 3 of 5
  // selected the call selects all 5, and the next one selects none.
  if (selection_.size() < files_.size()) {
    selection_.clear();
    for (const auto& file : files_) selection_.append(file.path);
  } else {
    selection_.clear();
  }
  changed();
}

// Refused during a run; showTiles() hides the remove buttons for that time as well, but Delete and
// other callers also end up here.
void ImageMetadataRemovePage::removeFile(const QString& path) {
  if (processing_) return;
  // Both lists have to lose the path, or the counts and the start button would still reckon with a
  // file that has gone.
  files_.removeIf([&path](const MetadataFileInfo& f) { return f.path == path; });
  selection_.removeAll(path);
  changed();
}

// Clears the results of the last run along with the files. hadRun_ is what keeps the progress
// panel up after a run, so it is reset too.
void ImageMetadataRemovePage::clearAll() {
  files_.clear();
  selection_.clear();
  finished_ = succeeded_ = failed_ = 0;
  hadRun_ = false;
  failures_.clear();
  changed();
}

void ImageMetadataRemovePage::setKeepOrientation(bool on) {
  keepOrientation_ = on;
  changed();
}

void ImageMetadataRemovePage::setQuality(int quality) {
  quality_ = quality;
  changed();
}

// The value is "same" or "custom", as offered by the select in build(). processFiles() and
// refresh() compare with "custom", so a new choice needs a look at both.
void ImageMetadataRemovePage::setOutputLocation(const QString& location) {
  outputLocation_ = location;
  changed();
}

// The one setter without changed(): the field already shows what was typed, and nothing in
// refresh() depends on the suffix.
void ImageMetadataRemovePage::setSuffix(const QString& suffix) { suffix_ = suffix; }

// A cancelled dialog leaves the earlier folder as it is. processFiles() calls this too and tells a
// cancel by customFolder_ still being empty.
void ImageMetadataRemovePage::selectOutputDir() {
  const auto folder =
      platform()->pickFolder(this, t("image_tools.common.select_output_dir", QString::fromUtf8("选择输出目录")));
  if (folder && !folder->isEmpty()) {
    customFolder_ = *folder;
    changed();
  }
}

// Runs over the selected files in turn and keeps two sets of totals: locals, which are usable
// after the page has closed, and members, which feed the progress panel. Tiles are updated file by
// file, and one message closes the run.
QCoro::Task<> ImageMetadataRemovePage::processFiles() {
  // A second start during a run ends here. Since processing_ is set before the first wait, two
  // runs cannot overlap.
  if (selection_.isEmpty() || processing_) co_return;
  const auto alive = this->alive();
  // A custom location without a folder asks for one first. Cancelling ends the call before any
  // state has changed, so the results of the last run stay on show.
  if (outputLocation_ == QLatin1String("custom") && customFolder_.isEmpty()) {
    selectOutputDir();
    if (!alive || customFolder_.isEmpty()) co_return;
  }
  processing_ = true;
  hadRun_ = true;
  finished_ = succeeded_ = failed_ = 0;
  failures_.clear();
  // Every file is reset, not just the selected ones, so no badge or note of an earlier run is
  // mistaken for a result of this one.
  for (auto& file : files_) {
    file.status = MetadataProcessStatus::pending;
    file.outputPath.reset();
    file.note.clear();
  }
  // The run's list is fixed now; later changes of the list or the selection leave it alone.
  QStringList run;
  // Walking files_ gives the run the order of the tiles, whatever the order in which they were
  // selected.
  for (const auto& file : files_) {
    if (selection_.contains(file.path)) run.append(file.path);
  }
  changed();
  std::optional<QString> firstOutput;
  int succeeded = 0;
  int failed = 0;
  int firstFrameOnly = 0;
  for (int i = 0; i < run.size(); ++i) {
    const QString& path = run.at(i);
    if (alive) {
      // Looked up by path each time: the list can change between two files, and one that has been
      // taken out is processed without a tile to update.
      if (auto* file = find(path)) file->status = MetadataProcessStatus::processing;
      changed();
    }
    // Without a custom folder each copy goes next to its own source, so one run may write to
    // several folders.
    const QString folder = alive && outputLocation_ == QLatin1String("custom") && !customFolder_.isEmpty()
                               ? customFolder_
                               : QFileInfo(path).absolutePath();
    // The settings are read again for each file, so a change made during the run applies from the
    // next file on. Once the page is gone its fields cannot be read, and the fixed values are
    // used.
    const ImageMetadataRemoveRequest request{.inputPath = path,
                                             .outputDir = folder,
                                             .suffix = alive ? suffix_ : QStringLiteral("_clean"),
                                             .quality = alive ? quality_ : 95,
                                             .keepOrientation = alive ? keepOrientation_ : true};
    // The next file starts after this one has finished, so at most one is being written at a time
    // for this page.
    const ImageMetadataRemoveResult result = co_await ImageMetadataRemoveService::instance().remove(request);
    if (result.success) {
      ++succeeded;
      // Just the first output is remembered; the closing message uses it as the place to point to.
      if (!firstOutput) firstOutput = result.outputPath;
      if (result.firstFrameOnly) ++firstFrameOnly;
    } else {
      ++failed;
    }
    if (!alive) continue;  // the page is gone: the remaining files are still written
    // Found anew, because the pointer from before the wait may no longer hold.
    if (auto* file = find(path)) {
      file->status = result.success ? MetadataProcessStatus::success : MetadataProcessStatus::failed;
      file->outputPath = result.outputPath;
      // The tile says why it failed, or what its output lost.
      file->noteIsError = !result.success;
      // Collected with the file name for the summary line of the progress panel; refresh() shows
      // the first three.
      if (!result.success) failures_ << file->name + QStringLiteral(": ") + imageToolResultError(this, result);
      file->note = !result.success      ? imageToolResultError(this, result)
                   : result.firstFrameOnly ? t("image_tools.common.animation_first_frame_short",
                                               QString::fromUtf8("动画：只保留第一帧"))
                                           : QString();
    }
    if (result.success) ++succeeded_;
    else ++failed_;
    // Counts files that are done, failed ones too: after the first of four it is 1.
    finished_ = i + 1;
    changed();
  }
  // The loop goes on without the page, so the token is tested once more before the members and the
  // feedback are used.
  if (!alive) co_return;
  processing_ = false;
  changed();
  auto* fb = feedback();
  if (fb == nullptr) co_return;
  const QString title = t("image_tools.metadata.complete_title", QString::fromUtf8("元数据清理完成"));
  // Some failures among successes still count as a finished run and are named in the message
  // below; just a run with no success at all turns into a warning.
  if (succeeded == 0 && failed > 0) {
    // Nothing was written: no success to report.
    fb->warning(t("image_tools.metadata.all_failed", QString::fromUtf8("处理失败: 成功 0, 失败 {failed}"),
                  {{QStringLiteral("failed"), failed_}}));
    co_return;
  }
  QStringList notes;
  if (firstFrameOnly > 0) {
    notes << t("image_tools.compress.animations_kept_first_frame", QString::fromUtf8("{count} 个动画图片只保留了第一帧"),
               {{QStringLiteral("count"), firstFrameOnly}});
  }
  // With a written file at hand the message carries its path and the note about animations.
  if (firstOutput) {
    postImageToolSaved(this, {.title = title,
                              .message = t("image_tools.metadata.complete_with_first_output",
                                           QString::fromUtf8("成功 {success} 个，失败 {failed} 个；首个输出：{path}"),
                                           {{QStringLiteral("success"), succeeded_},
                                            {QStringLiteral("failed"), failed_},
                                            {QStringLiteral("path"), *firstOutput}}),
                              .path = *firstOutput,
                              .notes = notes});
  } else {
    // No output path is known here, so the message gives the totals alone.
    fb->success(t("image_tools.metadata.complete", QString::fromUtf8("处理完成: 成功 {success}, 失败 {failed}"),
                  {{QStringLiteral("success"), succeeded_}, {QStringLiteral("failed"), failed_}}),
                title);
  }
}

// Watches body_, which spans both the empty state and the grid, so files can be dropped in either.
// Drag events end here; the rest also reach the base class.
bool ImageMetadataRemovePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_) {
    switch (event->type()) {
      case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
        dragging_ = true;
        changed();
        return true;
      }
      // Accepting each move keeps the drop allowed while the pointer travels over the body.
      case QEvent::DragMove:
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        return true;
      case QEvent::DragLeave:
        dragging_ = false;
        changed();
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList paths;
        // URLs that are not local files, such as a picture dragged from a web page, are left out;
        // if none remain, no scan starts.
        for (const QUrl& url : drop->mimeData()->urls()) {
          if (url.isLocalFile()) paths.append(url.toLocalFile());
        }
        drop->acceptProposedAction();
        dragging_ = false;
        changed();
        if (!paths.isEmpty()) (void)handleDroppedFiles(paths);
        return true;
      }
      // The overlays are in no layout, so they have to follow the body by hand. They are tested
      // for null because build() installs this filter before it creates them. The event is not
      // consumed, since the body still needs it.
      case QEvent::Resize:
        if (dragOverlay_ != nullptr) dragOverlay_->setGeometry(body_->rect());
        if (scanOverlay_ != nullptr) scanOverlay_->setGeometry(body_->rect());
        break;
      default:
        break;
    }
  }
  return ImageToolPageBase::eventFilter(watched, event);
}

// Brings the tiles in line with files_, using the path as the key, which is unique because
// addFile() turns duplicates away. The first callback makes a tile for a new path, the second
// passes the current state to a tile.
void ImageMetadataRemovePage::showTiles() {
  tiles_->sync(
      files_, [](const MetadataFileInfo& file) { return file.path; },
      [this](const MetadataFileInfo&) {
        auto* tile = new MetadataFileTile(grid_);
        tile->setObjectName(QStringLiteral("metadata_tile"));
        // Tiles only report; the page changes its own lists, and the new state comes back through
        // setFile().
        connect(tile, &MetadataFileTile::toggled, this, [this](const QString& path) { toggleSelection(path); });
        connect(tile, &MetadataFileTile::removeRequested, this, [this](const QString& path) { removeFile(path); });
        return tile;
      },
      [this](MetadataFileTile& tile, const MetadataFileInfo& file) {
        // Files can be removed outside a run, and removeFile() applies the same rule.
        tile.setFile(file, selection_.contains(file.path), !processing_);
      });
}

// Creates the widgets once and connects them to the methods above; texts, visibility and enabled
// states that change later belong to refresh(). Some steps depend on order: the grid's layout
// before the tile list, the panel before the side layout that takes it.
QWidget* ImageMetadataRemovePage::build() {
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("metadata_body"));
  body_->setAcceptDrops(true);
  body_->installEventFilter(this);
  auto* stack = new QStackedLayout(body_);
  // One page at a time: the empty state or the grid with its settings. refresh() makes the choice.
  stack->setStackingMode(QStackedLayout::StackOne);

  emptyState_ = new QWidget(body_);
  auto* emptyColumn = new QVBoxLayout(emptyState_);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(pageIcon(emptyState_, QStringLiteral("delete_sweep"), 80,
                                  [](const core::theme::ThemeData& th) { return toQColor(th.scheme.primary); }),
                         0, Qt::AlignHCenter);
  auto* emptyTitle = pageText(emptyState_, core::theme::TextRole::titleMedium);
  emptyTitle->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(emptyTitle, t("image_tools.drop_zone.drag_files_here", QString::fromUtf8("拖拽图片或文件夹到此处")));
  auto* emptyHint = pageText(emptyState_, core::theme::TextRole::bodySmall, "muted");
  emptyHint->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(emptyHint, t("image_tools.metadata.supported_formats",
                                           QString::fromUtf8("支持 JPG、PNG、WebP 格式，可批量处理")));
  auto* pick = pageButton(emptyState_, QStringLiteral("metadata_select_files"), "filled", QStringLiteral("folder"));
  pick->setText(t("image_tools.common.select_image", QString::fromUtf8("选择图片")));
  // The task is dropped on purpose; the coroutine carries on by itself and handles its own errors
  // through addFile().
  connect(pick, &QPushButton::clicked, this, [this] { (void)selectFiles(); });
  emptyColumn->addWidget(emptyTitle);
  emptyColumn->addWidget(emptyHint);
  emptyColumn->addWidget(pick, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);

  // The grid area.
  auto* gridArea = new QWidget;
  auto* gridColumn = new QVBoxLayout(gridArea);
  gridColumn->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::xlPlus));
  gridColumn->setSpacing(Spacing::mdPlus);
  auto* header = new QHBoxLayout();
  header->setSpacing(Spacing::mdPlus);
  auto* pending = pageText(gridArea, core::theme::TextRole::titleMedium);
  core::widgets::setPlainText(pending, t("image_tools.metadata.pending_files", QString::fromUtf8("待处理文件")));
  // The chips keep these names because styleMetadataChip() builds its selector from them.
  countChip_ = metadataChip(gridArea, QStringLiteral("metadata_count_chip"));
  selectedChip_ = metadataChip(gridArea, QStringLiteral("metadata_selected_chip"));
  auto* more = pageButton(gridArea, QStringLiteral("metadata_add_more"), "outlined", QStringLiteral("add"));
  more->setText(t("image_tools.layout.add_more", QString::fromUtf8("添加更多")));
  connect(more, &QPushButton::clicked, this, [this] { (void)selectFiles(); });
  header->addWidget(pending);
  header->addWidget(countChip_);
  header->addWidget(selectedChip_);
  header->addStretch(1);
  header->addWidget(more);
  gridColumn->addLayout(header);
  auto* hint = pageText(gridArea, core::theme::TextRole::bodySmall, "muted");
  core::widgets::setPlainText(hint, t("image_tools.drop_zone.click_to_deselect",
                                      QString::fromUtf8("点击图片可选择/取消选择，只有选中的图片会被处理")));
  gridColumn->addWidget(hint);
  grid_ = new QWidget;
  // The layout attaches itself to grid_ through its constructor argument, which is why the pointer
  // is not kept.
  new core::widgets::WrapLayout(grid_, 12, 12);
  auto* scroller = new QScrollArea(gridArea);
  scroller->setObjectName(QStringLiteral("metadata_grid_scroll"));
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(grid_);
  gridColumn->addWidget(scroller, 1);
  progress_ = new BatchProgressPanel(QStringLiteral("metadata_progress"), gridArea);
  gridColumn->addWidget(progress_);
  // Works on the grid's layout, so it has to follow the line that created that layout. showTiles()
  // needs it from the first refresh on.
  tiles_ = std::make_unique<core::widgets::KeyedRowList<MetadataFileTile>>(grid_->layout());

  // The settings.
  auto* info = new QWidget;
  auto* infoColumn = new QVBoxLayout(info);
  infoColumn->setContentsMargins(Insets::none);
  infoColumn->setSpacing(Spacing::sm);
  auto* infoTitle = pageText(info, core::theme::TextRole::labelLarge);
  core::widgets::setPlainText(infoTitle, t("image_tools.metadata.description_text", QString::fromUtf8("移除图片中的元数据信息，包括：")));
  infoTitle->setWordWrap(true);  // a long line in the narrow panel wraps, never widening it
  infoColumn->addWidget(infoTitle);
  // Keys with their fallback texts, shown in this order as a plain list. It informs the user and
  // has no effect on what the service removes.
  const std::pair<const char*, const char*> items[] = {
      {"image_tools.metadata.remove_exif", "EXIF 信息（拍摄时间、相机型号等）"},
      {"image_tools.metadata.remove_gps", "GPS 位置信息"},
      {"image_tools.metadata.remove_thumbnail", "缩略图数据"},
      {"image_tools.metadata.remove_software", "软件信息"},
      {"image_tools.metadata.remove_privacy", "其他隐私数据"},
  };
  for (const auto& [key, fallback] : items) {
    auto* row = new QHBoxLayout();
    row->addWidget(pageIcon(info, QStringLiteral("check"), 14, [](const core::theme::ThemeData& th) {
      return toQColor(ThemeDataVisualX::statusVisual(th).success);
    }), 0, Qt::AlignTop);
    auto* text = pageText(info, core::theme::TextRole::bodySmall);
    core::widgets::setPlainText(text, t(key, QString::fromUtf8(fallback)));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    infoColumn->addLayout(row);
  }
  // The controls start from the fields and report to the setters; refresh() then writes the fields
  // back into them, so the fields remain the one source of the settings.
  keepTile_ = new SwitchSettingTile({.title = t("image_tools.metadata.keep_orientation", QString::fromUtf8("保留图片方向")),
                                     .subtitle = t("image_tools.metadata.keep_orientation_hint",
                                                   QString::fromUtf8("保留 EXIF 中的旋转信息")),
                                     .value = keepOrientation_,
                                     .onChanged = [this](bool on) { setKeepOrientation(on); }});
  // Limits the quality to 70 through 100. The slider delivers a double, and the cast cuts off the
  // fraction, so 92.7 is stored as 92.
  qualityTile_ = new SliderSettingTile({.label = t("image_tools.metadata.jpeg_quality", QString::fromUtf8("JPEG 输出质量")),
                                        .value = static_cast<double>(quality_),
                                        .min = 70,
                                        .max = 100,
                                        .divisions = 0,
                                        .suffix = QStringLiteral("%"),
                                        .onChanged = [this](double v) { setQuality(static_cast<int>(v)); }});
  locationTile_ = new SelectSettingTile<QString>(
      t("image_tools.common.output_location", QString::fromUtf8("输出位置")), std::nullopt, outputLocation_,
      {{t("image_tools.common.same_directory", QString::fromUtf8("原目录")), QStringLiteral("same"), QStringLiteral("folder")},
       {t("image_tools.metadata.custom_dir", QString::fromUtf8("自定义目录")), QStringLiteral("custom"),
        QStringLiteral("folder_open")}},
      [this](QString location) { setOutputLocation(location); });
  // Hidden by refresh() unless the custom location is chosen.
  folderRow_ = new OutputFolderRow(QStringLiteral("metadata_output_dir"));
  connect(folderRow_, &OutputFolderRow::tapped, this, [this] { selectOutputDir(); });
  // Made without a parent, like the other pieces of the panel; each is handed to a section as one
  // of its children further down.
  auto* suffixLabel = pageText(nullptr, core::theme::TextRole::labelMedium, "secondary");
  core::widgets::setPlainText(suffixLabel, t("image_tools.metadata.file_suffix", QString::fromUtf8("文件后缀")));
  suffixField_ = new ControlledSettingTextField({.value = suffix_,
                                                 .onChanged = [this](const QString& text) { setSuffix(text); },
                                                 .label = t("image_tools.metadata.file_suffix", QString::fromUtf8("文件后缀")),
                                                 .placeholder = t("image_tools.metadata.suffix_hint",
                                                                  QString::fromUtf8("例如: _clean"))});
  suffixField_->setObjectName(QStringLiteral("metadata_suffix"));
  auto* suffixHelper = pageText(nullptr, core::theme::TextRole::bodySmall, "muted");
  suffixHelper->setWordWrap(true);
  core::widgets::setPlainText(suffixHelper, t("image_tools.metadata.suffix_helper",
                                              QString::fromUtf8("添加到原文件名后面；留空时仍会生成不覆盖原文件的安全副本")));
  start_ = pageButton(nullptr, QStringLiteral("metadata_start"), "filled", QStringLiteral("play_arrow"));
  start_->setMinimumHeight(44);
  connect(start_, &QPushButton::clicked, this, [this] { (void)processFiles(); });
  auto* panel = new SettingsPanel(
      t("image_tools.metadata.settings_title", QString::fromUtf8("移除设置")),
      {new SettingsSection({.title = t("image_tools.metadata.description", QString::fromUtf8("功能说明")),
                            .icon = QStringLiteral("info_outline"),
                            .children = {info}}),
       new SettingsSection({.title = t("image_tools.metadata.options", QString::fromUtf8("处理选项")),
                            .icon = QStringLiteral("settings"),
                            .children = {keepTile_, qualityTile_}}),
       new SettingsSection({.title = t("image_tools.common.output_settings", QString::fromUtf8("输出设置")),
                            .icon = QStringLiteral("output"),
                            .children = {locationTile_, folderRow_, suffixLabel, suffixField_, suffixHelper, start_}})});
  // The grid and the settings stand in the body, under its drop area and overlays.
  const core::widgets::AdaptiveSidePanelOptions sides{.primaryFlex = 2,
                                                      .minPrimaryWidth = 560,
                                                      .minSidePanelWidth = 300,
                                                      .maxSidePanelWidth = 380,
                                                      .sidePanelWidthFactor = 0.3,
                                                      .stackedPanelMaxHeight = 380};
  // Kept in a member under a more general type, as refresh() just needs it as a page of the stack;
  // the cast below restores the type made here.
  mainContent_ = new core::widgets::AdaptiveSidePanelLayout(gridArea, panel, sides, body_);
  // The settings being set stay in reach while a bar reports the run.
  core::widgets::keepSnackBarsClearOf(panel);
  // In a short window the stacked settings leave the grid a row of tiles.
  keepPrimaryRoomWhenStacked(static_cast<core::widgets::AdaptiveSidePanelLayout*>(mainContent_), panel, sides);
  // The overlays made below are children of the body but not pages of this stack, so they can lie
  // over either page.
  stack->addWidget(emptyState_);
  stack->addWidget(mainContent_);

  dragOverlay_ = new QWidget(body_);
  dragOverlay_->setObjectName(QStringLiteral("metadata_drag_overlay"));
  // Lets a bare widget paint the background that refresh() gives it by style sheet. The object
  // name above is the selector used there.
  dragOverlay_->setAttribute(Qt::WA_StyledBackground);
  auto* dragColumn = new QVBoxLayout(dragOverlay_);
  dragColumn->addStretch(1);
  dragColumn->addWidget(pageIcon(dragOverlay_, QStringLiteral("download"), 64,
                                 [](const core::theme::ThemeData& th) { return toQColor(th.scheme.primary); }),
                        0, Qt::AlignHCenter);
  auto* release = pageText(dragOverlay_, core::theme::TextRole::titleMedium, "primary");
  release->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(release, t("image_tools.drop_zone.release_to_add", QString::fromUtf8("释放以添加图片")));
  auto* folderHint = pageText(dragOverlay_, core::theme::TextRole::bodySmall, "secondary");
  folderHint->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(folderHint, t("image_tools.drop_zone.drag_folder_hint",
                                            QString::fromUtf8("支持拖入文件或文件夹（将递归扫描）")));
  dragColumn->addWidget(release);
  dragColumn->addWidget(folderHint);
  dragColumn->addStretch(1);
  // Starts hidden, as does the scan overlay; both are shown by refresh() from dragging_ and
  // scanning_.
  dragOverlay_->hide();
  scanOverlay_ = new QWidget(body_);
  scanOverlay_->setObjectName(QStringLiteral("metadata_scan_overlay"));
  scanOverlay_->setAttribute(Qt::WA_StyledBackground);
  auto* scanColumn = new QVBoxLayout(scanOverlay_);
  scanColumn->addStretch(1);
  auto* scanCard = new QFrame(scanOverlay_);
  scanCard->setObjectName(QStringLiteral("metadata_scan_card"));
  stylePageCard(scanCard);
  auto* scanRow = new QHBoxLayout(scanCard);
  scanRow->setContentsMargins(Insets::symmetric(Spacing::xlPlus, Spacing::xl));
  scanRow->addWidget(new core::widgets::ProgressRing(22, false, scanCard));
  auto* scanning = pageText(scanCard, core::theme::TextRole::bodyMedium);
  core::widgets::setPlainText(scanning, t("image_tools.drop_zone.scanning_files", QString::fromUtf8("正在扫描文件...")));
  scanRow->addWidget(scanning);
  scanColumn->addWidget(scanCard, 0, Qt::AlignHCenter);
  scanColumn->addStretch(1);
  scanOverlay_->hide();

  auto* frame = new ImageToolLayout({.title = t("image_tools.metadata.title", QString::fromUtf8("移除元数据")),
                                     .subtitle = t("image_tools.catalog.tool.strip_exif.subtitle",
                                                   QString::fromUtf8("删除EXIF等隐私信息")),
                                     .icon = QStringLiteral("delete_sweep"),
                                     .content = body_});
  // The icon and text are those for a partial selection; refresh() swaps them once everything is
  // selected.
  selectAll_ = addAppBarAction(frame, QStringLiteral("metadata_select_all"), QStringLiteral("select_all"),
                               t("image_tools.common.select_all", QString::fromUtf8("全选")));
  connect(selectAll_, &QToolButton::clicked, this, [this] { toggleSelectAll(); });
  clear_ = addAppBarAction(frame, QStringLiteral("metadata_clear"), QStringLiteral("clear_all"),
                           t("image_tools.common.clear", QString::fromUtf8("清空")));
  connect(clear_, &QToolButton::clicked, this, [this] { clearAll(); });
  return frame;
}

// Derives everything on show from the fields and stores nothing itself, so it can run after any
// change, in any number. It uses the widgets unchecked, so build() must have run.
void ImageMetadataRemovePage::refresh() {
  const bool any = !files_.isEmpty();
  selectAll_->setVisible(any);
  clear_->setVisible(any);
  // The first condition matters for an empty list, where 0 >= 0 would otherwise count as
  // everything selected.
  const bool all = any && selection_.size() >= files_.size();
  setAppBarActionText(selectAll_, all ? QStringLiteral("deselect") : QStringLiteral("select_all"),
                      all ? t("image_tools.common.deselect_all", QString::fromUtf8("取消全选"))
                          : t("image_tools.common.select_all", QString::fromUtf8("全选")));
  // The cast relies on build() having given the body a stacked layout.
  static_cast<QStackedLayout*>(body_->layout())->setCurrentWidget(any ? mainContent_ : emptyState_);
  const auto& s = ThemeContextX::scheme(this);
  const auto& status = ThemeContextX::statusVisual(this);
  dragOverlay_->setVisible(dragging_);
  // Set here as well as on resize, so an overlay covers the body from the moment it appears.
  dragOverlay_->setGeometry(body_->rect());
  dragOverlay_->setStyleSheet(QStringLiteral("QWidget#metadata_drag_overlay { background: %1; }")
                                  .arg(toQColor(s.primaryContainer).name(QColor::HexArgb)));
  scanOverlay_->setVisible(scanning_);
  scanOverlay_->setGeometry(body_->rect());
  QColor scrim = toQColor(s.scrim);
  // At 30 percent the grid stays visible behind the scan card, whereas the drag overlay uses its
  // theme color as it is.
  scrim.setAlphaF(0.3);
  scanOverlay_->setStyleSheet(QStringLiteral("QWidget#metadata_scan_overlay { background: %1; }").arg(scrim.name(QColor::HexArgb)));
  // Raised after the page was chosen, so the overlay lies above it. If both are on, the scan
  // overlay comes last and ends up on top.
  if (dragging_) dragOverlay_->raise();
  if (scanning_) scanOverlay_->raise();

  core::widgets::setPlainText(countChip_, t("image_tools.metadata.file_count", QString::fromUtf8("{count} 个文件"),
                                            {{QStringLiteral("count"), static_cast<int>(files_.size())}}));
  styleMetadataChip(countChip_, toQColor(s.primary));
  core::widgets::setPlainText(selectedChip_, t("image_tools.metadata.selected_count", QString::fromUtf8("已选 {count}"),
                                               {{QStringLiteral("count"), static_cast<int>(selection_.size())}}));
  styleMetadataChip(selectedChip_, toQColor(status.success));
  // Without a selection the chip would just say zero, so it goes away.
  selectedChip_->setVisible(!selection_.isEmpty());
  showTiles();
  // Up during a run, and afterwards as long as there is a result to report; clearAll() takes it
  // down.
  progress_->setVisible(processing_ || (hadRun_ && succeeded_ + failed_ > 0));
  BatchProgressPanel::View view;
  view.running = processing_;
  view.hasFailures = failed_ > 0;
  // Shortened like the skipped files: with five failures the first three are named, followed by
  // "...".
  if (!failures_.isEmpty()) {
    view.failedItems = t("image_tools.common.failed_items", QString::fromUtf8("失败项: {items}"),
                         {{QStringLiteral("items"), failures_.mid(0, 3).join(QStringLiteral(", ")) +
                                                        (failures_.size() > 3 ? QStringLiteral("...") : QString())}});
  }
  // One line for two phases: how far the run has come, or how it ended.
  view.line = processing_ ? t("image_tools.common.processing_count", QString::fromUtf8("处理中: {index}/{total}"),
                              {{QStringLiteral("index"), finished_}, {QStringLiteral("total"), static_cast<int>(selection_.size())}})
                          : t("image_tools.common.completed_count", QString::fromUtf8("完成: 成功 {success}, 失败 {failed}"),
                              {{QStringLiteral("success"), succeeded_}, {QStringLiteral("failed"), failed_}});
  progress_->setView(view);
  keepTile_->setValue(keepOrientation_);
  qualityTile_->setValue(quality_);
  locationTile_->setValue(outputLocation_);
  // Just the row is hidden; the chosen folder is kept and is there again when the user returns to
  // the custom location.
  folderRow_->setVisible(outputLocation_ == QLatin1String("custom"));
  folderRow_->setFolder(customFolder_, t("image_tools.common.select_output_dir", QString::fromUtf8("选择输出目录")));
  start_->setText(processing_ ? t("image_tools.layout.processing", QString::fromUtf8("处理中..."))
                              : t("image_tools.metadata.start_processing", QString::fromUtf8("开始处理 ({count})"),
                                  {{QStringLiteral("count"), static_cast<int>(selection_.size())}}));
  setPageButtonIcon(start_, processing_ ? QStringLiteral("hourglass_top") : QStringLiteral("play_arrow"));
  // The same two conditions that processFiles() tests at its start, so the button is enabled just
  // when a press would get past them.
  start_->setEnabled(!processing_ && !selection_.isEmpty());
}

}  // namespace features::image_tools

/*
 * Gathers images in a list, edits one set of watermark values and works through the list one image
 * at a time. The frame is built from the page's fields, so handlers change a field and then ask
 * for a rebuild. The coroutines give up control at each wait, during which the list, the values
 * and the cancel flag can change or the page can be destroyed. After a wait they therefore check
 * their guards before touching members, and the run looks its entry up again by id.
 */
#include "features/image_tools/presentation/pages/image_batch_watermark/watermark_page.h"

#include "core/feedback/app_feedback.h"
#include "core/file/safe_output_file.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/image_tools/presentation/pages/image_batch_watermark/watermark_actions.h"
#include "features/image_tools/presentation/pages/image_watermark/image_watermark_page.h"
#include "features/image_tools/presentation/widgets/image_drop_zone.h"
#include "features/image_tools/presentation/widgets/image_tool_layout.h"
#include "features/image_tools/presentation/widgets/image_tool_theme.h"
#include "features/image_tools/services/image_watermark_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QString batchSizeText(const QSize& size) {
  return QString::number(size.width()) + QStringLiteral(" x ") + QString::number(size.height());
}

}  // namespace

// ---- WatermarkFileCard ----

WatermarkFileCard::WatermarkFileCard(const BatchWatermarkFile& file, bool mismatched, bool isProcessing,
                                     std::function<void()> onRemove, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("image_watermark_file_card"));
  setFixedSize(200, 200);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(4);
  auto* picture = new ImageToolPicture(this);
  picture->setMinimumSize(60, 60);
  picture->setFile(file.path, 400);
  column->addWidget(picture, 1);
  column->addWidget(core::widgets::plainLabel(file.name, this));
  auto* size = core::widgets::plainLabel(batchSizeText(file.size()), this);
  column->addWidget(size);
  // The theme callback captures copies, so it does not depend on the list entry behind the
  // reference, which can change or go while the card is shown.
  const QString status = file.status;
  followImageToolTheme(this, [this, size, mismatched, status] {
    const auto& s = ThemeContextX::statusVisual(this);
    // A size mismatch outranks the status: a mismatched card keeps the warning colour even after
    // it succeeded. Pending and processing share the divider colour and differ by width, 1 px
    // against 2 px.
    const QColor border = toQColor(mismatched                          ? s.warning
                                   : status == QLatin1String("success") ? s.success
                                   : status == QLatin1String("failed")  ? s.error
                                                                        : ThemeContextX::semantic(this).divider);
    const int width = !mismatched && status == QLatin1String("pending") ? 1 : 2;
    // The rule names the object because QLabel is a QFrame too; a bare QFrame rule would also draw
    // this border around the labels inside the card.
    setStyleSheet(QStringLiteral("QFrame#image_watermark_file_card { border: %1px solid %2; border-radius: 12px; }")
                      .arg(width)
                      .arg(border.name()));
    size->setStyleSheet(mismatched ? QStringLiteral("color: %1;").arg(toQColor(s.warning).name()) : QString());
  });
  if (status == QLatin1String("success") || status == QLatin1String("failed")) {
    auto* badge = imageToolIcon(status == QLatin1String("success") ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                                24,
                                [ok = status == QLatin1String("success")](const QWidget* w) {
                                  return toQColor(ok ? ThemeContextX::statusVisual(w).success
                                                     : ThemeContextX::statusVisual(w).error);
                                },
                                this);
    // The card is fixed at 200 px, so 200 - 24 - 8 = 168 puts the 24 px badge 8 px from the right
    // edge.
    badge->move(168, 8);
  }
  if (status == QLatin1String("processing")) {
    // Placed by hand outside the layout, and created after the picture and labels so that it is
    // stacked above them.
    auto* veil = new QFrame(this);
    veil->setGeometry(0, 0, 200, 200);
    veil->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 110); border-radius: 12px;"));
  }
  // Cards built during a run get no remove button, which matches removeFile refusing to act then.
  if (!isProcessing && onRemove) {
    auto* remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("image_watermark_file_remove"));
    remove->setAutoRaise(true);
    const QString removeText = core::i18n::tr(static_cast<const QWidget*>(parent), QStringLiteral("image_tools.common.remove"),
                                              QStringLiteral("Remove"));
    // A tooltip can be read as rich text, hence the escaping; the accessible name takes the plain
    // text.
    remove->setToolTip(removeText.toHtmlEscaped());
    remove->setAccessibleName(removeText);
    remove->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), Qt::white, 16));
    remove->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,120); border-radius: 11px; }"));
    remove->setFixedSize(22, 22);
    remove->move(6, 6);
    connect(remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
  }
}

// ---- the page ----

ImageBatchWatermarkPage::ImageBatchWatermarkPage(QWidget* parent)
    : ImageToolPageHost(QStringLiteral("image_batch_watermark_page"), parent) {
  startPage();
}

// A run needs at least one image, no size mismatch and a watermark: a non-empty text in text mode,
// a chosen picture otherwise. Text made only of spaces counts as non-empty. The start button and
// startBatchWatermark both rely on this answer.
bool ImageBatchWatermarkPage::canProcess() const {
  if (list_.isEmpty() || list_.hasSizeMismatch()) {
    return false;
  }
  return values_.watermarkType == QLatin1String("text") ? !values_.text.isEmpty() : values_.watermarkPath.has_value();
}

ImageToolLayout* ImageBatchWatermarkPage::buildFrame() {
  // The default text waits until a scope is found; until then the flag stays false and the next
  // build tries again. Once it is set, the text is not filled in again, so a user who empties the
  // field finds it empty after a rebuild.
  if (!textInitialized_ && core::state::findScope(this) != nullptr) {
    values_.text = text("image_tools.watermark.default_text", "水印");
    textInitialized_ = true;
  }
  WatermarkPanelCallbacks cb;
  // The last argument of edit asks for a rebuild. Text fields and numbers pass false, so the
  // control being typed in or dragged is not replaced under the user; switches and picks pass
  // true, so the new frame shows the choice.
  cb.onWatermarkTypeChanged = [this](const QString& type) { edit([type](auto& v) { v.watermarkType = type; }, true); };
  cb.onTextChanged = [this](const QString& t) { edit([t](auto& v) { v.text = t; }, false); };
  cb.onFontSizeChanged = [this](double x) { edit([x](auto& v) { v.fontSize = x; }, false); };
  cb.onTextColorChanged = [this](const QColor& c) { edit([c](auto& v) { v.textColor = c; }, true); };
  cb.onOpacityChanged = [this](double x) { edit([x](auto& v) { v.opacity = x; }, false); };
  cb.onShadowChanged = [this](bool on) { edit([on](auto& v) { v.shadow = on; }, true); };
  cb.onSelectWatermarkImage = [this] { selectWatermarkImage(); };
  cb.onScaleChanged = [this](double x) { edit([x](auto& v) { v.scale = x; }, false); };
  cb.onPositionChanged = [this](const QString& p) { edit([p](auto& v) { v.position = p; }, true); };
  cb.onMarginXChanged = [this](int m) { edit([m](auto& v) { v.marginX = m; }, false); };
  cb.onMarginYChanged = [this](int m) { edit([m](auto& v) { v.marginY = m; }, false); };
  cb.onOutputDirModeChanged = [this](const QString& m) { edit([m](auto& v) { v.outputDirMode = m; }, true); };
  cb.onSelectOutputDir = [this] { selectOutputDir(); };
  cb.onSuffixChanged = [this](const QString& s) { edit([s](auto& v) { v.suffix = s; }, false); };
  // Start gets a handler only when idle and ready, Cancel only during a run, so the two are never
  // offered together. The bar is built anew with each frame, which is why a change in readiness
  // needs a rebuild.
  auto* bar = new ActionBottomBar(
      {.primaryLabel = text("image_tools.batch_watermark.start_processing", "开始处理"),
       .primaryIcon = QStringLiteral("play_arrow"),
       .onPrimary = !isProcessing_ && canProcess() ? std::function<void()>([this] { startBatchWatermark(); })
                                                   : std::function<void()>(),
       .isProcessing = isProcessing_,
       .secondaryLabel = isProcessing_ ? std::optional<QString>(text("image_tools.common.cancel", "取消")) : std::nullopt,
       .onSecondary = isProcessing_ ? std::function<void()>([this] { cancelBatchWatermark(); }) : std::function<void()>(),
       .leading = buildStatus()});
  bar->primaryButton()->setObjectName(QStringLiteral("image_batch_watermark_start"));
  auto* frame = new ImageToolLayout(
      {.title = text("image_tools.batch_watermark.title", "批量水印"),
       .icon = QStringLiteral("branding_watermark"),
       .content = buildListPanel(),
       .settingsPanel = buildWatermarkSettingsPanel(this, WatermarkPanelVariant::batch, values_, cb),
       .bottomBar = bar});
  // Unlike removing a single image, clearing stays available during a run, where clearAll also
  // cancels it.
  if (!list_.isEmpty()) {
    if (auto* clear = addImageToolAppBarAction(frame, QStringLiteral("clear_all"), text("image_tools.common.clear", "清空"),
                                               [this] { clearAll(); })) {
      clear->setObjectName(QStringLiteral("image_batch_watermark_clear"));
    }
  }
  return frame;
}

QWidget* ImageBatchWatermarkPage::buildStatus() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  QString line;
  // The running count covers finished images only: while the third of five is being worked on, it
  // reads 2/5. Outside a run with both counts at zero, the label stays empty.
  if (isProcessing_) {
    line = text("image_tools.common.processing_count", "处理中: {index}/{total}",
                {{"index", processedCount_}, {"total", static_cast<int>(list_.files().size())}});
  } else if (successCount_ > 0 || failedCount_ > 0) {
    line = text("image_tools.common.completed_count", "成功: {success}, 失败: {failed}",
                {{"success", successCount_}, {"failed", failedCount_}});
  }
  auto* status = core::widgets::plainLabel(line, box);
  status->setObjectName(QStringLiteral("image_batch_watermark_status"));
  column->addWidget(status);
  if (!isProcessing_ && !failedItems_.isEmpty()) {
    // At most three entries are spelled out: with five failures, the first three appear, followed
    // by dots.
    QString items = failedItems_.mid(0, 3).join(QStringLiteral(", "));
    if (failedItems_.size() > 3) {
      items += QStringLiteral("...");
    }
    auto* failed = core::widgets::plainLabel(text("image_tools.common.failed_items", "失败项: {items}", {{"items", items}}), box);
    failed->setObjectName(QStringLiteral("image_batch_watermark_failed_items"));
    followImageToolTheme(failed, [failed] {
      failed->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(toQColor(ThemeContextX::statusVisual(failed).warning).name()));
    });
    column->addWidget(failed);
  }
  return box;
}

QWidget* ImageBatchWatermarkPage::buildListPanel() {
  // The panel as a whole takes drops, so images can still be dropped once the list is filled and
  // the drop zone is no longer built.
  auto* panel = new ImageToolDropTarget([this](const QStringList& paths) { handleDroppedFiles(paths); });
  panel->setObjectName(QStringLiteral("image_batch_watermark_list"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(12);
  if (const auto reference = list_.referenceSize()) {
    const bool mismatch = list_.hasSizeMismatch();
    auto* bar = new QFrame(panel);
    bar->setObjectName(QStringLiteral("image_batch_watermark_size_bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(imageToolIcon(mismatch ? QStringLiteral("warning") : QStringLiteral("check_circle"), 20,
                                 [mismatch](const QWidget* w) {
                                   return toQColor(mismatch ? ThemeContextX::statusVisual(w).warning
                                                            : ThemeContextX::statusVisual(w).success);
                                 },
                                 bar));
    auto* message = core::widgets::plainLabel(
        mismatch ? text("image_tools.batch_watermark.size_mismatch", "检测到不同尺寸的图片，批量水印要求所有图片尺寸一致 ({sizes})",
                        {{"sizes", batchSizeText(*reference)}})
                 : text("image_tools.batch_watermark.size_info", "图片尺寸: {size}，共 {count} 张",
                        {{"size", batchSizeText(*reference)}, {"count", static_cast<int>(list_.files().size())}}),
        bar);
    message->setObjectName(QStringLiteral("image_batch_watermark_size_text"));
    message->setWordWrap(true);
    row->addWidget(message, 1);
    if (mismatch) {
      auto* remove = new QPushButton(text("image_tools.batch_watermark.remove_unmatched", "移除不符合的图片"), bar);
      remove->setObjectName(QStringLiteral("image_batch_watermark_remove_unmatched"));
      remove->setAutoDefault(false);
      connect(remove, &QPushButton::clicked, this, [this] { removeInvalidFiles(); });
      row->addWidget(remove);
    }
    followImageToolTheme(bar, [bar, message, mismatch] {
      const auto& s = ThemeContextX::statusVisual(bar);
      bar->setStyleSheet(QStringLiteral("QFrame#image_batch_watermark_size_bar { background: %1; border-radius: 10px; }")
                             .arg(toQColor(mismatch ? s.warningBackground : s.successBackground).name()));
      message->setStyleSheet(QStringLiteral("color: %1; font-weight: 500;").arg(toQColor(mismatch ? s.warningText : s.successText).name()));
    });
    column->addWidget(bar);
  }
  // An empty list ends here with the drop zone; the add buttons, the total and the card grid are
  // built only for a list with images.
  if (list_.isEmpty()) {
    auto* zone = new ImageDropZone({.title = text("image_tools.batch_watermark.drop_hint", "点击选择图片或拖放图片/文件夹到这里"),
                                    .subtitle = text("image_tools.batch_watermark.supported_formats",
                                                     "支持 JPG、PNG、WebP 格式\n批量水印要求所有图片尺寸一致\n支持拖拽文件夹（自动递归扫描）"),
                                    .icon = QStringLiteral("add_photo_alternate"),
                                    .onSelectFiles = [this] { selectFiles(); },
                                    .onSelectFolder = [this] { selectFolder(); },
                                    .allowMultiple = true,
                                    .allowedExtensions = {"JPG", "PNG", "WebP"},
                                    .onFilesDropped = [this](const QStringList& paths) { handleDroppedFiles(paths); }});
    zone->setObjectName(QStringLiteral("image_batch_watermark_drop_zone"));
    column->addWidget(zone, 1);
    return panel;
  }
  auto* tools = new QHBoxLayout;
  auto* addImages = new QPushButton(text("image_tools.batch_watermark.add_image", "添加图片"), panel);
  addImages->setAutoDefault(false);
  connect(addImages, &QPushButton::clicked, this, [this] { selectFiles(); });
  auto* addFolder = new QPushButton(text("image_tools.batch_watermark.add_folder", "添加文件夹"), panel);
  addFolder->setAutoDefault(false);
  connect(addFolder, &QPushButton::clicked, this, [this] { selectFolder(); });
  tools->addWidget(addImages);
  tools->addWidget(addFolder);
  tools->addStretch(1);
  tools->addWidget(imageToolNote(text("image_tools.batch_watermark.total_images", "共 {count} 张图片",
                                      {{"count", static_cast<int>(list_.files().size())}}),
                                 panel));
  column->addLayout(tools);
  auto* scroller = new QScrollArea(panel);
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  auto* grid = new QWidget;
  auto* wrap = new core::widgets::WrapLayout(grid, 12, 12);
  const auto& files = list_.files();
  for (qsizetype i = 0; i < files.size(); ++i) {
    // A card remembers its index, not the id, so a change to the list's order or length must be
    // followed by a rebuild that renumbers the cards.
    wrap->addWidget(new WatermarkFileCard(files[i], list_.isMismatched(files[i]), isProcessing_,
                                          [this, i] { removeFile(i); }, grid));
  }
  scroller->setWidget(grid);
  column->addWidget(scroller, 1);
  return panel;
}

// Applies the change, then rebuilds if asked to or if readiness flipped. For example, with
// matching images listed, the first letter typed into an empty text turns canProcess from false to
// true, and the rebuild gives Start its handler. The second letter flips nothing, so the text
// field is left in place.
void ImageBatchWatermarkPage::edit(const std::function<void(WatermarkPanelValues&)>& change, bool structural) {
  const bool could = canProcess();
  change(values_);
  if (structural || could != canProcess()) {
    scheduleRebuild();
  }
}

// ---- the list ----

QCoro::Task<> ImageBatchWatermarkPage::selectFiles() {
  // The page can be destroyed while the dialog is open; the guarded pointer is then null and no
  // member may be touched.
  QPointer<ImageBatchWatermarkPage> self(this);
  const auto picked = co_await WatermarkActions::pickFiles(text("image_tools.common.select_image", "选择图片"));
  if (self && picked && !picked->isEmpty()) {
    co_await addFiles(*picked);
  }
}

QCoro::Task<> ImageBatchWatermarkPage::selectFolder() {
  QPointer<ImageBatchWatermarkPage> self(this);
  auto token = alive();
  const auto folder = co_await WatermarkActions::pickFolder(text("image_tools.common.select_folder", "选择文件夹"));
  if (!self || !folder || folder->isEmpty()) {
    co_return;
  }
  const QStringList found = co_await WatermarkActions::scanDirectoryForImages(*folder);
  // Checked again after the scan, because the page may have been closed while the worker was busy.
  // Then neither a warning nor an addition follows.
  if (!token || !self) {
    co_return;
  }
  if (found.isEmpty()) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.common.folder_no_images", "没有找到支持的图片文件"));
    }
    co_return;
  }
  co_await addFiles(found);
}

QCoro::Task<> ImageBatchWatermarkPage::handleDroppedFiles(QStringList paths) {
  QPointer<ImageBatchWatermarkPage> self(this);
  auto token = alive();
  // A drop can mix files and folders. It is flattened to image paths first, so that addFiles deals
  // with single images only.
  const QStringList found = co_await WatermarkActions::resolveDroppedPaths(paths);
  if (!token || !self) {
    co_return;
  }
  if (found.isEmpty()) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.common.folder_no_images", "没有找到支持的图片文件"));
    }
    co_return;
  }
  co_await addFiles(found);
}

// Loads one image at a time and waits for each, so images are added in the given order and show up
// as they arrive. The check before loading saves decoding a listed path: for a, b, a the second a
// is skipped once the first is listed. The add call can refuse as well, and only an accepted image
// asks for a rebuild.
QCoro::Task<> ImageBatchWatermarkPage::addFiles(QStringList paths) {
  QPointer<ImageBatchWatermarkPage> self(this);
  auto token = alive();
  for (const QString& path : paths) {
    if (list_.contains(path)) {
      continue;
    }
    const auto file = co_await WatermarkActions::loadImageFile(path);
    if (!token || !self) {
      co_return;
    }
    if (file && list_.add(*file)) {
      scheduleRebuild();
    }
  }
}

void ImageBatchWatermarkPage::removeFile(qsizetype index) {
  // The range check also covers a card from a frame that has not been rebuilt yet, whose index may
  // lie past the end of a shortened list.
  if (isProcessing_ || index < 0 || index >= list_.files().size()) {
    return;
  }
  list_.removeAt(index);
  scheduleRebuild();
}

// This also works during a run, where images added meanwhile can bring in a mismatch. The run
// copes because it finds its place again by id after each image.
void ImageBatchWatermarkPage::removeInvalidFiles() {
  list_.removeInvalid();
  scheduleRebuild();
}

void ImageBatchWatermarkPage::clearAll() {
  list_.clear();
  // Reset along with the list, so the status does not report images that are gone. An image still
  // in flight is counted afterwards: if it succeeds, the run ends with one processed and one
  // successful.
  processedCount_ = 0;
  successCount_ = 0;
  failedCount_ = 0;
  failedItems_.clear();
  // A run still going stops after the image in flight, whose result then finds no entry.
  cancelRequested_ = isProcessing_;
  scheduleRebuild();
}

QCoro::Task<> ImageBatchWatermarkPage::selectWatermarkImage() {
  QPointer<ImageBatchWatermarkPage> self(this);
  const auto picked =
      co_await WatermarkActions::pickWatermarkImage(text("image_tools.batch_watermark.watermark_image_select", "点击选择水印图片"));
  // A dialog that returns nothing leaves the earlier picture in place.
  if (self && picked) {
    values_.watermarkPath = *picked;
    scheduleRebuild();
  }
}

QCoro::Task<> ImageBatchWatermarkPage::selectOutputDir() {
  QPointer<ImageBatchWatermarkPage> self(this);
  const auto folder = co_await WatermarkActions::pickFolder(text("image_tools.common.select_output_dir", "选择输出目录"));
  // Without an answer the earlier folder stays. No result is reported back; startBatchWatermark
  // judges by whether customOutputDir is still empty.
  if (self && folder && !folder->isEmpty()) {
    values_.customOutputDir = *folder;
    scheduleRebuild();
  }
}

// ---- the run ----

void ImageBatchWatermarkPage::cancelBatchWatermark() {
  // Only raises a flag. The image in flight is finished and counted, and the run stops before the
  // next one.
  if (isProcessing_) {
    cancelRequested_ = true;
    scheduleRebuild();
  }
}

QCoro::Task<> ImageBatchWatermarkPage::startBatchWatermark() {
  if (isProcessing_ || !canProcess()) {
    co_return;
  }
  QPointer<ImageBatchWatermarkPage> self(this);
  auto token = alive();
  // Asked before anything is reset, so backing out of the folder dialog keeps the statuses and
  // counts of the previous run.
  if (values_.outputDirMode == QLatin1String("custom") && values_.customOutputDir.isEmpty()) {
    co_await selectOutputDir();
    if (!token || !self || values_.customOutputDir.isEmpty()) {
      co_return;
    }
  }
  // From here on a second start and the removal of single images are refused until the run ends.
  isProcessing_ = true;
  cancelRequested_ = false;
  processedCount_ = 0;
  successCount_ = 0;
  failedCount_ = 0;
  failedItems_.clear();
  // Every entry goes back to pending, so a repeated run also processes the images that succeeded
  // last time.
  for (const auto& file : list_.files()) {
    if (auto* entry = list_.find(file.id)) {
      entry->status = QStringLiteral("pending");
      entry->errorMessage.reset();
    }
  }
  // Built at once rather than scheduled, so that Cancel replaces Start before the first image is
  // begun.
  rebuildNow();
  const QString positionKey = values_.position;  // once for the whole run
  // The size is read anew on each pass, so images added during the run are processed too and the
  // total in the status grows with them.
  for (qsizetype i = 0; i < list_.files().size(); ++i) {
    if (cancelRequested_) {
      break;
    }
    const BatchWatermarkFile file = list_.files()[i];  // a copy: the list may change while we wait
    if (auto* entry = list_.find(file.id)) {
      entry->status = QStringLiteral("processing");
    }
    scheduleRebuild();
    // A change made during the run takes effect from the next image: with image 2 in work, a new
    // opacity applies from image 3 on. A new position waits for the next run.
    WatermarkPanelValues values = values_;  // read at this image's turn
    values.position = positionKey;
    // Only custom mode fixes a path here: the chosen folder plus a file name derived from the
    // input path and the suffix. Otherwise it stays unset and the request is built without one.
    std::optional<QString> outputPath;
    if (values.outputDirMode == QLatin1String("custom") && !values.customOutputDir.isEmpty()) {
      outputPath = core::file::LiteOutputFileTarget{
          values.customOutputDir, core::file::LiteOutputFileTarget::fileNameFromInput(file.path, values.suffix)}
                       .expectedPath();
    }
    ImageWatermarkResult result;
    if (values.watermarkType == QLatin1String("text")) {
      result = co_await ImageWatermarkService::instance().addTextWatermark(
          SingleWatermarkActions::textRequest(file.path, values, outputPath));
    } else if (values.watermarkPath) {
      result = co_await ImageWatermarkService::instance().addImageWatermark(
          SingleWatermarkActions::imageRequest(file.path, values, outputPath));
    } else {
      // Switched to image mode mid-run without an image: this one fails, the run goes on.
      result = ImageWatermarkResult::failure(text("image_tools.watermark.select_watermark_image", "请先选择水印图片"));
    }
    if (!token || !self) {
      co_return;  // closed: nothing more, no summary
    }
    ++processedCount_;
    // Looked up again because the list may have changed during the wait, which can move or remove
    // the entry. The counters go up even when it is gone.
    BatchWatermarkFile* entry = list_.find(file.id);
    if (result.success) {
      ++successCount_;
      if (entry != nullptr) {
        entry->status = QStringLiteral("success");
      }
    } else {
      ++failedCount_;
      const QString reason =
          result.errorMessage.value_or(text("image_tools.batch_watermark.process_failed", "处理失败"));
      // Kept apart from the list entry as "name: reason", so buildStatus can still show the
      // failure after the image has been removed.
      failedItems_ << file.name + QStringLiteral(": ") + reason;
      if (entry != nullptr) {
        entry->status = QStringLiteral("failed");
        entry->errorMessage = reason;
      }
    }
    // Go on after this image wherever it stands now; when its entry is gone, the next image
    // stands where it stood.
    qsizetype at = -1;
    for (qsizetype j = 0; j < list_.files().size(); ++j) {
      if (list_.files()[j].id == file.id) {
        at = j;
      }
    }
    // Say i is 2. If an earlier image was removed, this one now stands at 1, so i becomes 1 and
    // the loop's step leads to 2, the next image. If this image itself was removed, i also becomes
    // 1 and the step leads to 2, where its successor now stands. For i = 0 this passes through -1,
    // which the signed type allows.
    i = at >= 0 ? at : i - 1;
    scheduleRebuild();
  }
  // A cancel during the last image still counts: all files are done, yet the summary is the
  // cancelled one with the full count.
  const bool cancelled = cancelRequested_;
  // Cleared before the rebuild, so the new frame offers Start and the remove buttons again and
  // lists the failed items.
  isProcessing_ = false;
  rebuildNow();
  auto* notifier = feedback();
  if (notifier == nullptr) {
    co_return;
  }
  // At most one message is shown, and cancelling outranks the results. A single success is enough
  // for the success message, even with four of five failed; the error message appears only when
  // nothing succeeded.
  if (cancelled) {
    notifier->warning(text("image_tools.batch_watermark.cancelled", "已取消批量水印，已处理 {count} 个文件",
                           {{"count", processedCount_}}));
  } else if (successCount_ >= 1) {
    notifier->success(text("image_tools.common.completed_count", "成功: {success}, 失败: {failed}",
                           {{"success", successCount_}, {"failed", failedCount_}}),
                      text("image_tools.batch_watermark.title", "批量水印完成"));
  } else if (failedCount_ >= 1) {
    notifier->error(text("image_tools.batch_watermark.failed_count", "批量水印失败: {count} 个文件未处理",
                         {{"count", failedCount_}}));
  }
}

}  // namespace features::image_tools

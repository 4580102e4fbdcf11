/*
 * Holds the state of the batch watermark page (image list, panel values, run counters) and pushes
 * it into the widgets: refreshList fills the list panel, refreshBar the bottom bar,
 * rebuildSettings the settings panel. Panel edits go through edit, while picked and dropped paths
 * end in addFiles. startBatchWatermark takes the images one after another, and the page stays
 * usable while it waits, so list and values may change during a run. For that reason code that
 * resumes after a co_await first tests that the page still exists, and the run looks its image up
 * again by id.
 */
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_page.h"

#include "core/feedback/app_feedback.h"
#include "core/file/safe_output_file.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/settings_holder.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_actions.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_file_list.h"
#include "features/tools/image/presentation/pages/image_watermark/image_watermark_page.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QString batchSizeText(const QSize& size) {
  return QString::number(size.width()) + QStringLiteral(" x ") + QString::number(size.height());
}

// The lambda captures nothing and takes its arguments by value. Both matter for a coroutine: its
// frame then owns all it uses across the co_await, even if the function object or the caller's
// variables are gone by then.
BatchWatermarkApply serviceWatermarkApply() {
  return [](QString inputPath, WatermarkPanelValues values, std::optional<QString> outputPath) -> QCoro::Task<ImageWatermarkResult> {
    // Any type other than "text" takes the image branch, the same split that canProcess and the
    // run make.
    if (values.watermarkType == QLatin1String("text")) {
      co_return co_await ImageWatermarkService::instance().addTextWatermark(
          SingleWatermarkActions::textRequest(inputPath, values, outputPath));
    }
    co_return co_await ImageWatermarkService::instance().addImageWatermark(
        SingleWatermarkActions::imageRequest(inputPath, values, outputPath));
  };
}

}  // namespace

const core::state::Provider<BatchWatermarkApply> batchWatermarkApplyProvider(
    [](core::state::Ref&) { return serviceWatermarkApply(); }, {.name = "batchWatermarkApplyProvider"});

ImageBatchWatermarkPage::ImageBatchWatermarkPage(QWidget* parent)
    : ImageToolPageHost(QStringLiteral("image_batch_watermark_page"), parent) {
  startPage();
}

BatchWatermarkApply ImageBatchWatermarkPage::applier() const {
  auto* scope = core::state::findScope(this);
  // A page that stands under no scope still works: it calls the service directly.
  return scope != nullptr ? scope->read(batchWatermarkApplyProvider) : serviceWatermarkApply();
}

// Decides whether a run may start. One odd size blocks it: 1920 x 1080 twice and 1080 x 1920 once
// gives false until the odd image is removed. After that, text mode needs a non-empty text and
// image mode a chosen picture.
bool ImageBatchWatermarkPage::canProcess() const {
  if (list_.isEmpty() || list_.hasSizeMismatch()) {
    return false;
  }
  return values_.watermarkType == QLatin1String("text") ? !values_.text.isEmpty() : values_.watermarkPath.has_value();
}

// ---- the frame ----

WatermarkPanelCallbacks ImageBatchWatermarkPage::panelCallbacks() {
  // The flag passed to edit tells whether the panel is rebuilt. It is false for text, numbers and
  // the suffix, because a rebuild would replace the very control the user is typing in or
  // dragging. It is true for the choices, whose new value the panel shows after the rebuild.
  WatermarkPanelCallbacks cb;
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
  return cb;
}

QWidget* ImageBatchWatermarkPage::buildSettingsPanel() {
  // Built from the current values_, so a replacement panel carries over all earlier edits.
  return buildWatermarkSettingsPanel(this, WatermarkPanelVariant::batch, values_, panelCallbacks());
}

ImageToolLayout* ImageBatchWatermarkPage::buildFrame() {
  // Fills in the default text once, so that building the frame again keeps what the user typed,
  // even an emptied text. Without a scope the flag stays false and a later build can still do it.
  if (!textInitialized_ && core::state::findScope(this) != nullptr) {
    values_.text = text("image_tools.watermark.default_text", "水印");
    textInitialized_ = true;
  }
  auto* status = new QWidget;
  auto* column = new QVBoxLayout(status);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  status_ = core::widgets::plainLabel(QString(), status);
  status_->setObjectName(QStringLiteral("image_batch_watermark_status"));
  column->addWidget(status_);
  failedLine_ = core::widgets::plainLabel(QString(), status);
  failedLine_->setObjectName(QStringLiteral("image_batch_watermark_failed_items"));
  // Kept on one line; refreshBar limits it to three failures to match.
  failedLine_->setWordWrap(false);
  core::widgets::markAccessibleContent(failedLine_);
  QPointer<QLabel> failed = failedLine_;
  core::theme::onThemeChange(failedLine_, [failed] {
    failed->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(toQColor(ThemeContextX::statusVisual(failed).warning).name()));
  });
  column->addWidget(failedLine_);
  bar_ = new ActionBottomBar({.primaryLabel = text("image_tools.batch_watermark.start_processing", "开始处理"),
                              .primaryIcon = QStringLiteral("play_arrow"),
                              .leading = status});
  bar_->primaryButton()->setObjectName(QStringLiteral("image_batch_watermark_start"));
  bar_->secondaryButton()->setObjectName(QStringLiteral("image_batch_watermark_cancel"));

  listPanel_ = new BatchWatermarkListPanel({.onSelectFiles = [this] { selectFiles(); },
                                            .onSelectFolder = [this] { selectFolder(); },
                                            .onDrop = [this](const QStringList& paths) { handleDroppedFiles(paths); },
                                            .onRemove =
                                                [this](quint64 id) {
                                                  // The card knows its id and not its index, since
                                                  // indexes shift with each removal: once the image at
                                                  // 0 is gone, the one at 2 stands at 1. The index is
                                                  // therefore looked up at the moment of the press.
                                                  const auto& files = list_.files();
                                                  for (qsizetype i = 0; i < files.size(); ++i) {
                                                    if (files[i].id == id) {
                                                      removeFile(i);
                                                      return;
                                                    }
                                                  }
                                                },
                                            .onRemoveInvalid = [this] { removeInvalidFiles(); }});
  // The layout gets this holder and not the panel itself, so rebuildSettings can swap the panel
  // without touching the frame.
  settings_ = new ImageToolSettingsHolder(buildSettingsPanel());
  auto* frame = new ImageToolLayout({.title = text("image_tools.batch_watermark.title", "批量水印"),
                                     .icon = QStringLiteral("branding_watermark"),
                                     .content = scrollWhenShort(listPanel_, 300),
                                     .settingsPanel = settings_,
                                     .bottomBar = bar_});
  clear_ = addImageToolAppBarAction(frame, QStringLiteral("clear_all"), text("image_tools.common.clear", "清空"),
                                    [this] { clearAll(); });
  if (clear_) {
    clear_->setObjectName(QStringLiteral("image_batch_watermark_clear"));
  }
  // Comes last because both refreshes write into widgets created above, and they skip those that
  // are still null.
  refreshList();
  refreshBar();
  return frame;
}

void ImageBatchWatermarkPage::rebuildSettings() {
  if (settings_) {
    settings_->setPanel(buildSettingsPanel());
  }
}

// Brings the clear button and the list panel in line with list_ and isProcessing_. Call it after
// any change to the list or to an entry's status, since nothing here observes the list by itself.
void ImageBatchWatermarkPage::refreshList() {
  if (clear_) {
    clear_->setVisible(!list_.isEmpty());
  }
  if (!listPanel_) {
    return;
  }
  BatchWatermarkListPanel::Texts texts{
      .zone = {.hint = text("image_tools.batch_watermark.drop_hint", "点击选择图片或拖放图片/文件夹到这里"),
               .release = text("image_tools.batch_watermark.release_to_add", "松开以添加文件"),
               .formats = text("image_tools.batch_watermark.supported_formats",
                               "支持 JPG、PNG、WebP 格式\n批量水印要求所有图片尺寸一致\n支持拖拽文件夹（自动递归扫描）"),
               .selectImage = text("image_tools.common.select_image", "选择图片"),
               .selectFolder = text("image_tools.batch_watermark.add_folder", "选择文件夹")},
      .removeUnmatched = text("image_tools.batch_watermark.remove_unmatched", "移除不符合的图片"),
      .addImage = text("image_tools.batch_watermark.add_image", "添加图片"),
      .addFolder = text("image_tools.batch_watermark.add_folder", "添加文件夹"),
      .total = text("image_tools.batch_watermark.total_images", "共 {count} 张图片",
                    {{"count", static_cast<int>(list_.files().size())}})};
  // With an empty list there is no reference, and sizeLine stays empty. Three equal images give
  // "图片尺寸: 1920 x 1080，共 3 张"; on a mismatch the line names the reference size alone, not the
  // differing ones.
  if (const auto& reference = list_.referenceSize()) {
    texts.sizeLine =
        list_.hasSizeMismatch()
            ? text("image_tools.batch_watermark.size_mismatch", "检测到不同尺寸的图片，批量水印要求所有图片尺寸一致 ({sizes})",
                   {{"sizes", batchSizeText(*reference)}})
            : text("image_tools.batch_watermark.size_info", "图片尺寸: {size}，共 {count} 张",
                   {{"size", batchSizeText(*reference)}, {"count", static_cast<int>(list_.files().size())}});
  }
  listPanel_->setState(list_, isProcessing_, texts);
}

void ImageBatchWatermarkPage::refreshBar() {
  if (!bar_) {
    return;
  }
  // An empty function stands for "no action", so the start button has a handler only while a run
  // could begin.
  bar_->setPrimaryAction(!isProcessing_ && canProcess() ? std::function<void()>([this] { startBatchWatermark(); })
                                                       : std::function<void()>());
  bar_->setProcessing(isProcessing_);
  if (isProcessing_) {
    bar_->setSecondary(text("image_tools.common.cancel", "取消"), [this] { cancelBatchWatermark(); });
  } else {
    bar_->setSecondary(std::nullopt, {});
  }
  QString line;
  if (isProcessing_) {
    // Counts finished images, not the one in work: the first of three shows 0/3. The total is read
    // from the list now, so it grows when images are added during the run.
    line = text("image_tools.common.processing_count", "处理中: {index}/{total}",
                {{"index", processedCount_}, {"total", static_cast<int>(list_.files().size())}});
  } else if (successCount_ > 0 || failedCount_ > 0) {
    line = text("image_tools.common.completed_count", "成功: {success}, 失败: {failed}",
                {{"success", successCount_}, {"failed", failedCount_}});
  }
  if (status_) {
    core::widgets::setPlainText(status_, line);
    status_->setVisible(!line.isEmpty());
  }
  if (failedLine_) {
    // At most three failures are spelled out: with a, b, c and d the line reads "a, b, c...".
    QString items = failedItems_.mid(0, 3).join(QStringLiteral(", "));
    if (failedItems_.size() > 3) {
      items += QStringLiteral("...");
    }
    const bool shown = !isProcessing_ && !failedItems_.isEmpty();
    core::widgets::setPlainText(failedLine_, shown ? text("image_tools.common.failed_items", "失败项: {items}", {{"items", items}})
                                                   : QString());
    failedLine_->setVisible(shown);
  }
}

// Single way in for changes to values_. The bar is refreshed only when the change flips
// canProcess: deleting the last letter of the text takes the start action away, while going from
// "AB" to "A" leaves the bar alone.
void ImageBatchWatermarkPage::edit(const std::function<void(WatermarkPanelValues&)>& change, bool structural) {
  const bool could = canProcess();
  // Before the rebuild, because the new panel is built from values_.
  change(values_);
  if (structural) {
    rebuildSettings();
  }
  if (could != canProcess()) {
    refreshBar();
  }
}

// ---- the list ----

QCoro::Task<> ImageBatchWatermarkPage::selectFiles() {
  // The page can be closed while the dialog is open. The guarded pointer is then null, and no
  // member may be used.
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
  // Read after the dialog has closed, so only a clear during the scan counts. If it is 4 here and
  // clearAll makes it 5, the paths found are dropped.
  const std::uint64_t cleared = clearGeneration_;
  const QStringList found = co_await WatermarkActions::scanDirectoryForImages(*folder);
  if (!token || !self || cleared != clearGeneration_) {
    co_return;  // gone, or emptied meanwhile: the folder belongs to the list before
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
  // Taken at the drop itself, since no dialog comes between it and the search through the folders.
  const std::uint64_t cleared = clearGeneration_;
  const QStringList found = co_await WatermarkActions::resolveDroppedPaths(paths);
  if (!token || !self || cleared != clearGeneration_) {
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

// Loads the paths one by one and refreshes after each added image, so a large folder fills the
// list step by step. Files that cannot be loaded are collected and reported together in one
// warning at the end.
QCoro::Task<> ImageBatchWatermarkPage::addFiles(QStringList paths) {
  QPointer<ImageBatchWatermarkPage> self(this);
  auto token = alive();
  QStringList skipped;
  for (const QString& path : paths) {
    // Saves loading a file that is already listed. add checks the path again, because another drop
    // or pick may have listed it while this one was loading.
    if (list_.contains(path)) {
      continue;
    }
    const auto load = co_await WatermarkActions::loadImageFile(path);
    if (!token || !self) {
      co_return;
    }
    if (!load.item) {
      skipped << skippedEntry(path, load);
    } else if (list_.add(*load.item)) {
      refreshList();
      refreshBar();
    }
  }
  warnNotAdded(skipped);
}

void ImageBatchWatermarkPage::removeFile(qsizetype index) {
  // A run locks single removals. The range check covers an index that no longer fits the list.
  if (isProcessing_ || index < 0 || index >= list_.files().size()) {
    return;
  }
  list_.removeAt(index);
  refreshList();
  refreshBar();
}

void ImageBatchWatermarkPage::removeInvalidFiles() {
  // Also clears the mismatch flag, so refreshBar below can give the start action back.
  list_.removeInvalid();
  refreshList();
  refreshBar();
}

// Resets the counters and failures with the list, which blanks the finished run's summary. The
// raised generation makes a folder scan or drop still being resolved throw its paths away.
void ImageBatchWatermarkPage::clearAll() {
  // A run goes on with what is listed when the image in flight ends: nothing, or what was added
  // since. Clearing is no cancel.
  ++clearGeneration_;
  list_.clear();
  processedCount_ = 0;
  successCount_ = 0;
  failedCount_ = 0;
  failedItems_.clear();
  cancelRequested_ = false;
  refreshList();
  refreshBar();
}

QCoro::Task<> ImageBatchWatermarkPage::selectWatermarkImage() {
  QPointer<ImageBatchWatermarkPage> self(this);
  const auto picked =
      co_await WatermarkActions::pickWatermarkImage(text("image_tools.batch_watermark.watermark_image_select", "点击选择水印图片"));
  if (self && picked) {
    // Structural, so the rebuilt panel shows the new picture. In image mode the first pick also
    // makes canProcess true.
    edit([&picked](auto& v) { v.watermarkPath = *picked; }, true);
  }
}

QCoro::Task<> ImageBatchWatermarkPage::selectOutputDir() {
  QPointer<ImageBatchWatermarkPage> self(this);
  const auto folder = co_await WatermarkActions::pickFolder(text("image_tools.common.select_output_dir", "选择输出目录"));
  // A dismissed dialog keeps the folder chosen before.
  if (self && folder && !folder->isEmpty()) {
    edit([&folder](auto& v) { v.customOutputDir = *folder; }, true);
  }
}

// ---- the run ----

void ImageBatchWatermarkPage::cancelBatchWatermark() {
  if (isProcessing_) {
    // Only a request: the image in work is finished and counted, and the loop stops before the
    // next one.
    cancelRequested_ = true;
    refreshBar();
  }
}

// Runs the watermark over the list, one image at a time. A failure is recorded on its image and
// the run goes on; a cancel request or a closed page ends it early.
QCoro::Task<> ImageBatchWatermarkPage::startBatchWatermark() {
  if (isProcessing_ || !canProcess()) {
    co_return;
  }
  QPointer<ImageBatchWatermarkPage> self(this);
  auto token = alive();
  // Custom mode without a folder asks for one first. If none is chosen, the run ends here, before
  // any status or counter is reset.
  if (values_.outputDirMode == QLatin1String("custom") && values_.customOutputDir.isEmpty()) {
    co_await selectOutputDir();
    if (!token || !self || values_.customOutputDir.isEmpty()) {
      co_return;
    }
  }
  // Fetched once, so all images of the run go through the same function.
  const BatchWatermarkApply apply = applier();
  isProcessing_ = true;
  cancelRequested_ = false;
  processedCount_ = 0;
  successCount_ = 0;
  failedCount_ = 0;
  failedItems_.clear();
  // Images done in an earlier run go back to "pending" too, so a second start processes the whole
  // list again.
  for (const auto& file : list_.files()) {
    if (auto* entry = list_.find(file.id)) {
      entry->status = QStringLiteral("pending");
      entry->errorMessage.reset();
    }
  }
  refreshList();
  refreshBar();
  const QString positionKey = values_.position;  // once for the whole run
  QString firstWritten;
  // The size is read anew on each pass, so images added during the run get their turn as well.
  for (qsizetype i = 0; i < list_.files().size(); ++i) {
    if (cancelRequested_) {
      break;
    }
    const BatchWatermarkFile file = list_.files()[i];  // a copy: the list may change while we wait
    if (auto* entry = list_.find(file.id)) {
      entry->status = QStringLiteral("processing");
    }
    refreshList();
    // An opacity changed while image 2 is in work applies from image 3 on, whereas a changed
    // position waits for the next run because of the key kept above.
    WatermarkPanelValues values = values_;  // read at this image's turn
    values.position = positionKey;
    // Stays unset outside custom mode, which leaves the place of the output to the apply function.
    std::optional<QString> outputPath;
    if (values.outputDirMode == QLatin1String("custom") && !values.customOutputDir.isEmpty()) {
      outputPath = core::file::LiteOutputFileTarget{
          values.customOutputDir, core::file::LiteOutputFileTarget::fileNameFromInput(file.path, values.suffix)}
                       .expectedPath();
    }
    ImageWatermarkResult result;
    if (values.watermarkType != QLatin1String("text") && !values.watermarkPath) {
      // Switched to image mode mid-run without an image: this one fails, the run goes on.
      result = ImageWatermarkResult::failure(text("image_tools.watermark.select_watermark_image", "请先选择水印图片"));
    } else {
      // An exception is turned into a failed result, so one bad image cannot end the run and leave
      // isProcessing_ set.
      try {
        result = co_await apply(file.path, values, outputPath);
      } catch (...) {
        result = ImageWatermarkResult::failure(text("image_tools.batch_watermark.process_failed", "处理失败"));
      }
    }
    // Has to stand before the first member used after the wait, since the page's memory may be
    // gone.
    if (!token || !self) {
      co_return;  // closed: nothing more, no summary
    }
    ++processedCount_;
    // Looked up again, as a pointer from before the wait may dangle once the list has changed. It
    // is null when the image has left the list; the result still counts, but no status is written.
    BatchWatermarkFile* entry = list_.find(file.id);
    if (result.success) {
      ++successCount_;
      // Keeps the first written path of the run for the closing message.
      if (firstWritten.isEmpty()) {
        firstWritten = result.outputPath.value_or(QString());
      }
      if (entry != nullptr) {
        entry->status = QStringLiteral("success");
      }
    } else {
      ++failedCount_;
      const QString reason = imageToolResultError(this, result, text("image_tools.batch_watermark.process_failed", "处理失败"));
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
    i = at >= 0 ? at : i - 1;
    refreshList();
    refreshBar();
  }
  // There is no wait from here to the end, so the counters cannot change before they are reported.
  // A cancel pressed during the last image still ends in the cancelled message, with that image
  // counted.
  const bool cancelled = cancelRequested_;
  isProcessing_ = false;
  refreshList();
  refreshBar();
  auto* notifier = feedback();
  if (notifier == nullptr) {
    co_return;
  }
  if (cancelled) {
    notifier->warning(text("image_tools.batch_watermark.cancelled", "已取消批量水印，已处理 {count} 个文件",
                           {{"count", processedCount_}}));
  } else if (successCount_ >= 1) {
    // One success is enough for this message: two written and one failed are reported as 成功: 2,
    // 失败: 1. The error below is for a run in which nothing succeeded.
    reportSaved(text("image_tools.batch_watermark.title", "批量水印完成"),
                text("image_tools.common.completed_count", "成功: {success}, 失败: {failed}",
                     {{"success", successCount_}, {"failed", failedCount_}}),
                firstWritten);
  } else if (failedCount_ >= 1) {
    notifier->localError(text("image_tools.batch_watermark.failed_count", "批量水印失败: {count} 个文件未处理",
                              {{"count", failedCount_}}));
  }
}

}  // namespace features::image_tools

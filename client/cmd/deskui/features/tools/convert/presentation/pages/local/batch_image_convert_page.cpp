/*
 * Converts a list of pictures one at a time into a chosen folder and shows each file's outcome.
 * Picks, folder scans and drops fill files_; startConvert then walks that list by index, awaits
 * the coordinator for each file and writes status and output path back into the entry. The setters
 * and list methods change fields and call scheduleUpdate, and render derives the widgets' look
 * from those fields. converting_ bars picks, drops and clearing during a run, while scanning_ and
 * listGeneration_ keep a folder listing and a run apart. Code that resumes after an await tests
 * the alive token before touching the page again.
 */
#include "features/tools/convert/presentation/pages/local/batch_image_convert_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/file/file_utils_service.h"
#include "core/file/local_failure.h"
#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/presentation/widgets/batch_parts.h"
#include "features/tools/convert/presentation/widgets/settings_panels.h"

#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QVBoxLayout>

namespace features::convert_tools {

// The base takes the services by move, so the executor reads them back through this->services();
// the parameter is already emptied by then. policy_ is declared before coordinator_ in the class
// and so is ready when the coordinator is built from it.
BatchImageConvertPage::BatchImageConvertPage(ConvertServices services, QWidget* parent)
    : ConvertPageFrame(QStringLiteral("convert_lite_batch"), std::move(services), parent),
      policy_(ConvertCapabilityPolicy::forFlavor()),
      coordinator_(std::make_unique<ImageConvertCoordinator>(policy_, GrpcAdvancedImageConvertExecutor(this->services()))),
      drag_(core::widgets::DragCarries::anything, [this](bool) { scheduleUpdate(); }) {
  // Without this Qt delivers no drag or drop events to the page, and the three handlers at the end
  // would never run.
  setAcceptDrops(true);
  clearAll_ = ctButton(this, QStringLiteral("convert_lite_batch_clear"), "text", QStringLiteral("clear_all"), Tone::error);
  connect(clearAll_, &QPushButton::clicked, this, [this] { clear(); });
  appBarActions()->addWidget(clearAll_);
  auto* main = new QWidget(this);
  auto* column = ctColumn(main, 16);
  header_ = new BatchImageHeaderCard([this] { pickFiles(); }, [this] { (void)pickFolder(); }, [this] { pickOutputDir(); }, main);
  column->addWidget(header_);
  dropArea_ = new CtBox(main, Tone::none, Tone::divider, 14);
  auto* dropColumn = ctColumn(dropArea_, 10, {14, 14, 14, 14});
  dropHint_ = ctLabel(dropArea_, core::theme::TextRole::bodyMedium, Tone::muted, false);
  dropHint_->setAlignment(Qt::AlignCenter);
  dropColumn->addWidget(dropHint_);
  grid_ = new BatchImageFileGrid([this](const BatchImageFile& file) {
    // Only inside the run's folder: on the WebP route the node agent names the path.
    if (file.outputPath && outputDirectory_ && isInsideFolder(*file.outputPath, *outputDirectory_)) {
      (void)core::file::FileUtilsService::instance().openFile(*file.outputPath);
    }
  }, dropArea_);
  dropColumn->addWidget(grid_);
  column->addWidget(dropArea_);
  auto* actions = new QWidget(main);
  auto* actionRow = ctRow(actions, 10);
  start_ = ctButton(actions, QStringLiteral("convert_lite_batch_start_convert"), "filled", QStringLiteral("play_arrow"), Tone::onPrimary);
  start_->setMinimumWidth(150);
  connect(start_, &QPushButton::clicked, this, [this] { (void)startConvert(); });
  // The ring is a child of the start button but sits in no layout, so render has to place it by
  // hand.
  ring_ = new core::widgets::ProgressRing(18, true, start_);
  ring_->hide();
  cancel_ = ctButton(actions, QStringLiteral("convert_lite_batch_cancel_convert"), "outlined", QStringLiteral("stop"));
  connect(cancel_, &QPushButton::clicked, this, [this] { cancelConvert(); });
  actionRow->addWidget(start_);
  actionRow->addWidget(cancel_);
  actionRow->addStretch(1);
  column->addWidget(actions);
  summary_ = ctLabel(main, core::theme::TextRole::bodyMedium, Tone::onSurface, false);
  summary_->setObjectName(QStringLiteral("convert_lite_batch_summary"));
  column->addWidget(summary_);
  column->addStretch(1);
  // The panel keeps no say over the values: it reports a change through these callbacks, the page
  // stores it, and render hands the stored values back with setState.
  panel_ = new ImageConvertSettingsPanel(true,
                                         {.onFormatChanged = [this](const QString& f) { setTargetFormat(f); },
                                          .onQualityChanged = [this](int q) { setQuality(q); },
                                          .onLosslessChanged = [this](bool on) { setLossless(on); }},
                                         this);
  body()->addWidget(new ConvertSplitBody(main, panel_, {}, this), 1);
  scheduleUpdate();
}

void BatchImageConvertPage::setTargetFormat(const QString& format) {
  format_ = format;
  scheduleUpdate();
}
void BatchImageConvertPage::setQuality(int quality) {
  quality_ = quality;
  scheduleUpdate();
}
void BatchImageConvertPage::setLossless(bool lossless) {
  lossless_ = lossless;
  scheduleUpdate();
}
void BatchImageConvertPage::setOutputDirectory(const QString& folder) {
  outputDirectory_ = folder;
  scheduleUpdate();
}

// isVisibleTo asks whether the label would show if the page did, so the line can be read while the
// page itself is hidden. It is empty until a run has finished.
QString BatchImageConvertPage::summaryLine() const { return summary_->isVisibleTo(this) ? summary_->text() : QString(); }

// Appends the paths not yet listed and keeps their order. Each check runs against the growing
// list, so a path repeated within one call is caught too: with a.png listed, adding a.png, b.png,
// b.png appends one entry. Paths are compared as exact text.
void BatchImageConvertPage::addPaths(const QStringList& paths) {
  for (const QString& path : paths) {
    const bool known = std::any_of(files_.cbegin(), files_.cend(), [&path](const auto& f) { return f.path == path; });
    if (!known) files_.append({.path = path, .name = lastSegment(path)});
  }
  // The summary counts the statuses of a finished run; with a changed list it is hidden again
  // until the next run ends.
  finished_ = false;
  scheduleUpdate();
}

// Replaces the list, unlike a folder scan or a drop, which add to it. A dismissed dialog leaves
// the list as it was.
void BatchImageConvertPage::pickFiles() {
  if (converting_) return;
  const QStringList picked = dialogs()->openFiles(this, t("convert_tools.batch_image.pick_files_dialog", QStringLiteral("选择图片文件")),
                                                  policy_.imageInputExtensions(), true);
  if (picked.isEmpty()) return;
  // Overtakes a folder listing still under way, so its files do not land in the new list. The
  // overtaken scan returns before it resets scanning_, which is why that flag has to be lowered
  // here.
  ++listGeneration_;
  scanning_ = false;
  files_.clear();
  addPaths(picked);
}

// Lists the chosen folder with its subfolders on a worker and adds the pictures found to the
// present list. The returned task is dropped by the button's callback, so the outcome reaches the
// user through the page's fields and feedback.
QCoro::Task<> BatchImageConvertPage::pickFolder() {
  if (converting_ || scanning_) co_return;
  const auto folder = dialogs()->pickFolder(this, t("convert_tools.batch_image.pick_folder_dialog", QStringLiteral("扫描文件夹")));
  if (!folder) co_return;
  const auto alive = this->alive();
  const QString chosen = *folder;
  // Copied on the Qt thread, so the worker's lambda holds its own values and reads no page member
  // from another thread.
  const QStringList accepted = policy_.imageInputExtensions();
  // Listed off the Qt thread: a large tree does not hold up the window. No run starts until the
  // listing is in, so a run's list never grows under it.
  const std::uint64_t scan = ++listGeneration_;
  scanning_ = true;
  scheduleUpdate();
  const QStringList found = co_await core::async::runOnWorker([chosen, accepted] {
    QStringList out;
    QDirIterator it(chosen, QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // suffix() is the text after the last dot, lowered before the comparison: "trip.old.JPG" is
      // looked up as "jpg".
      if (accepted.contains(QFileInfo(path).suffix().toLower())) out.append(path);
    }
    return out;
  });
  // The token comes first, since listGeneration_ is itself a member of the page. If the numbers
  // differ, a pick or a clear has already reset scanning_ and owns the list now.
  if (!alive || scan != listGeneration_) co_return;
  scanning_ = false;
  scheduleUpdate();
  if (found.isEmpty()) {
    if (auto* fb = feedback()) fb->warning(t("convert_tools.batch_image.no_supported_images", QStringLiteral("文件夹中没有找到支持的图片文件")));
    co_return;
  }
  addPaths(found);
}

void BatchImageConvertPage::addDroppedFiles(const QStringList& paths) {
  if (converting_) return;
  QStringList kept;
  for (const QString& path : paths) {
    // A dropped folder fails isFile and is passed over; folders come in through pickFolder
    // instead.
    if (QFileInfo(path).isFile() && policy_.isInputAllowed(path)) kept.append(path);
  }
  addPaths(kept);
}

void BatchImageConvertPage::pickOutputDir() {
  if (converting_) return;
  const auto folder = dialogs()->pickFolder(this, t("convert_tools.output_dir", QStringLiteral("选择输出目录")));
  if (folder) setOutputDirectory(*folder);
}

// Empties the list and also forgets the output folder, so the next run asks for one again. A
// folder listing in flight is overtaken in the same way as in pickFiles.
void BatchImageConvertPage::clear() {
  if (converting_) return;
  ++listGeneration_;
  scanning_ = false;
  files_.clear();
  finished_ = false;
  outputDirectory_.reset();
  scheduleUpdate();
}

// Runs the whole batch as one coroutine on the page. The checks that can refuse a run come before
// converting_ is raised, so a refused start leaves the page and the earlier statuses unchanged.
QCoro::Task<> BatchImageConvertPage::startConvert() {
  if (files_.isEmpty() || converting_ || scanning_) co_return;
  if (!outputDirectory_) {
    if (auto* fb = feedback()) fb->warning(t("convert_tools.feedback.select_output_first", QStringLiteral("请先选择输出目录")));
    co_return;
  }
  // An output folder this machine will not let be written fails every file: said once, plainly.
  if (const auto problem = core::file::localFolderProblem(*outputDirectory_)) {
    if (auto* fb = feedback()) core::feedback::postFailure(*fb, core::feedback::localFailure(this, *problem));
    co_return;
  }
  const auto alive = this->alive();
  converting_ = true;
  cancelRequested_ = false;
  finished_ = false;
  // A second run starts from nothing: files completed before are converted again, and their old
  // output paths can no longer be opened from the grid.
  for (auto& file : files_) {
    file.status = BatchImageStatus::idle;
    file.outputPath.reset();
  }
  scheduleUpdate();
  QDir().mkpath(*outputDirectory_);
  // The cause when every file failed on this machine (the disk filled up during the run).
  std::optional<QString> localCause;
  // A copy, so a folder set during the run does not split its output over two places.
  const QString folder = *outputDirectory_;
  const QString extension = policy_.outputExtension(format_);
  // Entries are reached by index after each await, with no iterator or reference held while the
  // coroutine is suspended.
  for (qsizetype i = 0; i < files_.size(); ++i) {
    if (!alive) co_return;
    // Cancelling takes effect between files. With five files and a cancel during the second, that
    // one finishes, the loop stops at i = 2, and the last three stay idle and count as neither
    // completed nor failed.
    if (cancelRequested_) break;
    files_[i].status = BatchImageStatus::processing;
    scheduleUpdate();
    const QString path = files_[i].path;
    const QString output = joinFolder(folder, core::file::LiteOutputFileTarget::fileNameFromInput(path, QStringLiteral("_converted"), extension));
    const auto result = co_await coordinator_->convert(path, lossless_, output, quality_, format_);
    if (!alive) co_return;
    files_[i].status = result.success ? BatchImageStatus::completed : BatchImageStatus::failed;
    // The path reported by the coordinator is kept, not the one asked for, because the file may
    // have been written under another name.
    files_[i].outputPath = result.success ? result.outputPath : std::nullopt;
    // The first local cause is kept; later failures do not overwrite it.
    if (!result.success && !localCause && core::file::localFailureOf(result.cause)) {
      localCause = resultFailureText(std::nullopt, result.cause, QString());
    }
    scheduleUpdate();
  }
  finished_ = true;
  int completed = 0;
  int failed = 0;
  for (const auto& file : files_) {
    completed += file.status == BatchImageStatus::completed;
    failed += file.status == BatchImageStatus::failed;
  }
  // Cancelling outranks the counts. Otherwise five files give success at 5 and 0, the partial
  // warning at 3 and 2, and an error at 0 and 5, worded from the local cause if one was found.
  if (auto* fb = feedback()) {
    const core::i18n::I18nArgs counts{{QStringLiteral("completed"), QString::number(completed)},
                                      {QStringLiteral("failed"), QString::number(failed)}};
    if (cancelRequested_) {
      fb->warning(t("convert_tools.feedback.batch_image_cancelled", QStringLiteral("已取消批量转换，完成 {completed} 个文件"), counts));
    } else if (failed == 0) {
      fb->success(t("convert_tools.feedback.batch_image_success", QStringLiteral("批量转换完成，共处理 {completed} 个文件"), counts));
    } else if (completed > 0) {
      fb->warning(t("convert_tools.feedback.batch_image_partial", QStringLiteral("批量转换完成：成功 {completed} 个，失败 {failed} 个"), counts));
    } else if (localCause) {
      fb->localError(*localCause);
    } else {
      fb->error(t("convert_tools.feedback.batch_image_failed", QStringLiteral("批量转换失败，请检查文件格式")));
    }
  }
  converting_ = false;
  scheduleUpdate();
}

// Raises a flag that startConvert reads before its next file; the conversion in progress is not
// interrupted. converting_ stays up until the loop has ended, and a second press is ignored.
void BatchImageConvertPage::cancelConvert() {
  if (!converting_ || cancelRequested_) return;
  cancelRequested_ = true;
  scheduleUpdate();
  if (auto* fb = feedback()) fb->warning(t("convert_tools.feedback.cancelling", QStringLiteral("正在取消，当前文件处理完成后停止")));
}

void BatchImageConvertPage::render() {
  setTitle(t("convert_tools.batch_image.title", QStringLiteral("批量图片转换")));
  clearAll_->setVisible(!files_.isEmpty());
  clearAll_->setEnabled(!converting_);
  clearAll_->setText(t("convert_tools.batch.clear_all", QStringLiteral("清空")));
  header_->setState(static_cast<int>(files_.size()), converting_, outputDirectory_);
  dropArea_->setLook(drag_.dragging() ? Tone::primary : Tone::none, drag_.dragging() ? Tone::primary : Tone::divider, 0.06, drag_.dragging() ? 1 : 0.6,
                     drag_.dragging() ? 2 : 1);
  dropHint_->setVisible(files_.isEmpty());
  dropHint_->setText(drag_.dragging() ? t("convert_tools.batch_image.release", QStringLiteral("松开以添加文件"))
                               : t("convert_tools.batch_image.drop_here", QStringLiteral("拖拽图片文件到这里")));
  grid_->setState(files_, finished_);
  start_->setText(converting_ ? t("convert_tools.converting", QStringLiteral("转换中..."))
                              : t("convert_tools.start_convert", QStringLiteral("开始转换")));
  setButtonIcon(start_, converting_ ? QString() : QStringLiteral("play_arrow"), Tone::onPrimary);
  ring_->setVisible(converting_);
  // Centres the 18 pixel ring in the button's height: a button 40 high puts it at y = 11. It is
  // worked out at each render because the height can change.
  ring_->move(14, (start_->height() - 18) / 2);
  // Mirrors the first guard in startConvert. A missing output folder does not disable the button,
  // since pressing it then brings up the warning that asks for one.
  start_->setEnabled(!files_.isEmpty() && !converting_ && !scanning_);
  cancel_->setVisible(converting_);
  cancel_->setEnabled(!cancelRequested_);
  cancel_->setText(cancelRequested_ ? t("convert_tools.batch.cancelling", QStringLiteral("取消中..."))
                                    : t("convert_tools.batch.cancel", QStringLiteral("取消")));
  int completed = 0;
  int failed = 0;
  for (const auto& file : files_) {
    completed += file.status == BatchImageStatus::completed;
    failed += file.status == BatchImageStatus::failed;
  }
  summary_->setVisible(finished_);
  core::widgets::setPlainText(summary_, t("convert_tools.batch_image.summary", QStringLiteral("完成：{completed}，失败：{failed}"),
                                          {{QStringLiteral("completed"), QString::number(completed)},
                                           {QStringLiteral("failed"), QString::number(failed)}}));
  panel_->setState({.format = format_, .quality = quality_, .lossless = lossless_, .formats = policy_.imageOutputFormats(),
                    .hint = t("convert_tools.batch_image.hint", ConvertCapabilityPolicy::batchImageHint())});
}

// During a run the tracker is not told of the drag, so the drop area is not highlighted.
void BatchImageConvertPage::dragEnterEvent(QDragEnterEvent* event) {
  if (converting_) return;
  drag_.enter(event);
}

void BatchImageConvertPage::dragLeaveEvent(QDragLeaveEvent* event) {
  ConvertPageFrame::dragLeaveEvent(event);
  drag_.leave();
}

// The tracker is given the drop even if a run began while the drag hovered, which ends its
// dragging state; addDroppedFiles then refuses the paths.
void BatchImageConvertPage::dropEvent(QDropEvent* event) {
  addDroppedFiles(drag_.drop(event));
  scheduleUpdate();
}

}  // namespace features::convert_tools

/*
 * Collects files from a picker, a folder or a drop into one list, then converts them one after
 * another through the gateway that fits config_.kind. Setters and list edits change members and
 * call scheduleUpdate(); render() copies those members to the widgets. The coroutines resume after
 * worker or gateway waits, when the page may be gone or the list changed, so they check an alive
 * token first and find files again by path. process() drives the run through convertOneFile() and
 * applyResult(), while cancelProcessing() only raises a flag that the loop reads between files.
 */
#include "features/tools/convert/presentation/pages/node_agent/batch_convert_tool_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/file/file_utils_service.h"
#include "core/file/local_failure.h"
#include "core/file/picture_data.h"
#include "core/log/log.h"
#include "core/services/node_agent_return.h"
#include "core/services/public_failure.h"
#include "core/widgets/plain_text.h"
#include "features/tools/convert/data/services/convert_calls.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/presentation/widgets/batch_parts.h"

#include <QDirIterator>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace features::convert_tools {

namespace {

// Files of a dropped or picked folder that pass the test, in listing order; on a worker thread.
// A folder that cannot be listed raises: the iterator would read it as a folder without files.
QStringList batchFolderFiles(const QString& folder, bool recursive, const QStringList& accepted) {
  // On Unix, listing a folder needs read permission and reaching the files in it needs execute
  // permission, so both are tested before the iterator starts.
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
    throw core::file::LocalFileError(core::file::LocalFailureCause::folderNotReadable, folder,
                                     QStringLiteral("batch folder cannot be listed"));
  }
  QStringList found;
  // Symbolic links to folders are followed only in the recursive case; the flat case looks at the
  // folder's direct files alone.
  QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
                  recursive ? (QDirIterator::Subdirectories | QDirIterator::FollowSymlinks) : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) {
    const QString path = it.next();
    // An empty accepted list means no filter. Otherwise its entries must have the same form that
    // lowerExtension() returns, since the comparison is exact.
    if (accepted.isEmpty() || accepted.contains(lowerExtension(path))) found.append(path);
  }
  return found;
}

}  // namespace

// Builds the widget tree once; texts, visibility and state are left to render(), which is why the
// constructor ends by scheduling an update.
BatchConvertToolPage::BatchConvertToolPage(BatchConvertKind kind, ConvertServices services, QWidget* parent)
    : ConvertPageFrame(QStringLiteral("convert_batch"), std::move(services), parent), config_(batchConvertConfig(kind)),
      drag_(core::widgets::DragCarries::anything, [this](bool) { scheduleUpdate(); }) {
  setAcceptDrops(true);
  // The configured default wins over the first listed format. With no target formats at all,
  // targetFormat_ stays unset and process() falls back to mp4.
  if (!config_.targetFormats.isEmpty()) {
    targetFormat_ = config_.defaultFormat.isEmpty() ? config_.targetFormats.first() : config_.defaultFormat;
  }
  clearAll_ = ctButton(this, QStringLiteral("convert_full_batch_clear_all"), "text", QStringLiteral("clear_all"), Tone::error);
  connect(clearAll_, &QPushButton::clicked, this, [this] { clearFiles(); });
  appBarActions()->addWidget(clearAll_);
  auto* content = new QWidget(this);
  auto* column = ctColumn(content, 12, {24, 16, 24, 12});
  banner_ = new CtBox(content, Tone::errorBackground, Tone::error, 10);
  banner_->setLook(Tone::errorBackground, Tone::error, 1, 0.4);
  auto* bannerRow = ctRow(banner_, 10, {14, 10, 14, 10});
  bannerRow->addWidget(ctIcon(banner_, QStringLiteral("cloud_off"), 20, Tone::error));
  bannerText_ = ctLabel(banner_, core::theme::TextRole::bodyMedium, Tone::error);
  bannerRow->addWidget(bannerText_, 1);
  column->addWidget(banner_);
  header_ = new BatchConvertHeaderCard([this](const QString& format) { setTargetFormat(format); }, [this] { pickFiles(); },
                                       [this] { (void)pickFolder(); }, content);
  column->addWidget(header_);
  column->addWidget(ctDivider(content));
  dropArea_ = new CtBox(content, Tone::none, Tone::none, 14);
  auto* areaColumn = ctColumn(dropArea_, 0, {2, 2, 2, 2});
  area_ = new QStackedWidget(dropArea_);
  empty_ = new BatchConvertEmptyState([this] { pickFiles(); }, [this] { (void)pickFolder(); }, area_);
  // The order of the addWidget() calls matters: the empty state becomes index 0 and the scroll
  // area index 1, and render() switches between them by number.
  area_->addWidget(empty_);
  auto* scroll = new QScrollArea(area_);
  scroll->setObjectName(QStringLiteral("convert_full_batch_scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* gridHost = new QWidget(scroll);
  auto* gridColumn = ctColumn(gridHost, 0, {4, 8, 4, 8});
  grid_ = new BatchFileGrid([this](int index) { removeFile(index); }, gridHost);
  gridColumn->addWidget(grid_);
  // The stretch takes up spare height, so a short grid stays at the top of the scroll area.
  gridColumn->addStretch(1);
  scroll->setWidget(gridHost);
  area_->addWidget(scroll);
  areaColumn->addWidget(area_);
  column->addWidget(dropArea_, 1);
  body()->addWidget(content, 1);
  // Designated initializers must follow the order in which the fields are declared, so a new
  // callback has to be inserted at its declared position.
  bottomBar_ = new BatchConvertBottomBar(
      {.onCopyStreamsChanged = [this](bool on) { setCopyStreams(on); },
       .onStripMetadataChanged = [this](bool on) { setStripMetadata(on); },
       .onUseTargetBitrateChanged = [this](bool on) { setTargetBitrate(on); },
       .onQualityChanged = [this](int q) { setQuality(q); },
       .onStart = [this] { (void)process(); },
       .onCancel = [this] { cancelProcessing(); },
       .onReset = [this] { resetResults(); },
       .onOpenFolder = [](const QString& folder) { (void)core::file::FileUtilsService::instance().openDirectory(folder); }},
      this);
  setBottomBar(bottomBar_);
  scheduleUpdate();
}

// One channel check serves all three kinds; only the message for an unavailable service differs by
// kind.
bool BatchConvertToolPage::isServiceAvailable() const { return services().channelAvailable(); }

QString BatchConvertToolPage::serviceUnavailableMessage() const {
  switch (config_.kind) {
    case BatchConvertKind::video:
      return t("convert_tools.batch.video_unavailable", QStringLiteral("批量视频转换需要视频转换服务在线。"));
    case BatchConvertKind::audio:
      return t("convert_tools.batch.audio_unavailable", QStringLiteral("批量音频转换需要音频转换服务在线。"));
    // The document case leaves the switch for the shared return below, so the function returns a
    // text on every path without a default label.
    case BatchConvertKind::document:
      break;
  }
  return t("convert_tools.batch.document_unavailable", QStringLiteral("批量文档转换需要高级转换服务在线。"));
}

// process() copies the format when it starts, so a change made during a run applies from the next
// run.
void BatchConvertToolPage::setTargetFormat(const QString& format) {
  targetFormat_ = format;
  scheduleUpdate();
}
// Unlike the format, this option and the next three are read when each file is sent. A change
// during a run therefore affects the files not yet sent.
void BatchConvertToolPage::setCopyStreams(bool on) {
  copyStreams_ = on;
  scheduleUpdate();
}
void BatchConvertToolPage::setStripMetadata(bool on) {
  stripMetadata_ = on;
  scheduleUpdate();
}
void BatchConvertToolPage::setTargetBitrate(bool on) {
  targetBitrate_ = on;
  scheduleUpdate();
}
void BatchConvertToolPage::setQuality(int quality) {
  quality_ = quality;
  scheduleUpdate();
}

bool BatchConvertToolPage::passesExtension(const QString& path) const {
  return config_.acceptedExtensions.isEmpty() || config_.acceptedExtensions.contains(lowerExtension(path));
}

// Finds a file again after a wait, when its old index may be stale. addFiles() keeps paths unique,
// so at most one entry matches; -1 means it was removed.
int BatchConvertToolPage::indexOfPath(const QString& path) const {
  for (int i = 0; i < files_.size(); ++i) {
    if (files_[i].path == path) return i;
  }
  return -1;
}

// Expands dropped folders on a worker thread, then adds the result on return. Files and folders
// can be mixed in one drop, and their order is kept.
QCoro::Task<> BatchConvertToolPage::handleDroppedFiles(QStringList paths) {
  const auto alive = this->alive();
  // Remembers which list the drop was meant for; clearFiles() raises the counter.
  const std::uint64_t cleared = clearGeneration_;
  const QStringList accepted = config_.acceptedExtensions;
  QStringList kept;
  try {
    // The lambda captures copies, because the page and its config may be destroyed while the
    // worker is still listing.
    kept = co_await core::async::runOnWorker([paths, accepted] {
      QStringList found;
      for (const QString& path : paths) {
        const QFileInfo info(path);  // follows links
        if (info.isFile()) {
          if (accepted.isEmpty() || accepted.contains(lowerExtension(path))) found.append(path);
        } else if (info.isDir()) {
          // A dropped folder is searched with its subfolders, whereas the folder button takes
          // direct files only.
          found.append(batchFolderFiles(path, true, accepted));
        }
      }
      return found;
    });
  } catch (...) {
    // A listing error abandons the whole drop, and says so.
    if (alive) reportListingFailure(std::current_exception());
    co_return;
  }
  // If the list is cleared while the worker runs, say from generation 4 to 5, the late result is
  // dropped instead of refilling the list the user just emptied. The alive test must come first,
  // since the counter is a member.
  if (!alive || cleared != clearGeneration_) co_return;
  if (!kept.isEmpty()) addFiles(kept);
}

// The log entry is written even when there is no feedback object to show the message.
void BatchConvertToolPage::reportListingFailure(const std::exception_ptr& error) {
  core::log::TaggedLogger(QStringLiteral("BatchConvertToolPage")).w(QStringLiteral("列出文件夹失败"), core::log::LogError::of(error));
  if (auto* fb = feedback()) core::feedback::postFailure(*fb, core::feedback::caughtFailure(this, error));
}

// Appends new regular files in the given order and skips paths already listed. Paths are compared
// as plain strings, so two spellings of the same file count as two entries.
void BatchConvertToolPage::addFiles(const QStringList& paths) {
  QList<BatchFile> made;
  QSet<QString> known;
  for (const auto& file : files_) known.insert(file.path);
  for (const QString& path : paths) {
    if (known.contains(path)) continue;
    const QFileInfo info(path);
    if (!info.isFile()) continue;
    // Recording the path at once also catches duplicates within the same call.
    known.insert(path);
    made.append({.name = lastSegment(path), .path = path, .size = info.size()});
  }
  // When nothing new was added, the method leaves before touching resultsShown_, so picking only
  // known files keeps the result panel open.
  if (made.isEmpty()) return;
  files_.append(made);
  resultsShown_ = false;
  scheduleUpdate();
}

// The index comes from a grid tile and is checked against the current list. Removal does not raise
// clearGeneration_, so a folder listing under way still adds its files.
void BatchConvertToolPage::removeFile(int index) {
  if (index < 0 || index >= files_.size()) return;
  files_.removeAt(index);
  resultsShown_ = false;
  scheduleUpdate();
}

void BatchConvertToolPage::clearFiles() {
  // Makes listings that are still running discard their result. A conversion run is not cancelled
  // by this: its loop ends once it sees the shorter list.
  ++clearGeneration_;
  files_.clear();
  resultsShown_ = false;
  scheduleUpdate();
}

void BatchConvertToolPage::pickFiles() {
  const QStringList picked = dialogs()->openFiles(this, t("convert_tools.batch.pick_files_dialog", QStringLiteral("选择文件")),
                                                  config_.acceptedExtensions, true);
  if (!picked.isEmpty()) addFiles(picked);
}

// The dialog returns before the first wait; only the folder listing is moved to a worker.
QCoro::Task<> BatchConvertToolPage::pickFolder() {
  const auto folder = dialogs()->pickFolder(this, t("convert_tools.batch.pick_folder_dialog", QStringLiteral("选择文件夹")));
  if (!folder) co_return;
  const auto alive = this->alive();
  const std::uint64_t cleared = clearGeneration_;
  const QStringList accepted = config_.acceptedExtensions;
  const QString chosen = *folder;
  QStringList found;
  std::exception_ptr failure;
  try {
    found = co_await core::async::runOnWorker([chosen, accepted] { return batchFolderFiles(chosen, false, accepted); });
  } catch (...) {
    // The exception is stored rather than reported here, so that the alive and generation tests
    // below cover success and failure alike.
    failure = std::current_exception();
  }
  // Emptied meanwhile: the listing belongs to the list before, its failure too.
  if (!alive || cleared != clearGeneration_) co_return;
  if (failure) {
    reportListingFailure(failure);
    co_return;
  }
  // A folder without matches gets a warning, because otherwise the click would seem to do nothing.
  if (found.isEmpty()) {
    if (auto* fb = feedback()) {
      fb->warning(t("convert_tools.batch.no_matching_files_in_folder", QStringLiteral("文件夹中没有找到匹配的文件")));
    }
    co_return;
  }
  addFiles(found);
}

// Converts the list strictly one file at a time. All checks and the folder choice come before any
// state changes, so an early exit leaves the previous results as they were.
QCoro::Task<> BatchConvertToolPage::process() {
  if (files_.isEmpty() || processing_) co_return;
  if (!isServiceAvailable()) {
    if (auto* fb = feedback()) {
      fb->warning(t("convert_tools.feedback.node_unavailable", QStringLiteral("node_agent 未连接：{message}"),
                    {{QStringLiteral("message"), serviceUnavailableMessage()}}));
    }
    co_return;
  }
  const auto folder = dialogs()->pickFolder(this, t("convert_tools.batch.output_folder_dialog", QStringLiteral("选择输出目录")));
  if (!folder) co_return;
  // A folder this machine will not let the node agent write into fails every file: said once, nothing sent.
  if (const auto problem = core::file::localFolderProblem(*folder)) {
    if (auto* fb = feedback()) core::feedback::postFailure(*fb, core::feedback::localFailure(this, *problem));
    co_return;
  }
  const auto alive = this->alive();
  // Blocks a second run through the guard at the top and clears the cancel flag left over from the
  // run before.
  processing_ = true;
  cancelRequested_ = false;
  outputFolder_ = *folder;
  // Every file is marked as processing at once and loses its old size and error, so results of an
  // earlier run cannot mix with this one.
  for (auto& file : files_) {
    file.status = BatchFileStatus::processing;
    file.resultSize.reset();
    file.error.reset();
  }
  scheduleUpdate();
  // Fixed for the whole run, so output names and conversion parameters agree even if the user
  // picks another format meanwhile.
  const QString format = targetFormat_ ? targetFormat_->toLower() : QStringLiteral("mp4");
  QSet<QString> inputs;
  for (const auto& file : files_) inputs.insert(file.path);
  // The name maker knows the input paths because the output folder may be the one that holds the
  // sources.
  BatchOutputNames names(*outputFolder_, format, inputs);
  bool interrupted = false;
  // The size is read again on each turn, so files added during the run are converted too.
  for (int i = 0; i < files_.size(); ++i) {
    if (!alive) co_return;
    // A cancel takes effect here, between files; a conversion already sent is waited for.
    if (cancelRequested_) break;
    files_[i].status = BatchFileStatus::processing;
    scheduleUpdate();
    // Inputs added during the run are kept off the names too.
    for (const auto& file : files_) names.addInput(file.path);
    const QString path = files_[i].path;
    const QString outputPath = names.next(path);
    // An output path that cannot be used fails only this file. No wait has happened since the
    // index was read, so i is still valid for the direct writes.
    if (const auto problem = core::file::localOutputProblem(outputPath)) {
      files_[i].status = BatchFileStatus::failed;
      files_[i].error = localFailureText(*problem);
      scheduleUpdate();
      continue;
    }
    try {
      // A picture cut short is named here: the node agent would convert what it holds.
      auto cut = co_await core::async::runOnWorker([path] { return core::file::cutPictureFile(path); });
      if (!alive) co_return;
      // Throwing sends the cut picture through the same handler as a failed conversion, so its
      // tile gets the same kind of error text.
      if (cut) throw *std::move(cut);
      // The list may have changed meanwhile.
      if (const int at = indexOfPath(path); at >= 0) co_await convertOneFile(at, outputPath, format);
    } catch (...) {
      const auto error = std::current_exception();
      if (!alive) co_return;
      const QString message = caughtFailureText(error);
      // Remembered for the end of the run; the loop still tries the remaining files.
      if (core::services::lostNodeAgent(error)) interrupted = true;
      const int at = indexOfPath(path);
      if (at >= 0) {
        files_[at].status = BatchFileStatus::failed;
        files_[at].error = message;
      }
      scheduleUpdate();
    }
    if (!alive) co_return;
    // The list may have changed while the file was converted: go on after the file just done.
    const int at = indexOfPath(path);
    // With A, B, C and B being converted at i = 1: if A is removed, B is found at 0 and the loop
    // moves on to C at 1. If B itself is removed, C slides to 1, and i - 1 lets the increment land
    // on 1 again, so C is not skipped.
    i = at >= 0 ? at : i - 1;
  }
  if (!alive) co_return;
  // Files the loop never reached (a cancel) go back to pending: no tile keeps spinning.
  for (auto& file : files_) {
    if (file.status == BatchFileStatus::processing) file.status = BatchFileStatus::pending;
  }
  // Cleared before the summary and the offer to run again, since process() refuses to start while
  // it is set.
  processing_ = false;
  resultsShown_ = true;
  scheduleUpdate();
  showCompletionFeedback();
  // Run again: the result panel's reset, then the same files.
  if (interrupted) {
    offerRunAgainWhenBack([this] {
      // The offer can fire much later, when the user may already have started a run. The repeat
      // goes through process() from the top, so it asks for the output folder again.
      if (processing_) return;
      resetResults();
      (void)process();
    });
  }
}

// Sends one file to the gateway for the page's kind and records the answer. Exceptions are not
// caught here; they reach process(), which marks the file as failed.
QCoro::Task<> BatchConvertToolPage::convertOneFile(int index, QString outputPath, QString format) {
  const auto alive = this->alive();
  // Copied before the wait, because the index may point to another file, or past the end, once the
  // answer arrives.
  const QString path = files_[index].path;
  // Shared by all three kinds. It looks the path up again, so an answer for a file removed
  // meanwhile is dropped by applyResult().
  const auto apply = [this, alive, path](const ConvertAnswer& answer) {
    if (!alive) return;
    const QString failure = answer.error.value_or(t("convert_tools.batch.convert_failed", QStringLiteral("转换失败")));
    applyResult(indexOfPath(path), path, answer.success, answer.outputFile, failure);
  };
  switch (config_.kind) {
    case BatchConvertKind::document:
      apply(co_await convertDocumentFile(services().advancedGateway(), path, outputPath, format));
      break;
    case BatchConvertKind::audio: {
      AudioConvertParams params{.inputPath = path, .outputPath = outputPath, .targetFormat = format, .audioCodec = format,
                                .stripMetadata = stripMetadata_};
      // With stream copying on, the bitrate stays unset and the quality slider has no effect on
      // audio.
      if (!copyStreams_) params.bitrateKbps = qualityToAudioBitrate(quality_);
      apply(co_await convertAudioFile(services().mediaGateway(), params));
      break;
    }
    case BatchConvertKind::video: {
      VideoConvertParams params{.inputPath = path, .outputPath = outputPath, .targetFormat = format,
                                .copyStreams = copyStreams_, .stripMetadata = stripMetadata_};
      // At most one of bitrate and crf is set. Stream copying sets neither, a target bitrate turns
      // the quality into a bitrate, and otherwise the same quality value becomes a crf.
      if (!copyStreams_ && targetBitrate_) params.bitrateKbps = qualityToVideoBitrate(quality_);
      if (!copyStreams_ && !targetBitrate_) params.crf = qualityToCrf(quality_);
      apply(co_await convertVideoFile(services().mediaGateway(), params));
      break;
    }
  }
}

void BatchConvertToolPage::applyResult(int index, const QString& path, bool success, const QString& writtenPath,
                                       const QString& failure) {
  // Rejects the -1 of a failed lookup, and also an index that now belongs to another path.
  if (index < 0 || index >= files_.size() || files_[index].path != path) return;
  if (success) {
    const QFileInfo written(writtenPath);
    files_[index].status = BatchFileStatus::completed;
    // The size stays empty when the answer names no path or the path is not a file on this
    // machine; the file still counts as completed.
    files_[index].resultSize = !writtenPath.isEmpty() && written.isFile() ? std::optional<qint64>(written.size()) : std::nullopt;
  } else {
    files_[index].status = BatchFileStatus::failed;
    files_[index].error = failure;
  }
  scheduleUpdate();
}

// Repeated clicks are ignored, so the warning is shown once per run. The flag stays set after the
// run, because the summary and render() read it, until the next process() clears it.
void BatchConvertToolPage::cancelProcessing() {
  if (!processing_ || cancelRequested_) return;
  cancelRequested_ = true;
  scheduleUpdate();
  if (auto* fb = feedback()) fb->warning(t("convert_tools.feedback.cancelling", QStringLiteral("正在取消，当前文件处理完成后停止")));
}

// Keeps the file list, the settings and the output folder, so the same files can be converted
// again.
void BatchConvertToolPage::resetResults() {
  resultsShown_ = false;
  for (auto& file : files_) {
    file.status = BatchFileStatus::pending;
    file.resultSize.reset();
  }
  scheduleUpdate();
}

void BatchConvertToolPage::showCompletionFeedback() {
  const auto totals = batchTotals(files_);
  auto* fb = feedback();
  if (fb == nullptr) return;
  const core::i18n::I18nArgs counts{{QStringLiteral("completed"), QString::number(totals.completed)},
                                    {QStringLiteral("failed"), QString::number(totals.failed)}};
  // Tested first, because a cancelled run can have no failures. Five files cancelled after two
  // give 2 completed and 0 failed, which the next branch would announce as a full success.
  if (cancelRequested_) {
    fb->warning(t("convert_tools.feedback.batch_cancelled_summary", QStringLiteral("已取消批量转换：{completed} 成功，{failed} 失败"), counts));
  } else if (totals.failed == 0) {
    fb->success(t("convert_tools.feedback.all_completed", QStringLiteral("全部 {count} 个文件转换成功"),
                  {{QStringLiteral("count"), QString::number(totals.completed)}}));
  } else {
    fb->warning(t("convert_tools.feedback.batch_summary", QStringLiteral("转换完成：{completed} 成功，{failed} 失败"), counts));
  }
}

// Rebuilds everything visible from the members, so a change needs only a new member value and
// scheduleUpdate(), and no setter has to know the widgets.
void BatchConvertToolPage::render() {
  // The temporary byte array lives until the end of the full expression, so the pointer passed to
  // t() stays valid during the call.
  setTitle(t(config_.titleKey.toUtf8().constData(), config_.title));
  clearAll_->setVisible(!files_.isEmpty());
  clearAll_->setText(t("convert_tools.batch.clear_all", QStringLiteral("清空")));
  const bool available = isServiceAvailable();
  // Availability is asked anew on each render, so the banner changes only when an update runs.
  banner_->setVisible(!available);
  core::widgets::setPlainText(bannerText_, t("convert_tools.feedback.node_unavailable", QStringLiteral("node_agent 未连接：{message}"),
                                             {{QStringLiteral("message"), serviceUnavailableMessage()}}));
  header_->setState(t(config_.descriptionKey.toUtf8().constData(), config_.description), config_.acceptedExtensions,
                    config_.targetFormats, targetFormat_.value_or(QString()));
  dropArea_->setLook(drag_.dragging() ? Tone::primaryContainer : Tone::none, drag_.dragging() ? Tone::primary : Tone::none, 0.25, 1, 2);
  // 0 is the empty state and 1 the scrolled grid, matching the order of insertion in the
  // constructor.
  area_->setCurrentIndex(files_.isEmpty() ? 0 : 1);
  empty_->setState(drag_.dragging(), config_.acceptedExtensions);
  grid_->setFiles(files_);
  bottomBar_->setState({.files = files_,
                        .isProcessing = processing_,
                        .isCompleted = resultsShown_,
                        .isCancelled = cancelRequested_,
                        .isCancelling = cancelRequested_,
                        .outputDirectory = outputFolder_,
                        .copyStreams = copyStreams_,
                        .stripMetadata = stripMetadata_,
                        .useTargetBitrate = targetBitrate_,
                        .quality = quality_});
}

// The drag helper holds the dragging state and schedules an update through the callback given in
// the constructor; render() then reads it for the highlight.
void BatchConvertToolPage::dragEnterEvent(QDragEnterEvent* event) { drag_.enter(event); }

void BatchConvertToolPage::dragLeaveEvent(QDragLeaveEvent* event) {
  ConvertPageFrame::dragLeaveEvent(event);
  drag_.leave();
}

void BatchConvertToolPage::dropEvent(QDropEvent* event) {
  const QStringList paths = drag_.drop(event);
  // The coroutine is started and not awaited, so the drop event returns at once while folders are
  // listed in the background.
  if (!paths.isEmpty()) (void)handleDroppedFiles(paths);
}

}  // namespace features::convert_tools

/*
 * Detects the real format of listed files and can rename those whose extension does not match.
 * Picks, drops and folder scans go through addFiles into shared records; startAnalyze has
 * analyzeInto fill each record with a result or an error, and fixAllExtensions previews, confirms,
 * renames and analyses again. The records are shared pointers, so the list, the selection and a
 * suspended coroutine can hold the same one. analyzing_, analyzed_ and fixing_ decide which
 * actions render offers, and clearGeneration_ discards folder listings that were started before
 * the list was emptied.
 */
#include "features/tools/convert/presentation/pages/local/format_detection_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/local_failure_text.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/file/file_utils_service.h"
#include "core/file/local_failure.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/presentation/widgets/detection_parts.h"

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::convert_tools {

namespace {

// Every regular file under a folder, without following links, in listing order.
QStringList detectionFolderFiles(const QString& folder) {
  // Runs on a worker thread, so it uses nothing but its argument. Hidden files are listed too;
  // whether they stay is decided later in addFiles by the page's configuration.
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) found.append(it.next());
  return found;
}

}  // namespace

FormatDetectionPage::FormatDetectionPage(ConvertServices services, QWidget* parent)
    : ConvertPageFrame(QStringLiteral("convert_lite_detection"), std::move(services), parent) {
  configButton_ = ctButton(this, QStringLiteral("convert_lite_detection_config"), "text", QStringLiteral("tune"));
  connect(configButton_, &QPushButton::clicked, this, [this] { showConfigDialog(); });
  clearAll_ = ctButton(this, QStringLiteral("convert_lite_detection_clear"), "text", QStringLiteral("clear_all"), Tone::error);
  connect(clearAll_, &QPushButton::clicked, this, [this] { clearFiles(); });
  appBarActions()->addWidget(configButton_);
  appBarActions()->addWidget(clearAll_);
  auto* host = new QWidget(this);
  // A plain QBoxLayout, because render turns it between side by side and stacked as the width
  // changes.
  split_ = new QBoxLayout(QBoxLayout::LeftToRight, host);
  split_->setContentsMargins(Insets::none);
  split_->setSpacing(Spacing::none);
  // The area reports what the user did and changes nothing itself: each callback leads to a page
  // method or field, and render passes the new state back down.
  area_ = new DetectionFileListArea(
      {.onPickFiles = [this] { pickFiles(); },
       .onPickFolder = [this] { (void)pickFolder(); },
       .onDraggingChanged = [this](bool on) { dragging_ = on; scheduleUpdate(); },
       .onFilesDropped = [this](const QStringList& paths) { (void)handleDroppedFiles(paths); },
       .onSelect = [this](const DetectionFileRef& file) { select(file); },
       .onRemove = [this](int index) { removeFile(index); },
       .onFilterChanged = [this](DetectionFilterType f) { setFilter(f); }},
      host);
  split_->addWidget(area_, 3);
  side_ = new CtBox(host, Tone::surfaceLow, Tone::divider, 0);
  auto* sideColumn = ctColumn(side_, 0);
  auto* scroll = new QScrollArea(side_);
  scroll->setObjectName(QStringLiteral("convert_lite_detection_side_scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* sideContent = new QWidget(scroll);
  auto* sideInner = ctColumn(sideContent, 0, {20, 20, 20, 20});
  summary_ = new DetectionSummaryCard([this](DetectionFilterType f) { setFilter(f); }, sideContent);
  // Closing the detail panel selects nothing, which brings the summary card back if there is an
  // analysis to sum up.
  detail_ = new DetectionDetailPanel([this] { select(nullptr); },
                                     [this](const QString& path) { (void)core::feedback::revealInFolder(this, path); },
                                     [](const QString& path) { (void)core::file::FileUtilsService::instance().openFile(path); }, sideContent);
  sideInner->addWidget(summary_);
  sideInner->addWidget(detail_);
  scroll->setWidget(sideContent);
  sideColumn->addWidget(scroll);
  split_->addWidget(side_, 0);
  body()->addWidget(host, 1);
  bottom_ = new DetectionBottomBar(this);
  setBottomBar(bottom_);
  scheduleUpdate();
}

// Returns the matching records in list order. They are the same shared records as in files_, not
// copies, so a status change shows in both.
QList<DetectionFileRef> FormatDetectionPage::filteredFiles() const {
  if (filter_ == DetectionFilterType::all) return files_;
  QList<DetectionFileRef> shown;
  for (const auto& file : files_) {
    if (file->matchesFilter(filter_)) shown.append(file);
  }
  return shown;
}

void FormatDetectionPage::pickFiles() {
  if (analyzing_) return;
  const QStringList picked = dialogs()->openFiles(this, t("convert_tools.detect.pick_files_dialog", QStringLiteral("选择文件")), {}, true);
  if (!picked.isEmpty()) addFiles(picked);
}

QCoro::Task<> FormatDetectionPage::pickFolder() {
  if (analyzing_) co_return;
  const auto folder = dialogs()->pickFolder(this, t("convert_tools.detect.pick_folder_dialog", QStringLiteral("选择文件夹")));
  if (folder) co_await scanDirectory(*folder);
}

// Adds the files under a folder once a worker has listed them; a path that is no folder is
// ignored. The argument is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<> FormatDetectionPage::scanDirectory(QString folder) {
  if (!QFileInfo(folder).isDir()) co_return;
  const auto alive = this->alive();
  // Remembered before the await and compared after it. Another scan does not raise the number, so
  // two listings can run side by side and both are added; clearing the list is what voids them.
  const std::uint64_t cleared = clearGeneration_;
  // Listed off the Qt thread: a large tree does not hold up the window.
  const QStringList found = co_await core::async::runOnWorker([folder] { return detectionFolderFiles(folder); });
  // Emptied meanwhile: what the folder held belongs to the list before.
  if (!alive || cleared != clearGeneration_) co_return;
  addFiles(found);
}

// Folders are scanned one after another and plain files are added last: dropping a.txt, a folder
// and b.txt lists the folder's files first, then a.txt and b.txt.
QCoro::Task<> FormatDetectionPage::handleDroppedFiles(QStringList paths) {
  if (analyzing_) co_return;
  const auto alive = this->alive();
  QStringList plain;
  for (const QString& path : paths) {
    if (QFileInfo(path).isDir()) {
      co_await scanDirectory(path);
      if (!alive) co_return;
    } else {
      plain.append(path);
    }
  }
  addFiles(plain);
}

// Appends records for paths that are neither listed nor excluded by name. The set starts from the
// present list and grows with each addition, so repeats within one call are caught: with a listed,
// adding a, b, b makes one record.
void FormatDetectionPage::addFiles(const QStringList& paths) {
  QSet<QString> known;
  for (const auto& file : files_) known.insert(file->path);
  QList<DetectionFileRef> made;
  for (const QString& path : paths) {
    const QString name = lastSegment(path);
    if (known.contains(path) || config_.shouldExclude(name)) continue;
    known.insert(path);
    const QFileInfo info(path);
    // A path that does not exist still gets a record, with size 0.
    made.append(std::make_shared<DetectionFile>(DetectionFile{.name = name, .path = path, .size = info.exists() ? info.size() : 0}));
  }
  // When nothing new came in, the finished analysis and the selection are left standing.
  if (made.isEmpty()) return;
  files_.append(made);
  // The list now holds files without a result, so the summary is withdrawn and the analysis is
  // offered again.
  analyzed_ = false;
  selected_.reset();
  scheduleUpdate();
}

void FormatDetectionPage::removeFile(int index) {
  if (index >= 0 && index < files_.size()) {
    // Shared pointers compare by identity, so this asks whether the selected record itself is
    // leaving the list. Without the reset the detail panel would go on showing a removed file.
    if (files_[index] == selected_) selected_.reset();
    files_.removeAt(index);
  }
  analyzed_ = false;
  scheduleUpdate();
}

// Raising the number makes folder scans still under way drop their listing, so they cannot refill
// the emptied list.
void FormatDetectionPage::clearFiles() {
  if (analyzing_) return;
  ++clearGeneration_;
  files_.clear();
  selected_.reset();
  analyzed_ = false;
  scheduleUpdate();
}

void FormatDetectionPage::setFilter(DetectionFilterType filter) {
  filter_ = filter;
  // The selected file might not match the new filter, so the selection goes with the old one.
  selected_.reset();
  scheduleUpdate();
}

void FormatDetectionPage::select(const DetectionFileRef& file) {
  selected_ = file;
  scheduleUpdate();
}

// Takes the list back to its state before the analysis and keeps the files. The shared records are
// changed in place, so a selected file stays selected but loses its result.
void FormatDetectionPage::reset() {
  analyzed_ = false;
  for (auto& file : files_) {
    file->status = DetectionFileStatus::pending;
    file->result.reset();
    file->error.reset();
  }
  scheduleUpdate();
}

QCoro::Task<> FormatDetectionPage::startAnalyze() {
  if (files_.isEmpty() || analyzing_) co_return;
  const auto alive = this->alive();
  analyzing_ = true;
  analyzed_ = false;
  scheduleUpdate();
  // A copy of the list, sharing the records. Removing a file while the loop is suspended neither
  // disturbs the iteration nor frees the record being analysed.
  const QList<DetectionFileRef> run = files_;
  for (const auto& file : run) {
    if (!alive) co_return;
    file->status = DetectionFileStatus::processing;
    file->error.reset();
    scheduleUpdate();
    // A failed analysis is stored on its record instead of being thrown on, so one unreadable file
    // does not stop the files after it.
    co_await analyzeInto(file);
    if (!alive) co_return;
    scheduleUpdate();
  }
  analyzed_ = true;
  analyzing_ = false;
  scheduleUpdate();
}

QCoro::Task<> FormatDetectionPage::analyzeInto(DetectionFileRef file) {
  // The record is shared: a page closed meanwhile leaves it to the last owner.
  const auto alive = this->alive();
  try {
    file->result = co_await FormatDetectionService::instance().analyzeFile(file->path);
    file->status = DetectionFileStatus::completed;
  } catch (...) {
    // A record can be analysed again after a rename; its earlier result must not stand beside the
    // new failure.
    file->result.reset();
    file->status = DetectionFileStatus::failed;
    // The wording comes from a method of the page, so it is skipped once the page is gone. The
    // record itself can still be written, as this coroutine holds a share of it.
    file->error = alive ? caughtFailureText(std::current_exception()) : QString();
  }
}

// Works in two passes: it first builds a preview for each fixable file without renaming, then asks
// once for the lot, and renames after a yes. Files that yield no preview are left out of the
// dialog and of both counts.
QCoro::Task<> FormatDetectionPage::fixAllExtensions() {
  // One fix at a time: a second press would preview the same files and fail on what the first renamed.
  if (fixing_ || analyzing_) co_return;
  const auto alive = this->alive();
  fixing_ = true;
  scheduleUpdate();
  // Lowers fixing_ on each way out, including a declined dialog or an exception, or the fix would
  // stay unavailable. The token is copied in because the coroutine can end after the page has
  // closed.
  const auto done = qScopeGuard([this, alive] {
    if (!alive) return;
    fixing_ = false;
    scheduleUpdate();
  });
  const auto& service = FormatDetectionService::instance();
  QList<std::pair<DetectionFileRef, ExtensionFixPreview>> previews;
  for (const auto& file : files_) {
    // isFixable is asked first, since the second test reads through the result.
    if (!file->isFixable() || file->result->suggestedExtension.isEmpty()) continue;
    const auto preview = co_await service.buildFixPreview(file->path, file->result->suggestedExtension);
    if (!alive) co_return;
    if (preview) previews.append({file, *preview});
  }
  if (previews.isEmpty()) co_return;
  QList<ExtensionFixPreview> shown;
  // The dialog needs the previews alone; the pairs are kept so that each rename can be written
  // back to its own record.
  for (const auto& [file, preview] : previews) shown.append(preview);
  const bool confirmed = co_await showFixPreviewDialog(shown);
  if (!alive || !confirmed) co_return;
  int succeeded = 0;
  int failed = 0;
  std::exception_ptr firstCause;
  for (const auto& [file, preview] : previews) {
    const auto result = co_await service.fixFileExtension(preview);
    if (!alive) co_return;
    // A success without a new path counts as a failure, because the steps below read that path.
    if (!result.success || !result.newPath) {
      file->status = DetectionFileStatus::failed;
      file->error = resultFailureText(result.error, result.cause, t("convert_tools.detect.fix_failed", QStringLiteral("扩展名修复失败")));
      if (!firstCause) firstCause = result.cause;
      ++failed;
      continue;
    }
    ++succeeded;
    // The path must be replaced before analyzeInto, which opens file->path; the old name no longer
    // exists on disk. The count above is of renames, whatever the new analysis finds.
    file->path = *result.newPath;
    file->name = lastSegment(*result.newPath);
    co_await analyzeInto(file);
    if (!alive) co_return;
  }
  scheduleUpdate();
  if (auto* fb = feedback()) {
    const core::i18n::I18nArgs counts{{QStringLiteral("success"), QString::number(succeeded)},
                                      {QStringLiteral("failed"), QString::number(failed)}};
    // A rename this machine refused (a folder that takes no change, a name too long) says its cause
    // and what to do about it beside the count.
    const auto withCause = [this, &firstCause](QString summary) {
      const auto local = core::file::localFailureOf(firstCause);
      if (!local) return summary;
      summary += QLatin1Char('\n') + localFailureText(*local);
      const QString step = nextStepLine(core::feedback::localNextStepFor(local->cause()));
      if (!step.isEmpty()) summary += QLatin1Char('\n') + step;
      return summary;
    };
    // The wording follows the counts of renamed and failed files: 0 and 1 takes the single-file
    // text, 0 and 3 the text with a number, 2 and 1 the partial one, 3 and 0 the success.
    if (succeeded == 0 && failed == 1) {
      // Nothing was renamed: a summary that opens with "done" would hide that.
      fb->warning(withCause(t("convert_tools.feedback.extension_fix_failed_one", QStringLiteral("扩展名修复失败：文件未改名"), counts)));
    } else if (succeeded == 0) {
      fb->warning(withCause(t("convert_tools.feedback.extension_fix_failed", QStringLiteral("扩展名修复失败：{failed} 个文件均未改名"), counts)));
    } else if (failed > 0) {
      fb->warning(withCause(t("convert_tools.feedback.extension_fix_partial", QStringLiteral("扩展名修复完成：成功 {success} 个，失败 {failed} 个"), counts)));
    } else {
      fb->success(t("convert_tools.feedback.extension_fix_success", QStringLiteral("扩展名修复完成，共处理 {success} 个文件"), counts));
    }
  }
}

// Returns true when the user accepts the previews; any other way of closing the dialog means no.
// If confirm_ is set, it answers in place of the dialog.
QCoro::Task<bool> FormatDetectionPage::showFixPreviewDialog(QList<ExtensionFixPreview> previews) {
  if (confirm_) co_return co_await confirm_(this, previews);
  // The dialog deletes itself on closing, so it is held by a QPointer, which turns null instead of
  // dangling. open() returns at once, and the answer is awaited below.
  QPointer<DetectionFixPreviewDialog> dialog = new DetectionFixPreviewDialog(this, previews);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  const int answer = co_await core::widgets::dialogFinished(dialog);
  co_return answer == QDialog::Accepted;
}

void FormatDetectionPage::showConfigDialog() {
  auto* dialog = new DetectionConfigDialog(this, config_.excludeHidden);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The choice is stored on accept and left alone on cancel. It applies to files added from then
  // on; those already listed are not filtered again.
  connect(dialog, &QDialog::accepted, this, [this, dialog] { config_.excludeHidden = dialog->excludeHidden(); });
  dialog->open();
}

// The layout's direction and the side panel's width depend on the page's width, so a resize has to
// schedule an update.
void FormatDetectionPage::resizeEvent(QResizeEvent* event) {
  ConvertPageFrame::resizeEvent(event);
  scheduleUpdate();
}

void FormatDetectionPage::render() {
  setTitle(t("convert_tools.detect.title", QStringLiteral("格式诊断")));
  const QString configTip = t("convert_tools.detect.config_title", QStringLiteral("检测配置"));
  configButton_->setToolTip(configTip);
  configButton_->setAccessibleName(configTip);
  clearAll_->setVisible(!files_.isEmpty());
  clearAll_->setEnabled(!analyzing_);
  clearAll_->setText(t("convert_tools.batch.clear_all", QStringLiteral("清空")));
  const auto shown = filteredFiles();
  area_->setState(files_, shown, filter_, selected_, dragging_, !analyzing_);
  const std::optional<DetectionSummary> summary = analyzed_ ? std::optional(DetectionSummary::fromFiles(files_)) : std::nullopt;
  // The side panel appears for a selected file or for a finished analysis; with neither, the list
  // has the whole area.
  const bool sidePanel = selected_ || summary;
  side_->setVisible(sidePanel);
  const double available = width();
  const bool beside = core::layout::AppBoxConstraintsX::isMediumOrWider(available);
  split_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Side by side, the panel's fixed width rules and the list takes the rest. Stacked, the factors
  // 3 and 2 share out the height, roughly 300 to 200 of 500 pixels.
  split_->setStretchFactor(side_, beside ? 0 : 2);
  if (beside) {
    side_->setFixedWidth(static_cast<int>(core::layout::AppLayoutConstraints::toolSidePanelWidth(available, 0.32, 320)));
  } else {
    // setFixedWidth sets both the minimum and the maximum, so both have to be undone here, or the
    // stacked panel would keep its narrow width.
    side_->setMinimumWidth(0);
    side_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  // A selection outranks the summary, so the two cards are never shown together.
  detail_->setVisible(selected_ != nullptr);
  summary_->setVisible(!selected_ && summary);
  if (selected_) detail_->setFile(selected_);
  if (!selected_ && summary) {
    // The fix action is passed while something is fixable and no fix is running; otherwise the
    // card gets an empty function.
    summary_->setState(*summary, filter_,
                       summary->fixable > 0 && !fixing_ ? std::function<void()>([this] { (void)fixAllExtensions(); })
                                                        : std::function<void()>());
  }
  // Start requires analyzed_ to be false and reset requires it to be true, so the bar never
  // receives both actions at once.
  bottom_->setState(files_, summary, analyzing_, analyzed_,
                    !files_.isEmpty() && !analyzing_ && !analyzed_ ? std::function<void()>([this] { (void)startAnalyze(); })
                                                                  : std::function<void()>(),
                    analyzed_ && !fixing_ ? std::function<void()>([this] { reset(); }) : std::function<void()>());
}

}  // namespace features::convert_tools

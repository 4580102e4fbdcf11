// The actions of the OCR debug page: start a run, pick files or a folder, take dropped entries.

#include <QFileInfo>
#include <QPointer>

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/local_failure_text.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/recognition_service.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/unified_recognition_page.h"

namespace features::plugin_manager {

// Coroutines here feed images into the batch state and run recognition over it. The three intake
// routes (file picker, folder, drop) share one path: await a FileHelper call, check that the page
// still exists, then report the failure or add the images and name those left out. A run instead
// works on a copy of the batch state and depends on the notifier's lifetime, not the page's, so
// after its await it touches no page member. Messages go out through the app feedback notifier,
// reached through scope(), which is tested for null before use.
QCoro::Task<> UnifiedRecognitionPage::startRecognition() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  auto& notifier = container->read(batchRecognitionProvider.notifier());
  const auto state = notifier.state();
  if (state.images.empty() || state.isProcessing) {
    co_return;
  }
  notifier.startProcessing();
  // The run writes into the batch state, which outlives this page: a run that goes on after the
  // page is gone still ends its processing state.
  const auto alive = notifier.lifetime();
  auto* feedback = &container->read(core::feedback::appFeedbackProvider.notifier());
  const auto onError = [alive, feedback](const core::feedback::CaughtFailure& failure) {
    if (alive) {
      core::feedback::postFailure(*feedback, failure);
    }
  };
  const auto onChanged = [alive, &notifier] {
    if (alive) {
      notifier.notifyStateChanged();
    }
  };
  // The run handle is read from the notifier again because the copy in state was taken before
  // startProcessing() and cannot show what that call set.
  OcrRecognitionService service(container, alive, state.uiOptions, state.continueOnError, state.preserveOrder, onError,
                                onChanged, notifier.state().run);
  // The single path passes no progress callback, so its one step is written by hand: completed 1,
  // progress 1.0.
  if (state.images.size() == 1) {
    co_await service.recognizeSingle(state.images.front());
    if (alive) {
      notifier.updateProgress(1, 1.0);
    }
  } else {
    // The two values swap places here: the service reports (progress, completed), updateProgress()
    // takes (completed, progress). A report of (0.5, 2) is passed on as (2, 0.5). Both are
    // numbers, so a mix-up would still compile.
    const auto onProgress = [alive, &notifier](double progress, int completed) {
      if (alive) {
        notifier.updateProgress(completed, progress);
      }
    };
    co_await service.recognizeBatch(state.images, onProgress);
  }
  if (alive) {
    notifier.endProcessing();
  }
}

QCoro::Task<> UnifiedRecognitionPage::pickFiles() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto pickers = container->read(ocrFilePickersProvider);
  // An unset picker callback counts as an empty choice and ends the action without a message.
  const QStringList paths = pickers.pickFiles ? pickers.pickFiles(this) : QStringList();
  if (paths.isEmpty()) {
    co_return;
  }
  // Taken before the await, because the page can be destroyed while the files are read. The
  // coroutine frame lives on, so self has to be tested before any member is used.
  QPointer<UnifiedRecognitionPage> self(this);
  OcrCollectedImages items;
  std::exception_ptr failure;
  try {
    items = co_await FileHelper::itemsOfPicked(paths);
  } catch (...) {
    // The exception is only stored here: reporting it needs the page, and whether that still
    // exists is checked first.
    failure = std::current_exception();
  }
  if (!self) {
    co_return;
  }
  if (failure) {
    // A chosen file that cannot be read is named with its cause; any other failure by its public text.
    const auto caught = core::feedback::caughtFailure(this, failure);
    if (auto* container = scope()) {
      core::feedback::postFailure(container->read(core::feedback::appFeedbackProvider.notifier()),
                                  caught.told(text("plugin_manager.image.select_failed", "选择图片失败：{error}",
                                                   {{QStringLiteral("error"), caught.text}})));
    }
    co_return;
  }
  // Unlike the folder and drop routes, a pick posts no success message; only the warning about
  // left-out files can appear.
  addImages(items.items);
  warnLeftOut(items);
}

QCoro::Task<> UnifiedRecognitionPage::pickFolder() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto pickers = container->read(ocrFilePickersProvider);
  const auto folder = pickers.pickFolder ? pickers.pickFolder(this) : std::nullopt;
  if (!folder) {
    co_return;
  }
  QPointer<UnifiedRecognitionPage> self(this);
  OcrCollectedImages items;
  std::exception_ptr failure;
  try {
    items = co_await FileHelper::scanDirectory(*folder);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    co_return;
  }
  if (failure) {
    // The message already carries the cause, so it is posted as explainsItself instead of the
    // default form, bare.
    showError(text("plugin_manager.image.select_folder_failed", "选择文件夹失败：{error}",
                   {{QStringLiteral("error"), core::services::publicErrorMessage(failure)}}), core::feedback::AppFeedbackMessageForm::explainsItself);
    co_return;
  }
  // "No images" is said only when nothing was left out either. A folder holding just two truncated
  // pictures goes on to the warning, which names them.
  if (items.items.empty() && items.cutShort.isEmpty() && items.skipped.empty()) {
    showError(text("plugin_manager.image.folder_no_images", "文件夹中没有可识别的图片"));
    co_return;
  }
  addImages(items.items);
  // One message at most: with five images added and one skipped, only the warning about the
  // skipped one appears.
  if (!warnLeftOut(items)) showAddedImages(static_cast<int>(items.items.size()));
}

// The list is taken by value so that it belongs to the coroutine frame and does not depend on the
// caller once the coroutine suspends.
QCoro::Task<> UnifiedRecognitionPage::handleDroppedFiles(QStringList paths) {
  QPointer<UnifiedRecognitionPage> self(this);
  OcrCollectedImages items;
  std::exception_ptr failure;
  try {
    items = co_await FileHelper::handleDroppedFiles(std::move(paths));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    co_return;
  }
  if (failure) {
    showError(text("plugin_manager.image.process_files_failed", "处理文件失败：{error}",
                   {{QStringLiteral("error"), core::services::publicErrorMessage(failure)}}), core::feedback::AppFeedbackMessageForm::explainsItself);
    co_return;
  }
  // A drop that yields nothing at all is ignored silently, where an empty folder gets an error.
  if (items.items.empty() && items.cutShort.isEmpty() && items.skipped.empty()) {
    co_return;
  }
  addImages(items.items);
  if (!warnLeftOut(items)) showAddedImages(static_cast<int>(items.items.size()));
}

bool UnifiedRecognitionPage::warnLeftOut(const OcrCollectedImages& collected) {
  QStringList parts;
  // cutShort holds paths and is shown by bare file names; skipped holds errors, each turned into
  // its own text. Three of the first and one of the second give two lines in one warning.
  if (!collected.cutShort.isEmpty()) {
    QStringList names;
    for (const QString& path : collected.cutShort) names.append(QFileInfo(path).fileName());
    parts.append(text("plugin_manager.image.cut_short_skipped", "{count} 张图片数据不完整（文件被截断或没有完整保存），未添加：{files}",
                      {{QStringLiteral("count"), static_cast<int>(collected.cutShort.size())},
                       {QStringLiteral("files"), names.join(QStringLiteral(", "))}}));
  }
  if (!collected.skipped.empty()) {
    QStringList causes;
    for (const auto& error : collected.skipped) causes.append(core::feedback::localFailureText(table_, error));
    parts.append(text("plugin_manager.image.unreadable_skipped", "{count} 个文件无法读取，未添加：{files}",
                      {{QStringLiteral("count"), static_cast<int>(collected.skipped.size())},
                       {QStringLiteral("files"), causes.join(QStringLiteral("；"))}}));
  }
  if (parts.isEmpty()) return false;
  if (auto* container = scope()) {
    container->read(core::feedback::appFeedbackProvider.notifier()).warning(parts.join(QLatin1Char('\n')));
  }
  // True means that something was left out, even if no scope was there to show the warning, so
  // callers still hold back their success message.
  return true;
}

void UnifiedRecognitionPage::addImages(const std::vector<ImageItemPtr>& items) {
  if (auto* container = scope()) {
    container->read(batchRecognitionProvider.notifier()).addImages(items);
  }
}

void UnifiedRecognitionPage::showAddedImages(int count) {
  // The number found, before paths already listed are dropped.
  showSuccess(text("plugin_manager.image.images_added", "已添加 {count} 张图片", {{QStringLiteral("count"), count}}));
}

void UnifiedRecognitionPage::showError(const QString& message, core::feedback::AppFeedbackMessageForm form) {
  if (auto* container = scope()) {
    container->read(core::feedback::appFeedbackProvider.notifier()).error(form, message);
  }
}

void UnifiedRecognitionPage::showSuccess(const QString& message) {
  if (auto* container = scope()) {
    container->read(core::feedback::appFeedbackProvider.notifier()).success(message);
  }
}

}  // namespace features::plugin_manager

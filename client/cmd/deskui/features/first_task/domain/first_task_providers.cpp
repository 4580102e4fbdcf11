/*
 * Publishes the first-task progress held by the preferences and records milestones in it. Building
 * the controller loads the saved flags; each mark passes a member function pointer to one shared
 * coroutine, which runs the write and publishes the progress it returns. Errors of the load leave
 * through the build task, while errors of a write end in the log.
 */
#include "features/first_task/domain/first_task_providers.h"

#include "core/log/log.h"

namespace features::first_task {

QCoro::Task<FirstTaskProgress> FirstTaskProgressController::build() {
  const auto preferences = ref().watch(firstTaskPreferencesProvider);
  co_return co_await preferences->load();
}

QCoro::Task<void> FirstTaskProgressController::update(Operation operation, QString failureText) {
  // Taken before the first suspension, so that after the write it tells whether this controller
  // may still publish.
  auto alive = token();
  const auto preferences = ref().read(firstTaskPreferencesProvider);
  try {
    // The local shared pointer keeps the preferences object in existence until the awaited call
    // has ended.
    auto next = co_await ((*preferences).*operation)();
    if (alive.isAlive()) {
      setState(core::state::AsyncValue<FirstTaskProgress>::data(next));
    }
  } catch (const std::exception& e) {
    core::log::Log::w(failureText, core::log::LogError::of(e), true);
  } catch (...) {
    // Covers exceptions not derived from std::exception, which would otherwise reach whoever
    // awaits the mark.
    core::log::Log::w(failureText, core::log::LogError::of(std::current_exception()), true);
  }
}

QCoro::Task<void> FirstTaskProgressController::markImportSubmitted() {
  return update(&FirstTaskPreferences::markImportSubmitted, QStringLiteral("保存首次资料提交进度失败"));
}
QCoro::Task<void> FirstTaskProgressController::markSearchSucceeded() {
  return update(&FirstTaskPreferences::markSearchSucceeded, QStringLiteral("保存首次搜索进度失败"));
}
QCoro::Task<void> FirstTaskProgressController::markAiAnswerSucceeded() {
  return update(&FirstTaskPreferences::markAiAnswerSucceeded, QStringLiteral("保存首次 AI 回答进度失败"));
}
QCoro::Task<void> FirstTaskProgressController::markResultSaved() {
  return update(&FirstTaskPreferences::markResultSaved, QStringLiteral("保存首次结果文件进度失败"));
}

FirstTaskProgress firstTaskProgressOrNone(const core::state::AsyncValue<FirstTaskProgress>& value) {
  // A failed load keeps an older value beside the error; the page still shows none then.
  if (value.isLoading() || value.hasError() || !value.hasValue()) {
    // All four flags are false here, so stage() gives importFiles and completedCount() gives 0.
    return {};
  }
  return *value.valueOrNone();
}

}  // namespace features::first_task

namespace features::first_task {

const core::state::Provider<std::shared_ptr<FirstTaskPreferences>> firstTaskPreferencesProvider(
    [](core::state::Ref&) -> std::shared_ptr<FirstTaskPreferences> {
      return std::make_shared<SharedPreferencesFirstTaskPreferences>();
    },
    {.name = "firstTaskPreferencesProvider"});

const core::state::AsyncNotifierProvider<FirstTaskProgressController> firstTaskProgressControllerProvider(
    {.name = "firstTaskProgressControllerProvider"});

}  // namespace features::first_task

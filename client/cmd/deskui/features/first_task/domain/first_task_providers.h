#pragma once

// The published first-task progress. Other areas record milestones through the controller:
//   container.read(firstTaskProgressControllerProvider.notifier()).markSearchSucceeded();
// A mark never fails for its caller: a failed write is logged and the progress stays.

#include "core/state/state.h"
#include "features/first_task/data/first_task_preferences.h"
#include "features/first_task/domain/first_task_progress.h"

#include <memory>

namespace features::first_task {

extern const core::state::Provider<std::shared_ptr<FirstTaskPreferences>> firstTaskPreferencesProvider;

class FirstTaskProgressController final : public core::state::AsyncNotifier<FirstTaskProgress> {
 public:
  QCoro::Task<FirstTaskProgress> build() override;

  // Marks are not queued: two in flight run side by side and the one that ends last publishes.
  QCoro::Task<void> markImportSubmitted();
  QCoro::Task<void> markSearchSucceeded();
  QCoro::Task<void> markAiAnswerSucceeded();
  QCoro::Task<void> markResultSaved();

 private:
  using Operation = QCoro::Task<FirstTaskProgress> (FirstTaskPreferences::*)();
  QCoro::Task<void> update(Operation operation, QString failureText);
};

extern const core::state::AsyncNotifierProvider<FirstTaskProgressController> firstTaskProgressControllerProvider;

// The flags the home page shows: the progress, or all false while it loads or failed.
[[nodiscard]] FirstTaskProgress firstTaskProgressOrNone(const core::state::AsyncValue<FirstTaskProgress>& value);

}  // namespace features::first_task

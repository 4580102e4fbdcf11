#pragma once

// The state of the lifecycle hooks that the settings page follows.

#include "core/state/state.h"
#include "features/agent/domain/capabilities/lifecycle_hook_gateway.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

struct LifecycleHookState final {
  // A load or a save is under way.
  bool loading = false;
  QList<LifecycleHookHandler> handlers;
  QList<LifecycleHookConfig> configs;
  QList<LifecycleHookAuditRecord> audits;
  bool hasMoreAudits = false;
  std::optional<QString> error;
  bool operator==(const LifecycleHookState&) const = default;
};

class LifecycleHookNotifier final : public core::state::Notifier<LifecycleHookState> {
 public:
  LifecycleHookState build() override;

  // The three lists at once; never fails: the first failure keeps the lists with the error.
  QCoro::Task<void> load();
  // The state is not touched; failures are raised.
  QCoro::Task<LifecycleHookConfigPreview> preview(LifecycleHookConfigDraft draft);
  // Saves the sealed configuration under a new request id, then reloads; a failure is recorded
  // in the state and raised.
  QCoro::Task<void> save(LifecycleHookConfigPreview preview);

 private:
  [[nodiscard]] QString nextSaveRequestId();

  LifecycleHookGateway* gateway_ = nullptr;
  qint64 lastSaveMicros_ = 0;
};

extern const core::state::NotifierProvider<LifecycleHookNotifier> lifecycleHookProvider;

}  // namespace features::agent

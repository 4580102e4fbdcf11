#pragma once

// A plugin's runtime status as the node agent holds it, one store per worker type
// (core/state/record_store.h), through which its device preference is written. What the runtime
// status providers read is offered to it, so that a preference is set on the status as read, one
// write after the other, and a read that started before a write's answer never lands over it.

#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/plugins/domain/plugin_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace features::plugin_manager {

// The node agent did not take the preference: its answer's message (empty when it gave none).
class DevicePreferenceRefused final : public std::runtime_error {
 public:
  explicit DevicePreferenceRefused(QString message)
      : std::runtime_error("device preference refused"), message_(std::move(message)) {}
  [[nodiscard]] const QString& message() const { return message_; }

 private:
  QString message_;
};

// A change sends the preference the user chose, and restarts the worker when the run status the
// change carries (the page's, from the status watch) says it runs, so that the preference takes
// effect at once. The answer is the status with
// the preference the node agent says is now in force. A write that failed may have been taken past
// its deadline: the status is read again after it.
class PluginRuntimeStore final : public core::state::RecordStore<PluginRuntimeStatus> {
 public:
  explicit PluginRuntimeStore(WorkerType workerType) : workerType_(workerType) {}

  // The message of the node agent's last answer that took a preference; empty when it had none.
  [[nodiscard]] QString answerText() const { return *answerText_; }

 protected:
  QCoro::Task<PluginRuntimeStatus> readRecord() override;
  QCoro::Task<PluginRuntimeStatus> writeRecord(PluginRuntimeStatus status) override;
  // The preference is what was asked; the run state and the device are the node agent's.
  [[nodiscard]] bool holds(const PluginRuntimeStatus& asked, const PluginRuntimeStatus& answer) const override {
    return asked.devicePreference == answer.devicePreference;
  }
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  // Watches its gateway, so that the store lives where a scope gives its own.
  [[nodiscard]] std::optional<QString> recordScope() override;

 private:
  WorkerType workerType_;
  std::shared_ptr<QString> answerText_ = std::make_shared<QString>();
};

extern const core::state::Family<core::state::NotifierProvider<PluginRuntimeStore>, WorkerType> pluginRuntimeStoreProvider;

// The status a page shows while its provider read one: the store's (the preference on its way
// included) once it holds one, else what the provider read.
[[nodiscard]] std::optional<PluginRuntimeStatus> shownRuntimeStatus(const core::state::RecordState<PluginRuntimeStatus>& store,
                                                                    const std::optional<PluginRuntimeStatus>& read);

}  // namespace features::plugin_manager

/*
 * Runs the edit cycle as coroutines that ask the client source again for each request. A coroutine
 * sets its busy flag, emits changed(), awaits the call and checks a QPointer before it touches a
 * member, because the tab may be destroyed during the wait. Exceptions are stored in the catch
 * block and handled after it. A load failure ends up in the error text, while save and reset
 * report through the feedback callback.
 */
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_tab_state.h"

#include <QPointer>
#include <grpcpp/support/status.h>

#include "core/services/state_error.h"

namespace features::plugin_manager::analysis {

ConfigTabState::ConfigTabState(ClientSource client, Feedback feedback, FailureText failureText, QObject* parent)
    : QObject(parent), client_(std::move(client)), feedback_(std::move(feedback)), failureText_(std::move(failureText)) {}

// An empty source and a null client both end in a StateError, thrown inside the callers' try
// blocks and so handled like a failed request.
std::shared_ptr<const AnalysisConfigServiceClient> ConfigTabState::requireClient() const {
  auto client = client_ ? client_() : nullptr;
  if (!client) {
    throw core::services::StateError(QString::fromUtf8(kAnalysisConfigUnavailable));
  }
  return client;
}

void ConfigTabState::replaceWorking(const std::optional<AnalysisRuntimeConfig>& config) {
  // A copy by value: editing the working copy never touches the loaded configuration.
  working_ = config;
  ++workingGeneration_;
}

QCoro::Task<> ConfigTabState::load() {
  QPointer self(this);
  loading_ = true;
  error_.reset();
  emit changed();
  std::exception_ptr failure;
  try {
    const auto client = requireClient();
    auto snapshot = co_await client->getRuntimeConfig(analysisDeadline(std::chrono::milliseconds(kLoadDeadline)));
    if (!self) {
      co_return;
    }
    loaded_ = std::move(snapshot.config);
    replaceWorking(loaded_);
    lastUpdate_ = snapshot.updatedAt;
    loading_ = false;
    unsaved_ = false;
    emit changed();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    co_return;
  }
  // Only the error text changes here: loaded_ and working_ keep their earlier values.
  error_ = failureText_(failure);
  loading_ = false;
  emit changed();
}

QCoro::Task<> ConfigTabState::save() {
  if (!working_ || saving_) {
    co_return;
  }
  QPointer self(this);
  saving_ = true;
  emit changed();
  // An edit during the wait moves the counter, say from 3 to 4. The answer then updates loaded_
  // but leaves working_ and the unsaved flag alone.
  const int editsAtStart = edits_;
  std::exception_ptr failure;
  try {
    const auto client = requireClient();
    auto stored = co_await client->updateRuntimeConfig(*working_, false,
                                                       analysisDeadline(std::chrono::milliseconds(kSaveDeadline)));
    if (!self) {
      co_return;
    }
    loaded_ = std::move(stored);
    if (edits_ == editsAtStart) {
      replaceWorking(loaded_);
      unsaved_ = false;
    }
    saving_ = false;
    emit changed();
    feedback_(Outcome::saved, {});
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    co_return;
  }
  // A passed deadline does not tell whether the server stored the configuration, so it has its own
  // outcome, sent without failure text.
  bool timedOut = false;
  try {
    std::rethrow_exception(failure);
  } catch (const core::services::GrpcStatusError& error) {
    timedOut = error.code() == grpc::StatusCode::DEADLINE_EXCEEDED;
  } catch (...) {
  }
  saving_ = false;
  emit changed();
  feedback_(timedOut ? Outcome::saveTimedOut : Outcome::saveFailed, timedOut ? QString() : failureText_(failure));
}

void ConfigTabState::discard() {
  replaceWorking(loaded_);
  unsaved_ = false;
  emit changed();
}

QCoro::Task<> ConfigTabState::reset(bool resetModels, bool resetRuntimeCache) {
  if (saving_) {
    co_return;
  }
  QPointer self(this);
  saving_ = true;
  emit changed();
  std::exception_ptr failure;
  try {
    const auto client = requireClient();
    co_await client->resetRuntimeConfig(resetModels, resetRuntimeCache,
                                        analysisDeadline(std::chrono::milliseconds(kResetDeadline)));
    if (!self) {
      co_return;
    }
    feedback_(Outcome::reset, {});
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    co_return;
  }
  if (failure) {
    feedback_(Outcome::resetFailed, failureText_(failure));
  } else {
    // saving_ stays on during the reload, so save() and another reset() return at once until the
    // new configuration has arrived or failed to load.
    co_await load();
    if (!self) {
      co_return;
    }
  }
  saving_ = false;
  emit changed();
}

void ConfigTabState::updateConfig(const std::function<void(AnalysisRuntimeConfig&)>& mutation) {
  if (!working_) {
    return;
  }
  mutation(*working_);
  ++edits_;
  unsaved_ = true;
  emit changed();
}

}  // namespace features::plugin_manager::analysis

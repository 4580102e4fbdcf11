#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_tab_state.h"

#include <QPointer>
#include <grpcpp/support/status.h>

#include "core/services/state_error.h"
#include "features/plugins/data/analysis/analysis_clients.h"

namespace features::plugin_manager::analysis {

ConfigTabState::ConfigTabState(ClientSource client, Feedback feedback, FailureText failureText, QObject* parent)
    : QObject(parent), client_(std::move(client)), feedback_(std::move(feedback)), failureText_(std::move(failureText)) {}

std::shared_ptr<const AnalysisConfigServiceClient> ConfigTabState::requireClient() const {
  auto client = client_ ? client_() : nullptr;
  if (!client) {
    throw core::services::StateError(QString::fromUtf8(kAnalysisConfigUnavailable));
  }
  return client;
}

void ConfigTabState::replaceWorking(const std::optional<analysis_pb::RuntimeConfig>& config) {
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
    const auto response =
        co_await client->getRuntimeConfig({}, analysisDeadline(std::chrono::milliseconds(kLoadDeadline)));
    if (!self) {
      co_return;
    }
    analysisResponseChecked(response);
    loaded_ = response.config();
    replaceWorking(loaded_);
    lastUpdate_ = response.updated_at();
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
  const int editsAtStart = edits_;
  std::exception_ptr failure;
  try {
    const auto client = requireClient();
    analysis_pb::UpdateRuntimeConfigRequest request;
    *request.mutable_config() = *working_;
    request.set_full_replace(false);
    const auto response =
        co_await client->updateRuntimeConfig(std::move(request), analysisDeadline(std::chrono::milliseconds(kSaveDeadline)));
    if (!self) {
      co_return;
    }
    analysisResponseChecked(response);
    loaded_ = response.config();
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
    analysis_pb::ResetRuntimeConfigRequest request;
    request.set_reset_models(resetModels);
    request.set_reset_runtime_cache(resetRuntimeCache);
    const auto response =
        co_await client->resetRuntimeConfig(std::move(request), analysisDeadline(std::chrono::milliseconds(kResetDeadline)));
    if (!self) {
      co_return;
    }
    analysisResponseChecked(response);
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
    co_await load();
    if (!self) {
      co_return;
    }
  }
  saving_ = false;
  emit changed();
}

void ConfigTabState::updateConfig(const std::function<void(analysis_pb::RuntimeConfig&)>& mutation) {
  if (!working_) {
    return;
  }
  mutation(*working_);
  ++edits_;
  unsaved_ = true;
  emit changed();
}

}  // namespace features::plugin_manager::analysis

/*
 * Moves the hook state between loading, loaded and failed, replacing the whole state value at each
 * step. A load asks the gateway for three lists and publishes them together. A save sends the
 * sealed configuration and then runs a load, so the lists on show are the node agent's. build()
 * reads the gateway pointer and has to run before the other methods use it.
 */
#include "features/agent/domain/capabilities/lifecycle_hooks.h"

#include "core/async/clock.h"
#include "core/services/public_failure.h"

#include <algorithm>

namespace features::agent {

namespace {

// Keeps the old lists on show, but drops the last error and the more-audits flag.
LifecycleHookState loadingFrom(const LifecycleHookState& state) {
  return LifecycleHookState{true, state.handlers, state.configs, state.audits, false, std::nullopt};
}

LifecycleHookState failedFrom(const LifecycleHookState& before, const std::exception_ptr& error) {
  return LifecycleHookState{false,  before.handlers, before.configs, before.audits, false,
                            core::services::publicErrorMessage(error)};
}

}  // namespace

LifecycleHookState LifecycleHookNotifier::build() {
  gateway_ = ref().read(lifecycleHookGatewayProvider);
  return LifecycleHookState{};
}

QCoro::Task<void> LifecycleHookNotifier::load() {
  // Taken before the first suspension: the notifier may be gone when a call answers, so the state
  // is touched only after asking this token.
  auto alive = token();
  const LifecycleHookState before = state();
  setState(loadingFrom(before));
  try {
    // QCoro tasks start when they are created, so the three requests overlap although they are
    // awaited in turn.
    auto handlersCall = gateway_->listHandlers();
    auto configsCall = gateway_->listConfigs();
    auto auditsCall = gateway_->listAudits();
    auto handlers = co_await std::move(handlersCall);
    auto configs = co_await std::move(configsCall);
    auto audits = co_await std::move(auditsCall);
    if (alive.isAlive()) {
      setState(LifecycleHookState{false, std::move(handlers), std::move(configs), std::move(audits.records),
                                  audits.hasMore, std::nullopt});
    }
  } catch (...) {
    if (alive.isAlive()) setState(failedFrom(before, std::current_exception()));
  }
}

QCoro::Task<LifecycleHookConfigPreview> LifecycleHookNotifier::preview(LifecycleHookConfigDraft draft) {
  co_return co_await gateway_->preview(std::move(draft));
}

QString LifecycleHookNotifier::nextSaveRequestId() {
  // Every save gets an id of its own, even two within one clock tick.
  const qint64 now = core::async::now().toMSecsSinceEpoch() * 1000;
  // Strictly rising even when the clock stands still or steps back: if the last id ended in 123000
  // and now gives 123000 again, this one ends in 123001.
  lastSaveMicros_ = std::max(now, lastSaveMicros_ + 1);
  return QStringLiteral("hook-save-") + QString::number(lastSaveMicros_);
}

QCoro::Task<void> LifecycleHookNotifier::save(LifecycleHookConfigPreview preview) {
  auto alive = token();
  const LifecycleHookState before = state();
  setState(loadingFrom(before));
  try {
    (void)co_await gateway_->save(nextSaveRequestId(), std::move(preview.sealedConfig));
  } catch (...) {
    if (alive.isAlive()) setState(failedFrom(before, std::current_exception()));
    throw;
  }
  // If this reload fails, the error is only recorded in the state and save() still completes
  // normally.
  if (alive.isAlive()) co_await load();
}

}  // namespace features::agent

namespace features::agent {

const core::state::NotifierProvider<LifecycleHookNotifier> lifecycleHookProvider({.name = "lifecycleHookProvider"});

}  // namespace features::agent

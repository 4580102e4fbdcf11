/*
 * Turns the node agent's connection state into what the status bar shows: first a phase, then that
 * phase's icon, colour role and label. The model runs phaseOf in its constructor and in setState
 * and keeps only the resulting phase, which its later answers read. Its retry is a coroutine
 * around the caller's action, with a flag held across the wait to keep a second run out.
 */
#include "features/shell/domain/connection_presentation.h"

#include "core/connection/node_agent_reconnect_scheduler.h"
#include "features/shell/domain/shell_text.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace features::shell {

using core::connection::NodeAgentConnectionState;
using core::connection::NodeAgentConnectionStatus;

// Taken from the scheduler's own default delays, so phaseOf's limit follows that list when its
// length changes.
int reconnectScheduleLength() {
  static const int length =
      static_cast<int>(core::connection::NodeAgentReconnectScheduler::defaultDelays().size());
  return length;
}

ConnectionPresentationPhase phaseOf(const NodeAgentConnectionState& state, int scheduleLength) {
  switch (state.status) {
    case NodeAgentConnectionStatus::connected:
      return ConnectionPresentationPhase::online;
    case NodeAgentConnectionStatus::disconnected:
      return ConnectionPresentationPhase::offline;
    case NodeAgentConnectionStatus::connecting:
      return ConnectionPresentationPhase::reconnecting;
    case NodeAgentConnectionStatus::error:
      // With a schedule of 6, attempts 1 to 5 read as reconnecting, while 0, negative values and 6
      // or more read as failed.
      if (state.attempt <= 0 || state.attempt >= scheduleLength) {
        return ConnectionPresentationPhase::failed;
      }
      return ConnectionPresentationPhase::reconnecting;
  }
  return ConnectionPresentationPhase::offline;
}

ConnectionPhasePresentation presentationOf(ConnectionPresentationPhase phase) {
  switch (phase) {
    case ConnectionPresentationPhase::online:
      return {QStringLiteral("check_circle_outline"), StatusColorRole::success, QStringLiteral("status_bar.connected"),
              QStringLiteral("Connected")};
    case ConnectionPresentationPhase::offline:
      return {QStringLiteral("cloud_off"), StatusColorRole::error, QStringLiteral("status_bar.disconnected"),
              QStringLiteral("Disconnected")};
    case ConnectionPresentationPhase::reconnecting:
      return {QStringLiteral("sync"), StatusColorRole::warning, QStringLiteral("status_bar.reconnecting"),
              QStringLiteral("Reconnecting to local service")};
    case ConnectionPresentationPhase::failed:
      return {QStringLiteral("error_outline"), StatusColorRole::error, QStringLiteral("status_bar.connection_failed"),
              QStringLiteral("Connection failed")};
  }
  return {};
}

// phase_ is declared before announce_, so it is already set when announce_ is worked out from it.
ConnectionIndicatorModel::ConnectionIndicatorModel(const NodeAgentConnectionState& initial, RetryAction onRetry)
    : phase_(phaseOf(initial)),
      announce_(phase_ != ConnectionPresentationPhase::online),
      onRetry_(std::move(onRetry)) {}

bool ConnectionIndicatorModel::setState(const NodeAgentConnectionState& state) {
  const auto next = phaseOf(state);
  // Compares phases, not states: going from error attempt 2 to attempt 3 changes nothing on screen
  // and answers false.
  if (next == phase_) {
    return false;
  }
  phase_ = next;
  // Once the phase has changed, every later change is announced.
  announce_ = true;
  return true;
}

bool ConnectionIndicatorModel::retryAvailable() const {
  return static_cast<bool>(onRetry_) && phase_ != ConnectionPresentationPhase::online;
}

QCoro::Task<> ConnectionIndicatorModel::retry() {
  if (retrying_ || !onRetry_) {
    co_return;
  }
  // Set before the first suspension, so a call made while the action is pending returns at the
  // check above.
  retrying_ = true;
  if (onChanged) {
    onChanged();
  }
  // Taken before the wait, because the model may be destroyed during it; afterwards members are
  // touched only if the token still holds.
  const auto alive = lifetime_.token();
  std::exception_ptr failure;
  try {
    co_await onRetry_();
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive) {
    retrying_ = false;
    if (onChanged) {
      onChanged();
    }
  }
  // Rethrown from a local, so the awaiting caller gets the failure even when the model is gone.
  if (failure) {
    std::rethrow_exception(failure);
  }
}

QString ConnectionIndicatorModel::accessibleLabel() const {
  const auto p = presentationOf(phase_);
  return shellText(QStringLiteral("status_bar.connection_status"), QStringLiteral("Connection status: {status}"),
                   {{QStringLiteral("status"), shellText(p.labelKey, p.fallback)}});
}

QString percentFigure(std::optional<double> value) {
  if (!value.has_value() || std::isnan(*value)) {
    return QStringLiteral("--");
  }
  // Clamping comes before rounding, so 100.4 gives 100 and -3 gives 0; lround takes halves away
  // from zero, so 41.5 gives 42. NaN has to be caught earlier, since clamp would let it through.
  const auto whole = static_cast<int>(std::lround(std::clamp(*value, 0.0, 100.0)));
  return QString::number(whole) + QLatin1Char('%');
}

}  // namespace features::shell

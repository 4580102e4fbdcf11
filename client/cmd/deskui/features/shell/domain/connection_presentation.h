#pragma once

#include "core/async/lifetime.h"
#include "core/connection/node_agent_connection_state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace features::shell {

enum class ConnectionPresentationPhase { online, offline, reconnecting, failed };

// The number of attempts after which the reconnect schedule gives up for good.
[[nodiscard]] int reconnectScheduleLength();

// The phase the status bar presents for a connection state. An error with attempt 0 (a
// failed heartbeat before the first scheduled attempt) and an error left after the last
// scheduled attempt both read as failed: nothing retries on its own then, so the user must
// be offered the retry. An error between scheduled attempts reads as reconnecting.
[[nodiscard]] ConnectionPresentationPhase phaseOf(const core::connection::NodeAgentConnectionState& state,
                                                  int scheduleLength = reconnectScheduleLength());

// Colour roles of the status visual theme.
enum class StatusColorRole { success, warning, error, neutral, primary, tertiary };

struct ConnectionPhasePresentation final {
  QString icon;  // Material icon name
  StatusColorRole color;
  QString labelKey;
  QString fallback;
};
[[nodiscard]] ConnectionPhasePresentation presentationOf(ConnectionPresentationPhase phase);

// The connection indicator's own state: what it announces and whether a retry runs.
// Retry runs the action once at a time; the indicator may go away while it waits.
class ConnectionIndicatorModel final {
 public:
  using RetryAction = std::function<QCoro::Task<bool>()>;

  ConnectionIndicatorModel(const core::connection::NodeAgentConnectionState& initial, RetryAction onRetry);

  // A new state from the connector; answers whether the presented phase changed.
  bool setState(const core::connection::NodeAgentConnectionState& state);

  [[nodiscard]] ConnectionPresentationPhase phase() const { return phase_; }
  [[nodiscard]] bool announcesChanges() const { return announce_; }
  [[nodiscard]] bool isRetrying() const { return retrying_; }
  // A retry control shows when an action exists and the phase is not online.
  [[nodiscard]] bool retryAvailable() const;

  // Ignored while one runs or without an action. The action's failure is passed on after
  // retrying was cleared. onChanged (if set) hears of every change of retrying.
  QCoro::Task<> retry();
  std::function<void()> onChanged;

  // The indicator's accessible label: "Connection status: {status}".
  [[nodiscard]] QString accessibleLabel() const;

 private:
  ConnectionPresentationPhase phase_;
  bool announce_ = false;
  bool retrying_ = false;
  RetryAction onRetry_;
  core::async::Lifetime lifetime_;
};

// A CPU or memory figure as shown: clamped to 0 to 100, whole, with "%"; "--" without one.
[[nodiscard]] QString percentFigure(std::optional<double> value);

}  // namespace features::shell

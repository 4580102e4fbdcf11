#pragma once

// Brings the node agent back when it is lost while App runs. Its process ended: the supervisor
// starts it again and the connector connects anew (port file, channel, ping). Its process lives
// but the connector's reconnect schedule gave up: the supervisor restarts it, then the connector
// connects. A user's retry runs the same chain from its first step. Every start goes through the
// supervisor, so it is serialised with every other start, stop and update of the node agent.

#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "core/async/stream.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace core::connection {
class NodeAgentConnector;
}

namespace core::update {

class NodeAgentSupervisor;
class ProcessExitWatch;

enum class NodeAgentRecoveryPhase {
  idle,          // nothing under way
  reconnecting,  // the node agent's process runs; connecting to it again
  restarting,    // the supervisor is starting the node agent
  failed,        // the last run did not reach the node agent; a retry runs the chain again
};

// Why the last start of the node agent by the recovery failed; none after one that worked. The
// failure page says "disk full" for a data folder without room for the node agent's copy.
enum class NodeAgentStartFailure { none, diskFull, other };
[[nodiscard]] NodeAgentStartFailure lastNodeAgentStartFailure();
void setLastNodeAgentStartFailure(NodeAgentStartFailure failure);

class NodeAgentRecovery final {
 public:
  // Automatic runs in a row that do not reach the node agent; then only a retry runs the chain,
  // so a node agent that cannot start is not started again and again.
  static constexpr int kAutomaticRunLimit = 3;

  NodeAgentRecovery(NodeAgentSupervisor& supervisor, connection::NodeAgentConnector& connector);
  NodeAgentRecovery(const NodeAgentRecovery&) = delete;
  NodeAgentRecovery& operator=(const NodeAgentRecovery&) = delete;
  ~NodeAgentRecovery();

  // On the process-wide supervisor and connector; it lives until the process ends.
  [[nodiscard]] static NodeAgentRecovery& instance();

  // Follows the connector and the node agent's process from now on (the current state is looked
  // at in a later turn); later calls do nothing.
  void start();
  // The whole chain: start the node agent when none runs, re-read its port file and connect, and
  // wait for the reconnect schedule that follows; when that gives up while the process lives,
  // restart it and connect again. True once connected. A run under way is shared, automatic or
  // not; a retry during its wait makes the connector try again at once.
  QCoro::Task<bool> retry();

  [[nodiscard]] NodeAgentRecoveryPhase phase() const { return phase_; }
  // Every change of phase, delivered in a later turn.
  [[nodiscard]] async::Stream<NodeAgentRecoveryPhase> phaseStream() const { return phases_.stream(); }
  // The node agent process whose end is being watched; none while none is.
  [[nodiscard]] std::optional<qint64> watchedProcess() const;

 private:
  void lookAtConnection();
  void watchProcess();
  void processEnded();
  void runAutomatically(bool restartFirst, const char* reason);
  QCoro::Task<bool> runChain(bool restartFirst);
  QCoro::Task<bool> startAndConnect(bool restart);
  // True once connected, false once the connector's schedule gave up.
  QCoro::Task<bool> connectionOutcome();
  void setPhase(NodeAgentRecoveryPhase phase);
  [[nodiscard]] std::optional<qint64> runningAgent() const;

  NodeAgentSupervisor* supervisor_;
  connection::NodeAgentConnector* connector_;
  bool started_ = false;
  NodeAgentRecoveryPhase phase_ = NodeAgentRecoveryPhase::idle;
  int automaticRuns_ = 0;
  async::SingleFlight<bool> flight_;
  std::shared_ptr<async::Completer<bool>> outcome_;
  std::unique_ptr<ProcessExitWatch> watch_;
  async::Subscription connection_;
  async::BroadcastStream<NodeAgentRecoveryPhase> phases_{async::Delivery::Async};
  async::Lifetime lifetime_;
};

}  // namespace core::update

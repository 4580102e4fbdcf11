#include "core/update/node_agent_recovery.h"

#include "core/async/event_loop.h"
#include "core/connection/node_agent_connector.h"
#include "core/log/log.h"
#include "core/update/node_agent_supervisor.h"
#include "core/update/process_exit_watch.h"
#include "core/update/update_errors.h"

#include <exception>
#include <utility>

namespace core::update {

namespace {
NodeAgentStartFailure& lastStartFailureSlot() {
  static NodeAgentStartFailure failure = NodeAgentStartFailure::none;
  return failure;
}
}  // namespace

NodeAgentStartFailure lastNodeAgentStartFailure() { return lastStartFailureSlot(); }
void setLastNodeAgentStartFailure(NodeAgentStartFailure failure) { lastStartFailureSlot() = failure; }

namespace {

using connection::NodeAgentConnectionStatus;

const log::TaggedLogger& logger() {
  static const log::TaggedLogger instance(QStringLiteral("NodeAgentRecovery"));
  return instance;
}

}  // namespace

NodeAgentRecovery::NodeAgentRecovery(NodeAgentSupervisor& supervisor, connection::NodeAgentConnector& connector)
    : supervisor_(&supervisor), connector_(&connector) {}

NodeAgentRecovery::~NodeAgentRecovery() { lifetime_.end(); }

NodeAgentRecovery& NodeAgentRecovery::instance() {
  static auto* recovery =
      new NodeAgentRecovery(NodeAgentSupervisor::instance(), connection::NodeAgentConnector::instance());
  return *recovery;
}

std::optional<qint64> NodeAgentRecovery::watchedProcess() const {
  return watch_ && watch_->isWatching() ? std::optional<qint64>(watch_->pid()) : std::nullopt;
}

void NodeAgentRecovery::start() {
  if (started_) {
    return;
  }
  started_ = true;
  const auto alive = lifetime_.token();
  // The state is read from the connector when a change arrives: the delivered one may be stale.
  connection_ = connector_->connectionStateStream().listen([this, alive](const connection::NodeAgentConnectionState&) {
    if (alive) {
      lookAtConnection();
    }
  });
  async::post([this, alive] {
    if (alive) {
      lookAtConnection();
    }
  });
}

std::optional<qint64> NodeAgentRecovery::runningAgent() const {
  try {
    return supervisor_->runningProcessId();
  } catch (const std::exception&) {
    return std::nullopt;  // no data directory: no node agent can run
  }
}

void NodeAgentRecovery::lookAtConnection() {
  const auto status = connector_->state().status;
  const bool gaveUp = status == NodeAgentConnectionStatus::error && !connector_->isReconnecting();
  if (outcome_ && (status == NodeAgentConnectionStatus::connected || gaveUp)) {
    // The run under way waits for this outcome and decides itself.
    std::exchange(outcome_, nullptr)->complete(status == NodeAgentConnectionStatus::connected);
    return;
  }
  if (status == NodeAgentConnectionStatus::connected) {
    if (!flight_.isPending()) {
      automaticRuns_ = 0;
      setPhase(NodeAgentRecoveryPhase::idle);
    }
    watchProcess();
    return;
  }
  if (status != NodeAgentConnectionStatus::error) {
    return;
  }
  if (gaveUp) {
    // The schedule re-read the port file at every attempt and gave up: what runs does not answer.
    runAutomatically(true, "重连计划已用尽，重新启动 Node Agent");
  } else if (!runningAgent()) {
    runAutomatically(false, "连接失败且 Node Agent 进程不在运行，重新启动");
  }
}

void NodeAgentRecovery::watchProcess() {
  const auto pid = runningAgent();
  if (!pid) {
    watch_.reset();
    return;
  }
  if (watch_ && watch_->pid() == *pid) {
    return;
  }
  const auto alive = lifetime_.token();
  watch_ = std::make_unique<ProcessExitWatch>(*pid, [this, alive] {
    if (alive) {
      processEnded();
    }
  });
  if (watch_->isWatching()) {
    logger().i(QStringLiteral("关注 Node Agent 进程: pid=") + QString::number(*pid));
  }
}

void NodeAgentRecovery::processEnded() {
  watch_.reset();
  runAutomatically(false, "Node Agent 进程已退出，重新启动");
}

void NodeAgentRecovery::runAutomatically(bool restartFirst, const char* reason) {
  if (flight_.isPending() || supervisor_->stoppedOnPurpose() || automaticRuns_ >= kAutomaticRunLimit) {
    return;
  }
  ++automaticRuns_;
  logger().w(QString::fromUtf8(reason));
  (void)flight_.run([this, restartFirst] { return runChain(restartFirst); });
}

QCoro::Task<bool> NodeAgentRecovery::retry() {
  automaticRuns_ = 0;
  if (outcome_) {
    (void)connector_->reconnect();
  }
  return flight_.run([this] { return runChain(false); });
}

QCoro::Task<bool> NodeAgentRecovery::runChain(bool restartFirst) {
  const auto alive = lifetime_.token();
  bool connected = false;
  if (!restartFirst) {
    connected = co_await startAndConnect(false);
    if (!alive) {
      co_return false;
    }
  }
  // A live process that the whole schedule could not reach is replaced; one that could not be
  // started is not tried twice.
  if (!connected && runningAgent()) {
    connected = co_await startAndConnect(true);
    if (!alive) {
      co_return false;
    }
  }
  if (connected) {
    automaticRuns_ = 0;
    watchProcess();
  }
  setPhase(connected ? NodeAgentRecoveryPhase::idle : NodeAgentRecoveryPhase::failed);
  co_return connected;
}

QCoro::Task<bool> NodeAgentRecovery::startAndConnect(bool restart) {
  const auto alive = lifetime_.token();
  const bool agentRuns = runningAgent().has_value();
  setPhase(restart || !agentRuns ? NodeAgentRecoveryPhase::restarting : NodeAgentRecoveryPhase::reconnecting);
  std::exception_ptr failure;
  try {
    if (restart && agentRuns) {
      co_await supervisor_->restart();
    } else {
      co_await supervisor_->startIfNeeded();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) {
    co_return false;
  }
  if (failure) {
    logger().e(QStringLiteral("启动 Node Agent 失败"), log::LogError::of(failure));
    NodeAgentStartFailure kind = NodeAgentStartFailure::other;
    try {
      std::rethrow_exception(failure);
    } catch (const DiskFullError&) {
      kind = NodeAgentStartFailure::diskFull;
    } catch (...) {
    }
    setLastNodeAgentStartFailure(kind);
  } else {
    setLastNodeAgentStartFailure(NodeAgentStartFailure::none);
  }
  // Also after a failed start: a connection that still looks alive is checked, so nothing goes on
  // trusting a node agent that is gone.
  const bool connected = co_await connector_->reconnect();
  if (!alive) {
    co_return false;
  }
  if (connected || failure) {
    co_return connected;
  }
  // A node agent just started may publish its port a moment after its pid: the schedule's next
  // attempts read the port file again.
  co_return co_await connectionOutcome();
}

QCoro::Task<bool> NodeAgentRecovery::connectionOutcome() {
  const auto status = connector_->state().status;
  if (status == NodeAgentConnectionStatus::connected) {
    co_return true;
  }
  if (!connector_->isReconnecting()) {
    co_return false;
  }
  if (!outcome_) {
    outcome_ = std::make_shared<async::Completer<bool>>();
  }
  auto outcome = outcome_;
  try {
    co_return co_await outcome->wait();
  } catch (...) {
    co_return false;  // the recovery went first
  }
}

void NodeAgentRecovery::setPhase(NodeAgentRecoveryPhase phase) {
  if (phase == phase_) {
    return;
  }
  phase_ = phase;
  phases_.add(phase);
}

}  // namespace core::update

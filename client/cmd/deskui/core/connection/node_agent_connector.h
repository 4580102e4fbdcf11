#pragma once

// The one owner of the client's channel to the node agent: finds its port in the port file,
// checks it with a ping, publishes the connection state, keeps it checked with a heartbeat and
// drives the reconnect schedule when a check fails.

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "core/async/stream.h"
#include "core/connection/node_agent_channel.h"
#include "core/connection/node_agent_connection_state.h"
#include "core/connection/node_agent_diagnostic_snapshot.h"
#include "core/connection/node_agent_reconnect_scheduler.h"
#include "core/connection/rpc_stub.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace core::connection {

// The two small files that the node agent publishes in the data directory.
struct NodeAgentFiles final {
  // The port, 1..65535, or none; logs read failures when asked to.
  std::function<QCoro::Task<std::optional<int>>(bool logFailures)> readPort;
  // The machine id, or none.
  std::function<QCoro::Task<std::optional<QString>>()> readMachineId;
  // The running node agent's process id from its pid file, or none (no such reader: none).
  std::function<QCoro::Task<std::optional<qint64>>()> readProcessId;
  // Whether a process runs (none: a pid file is taken at its word).
  std::function<bool(qint64 pid)> processRuns;
  // Watches a process: `ended` runs once, in a later turn, when it ends; the handle ends the
  // watch (none: the process is not watched, only asked at each check).
  std::function<std::shared_ptr<void>(qint64 pid, std::function<void()> ended)> watchProcess;
  // Watches the pid file: `changed` runs when it may have changed (none: not watched).
  std::function<std::shared_ptr<void>(std::function<void()> changed)> watchProcessIdFile;
};

// The files of the client's data directory.
[[nodiscard]] NodeAgentFiles defaultNodeAgentFiles();
// The files of a given node-agent data directory ("node_agent/port", "node_agent/pid" and
// "machine_id" inside it).
[[nodiscard]] NodeAgentFiles nodeAgentFilesIn(const QString& dataDir);

inline constexpr char kNodeAgentNotInitialized[] = "NodeAgentConnector 未初始化，请先调用 initialize()";

class NodeAgentConnector final {
 public:
  static constexpr async::Duration kPingDeadline{2000};
  static constexpr async::Duration kCheckDeadline{3000};
  static constexpr async::Duration kHeartbeatPeriod{30000};

  // The process-wide connector, created on first use; it lives until the process ends.
  static NodeAgentConnector& instance();

  explicit NodeAgentConnector(NodeAgentFiles files,
                              std::vector<async::Duration> delays = NodeAgentReconnectScheduler::defaultDelays());
  NodeAgentConnector(const NodeAgentConnector&) = delete;
  NodeAgentConnector& operator=(const NodeAgentConnector&) = delete;
  ~NodeAgentConnector();

  // Process-wide endpoint: "localhost":20000 until a port file was read, then "127.0.0.1" and its port.
  [[nodiscard]] static QString host();
  [[nodiscard]] static int port();
  static void resetEndpointForTesting();

  // Completes when the first connect attempt has an outcome; does nothing once initialised.
  QCoro::Task<> initialize();
  // Re-reads the port file, rebuilds the channel and runs a fresh connect sequence; true when its
  // first attempt connected. Concurrent calls share one pending result.
  QCoro::Task<bool> reconnect();
  // Never fails and never changes the connection state.
  QCoro::Task<NodeAgentDiagnosticSnapshot> checkHealth();
  QCoro::Task<bool> isSameMachine();

  // Where every wrapper's calls find the current channel; each call takes it when it starts, so
  // no wrapper keeps talking to a channel that the connector replaced.
  // Throws services::StateError kNodeAgentNotInitialized while there is none.
  [[nodiscard]] ChannelProvider& channel();
  [[nodiscard]] bool hasChannel() const { return channel_.exists(); }
  // The connector's own stubs: no interceptor, no default options.
  [[nodiscard]] const RpcStub& healthClient();
  [[nodiscard]] const RpcStub& pluginManagementStatusClient();
  [[nodiscard]] const RpcStub& pluginManagementControlClient();
  [[nodiscard]] const RpcStub& pluginManagementMarketClient();

  [[nodiscard]] const NodeAgentConnectionState& state() const { return state_; }
  // Asynchronous broadcast: neither repeats the current state to a new listener nor drops repeats.
  [[nodiscard]] async::Stream<NodeAgentConnectionState> connectionStateStream() const { return states_.stream(); }
  [[nodiscard]] async::Stream<NodeAgentConnectionStatus> connectionStatusStream() const;
  // The node agent is back: the connection returned after it was lost, or a new node agent's
  // process answers (a new channel, a new pid in its pid file; without a pid to compare, a new
  // node id, at most once while the connection stays up). Counts every return since the first
  // connect; a watch that is not running starts again on it and a page reads again what it read
  // from the old one. A heartbeat that finds the same process serving is none.
  [[nodiscard]] std::uint64_t returns() const { return returns_; }
  [[nodiscard]] async::Stream<std::uint64_t> returnStream() const { return returnStream_.stream(); }
  // The node agent process App follows, numbered by App (1, 2, ...): what it raised carries the
  // number, and an answer or action for it is sent only while it is the one App follows. 0 while
  // none is known for certain: before the first connect, and from the moment the process ended
  // (its pid file's process watched, not at the next heartbeat) until another answers. An outage
  // of the same process keeps its number; without pids to compare, every return is a new one.
  [[nodiscard]] std::uint64_t nodeAgentInstance() const { return instance_; }
  // Every change of nodeAgentInstance(), 0 included.
  [[nodiscard]] async::Stream<std::uint64_t> nodeAgentInstanceStream() const { return instances_.stream(); }

  // What the return of another node agent's process waits for before it is told (App: that the
  // process said who is signed in on it), so that nothing a return opens or reads again asks it
  // of an account it may not hold. The gate answers whether the process told; until it does (a
  // failed or late read, a throw) it is asked again on the connection's schedule (its reconnect
  // delays, the last one on and on) while that process is followed, and at once when the
  // connection to it comes back. Told once the gate said so, if that process is still the one
  // followed. None set: told at once; a return of the same process is told at once, unless its
  // gate still holds.
  using ReturnGate = std::function<QCoro::Task<bool>(std::uint64_t instance)>;
  void setReturnGate(ReturnGate gate) { returnGate_ = std::move(gate); }
  // A return waits for the gate: what the connection's return would read again waits for it too.
  // So it does from the moment the process last connected is gone (its end seen, or another named
  // in the pid file) until another connects: nothing of the account reaches that one before its
  // gate either.
  [[nodiscard]] bool returnHeld() const {
    return returnsHeld_ > 0 || (everConnected_ && instance_ != instanceConnected_);
  }
  // returnHeld() for a check that may outlive this connector (a watch's wait on the clock): a
  // connector gone holds nothing.
  [[nodiscard]] std::function<bool()> returnHeldCheck() const {
    return [this, alive = lifetime_.token()] { return alive && returnHeld(); };
  }

  [[nodiscard]] bool isInitialized() const { return initialized_; }
  [[nodiscard]] std::uint64_t pingSequence() const { return pingSequence_; }
  [[nodiscard]] const std::optional<QString>& nodeId() const { return nodeId_; }
  [[nodiscard]] bool heartbeatRunning() const { return heartbeat_.isActive(); }
  // True while a reconnect schedule runs; false once it connected or gave up.
  [[nodiscard]] bool isReconnecting() const { return scheduler_->isActive(); }

 private:
  using CurrentTest = std::function<bool()>;

  // Where the channel points: with it a channel of one's own would reach every stream past the
  // watch base, so only the connector's test reads it.
  [[nodiscard]] QString channelTarget() const { return channel_.target(); }
  friend struct NodeAgentConnectorTestAccess;

  QCoro::Task<std::optional<int>> loadPortFromFile(bool logging);
  void createChannel();
  QCoro::Task<bool> tryConnect(CurrentTest isCurrent);
  QCoro::Task<bool> tryConnectSingleFlight(CurrentTest isCurrent);
  QCoro::Task<bool> connectWithRetry();
  QCoro::Task<bool> reconnectAttempt(int generation, int attempt);
  void reconnectExhausted(int generation, int attempts);
  QCoro::Task<bool> reconnectOnce();
  void startHeartbeat();
  QCoro::Task<> heartbeatTick();
  void updateState(const NodeAgentConnectionState& state);
  // What a serving ping told of the node agent answering it: whether it is another process.
  void noteServingNodeAgent(const std::string& targetId, const std::optional<qint64>& processId);
  // Follows the process App talks to: its end is seen when it happens.
  void adoptProcess(qint64 pid);
  void watchProcess(qint64 pid);
  void processEnded(qint64 pid);
  QCoro::Task<> processIdFileChanged();
  // Asks the node agent now. An attempt already running began before what asks (a channel since
  // replaced, a process end, a pid file): a failed one is followed by another at once.
  QCoro::Task<bool> askNow();
  void setInstance(std::uint64_t instance);
  // Tells a return of process `instance` once the gate let it through.
  QCoro::Task<> tellReturnAfterGate(std::uint64_t instance);
  // The gate's next ask: after `wait`, or as soon as the connection to the gated process is back.
  QCoro::Task<> untilTheGateAsksAgain(async::Duration wait);
  [[nodiscard]] NodeAgentDiagnosticSnapshot failureSnapshot(int code, std::chrono::microseconds roundTrip,
                                                            const QDateTime& checkTime,
                                                            int serviceStatus) const;
  [[nodiscard]] const RpcStub& requireStub();

  NodeAgentFiles files_;
  NodeAgentChannel channel_;
  RpcStub stub_{channel_};
  bool initialized_ = false;
  NodeAgentConnectionState state_;
  async::Timer heartbeat_;
  std::unique_ptr<NodeAgentReconnectScheduler> scheduler_;
  std::uint64_t pingSequence_ = 0;
  std::shared_ptr<async::Completer<>> attemptInFlight_;
  async::SingleFlight<bool> reconnectFlight_;
  int lifecycleGeneration_ = 0;
  std::optional<QString> nodeId_;
  std::optional<bool> sameMachine_;
  std::optional<int> lastPort_;
  async::BroadcastStream<NodeAgentConnectionState> states_{async::Delivery::Async};
  bool everConnected_ = false;
  // A new channel or process since the last connected state: the next one is a return.
  bool newNodeAgent_ = false;
  std::optional<qint64> processId_;
  // A node id change already counted since the connection was last lost or rebuilt.
  bool idChangeCounted_ = false;
  // A reconnect asked while connected to a process that still runs: that process answering again
  // on the new connection is no return (the calls on the last one go on there).
  bool checkingConnected_ = false;
  std::uint64_t returns_ = 0;
  async::BroadcastStream<std::uint64_t> returnStream_{async::Delivery::Async};
  ReturnGate returnGate_;
  int returnsHeld_ = 0;
  // The process whose gate is being asked, and what cuts its wait short.
  std::optional<std::uint64_t> gatedInstance_;
  std::shared_ptr<async::Completer<>> gateWake_;
  std::vector<async::Duration> delays_;
  // The process followed when the connection was last connected.
  std::uint64_t instanceConnected_ = 0;
  // The process followed ended: whatever answers next is another node agent.
  bool processGone_ = false;
  std::shared_ptr<void> processWatch_;
  std::optional<qint64> watchedProcess_;
  std::shared_ptr<void> processIdFileWatch_;
  std::uint64_t instance_ = 0;
  // The process whose number instance_ is.
  std::optional<qint64> instanceOfProcess_;
  std::uint64_t instanceSerial_ = 0;
  async::BroadcastStream<std::uint64_t> instances_{async::Delivery::Async};
  async::Lifetime lifetime_;
};

// The return check of a connector that may be absent (none provided): without one, nothing is held.
[[nodiscard]] inline std::function<bool()> returnHeldCheckOf(const NodeAgentConnector* connector) {
  if (connector == nullptr) return [] { return false; };
  return connector->returnHeldCheck();
}

// Forwarders to NodeAgentConnector::instance().
[[nodiscard]] ChannelProvider& nodeAgentChannel();
[[nodiscard]] const RpcStub& pluginManagementStatusClient();
[[nodiscard]] const RpcStub& pluginManagementControlClient();
[[nodiscard]] const RpcStub& pluginManagementMarketClient();
[[nodiscard]] bool isChannelAvailable();
QCoro::Task<> initializeNodeAgent();
QCoro::Task<bool> reconnect();
QCoro::Task<bool> isSameMachine();

}  // namespace core::connection

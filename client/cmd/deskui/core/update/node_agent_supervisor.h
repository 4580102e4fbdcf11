#pragma once

// Keeps the client's runtime copies of the node agent and the updater fresh and makes sure exactly
// one node agent runs, as a system background service or, when that is off or fails, as a plain
// detached process. Every decision is taken again from the files on disk and the running processes.
//
// Operations that change what runs (prepareRuntimeComponents, startIfNeeded, restart, stop,
// runWhileStopped, setBackgroundServiceEnabled) run one at a time in the order they were called, so that two
// overlapping preparations never start two node agents. A process named by the pid file is
// treated as the node agent only while it runs the runtime copy, so a stale pid file never gets
// an unrelated process signalled.

#include "core/update/component_paths.h"
#include "core/update/serial_gate.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace core::update {

struct ProcessResult;

struct NodeAgentBackgroundServiceStatus final {
  bool installed = false;
  bool running = false;
};

class NodeAgentSupervisor final {
 public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration kServiceWait{30'000};
  static constexpr Duration kReadyWait{60'000};
  static constexpr Duration kExitWait{30'000};
  static constexpr Duration kPollInterval{200};

  explicit NodeAgentSupervisor(ComponentPaths paths, Duration serviceWait = kServiceWait,
                               Duration readyWait = kReadyWait);
  NodeAgentSupervisor(const NodeAgentSupervisor&) = delete;
  NodeAgentSupervisor& operator=(const NodeAgentSupervisor&) = delete;

  // The one supervisor of the process, on ComponentPaths::current().
  [[nodiscard]] static NodeAgentSupervisor& instance();

  [[nodiscard]] const ComponentPaths& paths() const { return paths_; }

  // Refreshes the updater copy, then the node agent copy, then creates the update state of
  // "node_agent" and "deskui" where missing. Fails on the first error. A client without an
  // install target (see ComponentPaths::uiInstallTarget) gets no "deskui" state.
  QCoro::Task<> prepareRuntimeComponents();
  // Returns once a node agent runs and is ready.
  QCoro::Task<> startIfNeeded();
  // Stops the running node agent, whatever state it is in, and starts one again; for a node agent
  // whose process lives but whose port answers nothing.
  QCoro::Task<> restart();
  // Stops the node agent, runs work, then starts the node agent again also when work failed; no
  // other operation of the supervisor runs in between. The failure of the start outranks that of work.
  QCoro::Task<> runWhileStopped(std::function<QCoro::Task<>()> work);
  // Returns once the pid and port files are valid and the node agent process lives.
  QCoro::Task<> waitUntilReady(Duration timeout);
  // Stops the running node agent; answers the pid it stopped, none when nothing ran.
  QCoro::Task<std::optional<qint64>> stop();
  // None when the status command cannot run, runs out of time, fails or prints no valid status.
  QCoro::Task<std::optional<NodeAgentBackgroundServiceStatus>> backgroundServiceStatus();
  [[nodiscard]] bool isBackgroundServiceEnabled() const;
  [[nodiscard]] std::optional<qint64> readProcessId() const;
  // The pid of the pid file while that process runs the runtime copy; none otherwise.
  [[nodiscard]] std::optional<qint64> runningProcessId() const;
  // True from a stop() until the next operation that starts the node agent: nothing should start
  // it behind the back of whoever stopped it.
  [[nodiscard]] bool stoppedOnPurpose() const { return stoppedOnPurpose_; }
  // Switches the mode and restarts the node agent; on failure the previous mode is restored and
  // the node agent restarted before the error that ended the switch is passed on.
  QCoro::Task<> setBackgroundServiceEnabled(bool enabled);

 private:
  QCoro::Task<> refreshBundledUpdater();
  QCoro::Task<> refreshBundledNodeAgent();
  QCoro::Task<> copyBundledExecutable(QString target, bool overwrite, QString source);
  QCoro::Task<> initializeUpdateState(QString component, QString target);
  QCoro::Task<std::optional<QString>> readNodeAgentVersion(QString path);
  QCoro::Task<std::optional<QString>> readUpdaterVersion(QString path);
  QCoro::Task<std::optional<ProcessResult>> runServiceCommand(QStringList arguments, bool throwOnFailure);
  QCoro::Task<> ensureBackgroundService();
  QCoro::Task<> startUnserialized();
  // Starts the runtime copy as a plain process and waits until it is ready; NodeAgentExitedError
  // as soon as it cannot start or ends.
  QCoro::Task<> startDetachedAndWait();
  QCoro::Task<std::optional<qint64>> stopUnserialized();
  QCoro::Task<> waitForProcessExit(qint64 pid);

  [[nodiscard]] std::optional<qint64> readPort() const;
  [[nodiscard]] bool isNodeAgentProcess(qint64 pid) const;
  void writeDisabledMarker() const;
  void removeDisabledMarker() const;

  ComponentPaths paths_;
  Duration serviceWait_;
  Duration readyWait_;
  SerialGate gate_;
  bool stoppedOnPurpose_ = false;
};

}  // namespace core::update

#pragma once

// Test support: the fake node agent as App runs it, a runtime copy started by a supervisor of its
// own in a temporary data directory, and a connector on that directory.

#include "core/async/fake_clock.h"
#include "core/connection/node_agent_connector.h"
#include "core/update/component_paths.h"
#include "core/update/node_agent_supervisor.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <memory>
#include <optional>

namespace core::update {
class NodeAgentRecovery;
}

namespace core::update::testing {

class SupervisedFakeNodeAgent final {
 public:
  // Process mode unless serviceMode; the agents it starts serve scenarioJson. No agent runs yet.
  explicit SupervisedFakeNodeAgent(const QString& scenarioJson, bool serviceMode = false,
                                   std::vector<async::Duration> reconnectDelays =
                                       connection::NodeAgentReconnectScheduler::defaultDelays());
  // Ends the node agent it left running.
  ~SupervisedFakeNodeAgent();
  SupervisedFakeNodeAgent(const SupervisedFakeNodeAgent&) = delete;
  SupervisedFakeNodeAgent& operator=(const SupervisedFakeNodeAgent&) = delete;

  [[nodiscard]] QString dataDir() const;
  [[nodiscard]] QString journal() const;
  // The running node agent's pid; none while none runs.
  [[nodiscard]] std::optional<qint64> agent() const { return supervisor().runningProcessId(); }
  // Kills the running node agent at once, as a crash would; false when none ran.
  bool kill() const;
  // Makes the port file name a port on which nothing listens.
  void pointPortFileAtAClosedPort() const;
  // Removes the runtime copy, so that no node agent can be started.
  void removeRuntimeCopy() const;
  void restoreRuntimeCopy() const;

  [[nodiscard]] NodeAgentSupervisor& supervisor() const { return *supervisor_; }
  [[nodiscard]] connection::NodeAgentConnector& connector() const { return *connector_; }

 private:
  QTemporaryDir root_;
  std::optional<ComponentPaths> paths_;
  std::unique_ptr<NodeAgentSupervisor> supervisor_;
  std::unique_ptr<connection::NodeAgentConnector> connector_;
};

// Reconnect waits of 100 ms, so that a test sees a lost node agent come back quickly.
[[nodiscard]] std::vector<async::Duration> quickReconnectDelays();

// Starts a node agent through the supervisor, connects to it and starts a recovery that follows
// them, as App does when it starts.
[[nodiscard]] std::unique_ptr<NodeAgentRecovery> startWithRecovery(const SupervisedFakeNodeAgent& agent);

// Lets virtual time run `speed` times as fast as real time while real processes and calls make
// progress, until the condition holds (true) or a generous real-time limit passed (false). Real
// processes keep real time: a node agent that needs 200 ms to start sees 4 s pass at speed 20.
bool advanceUntil(async::FakeClock& clock, const std::function<bool()>& condition, int speed = 20,
                  int realLimitMs = 60'000);

// A step that moves the fake clock on by the real time passed since the step before (the first
// since now): what a wait on real processes runs at each turn, so that timers keep real time.
[[nodiscard]] std::function<void()> realTimeOn(async::FakeClock& clock);

// Kills the running node agent once its pid has been read, as a crash would, and waits until the
// loss was noticed (the connector left "connected" or the recovery went to work, as heard from
// their streams, so a quick return is not missed) and a node agent with another pid is connected
// with the recovery idle again. False when no pid could be read, the kill failed or that did not
// happen within limitMs. `meanwhile` runs at every turn of the wait.
bool restartTheNodeAgent(const SupervisedFakeNodeAgent& agent, const NodeAgentRecovery& recovery,
                         const std::function<void()>& meanwhile = {}, int limitMs = 30'000);

}  // namespace core::update::testing

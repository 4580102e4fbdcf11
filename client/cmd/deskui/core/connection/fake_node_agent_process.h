#pragma once

// Test support: the fake node agent as a child process with a data directory of its own, its
// journal, and a capture of the client's log lines.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace core::connection::testing {

class FakeNodeAgentProcess final {
 public:
  FakeNodeAgentProcess();
  ~FakeNodeAgentProcess();

  // Starts the agent with the scenario and waits until its port file names the new port.
  bool start(const QString& scenarioJson);
  void stop();
  // Rewrites the scenario and makes the running agent read it again.
  bool reload(const QString& scenarioJson);

  [[nodiscard]] QString dataDir() const;
  [[nodiscard]] int port() const { return port_; }
  void writePortFile(int port) const;
  void removePortFile() const;
  void writeMachineId(const QString& id) const;

  // The request lines of the journal, oldest first.
  [[nodiscard]] std::vector<QJsonObject> requests(const QString& method = {}) const;
  // Waits (generously) until `count` requests of the method have arrived.
  bool waitForRequests(const QString& method, int count) const;

  // A port on which nothing listens.
  [[nodiscard]] static int closedPort();

 private:
  QTemporaryDir root_;
  qint64 pid_ = 0;
  int port_ = 0;
};

// Collects the client's log lines without colour codes or time stamp while it lives.
class LogCapture final {
 public:
  LogCapture();
  ~LogCapture();
  [[nodiscard]] const QStringList& lines() const { return *lines_; }
  [[nodiscard]] QStringList containing(const QString& text) const;

 private:
  std::shared_ptr<QStringList> lines_;
};

// Turns the real event loop until the condition holds or a generous limit passed.
bool spinUntil(const std::function<bool()>& condition, int limitMs = 15000);

}  // namespace core::connection::testing

// Times a cold start-up of the runtime components in a fresh data directory: copies refreshed,
// update states created by the real updater, and the fake node agent started in process mode and
// ready; then a warm start that finds it running. The node agent is stopped at the end.
#include "core/async/wait.h"
#include "core/update/node_agent_supervisor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir root;
  const QString bin = root.filePath("bin");
  const QString data = root.filePath("data");
  QDir().mkpath(bin);
  QFile::link(FAKE_NODE_AGENT_BINARY, bin + "/node_agent");
  QFile::copy(UPDATER_BINARY, bin + "/updater");
  qputenv("FAKE_NODE_AGENT_DATA_DIR", data.toUtf8());

  core::update::NodeAgentSupervisor supervisor(core::update::ComponentPaths(bin + "/Corvane", {}, "linux", data));
  QDir().mkpath(data + "/components/node_agent");
  QFile marker(supervisor.paths().backgroundServiceDisabledMarker());
  marker.open(QIODevice::WriteOnly);
  marker.write("disabled\n");
  marker.close();

  int rc = 0;
  try {
    QElapsedTimer timer;
    timer.start();
    core::async::blockingWait(supervisor.prepareRuntimeComponents(), std::chrono::seconds(120));
    const double prepared = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    core::async::blockingWait(supervisor.startIfNeeded(), std::chrono::seconds(120));
    const double started = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    core::async::blockingWait(supervisor.startIfNeeded(), std::chrono::seconds(120));
    const double warm = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("supervisor_cold_start: prepare %.1f ms, ready node agent %.1f ms; warm start %.1f ms\n", prepared,
                started, warm);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_supervisor_start: %s\n", e.what());
    rc = 1;
  }
  try {
    core::async::blockingWait(supervisor.stop(), std::chrono::seconds(60));
  } catch (const std::exception&) {
    rc = 1;
  }
  return rc;
}

/*
 * Runs the updater as a child process and turns its exit code and JSON output into check results
 * or StateError. The version that installedVersion() reads is what the node agent is checked and
 * updated from, while the client uses its built-in version. optionsFor() supplies the options for
 * both the check and the apply command lines. A node agent update runs inside the supervisor's
 * stopped window; a client update goes to a detached process, after which this one exits.
 */
#include "core/update/client_update_service.h"

#include "core/async/frame.h"
#include "core/update/child_process.h"
#include "core/update/node_agent_supervisor.h"
#include "core/update/update_errors.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdlib>

#ifndef CORVANE_RELEASE_BASE_URL
#define CORVANE_RELEASE_BASE_URL ""
#endif
#ifndef CORVANE_CLIENT_VERSION
#define CORVANE_CLIENT_VERSION ""
#endif

namespace core::update {

// The supervisor is kept as a bare pointer, so it must outlive the service. An empty exitProcess
// is replaced here, so exitProcess_ can be called without a test.
ClientUpdateService::ClientUpdateService(ComponentPaths paths, NodeAgentSupervisor& supervisor, QString releaseBaseUrl,
                                         std::function<void(int)> exitProcess)
    : paths_(std::move(paths)),
      supervisor_(&supervisor),
      releaseBaseUrl_(std::move(releaseBaseUrl)),
      exitProcess_(exitProcess ? std::move(exitProcess) : [](int code) { std::exit(code); }) {}

ClientUpdateService& ClientUpdateService::instance() {
  // Built on the first call, which captures the paths and environment of that moment; the
  // application object must exist by then.
  static ClientUpdateService service(ComponentPaths::current(), NodeAgentSupervisor::instance(),
                                     QStringLiteral(CORVANE_RELEASE_BASE_URL));
  return service;
}

QString ClientUpdateService::clientVersion() {
  const QString built = QStringLiteral(CORVANE_CLIENT_VERSION).trimmed();
  return built.isEmpty() ? QString::fromLatin1(kDefaultClientVersion) : built;
}

bool ClientUpdateService::isEnabled() const { return !releaseBaseUrl_.trimmed().isEmpty(); }

// For the client this can throw, and because optionsFor() calls it while the arguments are built,
// the error comes before a process is started.
QString ClientUpdateService::targetOf(ClientComponent component) const {
  return component == ClientComponent::uiTessel ? paths_.uiInstallTarget() : paths_.nodeAgentPath();
}

UpdaterOnlineOptions ClientUpdateService::optionsFor(ClientComponent component, const QString& currentVersion) const {
  return UpdaterOnlineOptions{releaseBaseUrl_,
                              QString::fromLatin1(kChannel),
                              wireName(component),
                              currentVersion,
                              paths_.updateRoot(wireName(component)),
                              targetOf(component)};
}

QCoro::Task<ComponentUpdateCheck> ClientUpdateService::check(ClientComponent component, QString currentVersion) {
  const ProcessResult result = co_await runProcess(
      paths_.updaterPath(), updaterOnlineArguments(QStringLiteral("check"), optionsFor(component, currentVersion)));
  // The exit code decides first: output of a failed run is not parsed, even if it is valid JSON.
  if (result.exitCode != 0) {
    throw StateError(QStringLiteral("更新检查失败"));
  }
  co_return ComponentUpdateCheck::fromUpdaterJson(component, currentVersion,
                                                  updaterJsonObject(result.standardOutput));
}

QCoro::Task<QList<ComponentUpdateCheck>> ClientUpdateService::checkAll() {
  if (!isEnabled()) {
    throw StateError(QStringLiteral("当前构建未配置更新地址"));
  }
  const QString nodeAgentVersion = co_await installedVersion();
  QList<ComponentUpdateCheck> checks;
  // Asked beforehand because check() would throw without a target and the node agent would then go
  // unchecked.
  if (paths_.hasUiInstallTarget()) {
    checks.append(co_await check(ClientComponent::uiTessel, clientVersion()));
  }
  checks.append(co_await check(ClientComponent::nodeAgent, nodeAgentVersion));
  co_return checks;
}

QCoro::Task<QString> ClientUpdateService::installedVersion() {
  const QString fallback = QString::fromLatin1(kDefaultInstalledVersion);
  // The try also covers updaterPath(), which throws without a data directory; that case ends in
  // the fallback too.
  try {
    const QString updater = paths_.updaterPath();
    if (!QFileInfo::exists(updater)) {
      co_return fallback;
    }
    const ProcessResult result = co_await runProcess(
        updater, QStringList{QStringLiteral("status"), QStringLiteral("--install-root"),
                  paths_.updateRoot(QString::fromLatin1(kNodeAgentComponent))});
    if (result.exitCode != 0) {
      co_return fallback;
    }
    co_return installedVersionFromStatus(result.standardOutput);
  } catch (const std::exception&) {
  }
  co_return fallback;
}

QCoro::Task<> ClientUpdateService::applyNodeAgent() {
  const QString current = co_await installedVersion();
  auto apply = core::async::bindFrame(
      [](auto* self, auto current) -> QCoro::Task<> {
        const ProcessResult result = co_await runProcess(
            self->paths_.updaterPath(),
            updaterOnlineArguments(QStringLiteral("apply"), self->optionsFor(ClientComponent::nodeAgent, current)));
        if (result.exitCode != 0) {
          throw StateError(QStringLiteral("Node Agent 更新失败"));
        }
      },
      this, current);
  // The node agent comes back whatever the update did, and nothing starts it while the updater
  // replaces its copy.
  co_await supervisor_->runWhileStopped(apply);
}

QStringList ClientUpdateService::tesselApplyArguments(qint64 ownPid) const {
  QStringList arguments = updaterOnlineArguments(
      QStringLiteral("apply"), optionsFor(ClientComponent::uiTessel, clientVersion()));
  // For process 4321 the line ends in "--wait-pid 4321 --relaunch".
  arguments << QStringLiteral("--wait-pid") << QString::number(ownPid) << QStringLiteral("--relaunch");
  return arguments;
}

void ClientUpdateService::applyTesselAndExit() {
  // The arguments are built first, so a missing install target throws before anything is started
  // or ended.
  startDetachedProcess(paths_.updaterPath(), tesselApplyArguments(QCoreApplication::applicationPid()));
  exitProcess_(0);
}

}  // namespace core::update

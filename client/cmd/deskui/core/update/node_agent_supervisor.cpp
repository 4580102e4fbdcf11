#include "core/update/node_agent_supervisor.h"

#include "core/persistence/save_file.h"

#include "core/async/clock.h"
#include "core/async/worker.h"
#include "core/log/log.h"
#include "core/startup/startup_trace.h"
#include "core/update/child_process.h"
#include "core/update/component_version.h"
#include "core/update/process_control.h"
#include "core/update/update_errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <cstring>
#include <filesystem>

namespace core::update {
namespace {

using log::Log;
using log::LogError;

constexpr int kUpdaterCopyAttempts = 20;
constexpr std::chrono::milliseconds kUpdaterCopyRetryDelay{100};

std::optional<qint64> readInteger(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  bool ok = false;
  const qint64 value = QString::fromUtf8(file.readAll()).trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// The path a process runs when it runs this file: symbolic links resolved, as the kernel names it.
QString runningPathOf(const QString& file) {
  const QFileInfo info(file);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void removeIfExists(const QString& path) {
  if (QFileInfo::exists(path) && !QFile::remove(path)) {
    throw FileSystemError(QStringLiteral("无法删除 ") + path);
  }
}

// Whether two files hold the same bytes: read side by side in large blocks and compared, which
// goes at the disk's pace (a hash of both would cost more than the reads).
bool sameFileContent(const QString& a, const QString& b) {
  const QFileInfo first(a);
  const QFileInfo second(b);
  if (!first.exists() || !second.exists() || first.size() != second.size()) {
    return false;
  }
  QFile left(a);
  QFile right(b);
  if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly)) {
    return false;
  }
  constexpr qint64 kBlock = 4 * 1024 * 1024;
  QByteArray one(kBlock, Qt::Uninitialized);
  QByteArray other(kBlock, Qt::Uninitialized);
  for (;;) {
    const qint64 got = left.read(one.data(), kBlock);
    const qint64 gotOther = right.read(other.data(), kBlock);
    if (got < 0 || got != gotOther) {
      return false;
    }
    if (got == 0) {
      return true;
    }
    if (std::memcmp(one.constData(), other.constData(), static_cast<size_t>(got)) != 0) {
      return false;
    }
  }
}

QString megabytes(qint64 bytes) { return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + QStringLiteral(" MB"); }

// Fails with DiskFullError when the folder's disk lacks room for bytes (and a little to spare).
void requireRoomFor(const QString& folder, qint64 bytes) {
  QStorageInfo storage(folder);
  storage.refresh();
  if (!storage.isValid() || storage.bytesAvailable() < 0) {
    return;
  }
  constexpr qint64 kSpare = 16 * 1024 * 1024;
  if (storage.bytesAvailable() < bytes + kSpare) {
    throw DiskFullError(QStringLiteral("数据文件夹所在的磁盘空间不足：复制本地服务组件需要 %1，只剩 %2")
                            .arg(megabytes(bytes + kSpare), megabytes(storage.bytesAvailable())));
  }
}

// What a runtime copy was made from: the shipped file's size and time, and the copy's own, so that a
// later start sees without reading either file that nothing changed since.
QString copyOriginFile(const QString& runtime) { return runtime + QStringLiteral(".origin.json"); }

QJsonObject statOf(const QString& path) {
  const QFileInfo info(path);
  return QJsonObject{{QStringLiteral("size"), QString::number(info.size())},
                     {QStringLiteral("modified"), QString::number(info.lastModified().toMSecsSinceEpoch())}};
}

void recordCopyOrigin(const QString& shipped, const QString& runtime) {
  // A record that cannot be written is only a comparison again at the next start.
  (void)core::persistence::replaceFileWhole(
      copyOriginFile(runtime), QJsonDocument(QJsonObject{{QStringLiteral("shipped"), statOf(shipped)},
                                                         {QStringLiteral("runtime"), statOf(runtime)}})
                                   .toJson(QJsonDocument::Compact));
}

// True when the runtime copy is the shipped file as it is now: unchanged since it was copied, or
// (without a record) byte for byte the same, which is then recorded. Worker thread.
bool runtimeIsShippedCopy(const QString& shipped, const QString& runtime) {
  if (!QFileInfo::exists(runtime)) {
    return false;
  }
  QFile record(copyOriginFile(runtime));
  if (record.open(QIODevice::ReadOnly)) {
    const QJsonObject recorded = QJsonDocument::fromJson(record.readAll()).object();
    if (recorded.value(QStringLiteral("shipped")).toObject() == statOf(shipped) &&
        recorded.value(QStringLiteral("runtime")).toObject() == statOf(runtime)) {
      return true;
    }
  }
  if (sameFileContent(shipped, runtime)) {
    recordCopyOrigin(shipped, runtime);
    return true;
  }
  return false;
}

// Copies source beside target, checks the copy byte for byte, makes it executable and renames it
// over target in one step (a node agent still running the old copy keeps its file). Worker thread.
void copyExecutableInPlace(const QString& source, const QString& target) {
  const QString folder = folderOf(target);
  if (!QDir().mkpath(folder)) {
    throw FileSystemError(QStringLiteral("无法创建目录 ") + folder);
  }
  const QString temporary = target + QStringLiteral(".tmp");
  removeIfExists(temporary);
  const qint64 size = QFileInfo(source).size();
  requireRoomFor(folder, size);
  if (!QFile::copy(source, temporary)) {
    QFile::remove(temporary);
    requireRoomFor(folder, size);  // a disk that filled up meanwhile says so
    throw FileSystemError(QStringLiteral("无法复制 ") + source + QStringLiteral(" 到 ") + temporary);
  }
  if (!sameFileContent(source, temporary)) {
    QFile::remove(temporary);
    requireRoomFor(folder, size);
    throw FileSystemError(QStringLiteral("复制的组件与整包中的不一致: ") + temporary);
  }
  if (!QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
    QFile::remove(temporary);
    throw StateError(QStringLiteral("设置组件执行权限失败"));
  }
  std::error_code error;
  std::filesystem::rename(temporary.toStdString(), target.toStdString(), error);
  if (error) {
    QFile::remove(temporary);
    throw FileSystemError(QStringLiteral("无法替换 ") + target + QStringLiteral(": ") +
                          QString::fromStdString(error.message()));
  }
  recordCopyOrigin(source, target);
}

}  // namespace

NodeAgentSupervisor::NodeAgentSupervisor(ComponentPaths paths, Duration serviceWait, Duration readyWait)
    : paths_(std::move(paths)), serviceWait_(serviceWait), readyWait_(readyWait) {}

NodeAgentSupervisor& NodeAgentSupervisor::instance() {
  static NodeAgentSupervisor supervisor(ComponentPaths::current());
  return supervisor;
}

// ---- runtime copies -------------------------------------------------------------------------

QCoro::Task<> NodeAgentSupervisor::prepareRuntimeComponents() {
  auto pass = co_await gate_.enter();
  co_await refreshBundledUpdater();
  core::startup::markStartup("updater copy refreshed");
  co_await refreshBundledNodeAgent();
  core::startup::markStartup("node agent copy refreshed");
  co_await initializeUpdateState(QString::fromLatin1(kNodeAgentComponent), paths_.nodeAgentPath());
  if (paths_.hasUiInstallTarget()) {
    co_await initializeUpdateState(QString::fromLatin1(kDeskuiComponent), paths_.uiInstallTarget());
  } else {
    Log::i(QStringLiteral("[NodeAgentSupervisor] 当前进程不是由安装包启动，客户端不登记更新目标"));
  }
}

QCoro::Task<> NodeAgentSupervisor::copyBundledExecutable(QString target, bool overwrite, QString source) {
  if (!QFileInfo::exists(source)) {
    throw StateError(QStringLiteral("整包缺少组件: ") + source);
  }
  if (!overwrite && QFileInfo::exists(target)) {
    co_return;
  }
  // Copying hundreds of megabytes and checking the copy takes seconds: never on the Qt thread.
  co_await async::runOnWorker([source, target] { copyExecutableInPlace(source, target); });
}

QCoro::Task<std::optional<QString>> NodeAgentSupervisor::readNodeAgentVersion(QString path) {
  try {
    const ProcessResult result = co_await runBoundedProcess(path, QStringList{QStringLiteral("-version")});
    if (result.exitCode != 0) {
      co_return std::nullopt;
    }
    co_return nodeAgentVersionFromOutput(result.standardOutput);
  } catch (const ProcessStartError&) {
  } catch (const ProcessTimeoutError&) {
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NodeAgentSupervisor::readUpdaterVersion(QString path) {
  try {
    const ProcessResult result = co_await runBoundedProcess(path, QStringList{QStringLiteral("version")});
    if (result.exitCode != 0) {
      co_return std::nullopt;
    }
    co_return updaterVersionFromOutput(result.standardOutput);
  } catch (const ProcessStartError&) {
  } catch (const ProcessTimeoutError&) {
  }
  co_return std::nullopt;
}

QCoro::Task<> NodeAgentSupervisor::refreshBundledUpdater() {
  const QString shipped = paths_.bundledUpdaterPath();
  const QString runtime = paths_.updaterPath();
  if (!QFileInfo::exists(shipped)) {
    throw StateError(QStringLiteral("整包缺少组件: ") + shipped);
  }
  // The copy that is the shipped file already needs neither a copy nor its version read.
  if (co_await async::runOnWorker([shipped, runtime] { return runtimeIsShippedCopy(shipped, runtime); })) {
    co_return;
  }
  if (QFileInfo::exists(runtime)) {
    const auto shippedVersion = co_await readUpdaterVersion(shipped);
    const auto runtimeVersion = co_await readUpdaterVersion(runtime);
    if (shippedVersion && runtimeVersion) {
      const auto order = compareSemanticVersions(*shippedVersion, *runtimeVersion);
      if (order && *order <= 0) {
        co_return;
      }
    }
  }
  QString lastError;
  for (int attempt = 1; attempt <= kUpdaterCopyAttempts; ++attempt) {
    try {
      co_await copyBundledExecutable(runtime, true, shipped);
      co_return;
    } catch (const FileSystemError& e) {
      lastError = e.message();
    }
    if (attempt < kUpdaterCopyAttempts) {
      co_await async::delay(kUpdaterCopyRetryDelay);
    }
  }
  throw StateError(QStringLiteral("刷新 updater 失败: ") + lastError);
}

QCoro::Task<> NodeAgentSupervisor::refreshBundledNodeAgent() {
  const QString shipped = paths_.bundledNodeAgentPath();
  const QString runtime = paths_.nodeAgentPath();
  if (!QFileInfo::exists(shipped)) {
    throw StateError(QStringLiteral("整包缺少组件: ") + shipped);
  }
  if (!QFileInfo::exists(runtime)) {
    co_await copyBundledExecutable(runtime, false, shipped);
    co_return;
  }
  if (co_await async::runOnWorker([shipped, runtime] { return runtimeIsShippedCopy(shipped, runtime); })) {
    co_return;
  }
  const auto shippedVersion = co_await readNodeAgentVersion(shipped);
  const auto runtimeVersion = co_await readNodeAgentVersion(runtime);
  if (!shippedVersion || !runtimeVersion) {
    // A copy whose version is unknown (slow to answer on a busy machine, or printed in another
    // form) may be a newer one the updater installed: replacing it would downgrade it. Only a copy
    // that cannot start is replaced, by the start.
    if (shippedVersion) {
      Log::w(QStringLiteral("[NodeAgentSupervisor] Node Agent 运行副本的版本未知，保留运行副本"));
    }
    co_return;
  }
  const auto order = compareSemanticVersions(*shippedVersion, *runtimeVersion);
  if (!order || *order <= 0) {
    co_return;
  }
  co_await stopUnserialized();
  co_await copyBundledExecutable(runtime, true, shipped);
}

QCoro::Task<> NodeAgentSupervisor::initializeUpdateState(QString component, QString target) {
  if (QFileInfo::exists(paths_.updateStateFile(component))) {
    co_return;
  }
  const ProcessResult result = co_await runBoundedProcess(
      paths_.updaterPath(),
      QStringList{QStringLiteral("init"), QStringLiteral("--install-root"), paths_.updateRoot(component),
       QStringLiteral("--target-path"), target, QStringLiteral("--release-id"), QStringLiteral("installed-1.0.0"),
       QStringLiteral("--product-version"), QStringLiteral("1.0.0"), QStringLiteral("--activation-mode"),
       QStringLiteral("replace_target"), QStringLiteral("--rollback-policy"), QStringLiteral("allowed")});
  if (result.exitCode != 0) {
    throw StateError(QStringLiteral("初始化 ") + component + QStringLiteral(" 更新状态失败"));
  }
}

// ---- processes and files --------------------------------------------------------------------

std::optional<qint64> NodeAgentSupervisor::readProcessId() const {
  return readInteger(paths_.nodeAgentProcessFile());
}

std::optional<qint64> NodeAgentSupervisor::runningProcessId() const {
  const auto pid = readProcessId();
  return pid && isNodeAgentProcess(*pid) ? pid : std::nullopt;
}

std::optional<qint64> NodeAgentSupervisor::readPort() const { return readInteger(paths_.nodeAgentPortFile()); }

bool NodeAgentSupervisor::isNodeAgentProcess(qint64 pid) const {
  if (!isProcessAlive(pid)) {
    return false;
  }
  const auto running = processExecutable(pid);
  return running && QDir::cleanPath(*running) == runningPathOf(paths_.nodeAgentPath());
}

bool NodeAgentSupervisor::isBackgroundServiceEnabled() const {
  return !QFileInfo::exists(paths_.backgroundServiceDisabledMarker());
}

void NodeAgentSupervisor::writeDisabledMarker() const {
  const QString marker = paths_.backgroundServiceDisabledMarker();
  if (!QDir().mkpath(folderOf(marker))) {
    throw FileSystemError(QStringLiteral("无法创建目录 ") + folderOf(marker));
  }
  QFile file(marker);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("disabled\n") != 9 || !file.flush()) {
    throw FileSystemError(QStringLiteral("无法写入 ") + marker);
  }
}

void NodeAgentSupervisor::removeDisabledMarker() const { removeIfExists(paths_.backgroundServiceDisabledMarker()); }

QCoro::Task<> NodeAgentSupervisor::waitUntilReady(Duration timeout) {
  const auto deadline = async::elapsed() + timeout;
  for (;;) {
    const auto pid = readProcessId();
    const auto port = readPort();
    if (pid && port && *port > 0 && isNodeAgentProcess(*pid)) {
      co_return;
    }
    if (async::elapsed() >= deadline) {
      throw ProcessTimeoutError(QStringLiteral("等待 Node Agent 就绪超时"), timeout);
    }
    co_await async::delay(kPollInterval);
  }
}

QCoro::Task<> NodeAgentSupervisor::waitForProcessExit(qint64 pid) {
  const auto deadline = async::elapsed() + kExitWait;
  while (isProcessAlive(pid)) {
    if (async::elapsed() >= deadline) {
      throw ProcessTimeoutError(QStringLiteral("等待 Node Agent 退出超时"), kExitWait);
    }
    co_await async::delay(kPollInterval);
  }
}

// ---- background service ---------------------------------------------------------------------

QCoro::Task<std::optional<ProcessResult>> NodeAgentSupervisor::runServiceCommand(QStringList arguments,
                                                                                bool throwOnFailure) {
  arguments.prepend(QStringLiteral("service"));
  std::optional<ProcessResult> result;
  if (throwOnFailure) {
    result = co_await runBoundedProcess(paths_.nodeAgentPath(), arguments);
    if (result->exitCode != 0) {
      throw StateError(QStringLiteral("node_agent service ") + arguments.at(1) + QStringLiteral(" 失败: ") +
                       result->standardError);
    }
    co_return result;
  }
  try {
    result = co_await runBoundedProcess(paths_.nodeAgentPath(), arguments);
  } catch (const ProcessStartError&) {
  } catch (const ProcessTimeoutError&) {
  }
  co_return result;
}

QCoro::Task<std::optional<NodeAgentBackgroundServiceStatus>> NodeAgentSupervisor::backgroundServiceStatus() {
  const auto result = co_await runServiceCommand(QStringList{QStringLiteral("status")}, false);
  if (!result || result->exitCode != 0) {
    co_return std::nullopt;
  }
  const QJsonDocument document = QJsonDocument::fromJson(result->standardOutput.toUtf8());
  if (!document.isObject()) {
    co_return std::nullopt;
  }
  const QJsonObject object = document.object();
  if (!object.value(QLatin1String("manager")).isString() || !object.value(QLatin1String("installed")).isBool() ||
      !object.value(QLatin1String("running")).isBool()) {
    co_return std::nullopt;  // "node_agent service status 字段无效" stays internal
  }
  co_return NodeAgentBackgroundServiceStatus{object.value(QLatin1String("installed")).toBool(),
                                             object.value(QLatin1String("running")).toBool()};
}

QCoro::Task<> NodeAgentSupervisor::ensureBackgroundService() {
  const auto status = co_await backgroundServiceStatus();
  core::startup::markStartup("service status read");
  if (!status || !status->installed) {
    co_await runServiceCommand(
        QStringList{QStringLiteral("install"), QStringLiteral("--executable"), paths_.nodeAgentPath()}, true);
    core::startup::markStartup("service installed");
    // Some service managers only register on install: the start follows at once, without reading
    // the status again (a start of a service that runs already changes nothing, and a failed one
    // leads to the status check of the caller).
    co_await runServiceCommand(QStringList{QStringLiteral("start")}, true);
    core::startup::markStartup("service started");
  } else if (!status->running) {
    co_await runServiceCommand(QStringList{QStringLiteral("start")}, true);
    core::startup::markStartup("service started");
  }
}

// ---- start and stop -------------------------------------------------------------------------

QCoro::Task<> NodeAgentSupervisor::startIfNeeded() {
  auto pass = co_await gate_.enter();
  co_await startUnserialized();
}

QCoro::Task<> NodeAgentSupervisor::restart() {
  auto pass = co_await gate_.enter();
  co_await stopUnserialized();
  co_await startUnserialized();
}

QCoro::Task<> NodeAgentSupervisor::runWhileStopped(std::function<QCoro::Task<>()> work) {
  auto pass = co_await gate_.enter();
  co_await stopUnserialized();
  std::exception_ptr failure;
  try {
    co_await work();
  } catch (...) {
    failure = std::current_exception();
  }
  co_await startUnserialized();
  if (failure) {
    std::rethrow_exception(failure);
  }
}

QCoro::Task<> NodeAgentSupervisor::startUnserialized() {
  stoppedOnPurpose_ = false;
  const auto pid = readProcessId();
  if (pid && isNodeAgentProcess(*pid)) {
    bool keep = !isBackgroundServiceEnabled();
    if (!keep) {
      const auto status = co_await backgroundServiceStatus();
      core::startup::markStartup("service status read");
      keep = status && status->installed && status->running;
    }
    if (keep) {
      co_await waitUntilReady(readyWait_);
      co_return;
    }
    if (!terminateProcess(*pid)) {
      throw StateError(QStringLiteral("无法停止未受系统托管的 Node Agent"));
    }
    co_await waitForProcessExit(*pid);
  }

  if (!QFileInfo::exists(paths_.nodeAgentPath())) {
    throw StateError(QStringLiteral("Node Agent 运行副本不存在"));
  }

  if (isBackgroundServiceEnabled()) {
    std::exception_ptr failure;
    try {
      co_await ensureBackgroundService();
      co_await waitUntilReady(serviceWait_);
      Log::i(QStringLiteral("[NodeAgentSupervisor] 系统后台服务已就绪"));
      co_return;
    } catch (...) {
      failure = std::current_exception();
    }
    const auto status = co_await backgroundServiceStatus();
    if (status && status->running) {
      Log::w(QStringLiteral("[NodeAgentSupervisor] 系统后台服务仍在启动，延长就绪等待"), LogError::of(failure));
      co_await waitUntilReady(readyWait_);
      Log::i(QStringLiteral("[NodeAgentSupervisor] 系统后台服务已就绪"));
      co_return;
    }
    Log::w(QStringLiteral("[NodeAgentSupervisor] 系统后台服务启动失败，切换为进程模式"), LogError::of(failure));
  }

  std::exception_ptr exited;
  try {
    co_await startDetachedAndWait();
  } catch (const NodeAgentExitedError&) {
    exited = std::current_exception();
  }
  if (exited) {
    // A copy that exits at once (or cannot start) and is not the shipped file is replaced by the
    // shipped one, and started once more; the shipped file failing too is the failure.
    const QString shipped = paths_.bundledNodeAgentPath();
    const QString runtime = paths_.nodeAgentPath();
    if (!QFileInfo::exists(shipped) ||
        co_await async::runOnWorker([shipped, runtime] { return runtimeIsShippedCopy(shipped, runtime); })) {
      std::rethrow_exception(exited);
    }
    Log::w(QStringLiteral("[NodeAgentSupervisor] Node Agent 运行副本无法启动，重新从整包复制后再试"));
    co_await copyBundledExecutable(runtime, true, shipped);
    co_await startDetachedAndWait();
  }
  Log::i(QStringLiteral("[NodeAgentSupervisor] 已用降级进程模式启动 Node Agent"));
}

QCoro::Task<> NodeAgentSupervisor::startDetachedAndWait() {
  qint64 pid = 0;
  try {
    pid = startDetachedProcess(paths_.nodeAgentPath(), {}, folderOf(paths_.nodeAgentPath()));
  } catch (const ProcessStartError& e) {
    throw NodeAgentExitedError(QStringLiteral("Node Agent 无法启动: ") + e.message());
  }
  const auto deadline = async::elapsed() + readyWait_;
  for (;;) {
    const auto filePid = readProcessId();
    const auto port = readPort();
    if (filePid && port && *port > 0 && isNodeAgentProcess(*filePid)) {
      co_return;
    }
    // The process that was started has ended without a node agent in its place: waiting the whole
    // ready wait for it would only show the splash for a minute.
    if (!isProcessAlive(pid) && !(filePid && isNodeAgentProcess(*filePid))) {
      throw NodeAgentExitedError(QStringLiteral("Node Agent 启动后立即退出"));
    }
    if (async::elapsed() >= deadline) {
      throw ProcessTimeoutError(QStringLiteral("等待 Node Agent 就绪超时"), readyWait_);
    }
    co_await async::delay(kPollInterval);
  }
}

QCoro::Task<std::optional<qint64>> NodeAgentSupervisor::stop() {
  auto pass = co_await gate_.enter();
  stoppedOnPurpose_ = true;
  co_return co_await stopUnserialized();
}

QCoro::Task<std::optional<qint64>> NodeAgentSupervisor::stopUnserialized() {
  const auto pid = readProcessId();
  const auto status = co_await backgroundServiceStatus();
  if (status && status->installed && status->running) {
    co_await runServiceCommand(QStringList{QStringLiteral("stop")}, true);
    if (pid && isProcessAlive(*pid)) {
      co_await waitForProcessExit(*pid);
    }
    co_return pid;
  }
  if (pid && isNodeAgentProcess(*pid)) {
    if (!terminateProcess(*pid)) {
      throw StateError(QStringLiteral("无法停止 Node Agent 进程"));
    }
    co_await waitForProcessExit(*pid);
    co_return pid;
  }
  co_return std::nullopt;
}

QCoro::Task<> NodeAgentSupervisor::setBackgroundServiceEnabled(bool enabled) {
  auto pass = co_await gate_.enter();
  std::exception_ptr failure;
  bool wasEnabled = true;
  try {
    QDir().mkpath(folderOf(paths_.backgroundServiceDisabledMarker()));
    wasEnabled = isBackgroundServiceEnabled();
    if (enabled) {
      removeDisabledMarker();
      co_await stopUnserialized();
      co_await startUnserialized();
      const auto status = co_await backgroundServiceStatus();
      if (!status || !status->installed || !status->running) {
        throw StateError(QStringLiteral("Node Agent 系统后台服务未进入运行状态"));
      }
    } else {
      writeDisabledMarker();
      const auto status = co_await backgroundServiceStatus();
      if (status && status->installed) {
        co_await runServiceCommand(QStringList{QStringLiteral("uninstall")}, true);
      }
      co_await startUnserialized();
    }
    co_await waitUntilReady(readyWait_);
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    if (wasEnabled) {
      removeDisabledMarker();
    } else {
      writeDisabledMarker();
    }
    co_await startUnserialized();
  } catch (const std::exception& recovery) {
    Log::e(QStringLiteral("[NodeAgentSupervisor] 后台服务模式切换失败后的运行时恢复也失败"), LogError::of(recovery));
  }
  std::rethrow_exception(failure);
}

}  // namespace core::update

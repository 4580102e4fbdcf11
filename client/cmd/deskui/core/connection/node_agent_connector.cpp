/*
 * Keeps one client channel to the node agent usable and tells the rest of the client when it is
 * lost, back, or served by another process. The endpoint from the port file feeds createChannel(),
 * and pings then go out one at a time through tryConnectSingleFlight(), started by the scheduler,
 * the heartbeat or a reconnect. A serving answer passes through noteServingNodeAgent() before
 * updateState(), which publishes the state and decides whether it counts as a return. Process and
 * folder watches feed the same path between heartbeats. Coroutines take a lifetime token before
 * they suspend, because the connector may be gone when they resume.
 */
#include "core/connection/node_agent_connector.h"

#include "core/async/frame.h"
#include "core/connection/health_methods.h"
#include "core/connection/process_watch.h"
#include "core/file/app_dir.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>

#include <exception>

namespace core::connection {

namespace health = vantrel::client::health;
namespace common = vantrel::client::common;
using namespace std::chrono_literals;

namespace {

// Built on the first call, so logging does not depend on the order in which static objects are
// initialised.
const log::TaggedLogger& nodeAgentConnectorLogger() {
  static const log::TaggedLogger instance(QStringLiteral("NodeAgentConn"));
  return instance;
}

// Guards the two values below; they belong to the process, not to one connector, so several
// instances share the last endpoint set.
std::mutex endpointMutex;
QString endpointHost = QStringLiteral("localhost");
int endpointPort = 20000;

// Host and port change under one lock, so no reader sees them while only one has been written.
void setEndpoint(const QString& host, int port) {
  const std::lock_guard lock(endpointMutex);
  endpointHost = host;
  endpointPort = port;
}

// Tells three outcomes apart: a missing file gives none and leaves *failed alone, a file that
// exists but cannot be opened gives none and sets *failed, and an empty file gives an empty
// string, which callers must treat themselves.
std::optional<QString> readTrimmed(const QString& path, bool* failed) {
  QFile file(path);
  if (!file.exists()) {
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    *failed = true;
    return std::nullopt;
  }
  return utils::trimmed(QString::fromUtf8(file.readAll()));
}

// A pid file's process id; none when it is missing, unreadable or not a positive number.
std::optional<qint64> readProcessIdFile(const QString& path) {
  bool failed = false;
  const auto text = readTrimmed(path, &failed);
  if (!text) return std::nullopt;
  const auto value = utils::parseInt(*text);
  // Process ids start at 1 here: a file holding "4312" gives 4312, while "0" or "-7" counts as no
  // pid at all.
  if (!value || *value < 1) return std::nullopt;
  return static_cast<qint64>(*value);
}

// `start` must be an earlier reading of async::elapsed(), not a wall clock time, since the two are
// subtracted directly.
std::chrono::microseconds sinceStart(async::Duration start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(async::elapsed() - start);
}

// The shared_ptr<void> hides the type but still runs ProcessWatch's destructor, so dropping the
// last handle destroys the watch.
std::shared_ptr<void> watchProcessWithPidfd(qint64 pid, std::function<void()> ended) {
  return std::make_shared<ProcessWatch>(pid, std::move(ended));
}

// The folder's entries change when the pid file is written anew (it is replaced, not edited).
std::shared_ptr<void> watchFolder(const QString& folder, std::function<void()> changed) {
  auto watcher = std::make_shared<QFileSystemWatcher>();
  // A folder that cannot be watched, for instance because it does not exist yet, gives a null
  // handle; watchProcess() then tries again when it next sets up a process watch.
  if (!watcher->addPath(folder)) return nullptr;
  // The watcher is also the connection's context, so the callback goes away together with the
  // returned handle. The port file lives in the same folder, so writing it can trigger this too.
  QObject::connect(watcher.get(), &QFileSystemWatcher::directoryChanged, watcher.get(),
                   [changed = std::move(changed)](const QString&) { changed(); });
  return watcher;
}

}  // namespace

NodeAgentFiles nodeAgentFilesIn(const QString& dataDir) {
  NodeAgentFiles files;
  // The folder is passed as a parameter, not captured: a coroutine's frame keeps its own copy of a
  // by-value parameter, while a capture lives only as long as the lambda object.
  files.readPort = core::async::bindFrame(
      [](auto dataDir, bool logFailures) -> QCoro::Task<std::optional<int>> {
        bool failed = false;
        const auto text = readTrimmed(QDir(dataDir).filePath(QStringLiteral("node_agent/port")), &failed);
        // A missing port file is normal before the node agent has started and stays silent; only a
        // file that exists but cannot be opened is logged.
        if (failed && logFailures) {
          log::Log::w(QStringLiteral("[AppDir] readNodeAgentPort failed"),
                      log::LogError::named(QStringLiteral("FileSystemException")));
        }
        if (!text) {
          co_return std::nullopt;
        }
        co_return file::parseNodeAgentPort(*text);
      },
      dataDir);
  files.readMachineId = core::async::bindFrame(
      [](auto dataDir) -> QCoro::Task<std::optional<QString>> {
        // The flag is only there to satisfy readTrimmed(): an unreadable machine id is treated
        // like a missing one, without a log entry.
        bool failed = false;
        const auto text = readTrimmed(QDir(dataDir).filePath(QStringLiteral("machine_id")), &failed);
        if (text && !text->isEmpty()) {
          co_return text;
        }
        co_return std::nullopt;
      },
      dataDir);
  files.readProcessId = core::async::bindFrame(
      [](auto dataDir) -> QCoro::Task<std::optional<qint64>> {
        co_return readProcessIdFile(QDir(dataDir).filePath(QStringLiteral("node_agent/pid")));
      },
      dataDir);
  files.processRuns = &ProcessWatch::runs;
  files.watchProcess = &watchProcessWithPidfd;
  files.watchProcessIdFile = [dataDir](std::function<void()> changed) {
    return watchFolder(QDir(dataDir).filePath(QStringLiteral("node_agent")), std::move(changed));
  };
  return files;
}

NodeAgentFiles defaultNodeAgentFiles() {
  // The initialisers follow the field order of NodeAgentFiles; a field added or moved there must
  // be matched here.
  return {[](bool logFailures) { return file::AppDir::readNodeAgentPort(logFailures); },
          [] { return file::AppDir::readMachineId(); },
          []() -> QCoro::Task<std::optional<qint64>> {
            // The folder is looked up at each read, so one that cannot be resolved now may still
            // be found later.
            const auto folder = file::AppDir::nodeAgentDir();
            co_return folder ? readProcessIdFile(QDir(*folder).filePath(QStringLiteral("pid"))) : std::nullopt;
          },
          &ProcessWatch::runs,
          &watchProcessWithPidfd,
          [](std::function<void()> changed) -> std::shared_ptr<void> {
            const auto folder = file::AppDir::nodeAgentDir();
            return folder ? watchFolder(*folder, std::move(changed)) : nullptr;
          }};
}

NodeAgentConnector& NodeAgentConnector::instance() {
  // The pointer is never deleted, so the destructor does not run during process exit, when objects
  // it uses may already be gone.
  static auto* connector = new NodeAgentConnector(defaultNodeAgentFiles());
  return *connector;
}

// delays_ takes a copy before the body moves the parameter into the scheduler. Moving it in the
// initialiser list instead would leave the scheduler with an empty schedule. The copy later paces
// the return gate.
NodeAgentConnector::NodeAgentConnector(NodeAgentFiles files, std::vector<async::Duration> delays)
    : files_(std::move(files)), delays_(delays) {
  scheduler_ = std::make_unique<NodeAgentReconnectScheduler>(
      [this](int generation, int attempt) { return reconnectAttempt(generation, attempt); },
      [this](int generation, int attempts) { reconnectExhausted(generation, attempts); }, std::move(delays));
}

NodeAgentConnector::~NodeAgentConnector() {
  // The lifetime ends before the handles are dropped, so a watch or timer callback that still
  // arrives finds its token dead and leaves the members alone.
  lifetime_.end();
  heartbeat_.cancel();
  processWatch_.reset();
  processIdFileWatch_.reset();
}

QString NodeAgentConnector::host() {
  const std::lock_guard lock(endpointMutex);
  return endpointHost;
}

int NodeAgentConnector::port() {
  const std::lock_guard lock(endpointMutex);
  return endpointPort;
}

// Resets only the shared endpoint; a channel that already exists is not rebuilt here.
void NodeAgentConnector::resetEndpointForTesting() { setEndpoint(QStringLiteral("localhost"), 20000); }

ChannelProvider& NodeAgentConnector::channel() {
  if (!channel_.exists()) {
    throw services::StateError(QString::fromUtf8(kNodeAgentNotInitialized));
  }
  return channel_;
}

// The same stub object is handed out for the connector's whole life. It is bound to channel_,
// which is rebuilt in place, so callers need no new stub after a reconnect.
const RpcStub& NodeAgentConnector::requireStub() {
  if (!channel_.exists()) {
    throw services::StateError(QString::fromUtf8(kNodeAgentNotInitialized));
  }
  return stub_;
}

// These four accessors return the same stub; which remote method runs is decided by the descriptor
// given to the call, as with kHealthPing.
const RpcStub& NodeAgentConnector::healthClient() { return requireStub(); }
const RpcStub& NodeAgentConnector::pluginManagementStatusClient() { return requireStub(); }
const RpcStub& NodeAgentConnector::pluginManagementControlClient() { return requireStub(); }
const RpcStub& NodeAgentConnector::pluginManagementMarketClient() { return requireStub(); }

// Only the status survives the mapping, so states that differ just in attempt or error code show
// up as repeated statuses, such as connecting several times in one schedule.
async::Stream<NodeAgentConnectionStatus> NodeAgentConnector::connectionStatusStream() const {
  return states_.stream().map([](const NodeAgentConnectionState& s) { return s.status; });
}

QCoro::Task<std::optional<int>> NodeAgentConnector::loadPortFromFile(bool logging) {
  const auto alive = lifetime_.token();
  // The local copy keeps the callable, and whatever it captured, alive while the read is
  // suspended, even if the connector is destroyed meanwhile.
  auto read = files_.readPort;
  const auto port = co_await read(logging);
  if (!alive) {
    co_return std::nullopt;
  }
  // Without a usable port, both the endpoint and lastPort_ stay as they were: the default
  // localhost:20000 on a first start, the last port read later on.
  if (!port || *port < 1) {
    if (logging) {
      nodeAgentConnectorLogger().w(QStringLiteral("端口文件不存在或无效，使用默认配置"));
    }
    co_return std::nullopt;
  }
  setEndpoint(QStringLiteral("127.0.0.1"), *port);
  // Later reads are compared with this value to decide whether the channel must move, so it
  // changes only together with the endpoint.
  lastPort_ = *port;
  if (logging) {
    nodeAgentConnectorLogger().i(QStringLiteral("从端口文件加载: 127.0.0.1:") + QString::number(*port));
  }
  co_return port;
}

void NodeAgentConnector::createChannel() {
  // Calls still running on the previous connection end there; the stubs follow the channel.
  channel_.rebuild(host(), port());
  // Another connection may reach another node agent; the pid file tells when the process
  // followed still runs (its answer on the new connection is no return).
  if (!processId_ || processGone_) newNodeAgent_ = true;
  // A fresh channel may count one node id change again.
  idChangeCounted_ = false;
}

// Runs before updateState() on a serving ping and leaves its verdict in newNodeAgent_. Example:
// 4312 is followed and the pid file says 4400. While 4312 runs, nothing changes; once it has
// ended, newNodeAgent_ is set and 4400 is followed if it runs.
void NodeAgentConnector::noteServingNodeAgent(const std::string& targetId, const std::optional<qint64>& processId) {
  // The pid file says best whether the process is another one, as long as the one it named last is
  // gone: while that process runs, a pid file that names another says nothing of who answers. A
  // node id that changes under a process that stays is no new node agent.
  const bool pidsKnown = processId && processId_;
  // A pid file that names no running process tells nothing of who answers: followed, its end would
  // be told at once and ask again, as often as the file is rewritten.
  const bool namedRuns = processId && (!files_.processRuns || files_.processRuns(*processId));
  const auto adoptNamed = [&] {
    if (namedRuns) {
      adoptProcess(*processId);
    } else {
      // Forgetting the old pid puts the connector in the mode without pids, where updateState()
      // hands out the instance number itself.
      processGone_ = false;
      processId_.reset();
    }
  };
  // The end was already seen, so whoever answers is new, even if the pid file still holds the old
  // number.
  if (processGone_) {
    newNodeAgent_ = true;
    adoptNamed();
  } else if (pidsKnown && *processId != *processId_) {
    const bool lastRuns = !files_.processRuns || files_.processRuns(*processId_);
    if (!lastRuns) {
      newNodeAgent_ = true;
      adoptNamed();
    }
  } else if (namedRuns) {
    // Reached for the first pid learned and for an unchanged one. Repeating it on every heartbeat
    // is cheap: adoptProcess() keeps the number and an existing watch.
    adoptProcess(*processId);
  }
  // An answer without an id leaves the last known node id and the cached machine comparison in
  // place.
  if (targetId.empty()) {
    return;
  }
  const auto id = QString::fromStdString(targetId);
  // Without pids to compare, a new node id counts once while the connection stays up: one that
  // changes on every ping would otherwise start every watch again at each heartbeat.
  if (nodeId_ && *nodeId_ != id && !pidsKnown && !idChangeCounted_) {
    newNodeAgent_ = true;
    idChangeCounted_ = true;
  }
  // The cached comparison was made against the old id, so it is dropped here and worked out again
  // on the next isSameMachine().
  nodeId_ = id;
  sameMachine_.reset();
}

void NodeAgentConnector::updateState(const NodeAgentConnectionState& state) {
  // Read before the flags are cleared further down. It is true when a reconnect was asked while
  // the same process kept running, and its answer must not count as a return.
  const bool sameProcessAgain = checkingConnected_ && !newNodeAgent_;
  // A connecting state keeps the flag, because connectWithRetry() publishes one before the answer
  // that the flag is meant for.
  if (state.status != NodeAgentConnectionStatus::connecting) checkingConnected_ = false;
  // Traced: error to connected after an earlier connect is a return; connected to connected on a
  // heartbeat is not, unless newNodeAgent_ is set; the very first connect never is, as
  // everConnected_ is still false.
  const bool back = state.status == NodeAgentConnectionStatus::connected && !sameProcessAgain &&
                    (state_.status != NodeAgentConnectionStatus::connected || newNodeAgent_) && everConnected_;
  if (state.status == NodeAgentConnectionStatus::connected && !processId_) {
    // Without a pid to tell processes apart: the first one, and every return, is another.
    if (!everConnected_ || newNodeAgent_ || instance_ == 0 || back) {
      setInstance(++instanceSerial_);
    }
  }
  // Another process than the one last connected: its return waits for the gate.
  const bool anotherProcess = back && instance_ != instanceConnected_;
  // instanceConnected_ is overwritten here, which is why the comparison with it has to come first.
  if (state.status == NodeAgentConnectionStatus::connected) {
    everConnected_ = true;
    newNodeAgent_ = false;
    instanceConnected_ = instance_;
  } else {
    // The connection lost: its next return counts as one, and so may a new node id after it.
    idChangeCounted_ = false;
  }
  state_ = state;
  // Delivery is asynchronous, so listeners run after this method has finished and see its flags,
  // instance number and held return already settled.
  states_.add(state);
  if (back && gatedInstance_ == instance_) {
    // The process still owes its answer: the gate asks it again now, and tells the return itself.
    if (gateWake_) gateWake_->complete();
  } else if (back && anotherProcess && returnGate_) {
    (void)tellReturnAfterGate(instance_);
  } else if (back) {
    // The counter rises before it is sent, so the first return is told as 1.
    returnStream_.add(++returns_);
  }
}

// Starts running inside updateState() and suspends only at its first wait, so returnHeld() is
// already true when listeners hear of the connected state. It ends when the gate lets the return
// through, the gate is removed, or another process is followed.
QCoro::Task<> NodeAgentConnector::tellReturnAfterGate(std::uint64_t instance) {
  const auto alive = lifetime_.token();
  ++returnsHeld_;
  gatedInstance_ = instance;
  bool told = false;
  std::size_t asked = 0;
  while (instance_ == instance) {
    // A gate taken away (App's root going) holds nothing more.
    auto gate = returnGate_;
    if (!gate) {
      told = true;
      break;
    }
    // The gate is asked only while connected; during an outage the loop just waits, and a
    // reconnect wakes it early. A gate that throws counts as not told yet.
    if (state_.status == NodeAgentConnectionStatus::connected) {
      try {
        told = co_await gate(instance);
      } catch (...) {
        nodeAgentConnectorLogger().w(QStringLiteral("新进程的账号状态未能确认，稍后再问"),
                                     log::LogError::of(std::current_exception()));
      }
      if (!alive) co_return;
      if (told || instance_ != instance) break;
    }
    // The last delay repeats: with three delays, the waits use index 0, 1, 2, 2 and so on. delays_
    // must therefore hold at least one entry.
    co_await untilTheGateAsksAgain(delays_[std::min(asked, delays_.size() - 1)]);
    if (!alive) co_return;
    ++asked;
  }
  // The hold is released before the return is told, so a listener that checks returnHeld() while
  // handling it finds the way clear.
  --returnsHeld_;
  // A newer process may have put its own number here meanwhile, and that one must stay.
  if (gatedInstance_ == instance) gatedInstance_.reset();
  // If the connection dropped while the gate was answering, nothing is told now. The next
  // connected state tells it directly, since instance_ and instanceConnected_ match by then.
  if (!told || instance_ != instance || state_.status != NodeAgentConnectionStatus::connected) co_return;
  returnStream_.add(++returns_);
}

QCoro::Task<> NodeAgentConnector::untilTheGateAsksAgain(async::Duration wait) {
  // One completer serves three wake-ups: the timer, a change of the followed process, and
  // updateState() through gateWake_.
  auto wake = std::make_shared<async::Completer<>>();
  gateWake_ = wake;
  auto timer = async::singleShot(wait, [wake] { wake->complete(); });
  // Another process followed meanwhile ends this gate at its next look.
  auto followed = instances_.stream().listen([wake](std::uint64_t) { wake->complete(); });
  co_await wake->wait();
  followed.cancel();
  timer.cancel();
  // Cleared only if still its own, since the gate of a later process may have stored another
  // completer.
  if (gateWake_ == wake) gateWake_.reset();
}

void NodeAgentConnector::setInstance(std::uint64_t instance) {
  // Listeners hear real changes only; setting 0 twice is told once.
  if (instance == instance_) return;
  instance_ = instance;
  instances_.add(instance);
}

void NodeAgentConnector::adoptProcess(qint64 pid) {
  processId_ = pid;
  processGone_ = false;
  // The same pid keeps its number across an outage. processEnded() clears instanceOfProcess_, so a
  // pid that the system reuses after an end still gets a new number.
  if (instanceOfProcess_ != pid) {
    instanceOfProcess_ = pid;
    setInstance(++instanceSerial_);
  }
  watchProcess(pid);
}

void NodeAgentConnector::watchProcess(qint64 pid) {
  // An existing watch on the same pid is kept. If an earlier attempt returned no handle,
  // processWatch_ is empty and the next adoption tries again.
  if (!files_.watchProcess || (watchedProcess_ && *watchedProcess_ == pid && processWatch_)) return;
  watchedProcess_ = pid;
  // Assigning the new handle ends the watch on the previous process. The callback carries its pid,
  // so processEnded() can tell a late message about an older process.
  processWatch_ = files_.watchProcess(pid, [this, pid, alive = lifetime_.token()] {
    if (alive) processEnded(pid);
  });
  // One folder watch serves all processes in turn, so it is set up once and kept when the followed
  // pid changes.
  if (!processIdFileWatch_ && files_.watchProcessIdFile) {
    processIdFileWatch_ = files_.watchProcessIdFile([this, alive = lifetime_.token()] {
      if (alive) processIdFileChanged();
    });
  }
}

void NodeAgentConnector::processEnded(qint64 pid) {
  // An end reported for a process no longer followed must not disturb the current one.
  if (!processId_ || *processId_ != pid) return;
  processWatch_.reset();
  watchedProcess_.reset();
  // processId_ deliberately keeps the ended pid; this flag is what marks it as dead for
  // createChannel(), noteServingNodeAgent() and processIdFileChanged().
  processGone_ = true;
  checkingConnected_ = false;
  nodeAgentConnectorLogger().w(QStringLiteral("本地服务进程已退出，立即重新连接"));
  // What it raised is gone with it, now, not at the next heartbeat.
  instanceOfProcess_.reset();
  // After an earlier connect, 0 also makes returnHeld() true, so account-bound reads wait until
  // another process has connected.
  setInstance(0);
  // Asked at once: another process may answer already (a restart in place).
  if (initialized_ && !scheduler_->isActive()) {
    (void)askNow();
  }
}

QCoro::Task<bool> NodeAgentConnector::askNow() {
  const auto alive = lifetime_.token();
  // Read before the restart, so it tells only of an attempt that began before this request.
  const bool attemptBefore = scheduler_->attemptRunning();
  const bool connected = co_await scheduler_->restartNow();
  // A failure counts as final only if no older attempt was running. Otherwise it may come from a
  // ping sent before the restart or port change that caused this request, so one more is made.
  if (!alive || connected || !attemptBefore) co_return alive && connected;
  // Another path may have connected while this one was suspended; a second restart would then be
  // needless.
  if (state_.status == NodeAgentConnectionStatus::connected) co_return true;
  co_return co_await scheduler_->restartNow();
}

QCoro::Task<> NodeAgentConnector::processIdFileChanged() {
  const auto alive = lifetime_.token();
  if (!files_.readProcessId) co_return;
  auto read = files_.readProcessId;
  const auto named = co_await read();
  // A pid file that is missing or unreadable, as it can be while being replaced, is ignored; a
  // later folder change brings another look.
  if (!alive || !named) co_return;
  if (processId_ && *named == *processId_) {
    // The process followed writes its files one by one (its pid, then the port it listens on):
    // while it is not answering yet, each one asks it again now.
    if (initialized_ && !processGone_ && state_.status != NodeAgentConnectionStatus::connected) {
      (void)askNow();
    }
    co_return;
  }
  // While the process followed runs, a pid file that names another says nothing of who answers.
  if (!files_.processRuns || (processId_ && files_.processRuns(*processId_))) co_return;
  // It ended without its watch telling it yet (or none could be set up).
  if (processId_ && !processGone_) processEnded(*processId_);
  // Another process took its place: it is the node agent from now on, before it answers a ping,
  // so that what it raises carries its own number.
  if (files_.processRuns(*named)) {
    // Both steps come before the ask, so the answer already counts as a return and carries the new
    // process's number.
    newNodeAgent_ = true;
    adoptProcess(*named);
    // Asked now, not at the schedule's next attempt: its return is seen when it happens.
    if (initialized_ && state_.status != NodeAgentConnectionStatus::connected) (void)askNow();
  }
}

// isCurrent is tested after each wait that precedes a state change, so an attempt overtaken by a
// newer generation returns false without publishing anything.
QCoro::Task<bool> NodeAgentConnector::tryConnect(CurrentTest isCurrent) {
  const auto alive = lifetime_.token();
  if (!channel_.exists()) {
    createChannel();
  }
  health::PingRequest request;
  request.set_sequence(++pingSequence_);
  request.set_source_id("tessel_ui");
  request.set_source_type(health::SOURCE_TYPE_TESSEL_UI);
  CallOptions options;
  // Without a deadline, a node agent that accepts the connection but never answers would hold the
  // single flight, and all later attempts would queue behind it.
  options.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kPingDeadline);
  try {
    const auto result = co_await stub_.unary(kHealthPing, std::move(request), std::move(options));
    if (!alive) {
      co_return false;
    }
    if (result.ok()) {
      if (!isCurrent()) {
        co_return false;
      }
      // Answering is not enough: a node agent that replies with another status is published as
      // unavailable.
      if (result.response.status() == health::SERVICE_STATUS_SERVING) {
        std::optional<qint64> processId;
        if (auto read = files_.readProcessId) {
          processId = co_await read();
          // Reading the pid file suspends again, so both checks are repeated before members are
          // touched.
          if (!alive || !isCurrent()) {
            co_return false;
          }
        }
        // Must come before updateState(), which reads newNodeAgent_, processId_ and instance_ to
        // number the process and recognise a return.
        noteServingNodeAgent(result.response.target_id(), processId);
        updateState(NodeAgentConnectionState::connected());
        co_return true;
      }
      updateState(state_.withError(common::ERROR_CODE_SERVICE_UNAVAILABLE));
      co_return false;
    }
    const auto failure = services::grpcPublicFailureFromError(result.status);
    nodeAgentConnectorLogger().e(QStringLiteral("Ping 失败: grpc_code=") +
               QString::fromUtf8(statusCodeName(static_cast<int>(result.code())).data()) +
               QStringLiteral(" diagnostic=") + failure.diagnosticId());
    // The failure is logged in either case, but only a current attempt may change the published
    // state. withError() keeps the attempt number of the running schedule.
    if (isCurrent()) {
      updateState(state_.withError(failure.code()));
    }
    co_return false;
  } catch (const std::exception& e) {
    if (!alive) {
      co_return false;
    }
    nodeAgentConnectorLogger().e(QStringLiteral("连接失败: type=") + log::LogError::of(e).typeName);
  } catch (...) {
    if (!alive) {
      co_return false;
    }
    nodeAgentConnectorLogger().e(QStringLiteral("连接失败: type=") + log::LogError::of(std::current_exception()).typeName);
  }
  // Only the two catch blocks lead here, as each path through the try block returns.
  if (isCurrent()) {
    updateState(state_.withError(common::ERROR_CODE_INTERNAL_ERROR));
  }
  co_return false;
}

QCoro::Task<bool> NodeAgentConnector::tryConnectSingleFlight(CurrentTest isCurrent) {
  const auto alive = lifetime_.token();
  // Every waiter queues behind the attempt in flight, so two pings never overlap even when several
  // callers were waiting for the same attempt.
  while (auto running = attemptInFlight_) {
    // After waking, the loop looks again. With B and C waiting for A, B starts its own attempt
    // first, and C then finds B's record and waits for that.
    co_await running->wait();
    if (!alive) {
      co_return false;
    }
  }
  // The wait may have been long, so a request that has been overtaken leaves without sending a
  // ping.
  if (!isCurrent()) {
    co_return false;
  }
  auto record = std::make_shared<async::Completer<>>();
  attemptInFlight_ = record;
  bool connected = false;
  // An exception becomes a plain failure, so the record below is completed in any case; otherwise
  // the waiters would hang.
  try {
    connected = co_await tryConnect(isCurrent);
  } catch (...) {
    connected = false;
  }
  // Emptied before the record completes, so a woken waiter does not find the finished attempt and
  // wait on it again.
  if (alive && attemptInFlight_ == record) {
    attemptInFlight_.reset();
  }
  // Completed even when the connector is gone: waiters then wake, see their dead token and finish.
  record->complete();
  co_return alive && connected;
}

QCoro::Task<bool> NodeAgentConnector::connectWithRetry() {
  const auto alive = lifetime_.token();
  updateState(NodeAgentConnectionState::connectingStart());
  // The result covers only this immediate ask; after a failure the schedule goes on by itself and
  // later success shows in the state stream.
  const bool connected = co_await askNow();
  if (!alive) {
    co_return false;
  }
  if (!connected) {
    nodeAgentConnectorLogger().e(QStringLiteral("首次连接失败，已进入有界指数退避: code=") +
               state_.diagnosticId().value_or(QStringLiteral("null")));
  }
  co_return connected;
}

QCoro::Task<bool> NodeAgentConnector::reconnectAttempt(int generation, int attempt) {
  const auto alive = lifetime_.token();
  // Both tests are needed: the schedule may have stopped, or a newer one may be running under
  // another generation.
  const auto current = [this, generation] { return scheduler_->isActive() && scheduler_->generation() == generation; };
  if (!current()) {
    co_return false;
  }
  updateState({NodeAgentConnectionStatus::connecting, common::ERROR_CODE_UNSPECIFIED, attempt});
  // Taken before the load, which overwrites lastPort_ with the new value.
  const auto previous = lastPort_;
  const auto port = co_await loadPortFromFile(false);
  if (!alive || !current()) {
    co_return false;
  }
  // If the last port was 41000 and the file now says 41872, the channel is rebuilt; with 41000
  // again, or no readable port, it is kept. A first port found after a start on the default also
  // rebuilds it.
  if (port && (!previous || *previous != *port)) {
    nodeAgentConnectorLogger().i(QStringLiteral("端口变化 ") + (previous ? QString::number(*previous) : QStringLiteral("null")) +
               QStringLiteral(" → ") + QString::number(*port) + QStringLiteral("，重建 channel"));
    createChannel();
  }
  co_return co_await tryConnectSingleFlight(current);
}

void NodeAgentConnector::reconnectExhausted(int generation, int attempts) {
  if (scheduler_->generation() != generation) {
    return;
  }
  // The last attempt's failure code is kept. Unspecified would be no reason for an error state, so
  // it is replaced by service unavailable.
  const int code =
      state_.errorCode == common::ERROR_CODE_UNSPECIFIED ? common::ERROR_CODE_SERVICE_UNAVAILABLE : state_.errorCode;
  updateState({NodeAgentConnectionStatus::error, code, attempts});
}

QCoro::Task<> NodeAgentConnector::initialize() {
  const auto alive = lifetime_.token();
  if (initialized_) {
    co_return;
  }
  // Two overlapping calls both pass the check above. The second raises the generation, so the
  // first finds itself outdated after its read and only one goes on to create the channel.
  const int generation = ++lifecycleGeneration_;
  co_await loadPortFromFile(true);
  if (!alive || generation != lifecycleGeneration_) {
    co_return;
  }
  createChannel();
  // Set before connecting, because the process and pid file handlers ask again only once this is
  // true.
  initialized_ = true;
  co_await connectWithRetry();
  if (!alive) {
    co_return;
  }
  // Started even if the first connect failed; ticks do nothing until the state is connected.
  startHeartbeat();
}

QCoro::Task<bool> NodeAgentConnector::reconnect() {
  return reconnectFlight_.run([this] { return reconnectOnce(); });
}

QCoro::Task<bool> NodeAgentConnector::reconnectOnce() {
  const auto alive = lifetime_.token();
  // Only remembered, not raised: an initialize() that starts during the wait makes this reconnect
  // step back.
  const int generation = lifecycleGeneration_;
  const auto previous = lastPort_;
  const auto port = co_await loadPortFromFile(false);
  if (!alive || generation != lifecycleGeneration_) {
    co_return false;
  }
  // True only for a connected process with a known pid that can be confirmed as running. Without
  // pids, the quiet check below is skipped and the channel is rebuilt.
  checkingConnected_ = state_.status == NodeAgentConnectionStatus::connected && processId_ && !processGone_ &&
                       files_.processRuns && files_.processRuns(*processId_);
  // The process answering on the port it still names is asked on the channel it answers: a new
  // one would cut every call and stream open there, with no return to open them again.
  // Asked as the heartbeat asks it, the connection stays connected meanwhile: a passing
  // "connecting" would have every page read the node agent again.
  if (checkingConnected_ && port && previous && *port == *previous && channel_.exists()) {
    const bool answered = co_await tryConnectSingleFlight([this, generation] { return lifecycleGeneration_ == generation; });
    if (!alive || generation != lifecycleGeneration_) co_return false;
    // Cleared here as well, since an attempt that was overtaken never reached updateState(). If
    // the ping failed, the rebuild below must be able to count a return.
    checkingConnected_ = false;
    if (answered) co_return true;
  }
  // If the process still runs but its port moved, checkingConnected_ is still set here, so its
  // answer on the new channel is not told as a return.
  createChannel();
  co_return co_await connectWithRetry();
}

void NodeAgentConnector::startHeartbeat() {
  // A repeated start replaces the old timer, so two periods never run side by side.
  heartbeat_.cancel();
  const auto alive = lifetime_.token();
  heartbeat_ = async::periodic(kHeartbeatPeriod, [this, alive] {
    if (alive) {
      heartbeatTick();
    }
  });
}

QCoro::Task<> NodeAgentConnector::heartbeatTick() {
  const auto alive = lifetime_.token();
  // While a schedule is connecting or has given up, the heartbeat stays out of the way and sends
  // no ping of its own.
  if (state_.status != NodeAgentConnectionStatus::connected) {
    co_return;
  }
  const int generation = lifecycleGeneration_;
  const bool connected =
      co_await tryConnectSingleFlight([this, generation] { return lifecycleGeneration_ == generation; });
  if (!alive) {
    co_return;
  }
  if (!connected) {
    nodeAgentConnectorLogger().e(QStringLiteral("心跳检测到断连，进入重连循环"));
    // Hands over to the reconnect schedule; later ticks stay idle until the state is connected
    // again.
    scheduler_->startAfterFailure();
  }
}

// Also the base of the successful snapshot. The machine id is empty until a ping has told one, and
// retryCount is the attempt of the current state, 0 while connected.
NodeAgentDiagnosticSnapshot NodeAgentConnector::failureSnapshot(int code, std::chrono::microseconds roundTrip,
                                                                const QDateTime& checkTime,
                                                                int serviceStatus) const {
  NodeAgentDiagnosticSnapshot snapshot;
  snapshot.serviceStatus = serviceStatus;
  snapshot.errorCode = code;
  snapshot.machineId = nodeId_.value_or(QString());
  snapshot.roundTrip = roundTrip;
  snapshot.retryCount = state_.attempt;
  snapshot.checkTime = checkTime;
  return snapshot;
}

QCoro::Task<NodeAgentDiagnosticSnapshot> NodeAgentConnector::checkHealth() {
  const auto alive = lifetime_.token();
  const QDateTime checkTime = async::now().toUTC();
  // With no channel there is nothing to ask, so the answer is made locally with a round trip of
  // zero.
  if (!channel_.exists()) {
    co_return failureSnapshot(common::ERROR_CODE_SERVICE_UNAVAILABLE, {}, checkTime,
                              health::SERVICE_STATUS_NOT_SERVING);
  }
  const auto started = async::elapsed();
  health::HealthCheckRequest request;
  request.set_source_type(health::SOURCE_TYPE_TESSEL_UI);
  request.set_include_details(false);
  CallOptions options;
  options.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kCheckDeadline);
  try {
    const auto result = co_await stub_.unary(kHealthCheck, std::move(request), std::move(options));
    // Measured right after the wait, so the logging and conversion below do not count as network
    // time.
    const auto roundTrip = sinceStart(started);
    if (!alive) {
      // A default snapshot, because failureSnapshot() reads nodeId_ and state_, which are gone
      // with the connector.
      co_return NodeAgentDiagnosticSnapshot{};
    }
    if (!result.ok()) {
      const auto failure = services::grpcPublicFailureFromError(result.status);
      nodeAgentConnectorLogger().e(QStringLiteral("健康检查失败: grpc_code=") +
                 QString::fromUtf8(statusCodeName(static_cast<int>(result.code())).data()) +
                 QStringLiteral(" diagnostic=") + failure.diagnosticId());
      co_return failureSnapshot(failure.code(), roundTrip, checkTime, health::SERVICE_STATUS_NOT_SERVING);
    }
    const auto& answer = result.response;
    if (answer.status() != health::SERVICE_STATUS_SERVING) {
      co_return failureSnapshot(common::ERROR_CODE_SERVICE_UNAVAILABLE, roundTrip, checkTime, answer.status());
    }
    NodeAgentDiagnosticSnapshot snapshot = failureSnapshot(common::ERROR_CODE_SUCCESS, roundTrip, checkTime,
                                                           health::SERVICE_STATUS_SERVING);
    snapshot.version = utils::trimmed(QString::fromStdString(answer.version()));
    if (answer.has_uptime()) {
      // 12 seconds and 345678900 nanoseconds give 12000000 + 345678 = 12345678 microseconds; the
      // division drops what is below one microsecond.
      snapshot.uptime = std::chrono::microseconds(answer.uptime().seconds() * 1000000 + answer.uptime().nanos() / 1000);
    }
    co_return snapshot;
  } catch (const std::exception& e) {
    nodeAgentConnectorLogger().e(QStringLiteral("健康检查失败: type=") + log::LogError::of(e).typeName);
  }
  co_return failureSnapshot(common::ERROR_CODE_INTERNAL_ERROR, sinceStart(started), checkTime,
                            health::SERVICE_STATUS_NOT_SERVING);
}

QCoro::Task<bool> NodeAgentConnector::isSameMachine() {
  const auto alive = lifetime_.token();
  // The stored answer lasts until a serving ping that names a node id resets it.
  if (sameMachine_) {
    co_return *sameMachine_;
  }
  auto read = files_.readMachineId;
  const auto machineId = co_await read();
  if (!alive) {
    co_return false;
  }
  if (machineId && !machineId->isEmpty() && nodeId_ && !nodeId_->isEmpty()) {
    sameMachine_ = *machineId == *nodeId_;
    co_return *sameMachine_;
  }
  // Unknown ids count as another machine, but this is not stored, so the next call tries again
  // once both ids are there.
  co_return false;
}

// Each forwarder creates the connector on first use. Before a channel exists the channel and stub
// forwarders throw, so callers that may run that early can ask isChannelAvailable() first.
ChannelProvider& nodeAgentChannel() { return NodeAgentConnector::instance().channel(); }
const RpcStub& pluginManagementStatusClient() { return NodeAgentConnector::instance().pluginManagementStatusClient(); }
const RpcStub& pluginManagementControlClient() {
  return NodeAgentConnector::instance().pluginManagementControlClient();
}
const RpcStub& pluginManagementMarketClient() { return NodeAgentConnector::instance().pluginManagementMarketClient(); }
bool isChannelAvailable() { return NodeAgentConnector::instance().hasChannel(); }
QCoro::Task<> initializeNodeAgent() { return NodeAgentConnector::instance().initialize(); }
QCoro::Task<bool> reconnect() { return NodeAgentConnector::instance().reconnect(); }
QCoro::Task<bool> isSameMachine() { return NodeAgentConnector::instance().isSameMachine(); }

}  // namespace core::connection

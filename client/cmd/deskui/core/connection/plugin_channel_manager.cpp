/*
 * Tracks the run status of the local plugins by worker type and turns it into a channel that pages
 * can use, or null while the worker is unreachable. Statuses come from a snapshot and then from a
 * watch stream; both go through setWorkerStatus, which publishes to the streams that
 * PluginChannelNotifier listens to. When the watch ends or fails, reopens_ decides when to read
 * and watch again. suspend moves generation_ on, and coroutines compare it after waiting so that a
 * late answer cannot bring back statuses that were cleared.
 */
#include "core/connection/plugin_channel_manager.h"

#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "vantrel/client/common/worker_type.pb.h"
#include "vantrel/client/plugins/management/status.pb.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace core::connection {

namespace pm = vantrel::client::plugins::management;
using vantrel::client::common::WorkerType;

// The worker numbers the wire-free header names.
static_assert(plugin_worker::kUnspecified == vantrel::client::common::WORKER_TYPE_UNSPECIFIED);
// A number that drifts from the wire enum stops the build here instead of naming another worker at
// run time.
static_assert(plugin_worker::kAnalysis == vantrel::client::common::WORKER_TYPE_ANALYSIS);
static_assert(plugin_worker::kAsr == vantrel::client::common::WORKER_TYPE_ASR);
static_assert(plugin_worker::kTts == vantrel::client::common::WORKER_TYPE_TTS);
static_assert(plugin_worker::kTextEmbedding == vantrel::client::common::WORKER_TYPE_TEXT_EMBEDDING);
static_assert(plugin_worker::kImageEmbedding == vantrel::client::common::WORKER_TYPE_IMAGE_EMBEDDING);
static_assert(plugin_worker::kTranslation == vantrel::client::common::WORKER_TYPE_TRANSLATION);
static_assert(plugin_worker::kDiarization == vantrel::client::common::WORKER_TYPE_DIARIZATION);
static_assert(plugin_worker::kRerank == vantrel::client::common::WORKER_TYPE_RERANK);
static_assert(plugin_worker::kImageOcr == vantrel::client::common::WORKER_TYPE_IMAGE_OCR);

namespace {

const log::TaggedLogger& pluginChannelManagerLogger() {
  static const log::TaggedLogger instance(QStringLiteral("PluginChannelManager"));
  return instance;
}

// The pointer must not be null, as std::rethrow_exception requires. StateError is caught ahead of
// std::exception so that its own message() is the text used.
QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const services::StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// Stands in until the real source is installed: every attempt fails and is retried.
class MissingStatusSource final : public PluginStatusSource {
 public:
  QCoro::Task<pm::ListInstalledPluginsResponse> listInstalledPlugins() override {
    throw services::StateError(QString::fromUtf8(kNodeAgentNotInitialized));
    // Never reached, but it makes this a coroutine, so the failure is carried by the task and met
    // at the co_await. watchPluginStatus is a plain function and throws straight out of the call.
    co_return pm::ListInstalledPluginsResponse{};
  }
  async::Stream<pm::PluginStatusEvent> watchPluginStatus(const StreamKey&, std::vector<WorkerType>) override {
    throw services::StateError(QString::fromUtf8(kNodeAgentNotInitialized));
  }
};

// Empty until installStatusSource fills it.
std::unique_ptr<PluginStatusSource>& installedSource() {
  static std::unique_ptr<PluginStatusSource> source;
  return source;
}

// Looks up the source on each call, so the manager can keep one reference for its whole life while
// the real source is installed before or after the manager is built.
class ForwardingSource final : public PluginStatusSource {
 public:
  QCoro::Task<pm::ListInstalledPluginsResponse> listInstalledPlugins() override {
    return target().listInstalledPlugins();
  }
  async::Stream<pm::PluginStatusEvent> watchPluginStatus(const StreamKey& key,
                                                         std::vector<WorkerType> workerTypes) override {
    return target().watchPluginStatus(key, std::move(workerTypes));
  }

 private:
  static PluginStatusSource& target() {
    static MissingStatusSource missing;
    auto& source = installedSource();
    return source ? *source : missing;
  }
};

}  // namespace

// The worker type travels as its decimal number in a metadata entry: a type numbered 3 is sent as
// the text 3.
CallOptions localPluginCallOptions(WorkerType workerType) {
  CallOptions options;
  options.metadata.emplace_back(kLocalPluginWorkerTypeHeader, std::to_string(static_cast<int>(workerType)));
  return options;
}

// The call's own timeout and context win where they are set. Metadata is replaced by key, not by
// entry: defaults a=1, b=2 with a call's b=3, b=4 give a=1, b=3, b=4. Default entries come first,
// and repeated keys within the call are kept.
CallOptions mergeCallOptions(const CallOptions& defaults, const CallOptions& call) {
  CallOptions merged;
  merged.timeout = call.timeout ? call.timeout : defaults.timeout;
  merged.context = call.context != nullptr ? call.context : defaults.context;
  for (const auto& entry : defaults.metadata) {
    const bool replaced = std::any_of(call.metadata.begin(), call.metadata.end(),
                                      [&](const auto& own) { return own.first == entry.first; });
    if (!replaced) {
      merged.metadata.push_back(entry);
    }
  }
  merged.metadata.insert(merged.metadata.end(), call.metadata.begin(), call.metadata.end());
  return merged;
}

LocalPluginClient::LocalPluginClient(ChannelProvider& channels, WorkerType workerType)
    : workerType_(workerType), stub_(channels, appGrpcClientInterceptors()), defaults_(localPluginCallOptions(workerType)) {}

// stub_ is built from *fixed_, and members are initialized in the order the class declares them,
// so fixed_ has to stay declared ahead of stub_.
LocalPluginClient::LocalPluginClient(PluginChannel channel, WorkerType workerType)
    : workerType_(workerType),
      fixed_(std::make_unique<FixedChannelProvider>(std::move(channel))),
      stub_(*fixed_, appGrpcClientInterceptors()),
      defaults_(localPluginCallOptions(workerType)) {}

// The channel serves only as a sign that the worker is reachable. The client makes its calls
// through channels, not through the handle passed in.
std::shared_ptr<const LocalPluginClient> localPluginClientFor(const PluginChannel& channel, WorkerType workerType,
                                                              ChannelProvider& channels) {
  if (!channel) {
    return nullptr;
  }
  return std::make_shared<const LocalPluginClient>(channels, workerType);
}

std::shared_ptr<const LocalPluginClient> localPluginClientFor(const PluginChannel& channel, WorkerType workerType) {
  // Checked here as well so that a null channel returns before NodeAgentConnector::instance() is
  // touched.
  if (!channel) {
    return nullptr;
  }
  return localPluginClientFor(channel, workerType, NodeAgentConnector::instance().channel());
}

// Starting and stopping both count as connecting. Any status without a case, including one added
// to the enum later, reads as disconnected.
PluginClientStatus pluginClientStatusOf(pm::WorkerStatus status) {
  switch (status) {
    case pm::WORKER_STATUS_RUNNING:
      return PluginClientStatus::connected;
    case pm::WORKER_STATUS_STARTING:
    case pm::WORKER_STATUS_STOPPING:
      return PluginClientStatus::connecting;
    case pm::WORKER_STATUS_ERROR:
      return PluginClientStatus::error;
    default:
      return PluginClientStatus::disconnected;
  }
}

// Read from the enum's descriptor, so a worker type added to the proto is watched without a change
// here. The unspecified value is in the list too.
std::vector<WorkerType> allWorkerTypes() {
  std::vector<WorkerType> types;
  const auto* descriptor = vantrel::client::common::WorkerType_descriptor();
  for (int i = 0; i < descriptor->value_count(); ++i) {
    types.push_back(static_cast<WorkerType>(descriptor->value(i)->number()));
  }
  return types;
}

// The source is declared before the manager that refers to it, so it is destroyed after it. The
// channel is passed as a function because the connector's handle may change; it is asked for again
// at each use.
PluginChannelManager& PluginChannelManager::instance() {
  static ForwardingSource source;
  static PluginChannelManager manager(
      source, [] { return NodeAgentConnector::instance().channel().handle(); },
      NodeAgentConnector::instance().returnStream(), [] { return NodeAgentConnector::instance().returnHeld(); });
  return manager;
}

// Destroys the source installed before. The new one is used from the next snapshot or watch on; a
// watch already open is not reopened by this.
void PluginChannelManager::installStatusSource(std::unique_ptr<PluginStatusSource> source) {
  installedSource() = std::move(source);
}

PluginChannelManager::PluginChannelManager(PluginStatusSource& source, std::function<PluginChannel()> currentChannel,
                                           async::Stream<std::uint64_t> returns, std::function<bool()> returnHeld)
    : source_(source),
      currentChannel_(std::move(currentChannel)),
      returns_(std::move(returns)),
      returnHeld_(std::move(returnHeld)) {
  reopens_.setHooks({.open = [this](const StreamKey& key) { startStatusStream(key); },
                     .read =
                         [this] {
                           // The first read after initialize uses up the snapshot taken there
                           // instead of asking twice. Later reads find the flag false and fetch a
                           // new snapshot before following.
                           if (std::exchange(snapshotRead_, false)) {
                             reopens_.follow();
                             return;
                           }
                           (void)readThenFollow();
                         }});
}

// Coroutines hold their own copy of the alive_ pointer, so after a co_await they can still read
// the flag and leave before touching a member.
PluginChannelManager::~PluginChannelManager() { *alive_ = false; }

QCoro::Task<> PluginChannelManager::initialize() {
  // Has to come before generation is taken below: suspend raises generation_, and a value read
  // earlier would already be out of date.
  co_await suspend();
  pluginChannelManagerLogger().t(QStringLiteral("PluginChannelManager: 初始化 node_agent 本地插件状态门"));
  // A suspend (a sign-out) while the snapshot is asked ends this start: its answer opens nothing.
  const auto generation = generation_;
  const auto alive = alive_;
  co_await refreshSnapshot(generation);
  if (!*alive || generation_ != generation) {
    co_return;
  }
  // The plugins of an account a new process may not hold: nothing is asked before it says whose.
  reopens_.followReturns(returns_, returnHeld_);
  // The snapshot just read is the one the first watch follows.
  snapshotRead_ = true;
  reopens_.restart();
}

QCoro::Task<> PluginChannelManager::suspend() {
  // Raised first, so a snapshot still being awaited finds another generation and drops its answer.
  ++generation_;
  watch_.cancel();
  snapshotRead_ = false;
  // Idle once stopped: a return reopens nothing.
  reopens_.stop();
  // The copy lets statuses_ be empty before the nulls go out: a listener that asks statusOf in
  // response finds no status left from before the suspend.
  const auto known = statuses_;
  statuses_.clear();
  for (const auto& [type, status] : known) {
    const auto it = publishers_.find(type);
    if (it != publishers_.end() && !it->second->isClosed()) {
      it->second->add(nullptr);
    }
  }
  co_return;
}

// Failures end inside this method, so initialize and readThenFollow go on to the watch even when
// no snapshot could be read. Statuses already known are then left as they were.
QCoro::Task<> PluginChannelManager::refreshSnapshot(int generation) {
  const auto alive = alive_;
  try {
    const auto response = co_await source_.listInstalledPlugins();
    if (!*alive || generation_ != generation) {
      co_return;
    }
    if (services::hasFailure(response)) {
      co_return;
    }
    for (const auto& installed : response.plugins()) {
      const auto type = installed.info().worker_type();
      if (type == vantrel::client::common::WORKER_TYPE_UNSPECIFIED) {
        continue;
      }
      // The status listed with the plugin is only the fallback. If it says stopped while
      // runtime_statuses has a running entry for the same worker type, running is used; the first
      // matching entry counts.
      auto status = installed.run_status();
      for (const auto& entry : response.runtime_statuses()) {
        if (entry.worker_type() == type) {
          status = entry.status().run_status();
          break;
        }
      }
      setWorkerStatus(type, status);
    }
  } catch (...) {
    if (*alive) {
      pluginChannelManagerLogger().t(QStringLiteral("PluginChannelManager: 获取本地插件状态失败: ") + errorText(std::current_exception()));
    }
  }
}

// Opens one watch in place of the previous one. A call that throws, a stream that fails and a
// stream that ends all lead to scheduleReconnect, so the watch is asked for again whichever way it
// stops.
void PluginChannelManager::startStatusStream(const StreamKey& key) {
  watch_.cancel();
  // The clean stretch counts from this attempt (the snapshot before it takes its own time).
  reopens_.opened();
  try {
    auto stream = source_.watchPluginStatus(key, allWorkerTypes());
    watch_ = stream.listen(
        [this](const pm::PluginStatusEvent& event) {
          // A running worker with no connector channel cannot be published; the status is kept
          // and the next change into running publishes again.
          try {
            setWorkerStatus(event.worker_type(), event.current_status());
          } catch (...) {
            pluginChannelManagerLogger().t(QStringLiteral("PluginChannelManager: WatchPluginStatus 异常: ") +
                       errorText(std::current_exception()));
          }
        },
        [this](std::exception_ptr error) {
          pluginChannelManagerLogger().t(QStringLiteral("PluginChannelManager: WatchPluginStatus 异常: ") + errorText(error));
          scheduleReconnect(paging::ReopenCause::failed);
        },
        [this] { scheduleReconnect(paging::ReopenCause::ended); });
  } catch (...) {
    // A source can throw before there is a stream, as MissingStatusSource does. The error listener
    // then never hears of it, so the reopen is asked for here.
    pluginChannelManagerLogger().t(QStringLiteral("PluginChannelManager: 启动 WatchPluginStatus 失败: ") +
               errorText(std::current_exception()));
    scheduleReconnect(paging::ReopenCause::failed);
  }
}

void PluginChannelManager::scheduleReconnect(paging::ReopenCause cause) {
  // The end of a row is not told: the gate goes on at its longest wait.
  (void)reopens_.reopen(cause);
}

QCoro::Task<> PluginChannelManager::readThenFollow() {
  const auto generation = generation_;
  const auto alive = alive_;
  co_await refreshSnapshot(generation);
  // A suspend during the read has stopped reopens_, and following now would open a watch for a
  // manager meant to be idle.
  if (*alive && generation_ == generation) {
    reopens_.follow();
  }
}

// Compares mapped statuses, not wire ones: starting followed by stopping is connecting both times
// and publishes nothing, while connecting followed by error publishes null again.
void PluginChannelManager::setWorkerStatus(WorkerType workerType, pm::WorkerStatus status) {
  const auto next = pluginClientStatusOf(status);
  const auto it = statuses_.find(workerType);
  if (it != statuses_.end() && it->second == next) {
    return;
  }
  // Stored before publishing, so a listener that asks statusOf sees the new value, and the status
  // stays known if requireChannel throws.
  statuses_[workerType] = next;
  const auto publisher = publishers_.find(workerType);
  if (publisher == publishers_.end() || publisher->second->isClosed()) {
    return;
  }
  if (next == PluginClientStatus::connected) {
    publisher->second->add(requireChannel());
  } else {
    publisher->second->add(nullptr);
  }
}

// Throws where there is no channel instead of returning null, since null already tells callers
// that the worker itself is not connected.
PluginChannel PluginChannelManager::requireChannel() const {
  auto channel = currentChannel_();
  if (!channel) {
    throw services::StateError(QString::fromUtf8(kNodeAgentNotInitialized));
  }
  return channel;
}

// Null for a worker that is not connected or not known. For a connected one it throws StateError
// while the connector has no channel, which callers have to expect.
PluginChannel PluginChannelManager::channelFor(WorkerType workerType) const {
  const auto status = statusOf(workerType);
  if (status != PluginClientStatus::connected) {
    return nullptr;
  }
  return requireChannel();
}

// The publisher is created on the first request. setWorkerStatus publishes only to types that have
// one, so a caller learns of earlier changes through channelFor.
async::Stream<PluginChannel> PluginChannelManager::channelStream(WorkerType workerType) {
  auto& publisher = publishers_[workerType];
  if (!publisher) {
    publisher = std::make_unique<async::BroadcastStream<PluginChannel>>();
  }
  return publisher->stream();
}

// Empty means that nothing was heard about the worker since the last suspend, which differs from a
// reported disconnected.
std::optional<PluginClientStatus> PluginChannelManager::statusOf(WorkerType workerType) const {
  const auto it = statuses_.find(workerType);
  if (it == statuses_.end()) {
    return std::nullopt;
  }
  return it->second;
}

// Takes the present channel from channelFor and later ones from the stream, since the stream is
// not relied on for changes made before listening.
PluginChannel PluginChannelNotifier::build() {
  auto* manager = ref().read(pluginChannelManagerProvider);
  const auto flag = [](const PluginChannel& channel) {
    return channel ? QStringLiteral("true") : QStringLiteral("false");
  };
  PluginChannel initial;
  try {
    initial = manager->channelFor(workerType_);
  } catch (const services::StateError&) {
    // A worker that runs while the connector has no channel yet is unreachable all the same;
    // failing the build would put every watching page into an error state instead.
    initial = nullptr;
  }
  if (logsChanges_) {
    log::Log::d(QStringLiteral("[AnalysisChannelNotifier] initial channel available=") + flag(initial));
  }
  auto subscription = std::make_shared<async::Subscription>(manager->channelStream(workerType_).listen(
      [this, flag](const PluginChannel& channel) {
        if (logsChanges_) {
          log::Log::d(QStringLiteral("[AnalysisChannelNotifier] channel update available=") + flag(channel));
        }
        setState(channel);
      },
      [this](std::exception_ptr error) {
        if (logsChanges_) {
          log::Log::w(QStringLiteral("[AnalysisChannelNotifier] channel stream failed"), log::LogError::of(error));
        }
        // A failed stream says nothing more about the worker, so it is shown as unreachable and
        // the last channel is not kept.
        setState(nullptr);
      }));
  // The listeners hold this, so the subscription is cancelled when the ref is disposed. The shared
  // pointer keeps it alive after build returns.
  ref().onDispose([subscription] { subscription->cancel(); });
  return initial;
}

}  // namespace core::connection

namespace core::connection {

// Hands out a pointer to the static manager, which readers do not own. instance() is called inside
// the lambda, so defining the provider does not build the manager during static initialization.
const core::state::Provider<PluginChannelManager*> pluginChannelManagerProvider(
    [](core::state::Ref&) { return &PluginChannelManager::instance(); }, {.name = "pluginChannelManagerProvider"});

const core::state::NotifierProvider<AnalysisChannelNotifier> analysisChannelProvider(
    {.name = "analysisChannelProvider"});

const core::state::NotifierProvider<ASRChannelNotifier> asrChannelProvider({.name = "asrChannelProvider"});

const core::state::NotifierProvider<TTSChannelNotifier> ttsChannelProvider({.name = "ttsChannelProvider"});

const core::state::NotifierProvider<TextEmbeddingChannelNotifier> textEmbeddingChannelProvider(
    {.name = "textEmbeddingChannelProvider"});

const core::state::NotifierProvider<ImageEmbeddingChannelNotifier> imageEmbeddingChannelProvider(
    {.name = "imageEmbeddingChannelProvider"});

const core::state::NotifierProvider<TranslationChannelNotifier> translationChannelProvider(
    {.name = "translationChannelProvider"});

const core::state::NotifierProvider<DiarizationChannelNotifier> diarizationChannelProvider(
    {.name = "diarizationChannelProvider"});

const core::state::NotifierProvider<RerankChannelNotifier> rerankChannelProvider({.name = "rerankChannelProvider"});

const core::state::NotifierProvider<ImageChannelNotifier> imageChannelProvider({.name = "imageChannelProvider"});

}  // namespace core::connection

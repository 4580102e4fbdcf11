#pragma once

// Hands out the node agent's channel for a local plugin's worker type only while the node agent
// reports that worker as running, so plugin pages can show "unavailable" instead of issuing calls
// that cannot succeed. All workers share the connector's one channel; the worker-type header tells
// the node agent where to forward a call.

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/connection/call_options.h"
#include "core/connection/channel_provider.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/reopen_policy.h"
#include "core/state/state.h"

#include "core/connection/plugin_worker_type.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace grpc {
class ChannelInterface;
}

namespace vantrel::client::plugins::management {
enum WorkerStatus : int;
class ListInstalledPluginsResponse;
class PluginStatusEvent;
}  // namespace vantrel::client::plugins::management

namespace core::connection {

inline constexpr char kLocalPluginWorkerTypeHeader[] = "x-vantrel-local-plugin-worker-type";

// One metadata entry, the worker-type header, and no deadline: the default options of a plugin's
// service client; each call's own options are merged over them.
[[nodiscard]] CallOptions localPluginCallOptions(PluginWorkerType workerType);

// A call's own options over a client's defaults, as a keyed merge: the call's deadline and context
// when it has them; metadata keys of the call replace the same keys of the defaults.
[[nodiscard]] CallOptions mergeCallOptions(const CallOptions& defaults, const CallOptions& call);

using PluginChannel = ChannelHandle;

// A service client of a local plugin: the app's interceptors and localPluginCallOptions of its worker
// type as default options, so every call names its worker. Each call takes the channel of the
// provider when it starts: a client that follows the connector's provider keeps working after the
// connector rebuilt its channel, where one fixed to a channel would keep calling the old endpoint.
class LocalPluginClient final {
 public:
  LocalPluginClient(ChannelProvider& channels, PluginWorkerType workerType);
  // Fixed to one channel; calls in flight keep it alive.
  LocalPluginClient(PluginChannel channel, PluginWorkerType workerType);

  template <class Req, class Resp>
  [[nodiscard]] QCoro::Task<RpcResult<Resp>> unary(UnaryMethod<Req, Resp> method, Req request,
                                                   CallOptions options = {}) const {
    return stub_.unary(method, std::move(request), mergeCallOptions(defaults_, options));
  }
  template <class Req, class Resp>
  [[nodiscard]] std::unique_ptr<ServerStream> serverStream(const StreamKey& key, ServerStreamMethod<Req, Resp> method,
                                                           Req request, StreamHandlers<Resp> handlers,
                                                           CallOptions options = {}) const {
    return stub_.serverStream(key, method, std::move(request), std::move(handlers),
                              mergeCallOptions(defaults_, options));
  }
  template <class Req, class Resp>
  [[nodiscard]] std::unique_ptr<ClientStream<Req>> clientStream(const StreamKey& key,
                                                                ClientStreamMethod<Req, Resp> method,
                                                                ClientStreamHandlers<Resp> handlers,
                                                                CallOptions options = {}) const {
    return stub_.clientStream(key, method, std::move(handlers), mergeCallOptions(defaults_, options));
  }
  template <class Req, class Resp>
  [[nodiscard]] std::unique_ptr<BidiStream<Req>> bidiStream(const StreamKey& key, BidiStreamMethod<Req, Resp> method,
                                                            StreamHandlers<Resp> handlers,
                                                            CallOptions options = {}) const {
    return stub_.bidiStream(key, method, std::move(handlers), mergeCallOptions(defaults_, options));
  }

  [[nodiscard]] PluginWorkerType workerType() const { return workerType_; }
  [[nodiscard]] const CallOptions& defaultOptions() const { return defaults_; }

 private:
  PluginWorkerType workerType_;
  std::unique_ptr<FixedChannelProvider> fixed_;
  RpcStub stub_;
  CallOptions defaults_;
};

// What a plugin's client provider yields for the channel of its notifier: none while the channel
// is none (the page shows the plugin as unavailable and calls nothing), else a client whose calls
// follow `channels`, by default the connector's.
[[nodiscard]] std::shared_ptr<const LocalPluginClient> localPluginClientFor(
    const PluginChannel& channel, PluginWorkerType workerType);
[[nodiscard]] std::shared_ptr<const LocalPluginClient> localPluginClientFor(
    const PluginChannel& channel, PluginWorkerType workerType, ChannelProvider& channels);

enum class PluginClientStatus { connected, connecting, disconnected, error };

[[nodiscard]] PluginClientStatus pluginClientStatusOf(vantrel::client::plugins::management::WorkerStatus status);

// Every worker type in declaration order, unspecified and the client's own included.
[[nodiscard]] std::vector<PluginWorkerType> allWorkerTypes();

// Where the manager learns worker run states: a snapshot and a live watch.
class PluginStatusSource {
 public:
  virtual ~PluginStatusSource() = default;
  virtual QCoro::Task<vantrel::client::plugins::management::ListInstalledPluginsResponse> listInstalledPlugins() = 0;
  // May throw when the call cannot be opened at all.
  virtual async::Stream<vantrel::client::plugins::management::PluginStatusEvent> watchPluginStatus(
      const StreamKey& key, std::vector<PluginWorkerType> workerTypes) = 0;
};

class PluginChannelManager final {
 public:
  static constexpr async::Duration kRetryDelay{1000};
  static constexpr async::Duration kLongestRetryDelay{30000};
  // The one reconnect policy: 1 s, doubling to 30 s, and on at 30 s past the end of a row, so the
  // gate never stays shut while the node agent may answer, nor drives it faster than that.
  static constexpr paging::ReopenSchedule kReopens{.first = kRetryDelay,
                                                   .longest = kLongestRetryDelay,
                                                   .maxReopens = 10,
                                                   .cleanStretch = async::Duration(30000),
                                                   .growth = paging::ReopenGrowth::doubling};

  // The process-wide manager. Its status source must have been installed with
  // installStatusSource before the first initialize, else every attempt fails and is retried.
  static PluginChannelManager& instance();
  static void installStatusSource(std::unique_ptr<PluginStatusSource> source);

  // currentChannel: the connector's current channel, or null while it has none. returns: the
  // connector's returns (the node agent back after an outage or a restart), on each of which the
  // watch starts again at once. returnHeld: whether a return waits (another process has yet to
  // say who is signed in on it): a reopen due meanwhile waits for that return instead.
  PluginChannelManager(PluginStatusSource& source, std::function<PluginChannel()> currentChannel,
                       async::Stream<std::uint64_t> returns = {}, std::function<bool()> returnHeld = {});
  PluginChannelManager(const PluginChannelManager&) = delete;
  PluginChannelManager& operator=(const PluginChannelManager&) = delete;
  ~PluginChannelManager();

  // Never fails: a failed snapshot or watch is logged and retried on the reconnect policy's waits.
  QCoro::Task<> initialize();
  QCoro::Task<> suspend();

  // The current channel while the type's worker runs, else null. Throws services::StateError when
  // the worker runs but the connector has no channel.
  [[nodiscard]] PluginChannel channelFor(PluginWorkerType workerType) const;
  // Changes only, never the current value: read channelFor first, then listen.
  [[nodiscard]] async::Stream<PluginChannel> channelStream(PluginWorkerType workerType);

  [[nodiscard]] std::optional<PluginClientStatus> statusOf(PluginWorkerType workerType) const;
  [[nodiscard]] bool retryPending() const { return reopens_.waiting(); }

 private:
  // Its answer is dropped when a suspend came after `generation` was read.
  QCoro::Task<> refreshSnapshot(int generation);
  void startStatusStream(const StreamKey& key);
  void scheduleReconnect(paging::ReopenCause cause);
  // The snapshot, then the watch, unless suspended meanwhile.
  QCoro::Task<> readThenFollow();
  void setWorkerStatus(PluginWorkerType workerType,
                       vantrel::client::plugins::management::WorkerStatus status);
  [[nodiscard]] PluginChannel requireChannel() const;

  PluginStatusSource& source_;
  std::function<PluginChannel()> currentChannel_;
  std::map<PluginWorkerType, PluginClientStatus> statuses_;
  std::map<PluginWorkerType, std::unique_ptr<async::BroadcastStream<PluginChannel>>> publishers_;
  async::Stream<std::uint64_t> returns_;
  std::function<bool()> returnHeld_;
  async::Subscription watch_;
  // A row that ends changes nothing here: the gate keeps trying at the longest wait until suspended.
  WatchReopener reopens_{QStringLiteral("WatchPluginStatus"), kReopens};
  // initialize() read the snapshot the first watch follows.
  bool snapshotRead_ = false;
  // Bumped by suspend so that a retry already running its snapshot does not reopen the watch.
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The manager behind the channel notifiers: the process-wide one unless a scope or a test overrides it.
extern const core::state::Provider<PluginChannelManager*> pluginChannelManagerProvider;

// The channel of one worker type, or none while that worker does not run: starts from channelFor
// and follows channelStream; a failing stream leaves none. Plugin pages and their service clients
// watch one of the nine members below; each is kept alive for the whole program.
class PluginChannelNotifier : public core::state::Notifier<PluginChannel> {
 public:
  PluginChannel build() override;
  [[nodiscard]] PluginWorkerType workerType() const { return workerType_; }

 protected:
  explicit PluginChannelNotifier(PluginWorkerType workerType, bool logsChanges = false)
      : workerType_(workerType), logsChanges_(logsChanges) {}

 private:
  PluginWorkerType workerType_;
  bool logsChanges_;
};

// Also logs its start, every update and a failed stream.
class AnalysisChannelNotifier final : public PluginChannelNotifier {
 public:
  AnalysisChannelNotifier() : PluginChannelNotifier(plugin_worker::kAnalysis, true) {}
};
class ASRChannelNotifier final : public PluginChannelNotifier {
 public:
  ASRChannelNotifier() : PluginChannelNotifier(plugin_worker::kAsr) {}
};
class TTSChannelNotifier final : public PluginChannelNotifier {
 public:
  TTSChannelNotifier() : PluginChannelNotifier(plugin_worker::kTts) {}
};
class TextEmbeddingChannelNotifier final : public PluginChannelNotifier {
 public:
  TextEmbeddingChannelNotifier() : PluginChannelNotifier(plugin_worker::kTextEmbedding) {}
};
class ImageEmbeddingChannelNotifier final : public PluginChannelNotifier {
 public:
  ImageEmbeddingChannelNotifier() : PluginChannelNotifier(plugin_worker::kImageEmbedding) {}
};
class TranslationChannelNotifier final : public PluginChannelNotifier {
 public:
  TranslationChannelNotifier() : PluginChannelNotifier(plugin_worker::kTranslation) {}
};
class DiarizationChannelNotifier final : public PluginChannelNotifier {
 public:
  DiarizationChannelNotifier() : PluginChannelNotifier(plugin_worker::kDiarization) {}
};
class RerankChannelNotifier final : public PluginChannelNotifier {
 public:
  RerankChannelNotifier() : PluginChannelNotifier(plugin_worker::kRerank) {}
};
class ImageChannelNotifier final : public PluginChannelNotifier {
 public:
  ImageChannelNotifier() : PluginChannelNotifier(plugin_worker::kImageOcr) {}
};

extern const core::state::NotifierProvider<AnalysisChannelNotifier> analysisChannelProvider;
extern const core::state::NotifierProvider<ASRChannelNotifier> asrChannelProvider;
extern const core::state::NotifierProvider<TTSChannelNotifier> ttsChannelProvider;
extern const core::state::NotifierProvider<TextEmbeddingChannelNotifier> textEmbeddingChannelProvider;
extern const core::state::NotifierProvider<ImageEmbeddingChannelNotifier> imageEmbeddingChannelProvider;
extern const core::state::NotifierProvider<TranslationChannelNotifier> translationChannelProvider;
extern const core::state::NotifierProvider<DiarizationChannelNotifier> diarizationChannelProvider;
extern const core::state::NotifierProvider<RerankChannelNotifier> rerankChannelProvider;
extern const core::state::NotifierProvider<ImageChannelNotifier> imageChannelProvider;

}  // namespace core::connection

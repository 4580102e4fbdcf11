#include "features/plugins/presentation/pages/settings/analysis/instance_tab/analysis_instance_providers.h"

#include "core/file/format_utils.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_client_providers.h"

namespace features::plugin_manager::analysis {

namespace {

constexpr std::chrono::seconds kInstanceQueryDeadline{10};
constexpr std::chrono::seconds kMetricsStreamDeadline{86400};

SpaCyInstanceStatus spacyStatusFromPb(int number) {
  switch (number) {
    case analysis_pb::SPACY_INSTANCE_STATUS_UNLOADED:
      return SpaCyInstanceStatus::unloaded;
    case analysis_pb::SPACY_INSTANCE_STATUS_LOADING:
      return SpaCyInstanceStatus::loading;
    case analysis_pb::SPACY_INSTANCE_STATUS_LOADED:
      return SpaCyInstanceStatus::loaded;
    case analysis_pb::SPACY_INSTANCE_STATUS_ACTIVE:
      return SpaCyInstanceStatus::active;
    case analysis_pb::SPACY_INSTANCE_STATUS_UNLOADING:
      return SpaCyInstanceStatus::unloading;
    case analysis_pb::SPACY_INSTANCE_STATUS_ERROR:
      return SpaCyInstanceStatus::error;
    default:
      return SpaCyInstanceStatus::unspecified;
  }
}

std::shared_ptr<const AnalysisInstanceServiceClient> requireInstanceClient(core::state::Ref& ref) {
  auto client = ref.read(analysisInstanceClientProvider);
  if (!client) {
    throw core::services::StateError(QString::fromLatin1(kAnalysisInstanceChannelUnavailable));
  }
  return client;
}

std::shared_ptr<const AnalysisMetricsServiceClient> requireMetricsClient(core::state::Ref& ref) {
  auto client = ref.read(analysisMetricsClientProvider);
  if (!client) {
    throw core::services::StateError(QString::fromLatin1(kAnalysisMetricsChannelUnavailable));
  }
  return client;
}

}  // namespace

SpaCyInstance SpaCyInstance::fromPb(const analysis_pb::SpaCyInstanceInfo& pb) {
  SpaCyInstance instance;
  instance.language = QString::fromStdString(pb.language());
  instance.modelName = QString::fromStdString(pb.model_name());
  instance.status = spacyStatusFromPb(pb.status());
  instance.idleSeconds = pb.idle_seconds();
  instance.requestCount = pb.request_count();
  instance.memoryBytes = pb.memory_usage_bytes();
  if (!pb.error_message().empty()) {
    instance.errorText = core::services::publicErrorMessage(std::exception_ptr());
  }
  return instance;
}

QString SpaCyInstance::formattedMemory() const { return core::file::formatBytes(memoryBytes); }

AnalysisMetrics AnalysisMetrics::fromPb(const analysis_pb::GetAnalysisMetricsResponse& pb) {
  AnalysisMetrics metrics;
  metrics.activeInstances = pb.active_instances();
  metrics.spacyMemoryBytes = pb.spacy_memory_bytes();
  metrics.totalRequests = pb.total_requests();
  metrics.tokenizeRequests = pb.tokenize_requests();
  metrics.chunkSplitRequests = pb.chunk_split_requests();
  metrics.detectLanguageRequests = pb.detect_language_requests();
  metrics.avgTokenizeTimeMs = pb.avg_tokenize_time_ms();
  metrics.avgChunkSplitTimeMs = pb.avg_chunk_split_time_ms();
  for (const auto& instance : pb.instances()) {
    metrics.instances.append(SpaCyInstance::fromPb(instance));
  }
  return metrics;
}

QString formatAnalysisDuration(qint64 seconds, const QWidget* context) {
  if (seconds < 60) {
    return core::i18n::tr(context, QStringLiteral("plugin_manager.analysis.instance.seconds"), QStringLiteral("{n}秒"),
                          {{"n", seconds}});
  }
  if (seconds < 3600) {
    return core::i18n::tr(context, QStringLiteral("plugin_manager.analysis.instance.minutes"),
                          QStringLiteral("{n}分钟"), {{"n", seconds / 60}});
  }
  return core::i18n::tr(context, QStringLiteral("plugin_manager.analysis.instance.hours_minutes"),
                        QStringLiteral("{h}小时{m}分钟"), {{"h", seconds / 3600}, {"m", (seconds % 3600) / 60}});
}

QString analysisLanguageName(const QString& code, const QWidget* context) {
  struct Name {
    const char* code;
    const char* key;
    const char* fallback;
  };
  static constexpr Name names[] = {
      {"zh", "plugin_manager.analysis.language.zh", "中文"},   {"en", "plugin_manager.analysis.language.en", "英文"},
      {"ja", "plugin_manager.analysis.language.ja", "日文"},   {"ko", "plugin_manager.analysis.language.ko", "韩文"},
      {"de", "plugin_manager.analysis.language.de", "德文"},   {"fr", "plugin_manager.analysis.language.fr", "法文"},
      {"es", "plugin_manager.analysis.language.es", "西班牙文"},
  };
  for (const auto& name : names) {
    if (code == QLatin1String(name.code)) {
      return core::i18n::tr(context, QString::fromLatin1(name.key), QString::fromUtf8(name.fallback));
    }
  }
  return code.toUpper();
}

const core::state::FutureProvider<QList<SpaCyInstance>> spacyInstancesProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<SpaCyInstance>> {
      const auto client = requireInstanceClient(ref);
      const auto response = co_await client->getInstanceStatus(
          {}, analysisDeadline(std::chrono::milliseconds(kInstanceQueryDeadline)));
      analysisResponseChecked(response);
      QList<SpaCyInstance> instances;
      for (const auto& instance : response.instances()) {
        instances.append(SpaCyInstance::fromPb(instance));
      }
      co_return instances;
    },
    {.name = "spacyInstancesProvider"});

const core::state::FutureProvider<AnalysisMetrics> analysisMetricsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<AnalysisMetrics> {
      const auto client = requireMetricsClient(ref);
      const auto response =
          co_await client->getMetrics({}, analysisDeadline(std::chrono::milliseconds(kInstanceQueryDeadline)));
      co_return AnalysisMetrics::fromPb(analysisResponseChecked(response));
    },
    {.name = "analysisMetricsProvider"});

const core::state::Family<core::state::StreamProvider<AnalysisMetrics>, int> metricsStreamProvider(
    [](core::state::Ref& ref, const int& intervalMs) -> core::async::Stream<AnalysisMetrics> {
      const auto client = requireMetricsClient(ref);
      analysis_pb::GetAnalysisMetricsRequest request;
      request.set_interval_ms(intervalMs);
      const auto calls =
          client->subscribeMetrics(std::move(request), analysisDeadline(std::chrono::milliseconds(kMetricsStreamDeadline)));
      // A message that reports a failure ends the stream with it: the rest of it is not read.
      return core::async::Stream<AnalysisMetrics>([calls](core::async::StreamHandlers<AnalysisMetrics> handlers) {
        auto shared = std::make_shared<core::async::StreamHandlers<AnalysisMetrics>>(std::move(handlers));
        auto ended = std::make_shared<bool>(false);
        auto subscription = std::make_shared<core::async::Subscription>();
        *subscription = calls.listen(
            [shared, ended, subscription](const analysis_pb::GetAnalysisMetricsResponse& message) {
              if (*ended) {
                return;
              }
              if (core::services::hasFailure(message)) {
                *ended = true;
                if (shared->onError) {
                  shared->onError(std::make_exception_ptr(core::services::commonPublicFailureFromError(message.error())));
                }
                if (shared->onDone) {
                  shared->onDone();
                }
                // Ends the call in a later turn: this runs inside its delivery.
                core::async::post([subscription] { subscription->cancel(); });
                return;
              }
              if (shared->onData) {
                shared->onData(AnalysisMetrics::fromPb(message));
              }
            },
            [shared, ended](std::exception_ptr error) {
              if (!*ended && shared->onError) {
                shared->onError(error);
              }
            },
            [shared, ended] {
              if (!*ended) {
                *ended = true;
                if (shared->onDone) {
                  shared->onDone();
                }
              }
            });
        return core::async::Subscription([subscription] { subscription->cancel(); });
      });
    },
    {.name = "metricsStreamProvider", .autoDispose = true});

QCoro::Task<> InstanceOperationNotifier::preloadInstance(QString language) {
  auto alive = token();
  setState({true, std::nullopt, std::nullopt});
  bool ok = false;
  try {
    auto client = requireInstanceClient(ref());
    analysis_pb::PreloadInstanceRequest request;
    request.set_language(language.toStdString());
    const auto response =
        co_await client->preloadInstance(std::move(request), analysisDeadline(std::chrono::milliseconds(kPreloadDeadline)));
    analysisResponseChecked(response);
    ok = true;
  } catch (...) {
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    setState({false, std::nullopt, QStringLiteral("Load failed")});  // visible-text-ok: state no screen shows
    co_return;
  }
  // visible-text-ok: state no screen shows
  setState({false, QStringLiteral("实例已加载"), std::nullopt});
  ref().invalidate(spacyInstancesProvider);
  ref().invalidate(analysisMetricsProvider);
}

QCoro::Task<> InstanceOperationNotifier::unloadInstance(QString language) {
  auto alive = token();
  setState({true, std::nullopt, std::nullopt});
  std::exception_ptr failure;
  try {
    auto client = requireInstanceClient(ref());
    analysis_pb::UnloadInstanceRequest request;
    request.set_language(language.toStdString());
    request.set_force(false);
    const auto response =
        co_await client->unloadInstance(std::move(request), analysisDeadline(std::chrono::milliseconds(kUnloadDeadline)));
    analysisResponseChecked(response);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    // visible-text-ok: state no screen shows
    setState({false, std::nullopt, QStringLiteral("卸载失败: ") + core::services::publicErrorMessage(failure)});
    co_return;
  }
  // visible-text-ok: state no screen shows
  setState({false, QStringLiteral("实例已卸载"), std::nullopt});
  ref().invalidate(spacyInstancesProvider);
  ref().invalidate(analysisMetricsProvider);
}

}  // namespace features::plugin_manager::analysis

namespace features::plugin_manager::analysis {

const core::state::NotifierProvider<InstanceOperationNotifier> instanceOperationProvider(
    {.name = "instanceOperationProvider"});

}  // namespace features::plugin_manager::analysis

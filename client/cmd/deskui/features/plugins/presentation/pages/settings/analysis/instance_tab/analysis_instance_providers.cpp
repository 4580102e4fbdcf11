/*
 * Supplies the state behind the instance page: single requests for instances and metrics, a
 * metrics stream for a chosen interval, and the operations that load or unload a language. The
 * providers first obtain a client and throw a StateError if there is none, so a missing channel
 * reaches the page as an ordinary provider error. The operations catch their failures and turn
 * them into state; after a success they invalidate both single-request providers so that these ask
 * again. Two formatting helpers turn durations and language codes into display text.
 */
#include "features/plugins/presentation/pages/settings/analysis/instance_tab/analysis_instance_providers.h"
#include "core/connection/connection_providers.h"
#include "core/connection/watch_reopener.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/plugins/data/analysis/analysis_instance_client.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_client_providers.h"

namespace features::plugin_manager::analysis {

namespace {

constexpr std::chrono::seconds kInstanceQueryDeadline{10};
// 86400 seconds is 24 hours, so a single stream call may stay open for a day, against 10 seconds
// for a plain query.
constexpr std::chrono::seconds kMetricsStreamDeadline{86400};

// Turns a null client into an exception, so callers can use the result without a check. The
// message text matters: the page compares it with the same constant to tell a missing channel from
// other failures.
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

// Rounds down at each step: 59 stays in seconds, 3599 gives 59 minutes, and 7384 gives 2 hours 3
// minutes with the last 4 seconds dropped. Exactly 3600 reads as 1 hour 0 minutes.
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

// The comparison is case-sensitive, so "EN" misses the table and comes back as "EN", while "en"
// gives the translated name. An unlisted "pt" becomes "PT".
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
      co_return co_await client->getInstanceStatus(analysisDeadline(std::chrono::milliseconds(kInstanceQueryDeadline)));
    },
    {.name = "spacyInstancesProvider"});

const core::state::FutureProvider<AnalysisMetrics> analysisMetricsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<AnalysisMetrics> {
      const auto client = requireMetricsClient(ref);
      co_return co_await client->getMetrics(analysisDeadline(std::chrono::milliseconds(kInstanceQueryDeadline)));
    },
    {.name = "analysisMetricsProvider"});

namespace {

// The first and the longest wait are equal, so the pause between attempts stays at 5 seconds and
// does not grow.
constexpr core::paging::ReopenSchedule kMetricsReopens{.first = std::chrono::seconds(5),
                                                       .longest = std::chrono::seconds(5),
                                                       .maxReopens = 0,
                                                       .cleanStretch = std::chrono::seconds(30)};

}  // namespace

const core::state::Family<core::state::StreamProvider<AnalysisMetrics>, int> metricsStreamProvider(
    [](core::state::Ref& ref, const int& intervalMs) -> core::async::Stream<AnalysisMetrics> {
      // The client is fetched once, before the stream is followed, so a missing one fails at once.
      // The lambda shares ownership of it and copies the interval, as both must last until later
      // reopenings.
      const auto client = requireMetricsClient(ref);
      // An end (before the first snapshot or after it) is shown as it came, and is the last step of
      // its row: the metrics are followed again every 5 s while the card shows, and at once on the
      // node agent's return or a sign-in.
      return core::connection::followedCall<AnalysisMetrics>(
          QStringLiteral("SubscribeMetrics"), kMetricsReopens, ref,
          [client, intervalMs](const core::connection::StreamKey& key) {
            return client->subscribeMetrics(key, intervalMs,
                                            analysisDeadline(std::chrono::milliseconds(kMetricsStreamDeadline)));
          });
    },
    {.name = "metricsStreamProvider", .autoDispose = true});

// The language is taken by value: the coroutine outlives the caller's statement, and a reference
// could dangle after the first suspension.
QCoro::Task<> InstanceOperationNotifier::preloadInstance(QString language) {
  // Taken before the first await, so that afterwards it can tell whether this notifier still
  // exists.
  auto alive = token();
  setState({true, std::nullopt, std::nullopt});
  bool ok = false;
  try {
    // Fetching the client inside the try makes a missing channel end as a failed operation, not as
    // an exception to the caller.
    auto client = requireInstanceClient(ref());
    co_await client->preloadInstance(language, analysisDeadline(std::chrono::milliseconds(kPreloadDeadline)));
    ok = true;
  } catch (...) {
    // Not done: told below as a failed operation.
  }
  // The request may take up to 300 seconds, and the notifier may be gone by then. Neither setState
  // nor ref may be used after that, so this test comes before both.
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    setState({false, std::nullopt, QStringLiteral("Load failed")});  // visible-text-ok: state no screen shows
    co_return;
  }
  // visible-text-ok: state no screen shows
  setState({false, QStringLiteral("实例已加载"), std::nullopt});
  // Reached after a success alone. Both cached answers describe the instances from before the
  // load, so they are dropped.
  ref().invalidate(spacyInstancesProvider);
  ref().invalidate(analysisMetricsProvider);
}

// Follows the same steps as preloadInstance, with a 30 second limit, but keeps the exception
// because its public message goes into the state.
QCoro::Task<> InstanceOperationNotifier::unloadInstance(QString language) {
  auto alive = token();
  setState({true, std::nullopt, std::nullopt});
  std::exception_ptr failure;
  try {
    auto client = requireInstanceClient(ref());
    co_await client->unloadInstance(language, false, analysisDeadline(std::chrono::milliseconds(kUnloadDeadline)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  // The failure is handled after the liveness test, not in the catch block, so a notifier that is
  // gone is left alone on this path too.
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

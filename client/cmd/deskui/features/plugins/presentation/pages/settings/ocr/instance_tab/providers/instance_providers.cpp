/*
 * Fetches engines, queue status and metrics once each on demand, and keeps a metrics stream whose
 * latest sample and connection state are published to watchers. A start does not open the stream
 * directly: it goes to the reopener, which calls back into open through a hook, so first starts
 * and later reopens share one path. Messages and the end of a stream then arrive in handlers that
 * set the state. A generation number, raised on each open and stop, lets those handlers ignore a
 * stream that has been replaced.
 */
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/providers/instance_providers.h"

#include "core/connection/connection_providers.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "features/plugins/data/image_ocr/ocr_instance_clients.h"
#include "features/plugins/presentation/pages/settings/ocr/providers/image_providers.h"

namespace features::plugin_manager {

namespace {

const QString kInstanceLogName = QStringLiteral("ImageInstanceProviders");

// With an exception, its details go to the log as well; without one, just the message does.
void instanceLog(const QString& message, const std::exception_ptr& error = nullptr) {
  if (error) {
    core::log::log(message, kInstanceLogName, core::log::LogError::of(error), true);
  } else {
    core::log::log(message, kInstanceLogName);
  }
}

// One one-shot query: none without a client or on failure, else the response as it came.
template <class Response, class ClientProvider, class Call>
QCoro::Task<std::optional<Response>> instanceQuery(core::state::Ref& ref, const ClientProvider& clientProvider,
                                                   const char* noClient, const char* fetching, Call call,
                                                   const char* failed) {
  // Watched and not just read, so a client that appears or changes later runs the query again. The
  // references passed in are used before the first suspension; what is needed after it lives in
  // the coroutine's own frame.
  const auto client = ref.watch(clientProvider);
  if (!client) {
    instanceLog(QString::fromLatin1(noClient));
    co_return std::nullopt;
  }
  instanceLog(QString::fromLatin1(fetching));
  try {
    auto response = co_await call(*client);
    co_return std::optional<Response>(std::move(response));
  } catch (...) {
    const auto error = std::current_exception();
    // The exception ends here and the caller sees none, the same result as without a client; the
    // two cases can be told apart only in the log.
    instanceLog(QString::fromLatin1(failed) + core::log::LogError::of(error).typeName, error);
  }
  co_return std::nullopt;
}

}  // namespace

const core::state::FutureProvider<std::optional<OcrMetrics>> metricsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<std::optional<OcrMetrics>> {
      // The lambda captures nothing, so its coroutine does not depend on the lambda object once it
      // is suspended.
      auto call = [](const ImageMetricsServiceClient& client) -> QCoro::Task<OcrMetrics> {
        auto response = co_await client.getMetrics();
        instanceLog(QStringLiteral("Metrics fetched successfully"));
        co_return response;
      };
      co_return co_await instanceQuery<OcrMetrics>(
          ref, imageMetricsClientProvider, "Metrics client is null", "Fetching metrics...", call, "GetMetrics error: ");
    },
    {.name = "metricsProvider"});

const core::state::FutureProvider<std::optional<OcrQueueStatus>> queueStatusProvider(
    [](core::state::Ref& ref) -> QCoro::Task<std::optional<OcrQueueStatus>> {
      auto call = [](const ImageQueueServiceClient& client) -> QCoro::Task<OcrQueueStatus> {
        auto response = co_await client.getQueueStatus();
        instanceLog(QStringLiteral("Queue status fetched successfully"));
        co_return response;
      };
      co_return co_await instanceQuery<OcrQueueStatus>(
          ref, imageQueueClientProvider, "Queue client is null", "Fetching queue status...", call,
          "GetQueueStatus error: ");
    },
    {.name = "queueStatusProvider"});

const core::state::FutureProvider<std::optional<OcrSupportedEngines>> engineStatusProvider(
    [](core::state::Ref& ref) -> QCoro::Task<std::optional<OcrSupportedEngines>> {
      auto call = [](const ImageEngineServiceClient& client) -> QCoro::Task<OcrSupportedEngines> {
        auto response = co_await client.getSupportedEngines();
        // Logs the number of engines in the response; a response with no engines is still a
        // result, not none.
        instanceLog(QStringLiteral("Got %1 engines").arg(response.engines.size()));
        co_return response;
      };
      co_return co_await instanceQuery<OcrSupportedEngines>(
          ref, imageEngineClientProvider, "Engine client is null", "Fetching engine status...", call,
          "GetSupportedEngines error: ");
    },
    {.name = "engineStatusProvider"});

// The stream is not touched here, so a caller that wants it fresh as well must start it
// separately.
void refreshInstanceStatus(core::state::ProviderContainer& container) {
  container.invalidate(engineStatusProvider);
  container.invalidate(queueStatusProvider);
  container.invalidate(metricsProvider);
}

// The dispose hook may have stopped the stream already; a second stop finds no subscription and
// merely raises the generation again.
MetricsStreamNotifier::~MetricsStreamNotifier() { stop(); }

MetricsStreamState MetricsStreamNotifier::build() {
  ref().onDispose([this] { stop(); });
  // The node agent back (after an outage, or a new one after a restart): a started stream whose row
  // ended or waits to reopen opens again now, in a new row.
  reopen_.setHooks({.open = [this, alive = token()](const core::connection::StreamKey& key) {
    if (alive.isAlive()) open(key, intervalMs_);
  }});
  reopen_.followReturns(ref());
  // No metrics, not connected and no error: building the notifier does not start a stream.
  return MetricsStreamState{};
}

void MetricsStreamNotifier::stop() {
  // Raised before the cancel, so an event that still arrives from the old stream no longer
  // matches.
  ++generation_;
  if (subscription_) {
    subscription_->cancel();
    subscription_.reset();
  }
  reopen_.stop();
}

void MetricsStreamNotifier::startSubscription(int intervalMs) {
  // Must be set before the restart, because the open hook reads the interval from this field.
  intervalMs_ = intervalMs;
  reopen_.restart();
}

void MetricsStreamNotifier::open(const core::connection::StreamKey& key, int intervalMs) {
  intervalMs_ = intervalMs;
  // Each stream's handlers carry the number it was opened with. If stream 3 is replaced by stream
  // 4, a late message of 3 finds 4 in the field and is dropped, so it can neither overwrite newer
  // figures nor clear the new subscription.
  const int generation = ++generation_;
  if (subscription_) {
    subscription_->cancel();
    subscription_.reset();
  }
  const auto client = ref().read(imageMetricsClientProvider);
  if (!client) {
    // No plugin channel: the last step of its row, as an end is.
    reopen_.hold();
    // copyWith keeps the last metrics, so the figures already received survive the loss of the
    // client.
    setState(state().copyWith(false, QString::fromLatin1(kMetricsClientIsNull)));
    return;
  }
  instanceLog(QStringLiteral("Starting metrics subscription, interval: %1ms").arg(intervalMs_));
  try {
    const OcrMetricsSubscription request{intervalMs_, false};
    core::connection::StreamHandlers<OcrMetrics> handlers;
    handlers.onMessage = [this, generation](OcrMetrics message) {
      onMessage(generation, message);
    };
    handlers.onFinished = [this, generation](const core::connection::RpcStatus& status) {
      // Two texts are made from one failed status: the public message is meant for the state, the
      // status code's name for the log. Both stay empty after a clean end.
      onFinished(generation, status.ok(), status.ok() ? QString() : core::services::publicErrorMessage(status.status),
                 status.ok() ? QString() : QString::fromUtf8(core::connection::statusCodeName(status.code()).data()));
    };
    subscription_ = client->subscribeMetrics(key, request, std::move(handlers));
    reopen_.opened();
    // Counts as connected once the call has returned, before the first message. This also clears
    // an earlier error, while older metrics stay until a new sample replaces them.
    setState(state().copyWith(true));
  } catch (...) {
    const auto error = std::current_exception();
    instanceLog(QStringLiteral("Failed to start metrics subscription: ") + core::log::LogError::of(error).typeName,
                error);
    // A start that throws is held, as a missing client is, and is not counted through reopen as a
    // stream that failed later would be.
    reopen_.hold();
    setState(state().copyWith(false, core::services::publicErrorMessage(error)));
  }
}

void MetricsStreamNotifier::onMessage(int generation, const OcrMetrics& message) {
  if (generation != generation_) {
    return;
  }
  if (message.failure) {
    const QString text = *message.failure;
    instanceLog(QStringLiteral("Metrics stream error: ") + text);
    // The figures stay; the stream stays open and its next good message leads back.
    setState(state().copyWith(false, text));
    return;
  }
  // A good message replaces the whole state, so an error left by an earlier message disappears
  // with it.
  setState(MetricsStreamState{message, true, std::nullopt});
}

void MetricsStreamNotifier::onFinished(int generation, bool ok, const QString& publicMessage,
                                       const QString& failureText) {
  if (generation != generation_) {
    return;
  }
  // Safe to drop only after the generation check: past it, the field still belongs to the stream
  // that has just ended.
  subscription_.reset();
  if (ok) {
    // A clean end is the last step of its row: past it the stream opens again at the row's longest
    // wait while the page shows, and at once on the node agent's return or a sign-in.
    reopen_.hold();
    instanceLog(QStringLiteral("Metrics stream closed"));
    setState(state().copyWith(false));
    return;
  }
  instanceLog(QStringLiteral("Metrics stream exception: ") + failureText);
  // A set result means the row of reopens is used up, and its text takes the place of the stream's
  // own message. An empty one means another reopen is due, and the public message shows until
  // then.
  if (const auto ended = reopen_.reopen(core::paging::ReopenCause::failed)) {
    instanceLog(QStringLiteral("Metrics stream given up"), ended);
    setState(state().copyWith(false, core::paging::listFailureText(ref().read(core::i18n::effectiveI18nProvider), ended)));
    return;
  }
  setState(state().copyWith(false, publicMessage));
}

void MetricsStreamNotifier::updateInterval(int intervalMs) {
  // Choosing the running interval again leaves the stream alone.
  if (intervalMs == intervalMs_) {
    return;
  }
  intervalMs_ = intervalMs;
  // While not connected the new value is just stored, and the next open picks it up: a change from
  // 2000 to 5000 during a reopen wait takes effect with that reopen and does not cut the wait
  // short.
  if (state().isConnected) {
    startSubscription(intervalMs);
  }
}

}  // namespace features::plugin_manager

namespace features::plugin_manager {

const core::state::NotifierProvider<MetricsStreamNotifier> metricsStreamProvider({.name = "metricsStreamProvider"});

}  // namespace features::plugin_manager

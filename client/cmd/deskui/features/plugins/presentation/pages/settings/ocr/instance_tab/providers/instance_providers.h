#pragma once

// The live state of the OCR worker for the Instance tab: a server stream of metrics at the
// interval the user picks (reopened 5 seconds after a transport failure, until a row of failures
// ends it with the reopen failure's text), and three one-shot
// queries (engines, queue status, metrics) that fill the cards until the stream delivers. All
// four live for the whole run: the stream keeps running after the tab is left.

#include <QString>
#include <memory>
#include <optional>

#include "core/async/clock.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/reopen_policy.h"
#include "core/state/state.h"
#include "features/plugins/domain/image_ocr/ocr_instance_models.h"

namespace core::connection {
class ServerStream;
}

namespace features::plugin_manager {

struct MetricsStreamState final {
  std::optional<OcrMetrics> metrics;
  bool isConnected = false;
  std::optional<QString> error;

  // The same metrics with the given flag and error; an error not given becomes none.
  [[nodiscard]] MetricsStreamState copyWith(bool connected, std::optional<QString> nextError = std::nullopt) const {
    return MetricsStreamState{metrics, connected, std::move(nextError)};
  }
};

inline constexpr int kDefaultMetricsIntervalMs = 2000;
inline constexpr core::async::Duration kMetricsReconnectDelay{5000};
// Every reopen waits the same 5 s; six failures in a row with no minute of quiet between them end
// the stream instead of reopening it every 5 s for ever.
inline constexpr core::paging::ReopenSchedule kMetricsReopenSchedule{.first = kMetricsReconnectDelay,
                                                                     .step = core::async::Duration(0),
                                                                     .longest = kMetricsReconnectDelay,
                                                                     .maxReopens = 6,
                                                                     .cleanStretch = std::chrono::minutes(1)};
inline constexpr char kMetricsClientIsNull[] = "Metrics client is null";

class MetricsStreamNotifier final : public core::state::Notifier<MetricsStreamState> {
 public:
  ~MetricsStreamNotifier() override;
  MetricsStreamState build() override;

  // (Re)opens the stream; never fails outwards. Each start cancels the stream before it, so no
  // event of an older stream reaches the state. A start of the page's own is a new row of reopens.
  void startSubscription(int intervalMs = kDefaultMetricsIntervalMs);
  // Restarts the stream only while it is connected; otherwise the interval waits for the next start.
  void updateInterval(int intervalMs);
  [[nodiscard]] int intervalMs() const { return intervalMs_; }
  [[nodiscard]] bool reconnectPending() const { return reopen_.waiting(); }

 private:
  void onMessage(int generation, const OcrMetrics& message);
  void onFinished(int generation, bool ok, const QString& publicMessage, const QString& failureText);
  void stop();
  void open(const core::connection::StreamKey& key, int intervalMs);

  // Opened only once the page started it: only then does the node agent's return open it again.
  core::connection::WatchReopener reopen_{QStringLiteral("ocrMetrics"), kMetricsReopenSchedule};
  int intervalMs_ = kDefaultMetricsIntervalMs;
  std::unique_ptr<core::connection::ServerStream> subscription_;
  int generation_ = 0;
};

extern const core::state::NotifierProvider<MetricsStreamNotifier> metricsStreamProvider;

// None while the plugin has no channel or when the call fails; the response's own error is not
// examined.
extern const core::state::FutureProvider<std::optional<OcrMetrics>> metricsProvider;
extern const core::state::FutureProvider<std::optional<OcrQueueStatus>> queueStatusProvider;
extern const core::state::FutureProvider<std::optional<OcrSupportedEngines>> engineStatusProvider;

// Runs the three queries again when next watched: engines, queue, metrics.
void refreshInstanceStatus(core::state::ProviderContainer& container);

}  // namespace features::plugin_manager

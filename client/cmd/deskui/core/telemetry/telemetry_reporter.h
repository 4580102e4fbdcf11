#pragma once

// Anonymous usage events in a bounded queue kept in the preferences, delivered in batches to the
// node agent's telemetry proxy and dropped only once a batch is finally handled. Recording never
// fails its caller and the reporter is inert while usage telemetry is off.

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "vantrel/common/telemetry.pb.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

namespace core::persistence {
class PreferencesStore;
}

namespace core::telemetry {

namespace pb = vantrel::common;

// The node agent cannot take batches yet (not reachable or not ready).
class TelemetryTransportException final : public std::runtime_error {
 public:
  explicit TelemetryTransportException(const std::string& code) : std::runtime_error(code) {}
};

class TelemetryTransport {
 public:
  virtual ~TelemetryTransport() = default;
  virtual QCoro::Task<pb::SubmitTelemetryBatchResponse> submit(pb::SubmitTelemetryBatchRequest request) = 0;
};

struct TelemetryOperation final {
  QByteArray operationId;  // 16 raw bytes
  pb::TelemetryCapabilityId capabilityId = pb::TELEMETRY_CAPABILITY_ID_APP_STARTUP;
  QDateTime startedAt;
};

[[nodiscard]] pb::TelemetryDurationBucket durationBucket(qint64 milliseconds);

class TelemetryReporter final {
 public:
  static constexpr int kFlushThreshold = 10;
  static constexpr int kBatchLimit = 100;
  static constexpr qint64 kMaxQueueBytes = 2'097'152;
  static constexpr qint64 kMaxAgeSeconds = 604'800;
  static constexpr std::chrono::milliseconds kFlushDelay{15'000};

  TelemetryReporter(persistence::PreferencesStore& store, std::shared_ptr<TelemetryTransport> transport);
  TelemetryReporter(const TelemetryReporter&) = delete;
  TelemetryReporter& operator=(const TelemetryReporter&) = delete;
  ~TelemetryReporter();

  // The process-wide reporter: production() on the shared preferences, created on first use and
  // kept until the process ends. First use must come after the shared preferences were opened.
  [[nodiscard]] static TelemetryReporter& instance();
  // A reporter on store that sends through the process-wide routing transport (telemetry_transport.h).
  [[nodiscard]] static std::unique_ptr<TelemetryReporter> production(persistence::PreferencesStore& store);

  // Runs once; later calls see the same outcome.
  void initialize();
  [[nodiscard]] bool enabled() const { return enabled_; }

  // Recording calls never fail. The event is in the queue when the call returns; the task ends
  // once the queue holding it was written (or the write failed and was logged).
  // start answers nothing when telemetry is off or the started event could not be persisted.
  QCoro::Task<std::optional<TelemetryOperation>> start();
  QCoro::Task<> complete(std::optional<TelemetryOperation> operation);
  QCoro::Task<> fail(std::optional<TelemetryOperation> operation);
  QCoro::Task<> visitRoute(pb::TelemetryRouteId routeId);
  // One batch now; a flush in progress is shared instead of starting another. Never fails.
  QCoro::Task<> flush();

  [[nodiscard]] int queuedCount() const { return static_cast<int>(queue_.size()); }
  [[nodiscard]] bool flushScheduled() const { return flushTimer_.isActive(); }

 private:
  struct Queued {
    pb::TelemetryEvent event;
    QString encoded;  // Base64 of the event's encoding, as persisted
    qint64 size = 0;  // encoded bytes of the event
  };

  [[nodiscard]] pb::TelemetryEvent operationEvent(const TelemetryOperation& operation, pb::TelemetryEventType type,
                                                  pb::TelemetryDurationBucket bucket,
                                                  pb::TelemetryErrorCode error) const;
  QCoro::Task<> finish(std::optional<TelemetryOperation> operation, pb::TelemetryEventType type,
                       pb::TelemetryErrorCode error);
  // Queues, prunes and persists; throws "telemetry_queue_not_persisted" when the write failed.
  QCoro::Task<> appendEvent(pb::TelemetryEvent event);
  void prune();
  // Starts the write of the whole queue; the task answers whether it reached the store's file.
  QCoro::Task<bool> persist();
  void scheduleFlush();
  QCoro::Task<> flushOnce();

  persistence::PreferencesStore* store_;
  std::shared_ptr<TelemetryTransport> transport_;
  bool initialized_ = false;
  bool enabled_ = true;
  std::optional<QByteArray> installationIdSha256_;
  std::deque<Queued> queue_;
  qint64 queueBytes_ = 0;
  std::shared_ptr<async::Completer<>> flushing_;
  async::Timer flushTimer_;
  async::Lifetime lifetime_;
};

}  // namespace core::telemetry

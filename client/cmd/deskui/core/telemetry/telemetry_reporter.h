#pragma once

// Anonymous usage events in a bounded queue kept in the preferences, delivered in batches to the
// node agent's telemetry proxy and dropped only once a batch is finally handled. Recording never
// fails its caller and the reporter is inert while usage telemetry is off.

#include "core/async/clock.h"
#include "core/async/completer.h"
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

  // Runs once; later calls see the same outcome.
  void initialize();
  [[nodiscard]] bool enabled() const { return enabled_; }

  std::optional<TelemetryOperation> start();
  void complete(const std::optional<TelemetryOperation>& operation);
  void fail(const std::optional<TelemetryOperation>& operation);
  void visitRoute(pb::TelemetryRouteId routeId);
  // One batch now; a flush in progress is shared instead of starting another.
  QCoro::Task<> flush();

  [[nodiscard]] int queuedCount() const { return static_cast<int>(queue_.size()); }
  [[nodiscard]] bool flushScheduled() const { return flushTimer_.isActive(); }

 private:
  struct Queued {
    pb::TelemetryEvent event;
    QString encoded;  // Base64 of the event's encoding, as persisted
    qint64 size = 0;  // encoded bytes of the event
  };

  void appendOperationEvent(const TelemetryOperation& operation, pb::TelemetryEventType type,
                            pb::TelemetryDurationBucket bucket, pb::TelemetryErrorCode error);
  void appendEvent(pb::TelemetryEvent event);
  void prune();
  bool persist();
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
};

}  // namespace core::telemetry

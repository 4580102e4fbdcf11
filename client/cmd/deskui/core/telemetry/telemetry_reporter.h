#pragma once

// Anonymous usage events in a bounded queue kept in the preferences, delivered in batches to the
// node agent's telemetry proxy and dropped only once a batch is finally handled. Recording never
// fails its caller and the reporter is inert while usage telemetry is off.
//
// An event recorded while an account is signed in is of that session: when it ends (a sign-out,
// another account), what is still queued of it goes in one last batch, sent at once, and leaves
// the queue whatever the answer, so that nothing of a session goes out after it. A batch the node
// agent does not take is tried again on the one reconnect schedule, whose waits grow and which
// ends; past its end, or once the node agent said it has no telemetry proxy (UNIMPLEMENTED), no
// batch goes until the node agent returns.

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "core/paging/reopen_policy.h"
#include "vantrel/common/telemetry.pb.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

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
  // A batch not taken is tried again after 15 s, then twice as long each time; the fifth in a row
  // not taken ends the schedule.
  static constexpr paging::ReopenSchedule kRetrySchedule{.first = kFlushDelay,
                                                         .longest = std::chrono::minutes(2),
                                                         .maxReopens = 4,
                                                         .cleanStretch = std::chrono::hours(1),
                                                         .growth = paging::ReopenGrowth::doubling};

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

  // The session signed in now (its generation), or none. The change ends the session before it:
  // its last batch leaves at once and the queue keeps nothing of it.
  void sessionChanged(std::optional<quint64> session);
  // The node agent is back (the connection returned, or another process answers): batches go again,
  // on a new schedule.
  void nodeAgentReturned();

  [[nodiscard]] int queuedCount() const { return static_cast<int>(queue_.size()); }
  [[nodiscard]] bool flushScheduled() const { return flushTimer_.isActive(); }
  // Nothing is sent until the node agent returns.
  [[nodiscard]] bool halted() const { return halted_; }

 private:
  struct Queued {
    pb::TelemetryEvent event;
    QString encoded;  // Base64 of the event's encoding, as persisted
    qint64 size = 0;  // encoded bytes of the event
    // The session it was recorded in; none for an event recorded signed out or read back from the
    // preferences.
    std::optional<quint64> session;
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
  [[nodiscard]] pb::SubmitTelemetryBatchRequest batchOf(const std::vector<pb::TelemetryEvent>& events) const;
  // A batch was not taken: the next try waits what the schedule answers, or past its end none comes.
  void notTaken();
  void halt(const QString& why);
  // The last batch of a session that ended: sent once, its answer changes nothing.
  QCoro::Task<> sendLast(pb::SubmitTelemetryBatchRequest request);

  persistence::PreferencesStore* store_;
  std::shared_ptr<TelemetryTransport> transport_;
  bool initialized_ = false;
  bool enabled_ = true;
  std::optional<QByteArray> installationIdSha256_;
  std::deque<Queued> queue_;
  qint64 queueBytes_ = 0;
  std::shared_ptr<async::Completer<>> flushing_;
  async::Timer flushTimer_;
  paging::ReopenPolicy retries_{QStringLiteral("SubmitTelemetryBatch"), kRetrySchedule};
  // A batch not taken waits for its retry: a full queue does not send before it.
  bool retryPending_ = false;
  bool halted_ = false;
  std::optional<quint64> session_;
  async::Lifetime lifetime_;
};

}  // namespace core::telemetry

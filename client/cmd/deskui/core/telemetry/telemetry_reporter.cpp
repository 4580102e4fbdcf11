/*
 * Queues anonymous usage events, keeps them in the preferences store across runs and submits them
 * in batches. A started or finished operation or a page view becomes an event in appendEvent(),
 * which trims and saves the queue and then sets a timer or flushes at once. flushOnce() sends from
 * the front and removes events only when the answer covers the whole batch; otherwise notTaken()
 * plans a retry or halts sending until nodeAgentReturned(). The end of a session takes its events
 * out of the queue for one last attempt. Code that resumes after a wait checks the lifetime token
 * before it touches the reporter.
 */
#include "core/telemetry/telemetry_reporter.h"

#include "core/log/log.h"
#include "core/persistence/preferences_store.h"
#include "core/services/public_failure.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

#include <unordered_set>

namespace core::telemetry {
namespace {

using log::Log;
using log::LogError;

const QString kUsageKey = QStringLiteral("telemetry.usage_enabled.v1");
const QString kSeedKey = QStringLiteral("telemetry.installation_seed.v1");
const QString kEventsKey = QStringLiteral("telemetry.events.v1");

// The platform of this build: a fixed one would mislabel every batch sent from the others.
constexpr pb::TelemetryPlatform kBuildPlatform =
#if defined(Q_OS_MACOS)
    pb::TELEMETRY_PLATFORM_MACOS;
#elif defined(Q_OS_WIN)
    pb::TELEMETRY_PLATFORM_WINDOWS;
#else
    pb::TELEMETRY_PLATFORM_LINUX;
#endif

// The 16 raw bytes of a new UUID. The length is passed along because a zero byte may occur among
// them.
std::string uuidBytes() {
  const QByteArray raw = QUuid::createUuid().toRfc4122();
  return std::string(raw.constData(), static_cast<size_t>(raw.size()));
}

google::protobuf::Timestamp timestampOf(const QDateTime& time) {
  google::protobuf::Timestamp t;
  const qint64 ms = time.toMSecsSinceEpoch();
  // Rounds down before the epoch too, so that nanos is never negative: -1 ms becomes -1 s plus
  // 999,000,000 ns.
  t.set_seconds(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  t.set_nanos(static_cast<int>((ms - t.seconds() * 1000) * 1'000'000));
  return t;
}

// Milliseconds since the epoch, for the age rule.
qint64 millisOf(const google::protobuf::Timestamp& t) { return t.seconds() * 1000 + t.nanos() / 1'000'000; }

// Spells the bytes as decimal numbers, so 0x01 0xFF gives "1,255". The comma keeps the bytes 1, 25
// apart from 12, 5.
std::string idKey(const std::string& id) {
  std::string key;
  for (size_t i = 0; i < id.size(); ++i) {
    if (i > 0) {
      key += ',';
    }
    key += std::to_string(static_cast<unsigned char>(id[i]));
  }
  return key;
}

}  // namespace

// Upper bounds are exclusive: 499 ms is in the 100 to 500 bucket, 500 ms in the next. A negative
// span, as after the clock was set back, counts as under 100 ms.
pb::TelemetryDurationBucket durationBucket(qint64 ms) {
  if (ms < 100) return pb::TELEMETRY_DURATION_BUCKET_UNDER_100_MS;
  if (ms < 500) return pb::TELEMETRY_DURATION_BUCKET_100_TO_500_MS;
  if (ms < 1000) return pb::TELEMETRY_DURATION_BUCKET_500_MS_TO_1_S;
  if (ms < 3000) return pb::TELEMETRY_DURATION_BUCKET_1_TO_3_S;
  if (ms < 10000) return pb::TELEMETRY_DURATION_BUCKET_3_TO_10_S;
  if (ms < 30000) return pb::TELEMETRY_DURATION_BUCKET_10_TO_30_S;
  if (ms < 120000) return pb::TELEMETRY_DURATION_BUCKET_30_S_TO_2_MIN;
  if (ms < 600000) return pb::TELEMETRY_DURATION_BUCKET_2_TO_10_MIN;
  return pb::TELEMETRY_DURATION_BUCKET_OVER_10_MIN;
}

// The store is held by address and must outlive the reporter; the transport is shared.
TelemetryReporter::TelemetryReporter(persistence::PreferencesStore& store,
                                     std::shared_ptr<TelemetryTransport> transport)
    : store_(&store), transport_(std::move(transport)) {}

void TelemetryReporter::initialize() {
  if (initialized_) {
    return;
  }
  // Set before the work, so a failed start is not tried again in this run; telemetry then stays
  // off.
  initialized_ = true;
  try {
    // With no stored choice, usage reporting is on.
    enabled_ = store_->getBool(kUsageKey).value_or(true);
    auto seed = store_->getString(kSeedKey);
    if (!seed) {
      seed = QUuid::createUuid().toString(QUuid::WithoutBraces);
      // A seed that was not saved would give this installation another identity at the next start,
      // so nothing is reported under it.
      if (!store_->setString(kSeedKey, *seed)) {
        throw std::runtime_error("telemetry_installation_seed_not_persisted");
      }
    }
    const QUuid uuid(*seed);
    if (uuid.isNull()) {
      throw std::runtime_error("telemetry_installation_seed_invalid");
    }
    // The hash is taken over the 16 UUID bytes, not the stored text, and only this hash goes into
    // a batch.
    installationIdSha256_ = QCryptographicHash::hash(uuid.toRfc4122(), QCryptographicHash::Sha256);

    queue_.clear();
    queueBytes_ = 0;
    const qint64 oldest = async::now().toMSecsSinceEpoch() - kMaxAgeSeconds * 1000;
    for (const QString& entry : store_->getStringList(kEventsKey).value_or(QStringList())) {
      const QByteArray bytes = QByteArray::fromBase64(entry.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      Queued q;
      // An entry that does not decode or parse is skipped by itself; the rest of the queue still
      // loads.
      if (bytes.isEmpty() || !q.event.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
        continue;
      }
      // The same age rule as in prune(): an event exactly at the limit is already too old.
      if (millisOf(q.event.occurred_at()) <= oldest) {
        continue;
      }
      q.encoded = entry;
      q.size = bytes.size();
      queueBytes_ += q.size;
      queue_.push_back(std::move(q));
    }
    // Switched off, events left from an earlier run are dropped from the store as well; switched
    // on, they are scheduled for sending.
    if (!enabled_ && !queue_.empty()) {
      queue_.clear();
      queueBytes_ = 0;
      (void)persist();
    } else if (enabled_ && !queue_.empty()) {
      scheduleFlush();
    }
  } catch (const std::exception& e) {
    enabled_ = false;
    Log::e(QStringLiteral("匿名使用统计初始化失败，本次启动保持关闭"), LogError::of(e));
  }
}

// Ends the tokens held by suspended coroutines, which then leave the members alone when they
// resume.
TelemetryReporter::~TelemetryReporter() { lifetime_.end(); }

// Gives none when reporting is off or the event could not be saved; complete() and fail() do
// nothing with none, so callers can pass the result on unchecked.
QCoro::Task<std::optional<TelemetryOperation>> TelemetryReporter::start() {
  try {
    initialize();
    if (!enabled_) {
      co_return std::nullopt;
    }
    // The start and the end of an operation carry this same id, while each event has its own event
    // id.
    const std::string id = uuidBytes();
    TelemetryOperation operation{QByteArray(id.data(), static_cast<qsizetype>(id.size())),
                                 pb::TELEMETRY_CAPABILITY_ID_APP_STARTUP, async::now().toUTC()};
    co_await appendEvent(operationEvent(operation, pb::TELEMETRY_EVENT_TYPE_STARTED,
                                        pb::TELEMETRY_DURATION_BUCKET_UNSPECIFIED, pb::TELEMETRY_ERROR_CODE_NONE));
    co_return operation;
  } catch (const std::exception& e) {
    Log::w(QStringLiteral("匿名使用统计写入失败，不影响当前业务"), LogError::of(e));
  }
  co_return std::nullopt;
}

QCoro::Task<> TelemetryReporter::complete(std::optional<TelemetryOperation> operation) {
  return finish(std::move(operation), pb::TELEMETRY_EVENT_TYPE_COMPLETED, pb::TELEMETRY_ERROR_CODE_NONE);
}

QCoro::Task<> TelemetryReporter::fail(std::optional<TelemetryOperation> operation) {
  return finish(std::move(operation), pb::TELEMETRY_EVENT_TYPE_FAILED, pb::TELEMETRY_ERROR_CODE_INTERNAL);
}

QCoro::Task<> TelemetryReporter::finish(std::optional<TelemetryOperation> operation, pb::TelemetryEventType type,
                                        pb::TelemetryErrorCode error) {
  if (!operation || !enabled_) {
    co_return;
  }
  try {
    // Measured by the wall clock from startedAt: 1200 ms falls in the 1 to 3 s bucket.
    const auto bucket = durationBucket(operation->startedAt.msecsTo(async::now()));
    co_await appendEvent(operationEvent(*operation, type, bucket, error));
  } catch (const std::exception& e) {
    Log::w(QStringLiteral("匿名使用统计终态写入失败，不影响当前业务"), LogError::of(e));
  }
}

QCoro::Task<> TelemetryReporter::visitRoute(pb::TelemetryRouteId routeId) {
  try {
    initialize();
    if (!enabled_ || routeId == pb::TELEMETRY_ROUTE_ID_UNSPECIFIED) {
      co_return;
    }
    pb::TelemetryEvent event;
    event.set_event_id(uuidBytes());
    // A page view has no start and end to pair, so it gets an operation id of its own.
    event.set_operation_id(uuidBytes());
    *event.mutable_occurred_at() = timestampOf(async::now());
    event.set_origin(pb::TELEMETRY_EVENT_ORIGIN_TESSEL);
    event.set_capability_id(pb::TELEMETRY_CAPABILITY_ID_UNSPECIFIED);
    event.set_event_type(pb::TELEMETRY_EVENT_TYPE_PAGE_VIEWED);
    event.set_duration_bucket(pb::TELEMETRY_DURATION_BUCKET_UNSPECIFIED);
    event.set_error_code(pb::TELEMETRY_ERROR_CODE_NONE);
    event.set_route_id(routeId);
    co_await appendEvent(std::move(event));
  } catch (const std::exception& e) {
    Log::w(QStringLiteral("匿名页面统计写入失败，不影响页面访问"), LogError::of(e));
  }
}

pb::TelemetryEvent TelemetryReporter::operationEvent(const TelemetryOperation& operation, pb::TelemetryEventType type,
                                                     pb::TelemetryDurationBucket bucket,
                                                     pb::TelemetryErrorCode error) const {
  pb::TelemetryEvent event;
  event.set_event_id(uuidBytes());
  event.set_operation_id(operation.operationId.toStdString());
  *event.mutable_occurred_at() = timestampOf(async::now());
  event.set_origin(pb::TELEMETRY_EVENT_ORIGIN_TESSEL);
  event.set_capability_id(operation.capabilityId);
  event.set_event_type(type);
  event.set_duration_bucket(bucket);
  event.set_error_code(error);
  return event;
}

// Queue changes are synchronous steps on the one loop, so they run strictly one after another.
// Only the file write is awaited, outside the chain: the store writes the queue of the latest
// step once per loop turn, so appends in quick succession share one synced rewrite.
QCoro::Task<> TelemetryReporter::appendEvent(pb::TelemetryEvent event) {
  Queued q;
  const std::string bytes = event.SerializeAsString();
  // Counts the serialized bytes, not the stored text: an event of 300 bytes counts as 300 though
  // its base64 form has 400 characters.
  q.size = static_cast<qint64>(bytes.size());
  q.encoded = QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64());
  q.event = std::move(event);
  // Lets sessionChanged() find the events of a session that ended. It is not written to the store,
  // so a reloaded event is not tied to a session.
  q.session = session_;
  queueBytes_ += q.size;
  queue_.push_back(std::move(q));
  prune();
  const auto alive = lifetime_.token();
  // On failure the event stays queued in memory; the exception reaches the calling start(),
  // finish() or visitRoute(), which logs it.
  if (!co_await persist()) {
    throw std::runtime_error("telemetry_queue_not_persisted");
  }
  if (!alive) {
    co_return;
  }
  // A batch not taken waits out its retry, however full the queue.
  if (queue_.size() < static_cast<size_t>(kFlushThreshold) || retryPending_) {
    // During a retry its timer is active, so this call leaves the longer wait as it is.
    scheduleFlush();
  } else {
    (void)flush();
  }
}

// Drops events by age first, then from the front, which holds the oldest, until the byte limit is
// met. queueBytes_ must change with every removal. Saving is left to the caller.
void TelemetryReporter::prune() {
  const qint64 oldest = async::now().toMSecsSinceEpoch() - kMaxAgeSeconds * 1000;
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (millisOf(it->event.occurred_at()) <= oldest) {
      queueBytes_ -= it->size;
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  while (!queue_.empty() && queueBytes_ > kMaxQueueBytes) {
    queueBytes_ -= queue_.front().size;
    queue_.pop_front();
  }
}

// Not a coroutine: the entries are collected during the call itself, so they match the queue of
// this step even if it changes before the write ends.
QCoro::Task<bool> TelemetryReporter::persist() {
  QStringList entries;
  entries.reserve(static_cast<qsizetype>(queue_.size()));
  for (const Queued& q : queue_) {
    entries.append(q.encoded);
  }
  return store_->setCoalesced(kEventsKey, std::move(entries));
}

void TelemetryReporter::scheduleFlush() {
  // One timer at a time: further events do not push a planned flush back, so a steady stream of
  // them cannot delay it forever.
  if (flushTimer_.isActive() || !enabled_ || queue_.empty() || halted_) {
    return;
  }
  flushTimer_ = async::singleShot(kFlushDelay, [this] {
    // Let go of the firing timer first, because flushOnce() cancels this same handle.
    flushTimer_.detach();
    (void)flush();
  });
}

// Runs one flush at a time; a call made meanwhile waits for the running one instead of sending the
// same events again.
QCoro::Task<> TelemetryReporter::flush() {
  if (!flushing_) {
    auto current = std::make_shared<async::Completer<>>();
    // Set before the coroutine starts, since flushOnce() may finish without waiting; set
    // afterwards, a finished flush would look like a running one.
    flushing_ = current;
    // Everything is passed as a parameter, which the coroutine frame keeps; captures would go with
    // the temporary lambda at the first suspension.
    [](TelemetryReporter* self, async::LifetimeToken alive, std::shared_ptr<async::Completer<>> done) -> QCoro::Task<> {
      co_await self->flushOnce();
      if (alive && self->flushing_ == done) {
        // Cleared before the waiters wake, so that one of them can start a new flush.
        self->flushing_.reset();
      }
      done->complete();
    }(this, lifetime_.token(), current);
  }
  if (auto pending = flushing_) {
    co_await pending->wait();
  }
}

pb::SubmitTelemetryBatchRequest TelemetryReporter::batchOf(const std::vector<pb::TelemetryEvent>& events) const {
  pb::SubmitTelemetryBatchRequest request;
  request.set_schema_version(1);
  // Each attempt has a new batch id, while the events keep theirs when they are sent again.
  request.set_batch_id(uuidBytes());
  request.set_installation_id_sha256(installationIdSha256_ ? installationIdSha256_->toStdString() : std::string());
  auto* client = request.mutable_client();
  client->set_app_edition(pb::TELEMETRY_APP_EDITION_FULL);
  client->set_platform(kBuildPlatform);
  client->set_distribution_channel(pb::TELEMETRY_DISTRIBUTION_CHANNEL_DIRECT);
  client->set_app_version("1.0.0");
  client->set_build_number("1");
  for (const auto& event : events) {
    *request.add_events() = event;
  }
  return request;
}

// Never throws: every failure is logged and the queue kept for a later batch.
QCoro::Task<> TelemetryReporter::flushOnce() {
  initialize();
  if (!enabled_ || queue_.empty() || !installationIdSha256_ || halted_) {
    co_return;
  }
  // This flush takes the place of a planned one, whether an ordinary flush or a retry.
  flushTimer_.cancel();
  retryPending_ = false;
  std::vector<pb::TelemetryEvent> events;
  std::unordered_set<std::string> sentIds;
  for (size_t i = 0; i < queue_.size() && i < static_cast<size_t>(kBatchLimit); ++i) {
    events.push_back(queue_[i].event);
    // Events are remembered by id, not position, because appends, pruning or a session change can
    // alter the queue while the answer is awaited.
    sentIds.insert(idKey(queue_[i].event.event_id()));
  }
  auto request = batchOf(events);
  // Taken before the request is moved into the call.
  const int sent = request.events_size();
  const auto alive = lifetime_.token();
  // The transport stays alive for its call even if the reporter goes.
  const auto transport = transport_;
  std::exception_ptr failure;
  bool taken = false;
  try {
    const auto response = co_await transport->submit(std::move(request));
    if (!alive) {
      co_return;
    }
    const auto handled = static_cast<qint64>(response.accepted_count()) + response.duplicate_count() +
                         response.rejected_count();
    const bool final = response.disposition() == pb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED ||
                       response.disposition() == pb::TELEMETRY_BATCH_DISPOSITION_REJECTED;
    // With 5 events sent, 3 accepted, 1 duplicate and 1 rejected make 5 and the batch is done. A
    // sum of 4 keeps all 5 queued. A rejected batch is final too, so it is not sent again.
    if (final && handled >= sent) {
      taken = true;
      for (auto it = queue_.begin(); it != queue_.end();) {
        if (sentIds.count(idKey(it->event.event_id())) != 0) {
          queueBytes_ -= it->size;
          it = queue_.erase(it);
        } else {
          ++it;
        }
      }
      if (!co_await persist()) {
        throw std::runtime_error("telemetry_queue_ack_not_persisted");
      }
    }
  } catch (...) {
    // Kept until after the lifetime check, since handling it may halt the reporter.
    failure = std::current_exception();
  }
  if (!alive) {
    co_return;
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const TelemetryTransportException&) {
      Log::i(QStringLiteral("匿名使用统计等待本地服务就绪，已保留有界队列"));
    } catch (const services::GrpcPublicFailure& e) {
      if (e.kind() == services::GrpcPublicFailureKind::unsupported) {
        // This node agent has no telemetry proxy: asking again would get the same answer.
        halt(QStringLiteral("本地服务不接收匿名使用统计，已保留有界队列，待本地服务重新连接后再发送"));
        co_return;
      }
      Log::w(QStringLiteral("匿名使用统计暂未发送，将保留有界队列重试"), LogError::of(e));
    } catch (const std::exception& e) {
      Log::w(QStringLiteral("匿名使用统计暂未发送，将保留有界队列重试"), LogError::of(e));
    } catch (...) {
      Log::w(QStringLiteral("匿名使用统计暂未发送，将保留有界队列重试"));
    }
  }
  // Taken, even if its removal could not be written: the node agent did its part.
  if (taken) {
    retries_.reset();
    // Events beyond this batch, or added during the call, follow after the ordinary delay.
    scheduleFlush();
    co_return;
  }
  // Reached after a failure and also after an answer that was not final or did not cover the
  // batch. An emptied queue needs no retry.
  if (!queue_.empty()) {
    notTaken();
  }
}

void TelemetryReporter::notTaken() {
  std::chrono::milliseconds wait{0};
  // A true result means the retries are used up; otherwise wait holds the delay before the next
  // one.
  if (retries_.tryNext(paging::ReopenCause::failed, wait)) {
    halt(QStringLiteral("匿名使用统计接连未被本地服务接收，已保留有界队列，待本地服务重新连接后再发送"));
    return;
  }
  // An event added during the send may have set the ordinary timer, which would fire without
  // regard to the retry delay.
  flushTimer_.cancel();
  retryPending_ = true;
  flushTimer_ = async::singleShot(wait, [this] {
    flushTimer_.detach();
    retryPending_ = false;
    (void)flush();
  });
}

// Stops sending but not collecting: events are still queued within the limits, while
// scheduleFlush() and flushOnce() do nothing. Repeated calls log only once.
void TelemetryReporter::halt(const QString& why) {
  flushTimer_.cancel();
  retryPending_ = false;
  if (!halted_) {
    Log::i(why);
  }
  halted_ = true;
}

void TelemetryReporter::nodeAgentReturned() {
  retries_.reset();
  if (!halted_ && !retryPending_) {
    return;
  }
  halted_ = false;
  retryPending_ = false;
  // scheduleFlush() would keep an active retry timer, so it is cancelled to go back to the
  // ordinary delay.
  flushTimer_.cancel();
  scheduleFlush();
}

void TelemetryReporter::sessionChanged(std::optional<quint64> session) {
  if (session == session_) {
    return;
  }
  const auto ended = session_;
  session_ = session;
  // Signing in from signed out ends no session, so the queue stays as it is.
  if (!ended) {
    return;
  }
  std::vector<pb::TelemetryEvent> last;
  bool removed = false;
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->session == ended) {
      // The last batch holds at most kBatchLimit events, the oldest first; the session's other
      // events leave the queue unsent.
      if (last.size() < static_cast<size_t>(kBatchLimit)) {
        last.push_back(it->event);
      }
      queueBytes_ -= it->size;
      it = queue_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  if (!removed) {
    return;
  }
  (void)persist();
  // With nothing left to send, a planned flush or retry is pointless.
  if (queue_.empty()) {
    flushTimer_.cancel();
    retryPending_ = false;
  }
  if (enabled_ && !halted_ && installationIdSha256_) {
    (void)sendLast(batchOf(last));
  }
}

// A single attempt: the events have already left the queue, so a failure is logged and they are
// gone. It uses no member after the wait and therefore needs no lifetime token.
QCoro::Task<> TelemetryReporter::sendLast(pb::SubmitTelemetryBatchRequest request) {
  const auto transport = transport_;
  try {
    (void)co_await transport->submit(std::move(request));
  } catch (const std::exception& e) {
    Log::w(QStringLiteral("会话结束时的匿名使用统计未被接收，已丢弃"), LogError::of(e));
  } catch (...) {
    Log::w(QStringLiteral("会话结束时的匿名使用统计未被接收，已丢弃"));
  }
}

}  // namespace core::telemetry

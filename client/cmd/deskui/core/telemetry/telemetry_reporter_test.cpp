/*
 * Drives a reporter through fake transports, a clock that moves only when told and preference
 * stores in memory or in a temporary folder. Recording puts events in the queue; a full queue, a
 * timer or an explicit flush turns them into a batch, and the answer decides whether they leave.
 * Tests check each stage by the requests captured, the count in memory and the list under
 * telemetry.events.v1. Time is part of each scenario: advancing by zero lets pending work of the
 * current turn finish, larger steps fire the flush and retry timers on the way. The clock override
 * must exist before the reporter under test.
 */
#include "core/telemetry/telemetry_reporter.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/persistence/preferences_store.h"
#include "core/services/public_failure.h"
#include "core/state/session.h"
#include "core/state/state.h"
#include "core/telemetry/telemetry_transport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace core::telemetry {
namespace {

using std::chrono::milliseconds;

// Answers each batch when the test says so, with the response the test sets.
class HeldTransport final : public TelemetryTransport {
 public:
  // The request is recorded before the wait, so a test can look at a batch that is still
  // unanswered. The response is read only after the gate opens: a value set between submit and
  // release is the one returned.
  QCoro::Task<pb::SubmitTelemetryBatchResponse> submit(pb::SubmitTelemetryBatchRequest request) override {
    requests.push_back(request);
    auto gate = std::make_shared<async::Completer<>>();
    gates.push_back(gate);
    // Without hold the gate is already open when it is awaited, so the answer needs no release.
    if (!hold) {
      gate->complete();
    }
    co_await gate->wait();
    co_return response;
  }
  // Opens the gates of the submissions made so far; a submission made later gets a new gate and
  // still waits while hold is set.
  void release() {
    for (auto& g : gates) {
      g->complete();
    }
  }
  bool hold = false;
  pb::SubmitTelemetryBatchResponse response;
  std::vector<pb::SubmitTelemetryBatchRequest> requests;
  std::vector<std::shared_ptr<async::Completer<>>> gates;
};

// The counts matter as much as the disposition: the tests expect events to leave the queue only
// when accepted, duplicate and rejected together reach the batch size. For a batch of 2, REJECTED
// with 0 + 1 + 1 settles it, while ACCEPTED with 1 does not.
pb::SubmitTelemetryBatchResponse answer(pb::TelemetryBatchDisposition d, int accepted, int duplicate = 0, int rejected = 0) {
  pb::SubmitTelemetryBatchResponse r;
  r.set_disposition(d);
  r.set_accepted_count(accepted);
  r.set_duplicate_count(duplicate);
  r.set_rejected_count(rejected);
  return r;
}

class TelemetryTest : public ::testing::Test {
 protected:
  // The order of the members is needed: the override is in place before the reporter is built, and
  // since members are destroyed in reverse, the reporter goes before the store it points to.
  async::FakeClock clock;
  async::ScopedClockOverride use{clock};
  persistence::PreferencesStore store;
  std::shared_ptr<HeldTransport> transport = std::make_shared<HeldTransport>();
  TelemetryReporter reporter{store, transport};

  void visit(int n) {
    for (int i = 0; i < n; ++i) {
      (void)reporter.visitRoute(pb::TelemetryRouteId(1));
    }
  }
  // A list that was never written counts as zero, the same as one written empty.
  [[nodiscard]] qsizetype persisted() const { return store.getStringList("telemetry.events.v1").value_or(QStringList()).size(); }
};

// Both sides of kFlushThreshold: nine events only start the timer, the tenth sends without the
// clock moving. An unspecified route is not recorded, so it does not count towards the ten.
TEST_F(TelemetryTest, TheTenthEventFlushesAtOnceTheNinthOnlySchedules) {
  transport->response = answer(pb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 10);
  (void)reporter.visitRoute(pb::TELEMETRY_ROUTE_ID_UNSPECIFIED);
  EXPECT_EQ(reporter.queuedCount(), 0);
  visit(9);
  EXPECT_TRUE(transport->requests.empty());
  EXPECT_TRUE(reporter.flushScheduled());
  EXPECT_EQ(persisted(), 9);
  visit(1);
  ASSERT_EQ(transport->requests.size(), 1u);
  const auto& batch = transport->requests[0];
  EXPECT_EQ(batch.events_size(), 10);
  EXPECT_EQ(batch.schema_version(), 1u);
  EXPECT_EQ(batch.installation_id_sha256().size(), 32u);
  EXPECT_EQ(batch.client().platform(), pb::TELEMETRY_PLATFORM_LINUX) << "the platform of this build";
  EXPECT_EQ(batch.client().app_edition(), pb::TELEMETRY_APP_EDITION_FULL);
  EXPECT_EQ(batch.client().distribution_channel(), pb::TELEMETRY_DISTRIBUTION_CHANNEL_DIRECT);
  EXPECT_EQ(batch.client().app_version(), "1.0.0");
  EXPECT_EQ(batch.client().build_number(), "1");
  // Moves no time but runs what is pending, so the answer is handled and the shortened queue is
  // written.
  clock.advance(milliseconds(0));
  EXPECT_EQ(reporter.queuedCount(), 0);
  EXPECT_EQ(persisted(), 0);
}

// The timer runs from the first event and a later one does not push it back: the start is at 0,
// the completion at 1,500 ms, and 1,500 + 13,499 = 14,999 ms is still too early by one. The
// operation's duration is the 1,500 ms between its two events, hence the 1 to 3 s bucket.
TEST_F(TelemetryTest, ScheduledFlushAfterFifteenSecondsAndRetryWhileNotHandled) {
  transport->response = answer(pb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 1);  // short of 2
  const auto op = async::blockingWait(reporter.start());
  ASSERT_TRUE(op);
  clock.advance(milliseconds(1'500));
  (void)reporter.complete(op);
  clock.advance(milliseconds(13'499));
  EXPECT_TRUE(transport->requests.empty());
  clock.advance(milliseconds(1));
  ASSERT_EQ(transport->requests.size(), 1u);
  EXPECT_EQ(transport->requests[0].events(1).duration_bucket(), pb::TELEMETRY_DURATION_BUCKET_1_TO_3_S);
  EXPECT_EQ(reporter.queuedCount(), 2) << "counts short of the batch keep every event";

  // The kept events go again 15 s later; 0 accepted + 1 duplicate + 1 rejected cover both of them.
  transport->response = answer(pb::TELEMETRY_BATCH_DISPOSITION_REJECTED, 0, 1, 1);
  clock.advance(milliseconds(15'000));
  ASSERT_EQ(transport->requests.size(), 2u);
  EXPECT_EQ(reporter.queuedCount(), 0) << "a rejected batch with full counts is finally handled";
  EXPECT_FALSE(reporter.flushScheduled());
}

// A finished batch may remove only the events it carried. Three are in flight when two more
// arrive; removing by clearing the queue would lose those two. The second flush joins the first,
// so one request serves both tasks.
TEST_F(TelemetryTest, EventsAppendedWhileABatchIsInFlightStayAndFlushesShareOneSubmission) {
  transport->hold = true;
  transport->response = answer(pb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 3);
  visit(3);
  auto a = reporter.flush();
  auto b = reporter.flush();
  EXPECT_EQ(transport->requests.size(), 1u);
  visit(2);
  transport->release();
  clock.advance(milliseconds(0));
  EXPECT_EQ(transport->requests.size(), 1u);
  EXPECT_EQ(reporter.queuedCount(), 2);
  EXPECT_EQ(persisted(), 2);
}

// A batch the node agent does not take (it fails, is not ready, answers "later") is tried again
// after 15 s, then twice as long each time, and after the fifth no more until the node agent
// returns; one it says it has no service for is not tried again at all. The queue keeps the events.
TEST_F(TelemetryTest, ABatchTheNodeAgentDoesNotTakeIsTriedOnAScheduleThatEnds) {
  enum class Answer { failure, notReady, later, unimplemented };
  struct Failing final : TelemetryTransport {
    explicit Failing(Answer a) : answer(a) {}
    // A throw in a coroutine is kept in its task and comes out where the task is awaited, so the
    // reporter meets these failures as it would a failed call. The time of each try is noted
    // first, whatever the outcome.
    QCoro::Task<pb::SubmitTelemetryBatchResponse> submit(pb::SubmitTelemetryBatchRequest) override {
      at.push_back(async::elapsed());
      switch (answer) {
        case Answer::failure:
          throw std::runtime_error("internal");
        case Answer::notReady:
          throw TelemetryTransportException("node_agent_not_ready");
        case Answer::unimplemented:
          throw services::GrpcPublicFailure(2001, services::GrpcPublicFailureKind::unsupported, false, false);
        case Answer::later:
          break;
      }
      co_return answer_(pb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER);
    }
    static pb::SubmitTelemetryBatchResponse answer_(pb::TelemetryBatchDisposition d) {
      pb::SubmitTelemetryBatchResponse r;
      r.set_disposition(d);
      return r;
    }
    Answer answer;
    std::vector<async::Duration> at;
  };
  using std::chrono::seconds;
  // Times of the tries since the clock began, not waits. The event's own flush delay gives 15 s;
  // the four retries then wait 15, 30, 60 and 120 s, which gives 30, 60, 120 and 240 s.
  const std::vector<async::Duration> schedule{seconds(15), seconds(30), seconds(60), seconds(120), seconds(240)};
  struct Case {
    Answer answer;
    std::vector<async::Duration> tries;
  };
  const Case cases[] = {{Answer::failure, schedule},
                        {Answer::notReady, schedule},
                        {Answer::later, schedule},
                        {Answer::unimplemented, {seconds(15)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // Each case gets its own clock, so the times noted start from zero and compare directly with
    // the table.
    async::FakeClock fresh;
    async::ScopedClockOverride useFresh(fresh);
    persistence::PreferencesStore prefs;
    auto failing = std::make_shared<Failing>(c.answer);
    TelemetryReporter reporter(prefs, failing);
    (void)reporter.visitRoute(pb::TelemetryRouteId(2));
    // Ten minutes go well past the last try at 240 s, so the reporter has already halted when the
    // queue fills up below.
    fresh.advance(std::chrono::minutes(10));
    // A full queue does not get past the end either.
    for (int i = 0; i < TelemetryReporter::kFlushThreshold; ++i) {
      (void)reporter.visitRoute(pb::TelemetryRouteId(2));
    }
    fresh.advance(std::chrono::hours(1));
    EXPECT_EQ(failing->at, c.tries);
    EXPECT_TRUE(reporter.halted());
    // The first event and the ten recorded after the halt: halting stops the sending, not the
    // recording.
    EXPECT_EQ(reporter.queuedCount(), 1 + TelemetryReporter::kFlushThreshold);

    // The node agent back: a new schedule.
    reporter.nodeAgentReturned();
    // The return itself sends nothing; the first try comes a full 15 s after it. The total doubles
    // because the second schedule runs to the same end as the first, 5 + 5 tries, or 1 + 1 when
    // unsupported.
    const auto back = fresh.elapsed();
    fresh.advance(std::chrono::hours(1));
    ASSERT_EQ(failing->at.size(), 2 * c.tries.size());
    EXPECT_EQ(failing->at[c.tries.size()], back + seconds(15));
  }
}

// While a retry waits, a full queue waits with it; a batch taken starts the schedule again.
TEST_F(TelemetryTest, ARetryWaitsOutItsWaitAndATakenBatchStartsTheScheduleAgain) {
  transport->response = answer(pb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER, 0);
  visit(1);
  clock.advance(milliseconds(15'000));
  ASSERT_EQ(transport->requests.size(), 1u);
  // Eleven events are now queued, one more than the threshold that would otherwise send at once.
  visit(TelemetryReporter::kFlushThreshold);
  EXPECT_EQ(transport->requests.size(), 1u) << "the full queue waits for the retry";
  transport->response = answer(pb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 11);
  clock.advance(milliseconds(15'000));
  ASSERT_EQ(transport->requests.size(), 2u);
  EXPECT_EQ(reporter.queuedCount(), 0);

  transport->response = answer(pb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER, 0);
  visit(1);
  // The first 15 s are the flush delay of the new event (request 3), the next 15 s its first retry
  // (request 4). Had the old schedule gone on, that retry would wait 30 s and only three requests
  // would be seen.
  clock.advance(milliseconds(15'000 + 15'000));
  EXPECT_EQ(transport->requests.size(), 4u) << "the first retry of a new schedule waits 15 s again";
}

// The events of a session leave with it: at its end (a sign-out, another account) what is queued of
// it goes in one last batch, sent then, and leaves the queue whatever the answer; nothing sent later
// carries any of it, however long the node agent keeps refusing. Events of no session stay queued.
TEST(TelemetrySession, NothingOfASessionGoesOutAfterItsEnd) {
  struct Case {
    const char* name;
    std::optional<quint64> next;
    pb::TelemetryBatchDisposition lastAnswer;
  };
  const Case cases[] = {{"sign-out, last batch taken", std::nullopt, pb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED},
                        {"sign-out, last batch refused", std::nullopt, pb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER},
                        {"another account", 2, pb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER}};
  // Batches are compared by event id, the one thing that tells two visits of the same route apart.
  const auto ids = [](const pb::SubmitTelemetryBatchRequest& batch) {
    std::set<std::string> out;
    for (const auto& e : batch.events()) out.insert(e.event_id());
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    async::FakeClock clock;
    async::ScopedClockOverride use(clock);
    persistence::PreferencesStore store;
    auto transport = std::make_shared<HeldTransport>();
    TelemetryReporter reporter(store, transport);
    // The provider reads the session through this shared pointer, so setSession can change the
    // value and then make the scope compute it again.
    auto session = std::make_shared<std::optional<state::SessionScope>>();
    state::ProviderContainer scope(
        {state::sessionScopeProvider.overrideWith([session](state::Ref&) { return *session; })});
    // Declared after the reporter and the scope so that it ends before them: its listener holds a
    // reference to the reporter.
    const auto follow = followSession(reporter, scope);
    const auto setSession = [&](std::optional<state::SessionScope> next) {
      *session = next;
      // Invalidating drops the old value and the read computes the new one; draining the event
      // loop lets the listener and the sending it starts run before the test goes on.
      scope.invalidate(state::sessionScopeProvider);
      (void)scope.read(state::sessionScopeProvider);
      async::drainEvents();
    };
    const auto record = [&](int n) {
      for (int i = 0; i < n; ++i) (void)reporter.visitRoute(pb::TelemetryRouteId(1));
    };

    record(2);  // before anybody signed in: of no session
    setSession(state::SessionScope{1});
    record(3);
    // Five events are below the threshold of ten and no time has passed, so the request seen next
    // can only come from the session's end.
    ASSERT_TRUE(transport->requests.empty());
    // Set before the change, because the last batch is sent and answered while setSession runs.
    transport->response = answer(c.lastAnswer, 3);
    setSession(c.next ? std::optional(state::SessionScope{*c.next}) : std::nullopt);

    ASSERT_EQ(transport->requests.size(), 1u) << "the session's last batch, sent at its end";
    const auto sessionIds = ids(transport->requests[0]);
    EXPECT_EQ(sessionIds.size(), 3u);
    EXPECT_EQ(reporter.queuedCount(), 2) << "only the events of no session stay";
    clock.advance(milliseconds(0));
    EXPECT_EQ(store.getStringList("telemetry.events.v1")->size(), 2);

    // Five minutes after it, with a node agent that takes nothing and pages still visited.
    transport->response = answer(pb::TELEMETRY_BATCH_DISPOSITION_RETRY_LATER, 0);
    // These visits belong to no session, or to session 2 in the last case, so their ids are never
    // among those of the ended one.
    for (int minute = 0; minute < 5; ++minute) {
      record(1);
      clock.advance(std::chrono::minutes(1));
    }
    // Without a later batch the loop below would check nothing and pass. It starts at 1 because
    // request 0 is the last batch itself.
    ASSERT_GT(transport->requests.size(), 1u);
    for (size_t i = 1; i < transport->requests.size(); ++i) {
      for (const auto& id : ids(transport->requests[i])) {
        EXPECT_EQ(sessionIds.count(id), 0u) << "batch " << i << " carries an event of the ended session";
      }
    }
  }
}

// The age limit is exclusive: an event of exactly 604,800,000 ms is dropped, one a millisecond
// younger stays. An entry that cannot be decoded is skipped without losing the good ones beside
// it.
TEST(TelemetryQueue, LoadDropsOldAndBrokenEntriesAndEmptiesTheQueueWhenOff) {
  async::FakeClock clock;
  async::ScopedClockOverride use(clock);
  persistence::PreferencesStore store;
  auto transport = std::make_shared<HeldTransport>();
  {
    // This reporter must be gone before the stored list is edited and the clock moves seven days,
    // or its own timer and writes would interfere.
    TelemetryReporter first(store, transport);
    (void)first.visitRoute(pb::TelemetryRouteId(1));
    clock.advance(milliseconds(1));
    (void)first.visitRoute(pb::TelemetryRouteId(1));
  }
  auto entries = *store.getStringList("telemetry.events.v1");
  entries.append("!!not base64!!");
  store.setStringList("telemetry.events.v1", entries);
  // The first event is now exactly seven days old: dropped. The second stays.
  clock.advance(milliseconds(604'800'000 - 1));
  {
    TelemetryReporter second(store, transport);
    // Loads without recording, so the count is exactly what survived the load.
    second.initialize();
    EXPECT_EQ(second.queuedCount(), 1);
  }
  // With the setting off, the first use clears the event still stored from before and answers no
  // operation.
  store.setBool("telemetry.usage_enabled.v1", false);
  TelemetryReporter off(store, transport);
  EXPECT_EQ(async::blockingWait(off.start()), std::nullopt);
  EXPECT_EQ(off.queuedCount(), 0);
  EXPECT_EQ(store.getStringList("telemetry.events.v1")->size(), 0);
}

// The bound is on the encoded bytes of the events, not on their longer Base64 text. A total of
// exactly 2,097,152 keeps both events; one byte more drops the older.
TEST(TelemetryQueue, SizeBoundKeepsExactlyTwoMebibytesAndDropsTheOldestBeyond) {
  async::FakeClock clock;
  async::ScopedClockOverride use(clock);
  auto transport = std::make_shared<HeldTransport>();
  qsizetype pageView = 0;
  {
    persistence::PreferencesStore scratch;
    TelemetryReporter measure(scratch, transport);
    (void)measure.visitRoute(pb::TelemetryRouteId(1));
    // Decoded first, since the queue counts raw bytes. The clock never moves in this test, so
    // later page views carry the same time and have this same size.
    pageView = QByteArray::fromBase64(scratch.getStringList("telemetry.events.v1")->at(0).toLatin1()).size();
  }
  // A big first event whose size makes the queue total the bound plus `over` with one page view.
  const auto filler = [&](qint64 over) {
    const qint64 target = TelemetryReporter::kMaxQueueBytes - pageView + over;
    pb::TelemetryEvent event;
    // The current time keeps the filler clear of the age limit, so that only its size can cause it
    // to be dropped.
    event.mutable_occurred_at()->set_seconds(clock.now().toSecsSinceEpoch());
    // The id grows by one byte a step until the whole encoding has the target size. It starts 16
    // bytes short, which leaves room for the time and the field headers; if they took more than
    // 16, the loop would step past the target.
    for (qint64 length = target - 16; static_cast<qint64>(event.ByteSizeLong()) != target; ++length) {
      event.set_event_id(std::string(static_cast<size_t>(length), 'x'));
    }
    const std::string bytes = event.SerializeAsString();
    return QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64());
  };
  struct Case {
    qint64 over;
    int kept;
  };
  for (const Case k : {Case{0, 2}, Case{1, 1}}) {
    SCOPED_TRACE(k.over);
    persistence::PreferencesStore store;
    // Stored before the reporter exists, so the filler is loaded as the oldest event and the page
    // view comes after it.
    store.setStringList("telemetry.events.v1", {filler(k.over)});
    TelemetryReporter reporter(store, transport);
    (void)reporter.visitRoute(pb::TelemetryRouteId(1));
    EXPECT_EQ(reporter.queuedCount(), k.kept);
    EXPECT_EQ(store.getStringList("telemetry.events.v1")->size(), k.kept);
  }
}

// A file-backed store: the queue reaches the file once per loop turn, and failed writes stay quiet.
class TelemetryFileTest : public ::testing::Test {
 protected:
  QString path() const { return dir.filePath("prefs/preferences.json"); }
  // Opens a second store on the same path, so it sees what the file holds and not what the tested
  // store has in memory.
  [[nodiscard]] std::optional<QStringList> onDisk() const {
    return persistence::PreferencesStore(path()).getStringList("telemetry.events.v1");
  }
  // Later writes fail: the store's folder becomes a plain file.
  void breakWrites() {
    QDir(dir.filePath("prefs")).removeRecursively();
    QFile blocker(dir.filePath("prefs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }

  QTemporaryDir dir;
  async::FakeClock clock;
  async::ScopedClockOverride use{clock};
  std::shared_ptr<HeldTransport> transport = std::make_shared<HeldTransport>();
};

// With a file behind the store, the write waits for the loop turn. Until it is done the events are
// only in memory and no flush is scheduled.
TEST_F(TelemetryFileTest, AppendsOfOneTurnShareOneWriteAndTheFlushIsScheduledAfterIt) {
  persistence::PreferencesStore store(path());
  TelemetryReporter reporter(store, transport);
  for (int i = 0; i < 3; ++i) {
    (void)reporter.visitRoute(pb::TelemetryRouteId(1));
  }
  EXPECT_EQ(reporter.queuedCount(), 3);
  EXPECT_EQ(onDisk(), std::nullopt);
  EXPECT_FALSE(reporter.flushScheduled());
  clock.advance(milliseconds(0));
  ASSERT_TRUE(onDisk());
  EXPECT_EQ(onDisk()->size(), 3);
  EXPECT_TRUE(reporter.flushScheduled());
}

TEST_F(TelemetryFileTest, FailedWritesAreLoggedAndNeverReachTheCaller) {
  connection::testing::LogCapture log;
  {
    // A plain file where the folder should be makes the very first write fail, so the reporter
    // cannot save its installation seed.
    QFile blocker(dir.filePath("prefs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    persistence::PreferencesStore store(path());
    TelemetryReporter reporter(store, transport);
    EXPECT_EQ(async::blockingWait(reporter.start()), std::nullopt);
    EXPECT_FALSE(reporter.enabled()) << "no installation seed: off for the run";
    EXPECT_EQ(log.containing(QStringLiteral("匿名使用统计初始化失败，本次启动保持关闭")).size(), 1);
    QFile::remove(dir.filePath("prefs"));
  }

  persistence::PreferencesStore store(path());
  TelemetryReporter reporter(store, transport);
  // The seed is saved while the folder is still writable; after that only writes of the queue fail
  // and the reporter stays enabled.
  reporter.initialize();
  breakWrites();
  auto started = reporter.start();
  (void)reporter.visitRoute(pb::TelemetryRouteId(1));
  clock.advance(milliseconds(0));
  // The started event stays queued though the caller gets no operation. The start and the page
  // visit share the failed write, but each logs its own message.
  EXPECT_EQ(async::blockingWait(started), std::nullopt);
  EXPECT_EQ(log.containing(QStringLiteral("匿名使用统计写入失败，不影响当前业务")).size(), 1);
  EXPECT_EQ(log.containing(QStringLiteral("匿名页面统计写入失败，不影响页面访问")).size(), 1);
  EXPECT_EQ(reporter.queuedCount(), 2) << "the events stay in memory";
  EXPECT_FALSE(reporter.flushScheduled());

  transport->response = answer(pb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED, 2);
  // Sending does not depend on the file, so the batch still goes out. The shortened queue is
  // written in a later turn, which is why the clock is advanced before the wait.
  auto flushed = reporter.flush();
  clock.advance(milliseconds(0));
  async::blockingWait(flushed);
  EXPECT_EQ(reporter.queuedCount(), 0) << "acknowledged events leave memory even when the write fails";
  EXPECT_EQ(log.containing(QStringLiteral("匿名使用统计暂未发送，将保留有界队列重试")).size(), 1);
}

// Lower bounds belong to their bucket and upper ones do not: 99 is under 100 ms, 100 is in the
// next, and 600,000 is already over ten minutes. A negative duration falls into the lowest.
TEST(TelemetryDuration, BucketsByWholeMilliseconds) {
  EXPECT_EQ(durationBucket(-5), pb::TELEMETRY_DURATION_BUCKET_UNDER_100_MS);
  EXPECT_EQ(durationBucket(99), pb::TELEMETRY_DURATION_BUCKET_UNDER_100_MS);
  EXPECT_EQ(durationBucket(100), pb::TELEMETRY_DURATION_BUCKET_100_TO_500_MS);
  EXPECT_EQ(durationBucket(2999), pb::TELEMETRY_DURATION_BUCKET_1_TO_3_S);
  EXPECT_EQ(durationBucket(119999), pb::TELEMETRY_DURATION_BUCKET_30_S_TO_2_MIN);
  EXPECT_EQ(durationBucket(600000), pb::TELEMETRY_DURATION_BUCKET_OVER_10_MIN);
}

}  // namespace
}  // namespace core::telemetry

/*
 * Runs LLMRunService against a scripted agent and checks what its run streams deliver. Helpers
 * build the agent's JSON rules, Recorder collects what a stream emits, and deltas() turns the
 * events into short strings, so an expected history reads as one list. The event watch tests
 * follow one cursor, the last sequence shown: repeats fall behind it, gaps trigger a snapshot
 * replay, and reopened watches ask for what comes after it. Where retries wait, a fake clock
 * replaces the real one, so the pauses are read and stepped through instead of slept. The last
 * tests cover run start and the signal watch, which leaves reopening to its caller.
 */
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"
#include "features/agent/data/services/runtime/llm_test_support.h"

#include "core/async/fake_clock.h"
#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "protocol/llm/wire_bytes.h"

namespace features::agent {
namespace {

using core::connection::testing::LogCapture;
using core::connection::testing::spinUntil;
using testing::GatewayOnFakeAgent;
using testing::failureOf;
using testing::runMethod;
using namespace std::chrono_literals;

// Each string is both the key of a scripted rule and the key for looking up the requests received,
// so a rule and its check cannot name different methods.
const QString kWatchRun = runMethod("WatchRun");
const QString kSnapshot = runMethod("GetRunSnapshot");
const QString kStartRun = runMethod("StartRun");

// One live event as a stream item. The sequence is a JSON string, as protobuf JSON writes 64-bit
// integers, and the text is "t" plus the sequence: event(5) shows as "t5". `extra` is raw JSON
// members without a leading comma, since the comma is added here only when there is something to
// add.
QString event(int sequence, const char* type = "RUN_EVENT_TYPE_MESSAGE_DELTA", const QString& extra = {}) {
  return QStringLiteral(R"({"message": {"runId": "r1", "sequence": "%1", "type": "%2", "textDelta": "t%1"%3}})")
      .arg(sequence)
      .arg(QString::fromUtf8(type), extra.isEmpty() ? QString() : QStringLiteral(", ") + extra);
}

// The frame that opens a snapshot and promises how far it goes: header(5) must be followed by the
// frames 1 to 5 for the replay to count as complete.
QString header(int through) {
  return QStringLiteral(R"({"message": {"header": {"throughSequence": "%1"}}})").arg(through);
}

// A replayed event. Its text starts with "s" where a live one starts with "t", so an expected list
// tells which path delivered sequence 3: "s3" from the snapshot, "t3" from the watch.
QString frame(int sequence) {
  return QStringLiteral(R"({"message": {"event": {"runId": "r1", "sequence": "%1", "textDelta": "s%1"}}})").arg(sequence);
}

// Builds one rule: the stream's items, how many calls it answers, and optionally the request it
// applies to. `tail` is raw JSON members placed beside the stream, such as kUnavailable to fail
// after the last item or a hold to keep the stream open. With neither, the stream ends cleanly
// after its items.
QString streamRule(const QStringList& items, const QString& tail = {}, int times = 1, const QString& match = {}) {
  QString rule = QStringLiteral(R"({"times": %1, "stream": [%2])").arg(times).arg(items.join(QStringLiteral(", ")));
  if (!match.isEmpty()) {
    rule += QStringLiteral(R"(, "match": {"request": %1})").arg(match);
  }
  if (!tail.isEmpty()) {
    rule += QStringLiteral(", ") + tail;
  }
  return rule + QLatin1Char('}');
}

// A bare JSON member and not an object, because streamRule() appends it inside the rule's own
// braces.
const QString kUnavailable = QStringLiteral(R"("error": {"code": "UNAVAILABLE"})");

// Keeps items, error texts and the end apart, because the tests tell a stream that failed from one
// that ended. The callbacks capture `this`, so a Recorder must stay where it is once listen() has
// been called.
template <class T>
struct Recorder {
  std::vector<T> items;
  std::vector<std::string> errors;
  bool done = false;
  // Declared last and therefore destroyed first, before the vectors and the flag its callbacks
  // write to.
  core::async::Subscription subscription;

  void listen(const core::async::Stream<T>& stream) {
    subscription = stream.listen([this](const T& v) { items.push_back(v); },
                                 [this](std::exception_ptr e) {
                                   // The pointer must be rethrown to reach its text. Only what()
                                   // is kept, so tests compare messages and not exception types.
                                   try {
                                     std::rethrow_exception(e);
                                   } catch (const std::exception& ex) {
                                     errors.emplace_back(ex.what());
                                   }
                                 },
                                 [this] { done = true; });
  }
};

// The run start is tested first, so an event that resets the view shows as "reset" whatever text
// it carries. Interruptions come next, and any other event is shown by its text, even when that is
// empty.
QStringList deltas(const std::vector<StreamEvent>& events) {
  QStringList out;
  for (const auto& e : events) {
    if (e.isRunStart) {
      out.append(QStringLiteral("reset"));
    } else if (e.phase == StreamPhase::connectionInterrupted) {
      out.append(QStringLiteral("interrupted"));
    } else {
      out.append(e.contentDelta);
    }
  }
  return out;
}

// The same rules serve a resumed and a freshly started run. The rule matching afterSequence 5
// comes first, so the rule without a match is left for a watch that asks from the beginning. That
// one is held open after its events, so a second watch can only follow from the gap and not from
// the stream ending.
TEST(RunEventWatch, DropsRepeatsAndReplaysTheSnapshotOnAGap) {
  GatewayOnFakeAgent f({{kWatchRun, QStringLiteral("[%1, %2]")
                                        .arg(streamRule({event(6, "RUN_EVENT_TYPE_RUN_COMPLETED")}, {}, 1,
                                                        R"({"afterSequence": "5"})"),
                                             streamRule({event(1), event(2), event(2), event(5)}, R"("hold": true)"))},
                        {kSnapshot, QStringLiteral("[%1]").arg(streamRule({header(5), frame(1), frame(2), frame(3),
                                                                             frame(4), frame(5)}))}});
  LLMRunService runs(*f.gateway);
  Recorder<StreamEvent> r;
  r.listen(runs.resumeRunStream(QStringLiteral("r1")).events);
  ASSERT_TRUE(spinUntil([&] { return r.done || !r.errors.empty(); }));
  // Resume replays first: the snapshot goes from 1 to 5, and the watch asks after 5 only.
  EXPECT_TRUE(r.errors.empty()) << r.errors.front();
  EXPECT_EQ(deltas(r.items), (QStringList{"reset", "s1", "s2", "s3", "s4", "s5", "t6"}));
  EXPECT_EQ(f.bodies(kWatchRun).front().value("afterSequence").toString(), "5");
  EXPECT_NEAR(f.deadlineSeconds(kWatchRun), 10800.0, 150.0);  // gRPC rounds long timeouts up

  // A live start: 1, 2, 2 then 5 is a gap; the replay runs, the next watch starts after 5.
  GatewayOnFakeAgent g({{kWatchRun, QStringLiteral("[%1, %2]")
                                        .arg(streamRule({event(6, "RUN_EVENT_TYPE_RUN_COMPLETED")}, {}, 1,
                                                        R"({"afterSequence": "5"})"),
                                             streamRule({event(1), event(2), event(2), event(5)}, R"("hold": true)"))},
                        {kSnapshot, QStringLiteral("[%1]").arg(streamRule({header(5), frame(1), frame(2), frame(3),
                                                                             frame(4), frame(5)}))},
                        {kStartRun, R"([{"response": {"success": true, "run": {"runId": "r1"}}}])"}});
  LLMRunService live(*g.gateway);
  StartRunInput input;
  input.threadId = QStringLiteral("t");
  const auto session = core::async::blockingWait(live.startRunStream(input));
  EXPECT_EQ(session.runId, QStringLiteral("r1"));
  Recorder<StreamEvent> s;
  s.listen(session.events);
  ASSERT_TRUE(spinUntil([&] { return s.done || !s.errors.empty(); }));
  // Traced: 1 and 2 are shown, the second 2 is dropped, and 5 arrives where 3 was expected. Event
  // 5 itself is not shown live: the replay starts with a reset and brings 1 to 5 again, and the
  // new watch continues with 6.
  EXPECT_EQ(deltas(s.items), (QStringList{"t1", "t2", "reset", "s1", "s2", "s3", "s4", "s5", "t6"}));
  const auto watches = g.bodies(kWatchRun);
  ASSERT_EQ(watches.size(), 2U);
  // A live start has no cursor yet, so the field is absent from the first request instead of being
  // sent as zero.
  EXPECT_FALSE(watches[0].contains("afterSequence"));
  EXPECT_EQ(watches[1].value("afterSequence").toString(), "5");
}

// The snapshot must be whole before any watch opens. Each broken shape is retried with growing
// waits, and its own message is reported once, after the last try.
TEST(RunEventWatch, BrokenSnapshotsFailOnceAfterBoundedRetries) {
  struct Case {
    QStringList frames;
    std::string message;
  };
  // In order: a frame ahead of its header, a second header, a hole (3 expected, 4 received), and a
  // stream that ends cleanly one frame short of what its header promised. The last shows that a
  // clean end alone does not make a snapshot complete.
  const std::vector<Case> cases = {
      {{frame(1), header(1)}, "Run snapshot frame 顺序无效"},
      {{header(2), header(2)}, "Run snapshot 包含重复 header"},
      {{header(4), frame(1), frame(2), frame(4)}, "Run snapshot 序列不连续: expected=3, actual=4, through=4"},
      {{header(5), frame(1), frame(2), frame(3), frame(4)}, "Run snapshot 不完整: replayed=4, through=5"},
  };
  for (const auto& c : cases) {
    GatewayOnFakeAgent f({{kSnapshot, QStringLiteral("[%1]").arg(streamRule(c.frames, {}, 10))}});
    core::async::FakeClock clock;
    // Installed before the service is created. Locals are destroyed in reverse order, so the
    // recorder and the service are gone before the override and the clock they ran on.
    core::async::ScopedClockOverride useClock(clock);
    LLMRunService runs(*f.gateway);
    Recorder<StreamEvent> r;
    r.listen(runs.resumeRunStream(QStringLiteral("r1")).events);
    // The first try plus the reopens allowed. The loop below runs once per wait, so it stops one
    // short of this: the last failure is followed by the error and not by another timer. The rule
    // above answers ten calls, so it must be raised if this number ever passes ten.
    const int tries = LLMRunService::kFailedReplays.maxReopens + 1;
    for (int attempt = 1; attempt < tries; ++attempt) {
      ASSERT_TRUE(spinUntil([&] { return clock.pendingTimers() > 0; })) << c.message;
      EXPECT_EQ(clock.nextDue(), std::chrono::milliseconds(200 * attempt));
      clock.advance(std::chrono::milliseconds(200 * attempt));
    }
    ASSERT_TRUE(spinUntil([&] { return r.done; })) << c.message;
    EXPECT_EQ(r.errors, std::vector<std::string>{c.message});
    EXPECT_EQ(f.agent.requests(kSnapshot).size(), static_cast<std::size_t>(tries));
    EXPECT_TRUE(f.agent.requests(kWatchRun).empty());
  }
}

// A complete snapshot that answers one call: snapshotThrough(2) is header 2 and the frames 1 and
// 2. With 0 the loop does not run and only the header remains.
QString snapshotThrough(int through) {
  QStringList frames{header(through)};
  for (int i = 1; i <= through; ++i) {
    frames.append(frame(i));
  }
  return streamRule(frames);
}

// Written out as literal text, so a change of the exception's wording shows up here.
const std::string kStalled = "watchRun returned a sequence that did not move forward";

// A node agent whose watch skips a sequence right after its snapshot: the gap found where the last
// one was, or a replay that would take the cursor back, ends the watch at once; the last replay
// stays shown and nothing is replayed again.
TEST(RunEventWatch, AGapThatRecursEndsTheWatchAndKeepsTheLastReplay) {
  // In the first case the cursor is 5 after the replay and 7 arrives, the second replay stops at 5
  // again, and 7 comes back: same gap, no progress. In the second case 6 is shown before 8 reveals
  // the gap, so a replay through 5 ends behind the watch.
  const struct {
    const char* name;
    QString watch;
    QStringList shownAfterLastReset;
  } cases[] = {
      {"the same gap again", streamRule({event(7)}, {}, 10), {"s1", "s2", "s3", "s4", "s5"}},
      {"a replay behind the watch", streamRule({event(6), event(8)}, {}, 10), {"s1", "s2", "s3", "s4", "s5"}},
  };
  for (const auto& c : cases) {
    // snapshotThrough() makes a rule for a single call. Its count is raised to ten so that a
    // service that went on replaying would be answered and caught by the request count, which must
    // stay at two.
    GatewayOnFakeAgent f({{kSnapshot, QStringLiteral("[%1]").arg(QString(snapshotThrough(5)).replace(
                                                                  QStringLiteral(R"("times": 1)"), QStringLiteral(R"("times": 10)")))},
                          {kWatchRun, QStringLiteral("[%1]").arg(c.watch)}});
    LLMRunService runs(*f.gateway);
    Recorder<StreamEvent> r;
    r.listen(runs.resumeRunStream(QStringLiteral("r1")).events);
    ASSERT_TRUE(spinUntil([&] { return r.done; })) << c.name;
    EXPECT_EQ(r.errors, std::vector<std::string>{kStalled}) << c.name;
    EXPECT_EQ(f.agent.requests(kSnapshot).size(), 2U) << c.name;
    const QStringList shown = deltas(r.items);
    EXPECT_EQ(shown.count(QStringLiteral("reset")), 2) << c.name;
    // Looks only past the last reset, because what came before differs between the cases: the
    // second one also showed "t6" between its two replays.
    EXPECT_EQ(shown.mid(shown.lastIndexOf(QStringLiteral("reset")) + 1), c.shownAfterLastReset) << c.name;
    // The recorder holds the internal text only, so the message meant for the user is checked on
    // an equal failure built here.
    EXPECT_EQ(core::services::publicErrorMessage(std::make_exception_ptr(core::paging::PagingFailure(
                  core::paging::PagingFailureCause::stalledSequence, QStringLiteral("watchRun"), 0))),
              QStringLiteral("本地服务返回的序号没有前进，已停止读取，已显示的内容保留。"));
  }
}

// The waits a watch asked for until it ended, the fake clock run through each; at most `limit`
// timers, so that a watch that never ends fails the test instead of hanging it.
template <class T>
std::vector<std::chrono::milliseconds> waitsUntilTheEnd(core::async::FakeClock& clock, Recorder<T>& r, int limit = 60) {
  std::vector<std::chrono::milliseconds> waits;
  for (int i = 0; i < limit && !r.done; ++i) {
    // The stream works on real threads while time is faked, so each round must wait until it has
    // either ended or set its next timer. If neither happens, the waits so far are returned.
    // Callers therefore check `done` as well as the list.
    if (!spinUntil([&] { return r.done || clock.pendingTimers() > 0; })) break;
    if (r.done) break;
    // Read before the clock moves. Advancing by exactly this much fires the timer and nothing due
    // later.
    waits.push_back(*clock.nextDue());
    clock.advance(*clock.nextDue());
  }
  return waits;
}

std::vector<std::chrono::milliseconds> gapReplayWaits() {
  std::vector<std::chrono::milliseconds> waits;
  // The first replay of a row is at once.
  for (int n = 1; n < LLMRunService::kGapReplays.maxReopens; ++n) waits.push_back(LLMRunService::kReconnectStep * n);
  return waits;
}

// Taken from the exception itself, so it follows the cap when that changes. The temporary lives
// until the end of this statement, by which time the std::string has copied its text.
const std::string kGapEnd = core::paging::ReopenFailure(core::paging::ReopenCause::gap, QStringLiteral("watchRun"),
                                                        LLMRunService::kGapReplays.maxReopens)
                                .what();

// A run whose every snapshot is followed by a gap further on: each replay after the first waits
// longer on the clock, and the watch ends after the last one allowed, saying why.
TEST(RunEventWatch, GapsOneAfterAnotherBackOffAndStopAtTheCap) {
  const int cap = LLMRunService::kGapReplays.maxReopens;
  QStringList snapshots;
  QStringList watches;
  // Round k replays through 5k, then the watch after 5k sends 5k + 2. So 5 is followed by 7, the
  // next replay reaches 10, and 12 follows. Each replay passes the previous gap, which keeps this
  // apart from a stalled sequence and lets only the cap end it. The three rounds beyond the cap
  // would answer a service that did not stop.
  for (int k = 1; k <= cap + 3; ++k) {
    snapshots.append(snapshotThrough(5 * k));
    watches.append(streamRule({event(5 * k + 2)}, {}, 1, QStringLiteral(R"({"afterSequence": "%1"})").arg(5 * k)));
  }
  GatewayOnFakeAgent f({{kSnapshot, QStringLiteral("[%1]").arg(snapshots.join(QStringLiteral(", ")))},
                        {kWatchRun, QStringLiteral("[%1]").arg(watches.join(QStringLiteral(", ")))}});
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  LLMRunService runs(*f.gateway);
  Recorder<StreamEvent> r;
  r.listen(runs.resumeRunStream(QStringLiteral("r1")).events);
  EXPECT_EQ(waitsUntilTheEnd(clock, r), gapReplayWaits());
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.errors, std::vector<std::string>{kGapEnd});
  // The resume's replay and one per gap allowed.
  EXPECT_EQ(f.agent.requests(kSnapshot).size(), static_cast<std::size_t>(cap + 1));
  const QStringList shown = deltas(r.items);
  // With a cap of ten, eleven snapshots were read and the last one reached 55.
  EXPECT_EQ(shown.last(), QStringLiteral("s%1").arg(5 * (cap + 1)));
}

// A node agent that sends one good event and then skips a sequence after every reopen, on a run
// of some hundred events: one event in sequence resets nothing, so the replays stay paced and
// end at the cap, and the events shown stay a small multiple of the run instead of its square.
TEST(RunEventWatch, OneGoodEventThenAGapAfterEveryReopenEndsPacedAndLinear) {
  constexpr int kRunLength = 119;
  const auto hostile = [&] {
    QStringList snapshots;
    QStringList watches;
    // Each round sends one good event and skips the next: 1 then 3, 4 then 6, 7 then 9. The
    // snapshot for a round reaches the event that revealed the gap, so the following watch starts
    // right after it. For 119 events this makes 39 rounds, far more than the cap uses.
    for (int at = 0; at + 3 <= kRunLength; at += 3) {
      // A cursor of 0 is not on the wire.
      const QString after = at == 0 ? QString() : QStringLiteral(R"({"afterSequence": "%1"})").arg(at);
      watches.append(streamRule({event(at + 1), event(at + 3)}, {}, 1, after));
      snapshots.append(snapshotThrough(at + 3));
    }
    return std::vector<testing::MethodRules>{
        {kStartRun, R"([{"response": {"success": true, "run": {"runId": "r1"}}}])"},
        {kSnapshot, QStringLiteral("[%1]").arg(snapshots.join(QStringLiteral(", ")))},
        {kWatchRun, QStringLiteral("[%1]").arg(watches.join(QStringLiteral(", ")))}};
  };
  struct Outcome {
    std::vector<std::chrono::milliseconds> waits;
    std::vector<std::string> errors;
    std::size_t delivered = 0;
    std::size_t snapshots = 0;
  };
  const auto eventWatch = [&] {
    GatewayOnFakeAgent f(hostile());
    core::async::FakeClock clock;
    core::async::ScopedClockOverride useClock(clock);
    LLMRunService runs(*f.gateway);
    Recorder<StreamEvent> r;
    r.listen(core::async::blockingWait(runs.startRunStream(StartRunInput{})).events);
    // Runs the stream to its end and fills the first member; the others are filled below. The
    // check that follows is an EXPECT because an ASSERT cannot be used in a function that returns
    // a value.
    Outcome out{waitsUntilTheEnd(clock, r)};
    EXPECT_TRUE(r.done);
    out.errors = r.errors;
    out.delivered = r.items.size();
    out.snapshots = f.agent.requests(kSnapshot).size();
    return out;
  };
  // The signal watch's calls are paced by its caller's row (RunWorkspaceWatch).
  const struct {
    const char* name;
    std::function<Outcome()> run;
  } cases[] = {{"event watch", eventWatch}};
  for (const auto& c : cases) {
    const Outcome out = c.run();
    EXPECT_EQ(out.waits, gapReplayWaits()) << c.name;
    EXPECT_EQ(out.errors, std::vector<std::string>{kGapEnd}) << c.name;
    // No extra one here, unlike the resumed run above: a started run opens its watch directly, so
    // snapshots are read for gaps only.
    EXPECT_EQ(out.snapshots, static_cast<std::size_t>(LLMRunService::kGapReplays.maxReopens)) << c.name;
    // With ten replays: 11 live events, 10 resets and 3 + 6 + ... + 30 = 165 frames make 186
    // items, under the limit of 238. Replaying all 39 rounds would show 2340 frames.
    EXPECT_LE(out.delivered, static_cast<std::size_t>(kRunLength * 2)) << c.name;
  }
  EXPECT_EQ(core::services::publicErrorMessage(std::make_exception_ptr(core::paging::ReopenFailure(
                core::paging::ReopenCause::gap, QStringLiteral("watchRun"), LLMRunService::kGapReplays.maxReopens))),
            QStringLiteral("本地服务的更新接连 10 次出现缺漏，已停止跟随，已显示的内容保留。"));
}

// A header of 0 with no frames is a valid replay of a run that has no events yet. The view is
// still reset, and the cursor of 0 is left out of the watch request, so event 1 is the next in
// sequence.
TEST(RunEventWatch, AnEmptySnapshotIsCompleteAndTheWatchStartsAfterZero) {
  GatewayOnFakeAgent f({{kSnapshot, QStringLiteral("[%1]").arg(streamRule({header(0)}))},
                        {kWatchRun, QStringLiteral("[%1]").arg(streamRule({event(1, "RUN_EVENT_TYPE_RUN_COMPLETED")}))}});
  LLMRunService runs(*f.gateway);
  Recorder<StreamEvent> r;
  r.listen(runs.resumeRunStream(QStringLiteral("r1")).events);
  ASSERT_TRUE(spinUntil([&] { return r.done; }));
  EXPECT_EQ(deltas(r.items), (QStringList{"reset", "t1"}));
  EXPECT_FALSE(f.bodies(kWatchRun).front().contains("afterSequence"));
}

// An outage is said once, and again only after new events came between; the waits of a row keep
// growing across those events, and only a clean stretch of the watch starts a new row.
TEST(RunEventWatch, OutagesAreSaidOnceAndTheirWaitsResetOnlyAfterACleanStretch) {
  // Event 4 with a delay. The closing brace is cut off so the delay can be added beside the
  // message, not inside it. The delay holds back both event 4 and the failure after it, leaving
  // time to move the clock past the clean stretch while the watch is still open.
  QString late = event(4);
  late.chop(1);
  late += QStringLiteral(R"(, "delayMs": 400})");
  GatewayOnFakeAgent g({{kStartRun, R"([{"response": {"success": true, "run": {"runId": "r1"}}}])"},
                        {kWatchRun, QStringLiteral("[%1, %2, %3, %4, %5, %6]")
                                        .arg(streamRule({event(1)}, kUnavailable), streamRule({}, kUnavailable),
                                             streamRule({}, kUnavailable), streamRule({event(2)}, kUnavailable),
                                             streamRule({event(3), late}, kUnavailable),
                                             streamRule({event(5, "RUN_EVENT_TYPE_RUN_COMPLETED")}))}});
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  LLMRunService runs(*g.gateway);
  Recorder<StreamEvent> live;
  live.listen(core::async::blockingWait(runs.startRunStream(StartRunInput{})).events);
  std::vector<std::chrono::milliseconds> waits;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(spinUntil([&] { return clock.pendingTimers() > 0; }));
    waits.push_back(*clock.nextDue());
    clock.advance(*clock.nextDue());
    // The fourth wait has just run out and the fifth watch is opening. "t3" proves that it is
    // open; moving the clock before that would not count as time the watch ran cleanly.
    if (i == 3) {
      // Open a whole clean stretch before its next failure.
      ASSERT_TRUE(spinUntil([&] { return deltas(live.items).contains(QStringLiteral("t3")); }));
      clock.advance(LLMRunService::kCleanStretch);
    }
  }
  ASSERT_TRUE(spinUntil([&] { return live.done; }));
  // The second and third watches fail without an event, and the fourth brings event 2, yet the
  // waits climb to 800 ms. Only the fifth watch, which stayed open for the whole stretch, brings
  // the wait back to 200 ms.
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{200ms, 400ms, 600ms, 800ms, 200ms}));
  EXPECT_EQ(deltas(live.items),
            (QStringList{"t1", "interrupted", "t2", "interrupted", "t3", "t4", "interrupted", "t5"}));
  const auto& interrupted = live.items[1];
  ASSERT_TRUE(interrupted.failure.has_value());
  EXPECT_EQ(*interrupted.failure,
            (AgentFailureInfo{4001, AgentFailureOrigin::network, AgentRecoveryAction::retryRun, true}));
  EXPECT_TRUE(interrupted.contentDelta.isEmpty());
  EXPECT_FALSE(interrupted.isRunStart);
  // The cursor outlives failures that brought nothing: the fourth request still asks after 1, the
  // event shown by the first watch.
  const auto watches = g.bodies(kWatchRun);
  ASSERT_EQ(watches.size(), 6U);
  EXPECT_EQ(watches[3].value("afterSequence").toString(), "1");
  EXPECT_EQ(watches[4].value("afterSequence").toString(), "2");
  EXPECT_EQ(watches[5].value("afterSequence").toString(), "4");
}

// The node agent back while a watch waits out an outage (after an outage, or a new node agent after
// a restart): both watches open again at once, from where they were, without waiting the pause out.
TEST(RunEventWatch, AnOutageWaitedOutOpensAgainAtOnceWhenTheNodeAgentReturns) {
  const QString rules = QStringLiteral("[%1, %2]").arg(streamRule({event(1)}, kUnavailable),
                                                      streamRule({event(2, "RUN_EVENT_TYPE_RUN_COMPLETED")}));
  GatewayOnFakeAgent g({{kStartRun, R"([{"response": {"success": true, "run": {"runId": "r1"}}}])"}, {kWatchRun, rules}});
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  LLMRunService runs(*g.gateway);
  Recorder<StreamEvent> live;
  live.listen(core::async::blockingWait(runs.startRunStream(StartRunInput{})).events);
  // Both conditions are needed: an item shows that the first watch delivered, and the timer shows
  // that the service is now inside its pause.
  ASSERT_TRUE(spinUntil([&] { return clock.pendingTimers() >= 1 && !live.items.empty(); }));
  const QString completes = QStringLiteral("[%1]").arg(streamRule({event(2, "RUN_EVENT_TYPE_RUN_COMPLETED")}));
  // The clock is never advanced in this test, so the second watch can only come from the agent's
  // return and not from the pause running out. StartRun needs no rule any more, as the run has
  // already been started.
  EXPECT_TRUE(g.restartAs({{kWatchRun, completes}}));
  ASSERT_TRUE(spinUntil([&] { return live.done; }));
  EXPECT_EQ(deltas(live.items), (QStringList{"t1", "interrupted", "t2"}));
  const auto watches = g.bodies(kWatchRun);
  ASSERT_EQ(watches.size(), 2U);
  EXPECT_EQ(watches[1].value("afterSequence").toString(), "1");
}

// Before every failure the node agent sends again an event already shown: that is nothing new,
// so the outage is said once, and the row ends at its cap. Past it the answer's watch keeps trying
// at its longest wait (only the stream fails: no return would come), saying nothing more, and the
// node agent's return opens it again at once, from where it was, and the answer goes on.
TEST(RunEventWatch, AnEventAlreadyShownBeforeEachFailureEndsTheRowAtItsCapUntilTheNodeAgentReturns) {
  const int cap = LLMRunService::kOutageReopens.maxReopens;
  // The first watch takes the first rule. The second rule then answers the reopens of the row and
  // the 120 slow tries after it, which uses up its count exactly, so the completing rule is not
  // reached before the restart.
  GatewayOnFakeAgent f({{kStartRun, R"([{"response": {"success": true, "run": {"runId": "r1"}}}])"},
                        {kWatchRun, QStringLiteral("[%1, %2, %3]")
                                        .arg(streamRule({event(1), event(2)}, kUnavailable),
                                             streamRule({event(2)}, kUnavailable, cap + 120),
                                             streamRule({event(3, "RUN_EVENT_TYPE_RUN_COMPLETED")}))}});
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  LogCapture log;
  LLMRunService runs(*f.gateway);
  Recorder<StreamEvent> r;
  r.listen(core::async::blockingWait(runs.startRunStream(StartRunInput{})).events);
  std::vector<std::chrono::milliseconds> waits;
  for (int i = 0; i < cap; ++i) {
    ASSERT_TRUE(spinUntil([&] { return clock.pendingTimers() > 0; })) << i;
    waits.push_back(*clock.nextDue());
    clock.advance(*clock.nextDue());
  }
  // One opening call and one for each wait that ran out.
  ASSERT_TRUE(spinUntil([&] { return f.agent.requests(kWatchRun).size() == static_cast<std::size_t>(cap + 1); }));
  // A single line for the whole row: the failures before the cap are not logged, and neither are
  // the later tries, since the stream has not failed for its listener.
  ASSERT_TRUE(spinUntil([&] { return log.containing(QStringLiteral("watchRun 失败: code=UNAVAILABLE")).size() == 1; }));
  // Ten minutes past the row, one call every 5 s.
  for (int i = 0; i < 120; ++i) {
    ASSERT_TRUE(spinUntil([&] { return clock.pendingTimers() > 0; })) << i;
    EXPECT_EQ(*clock.nextDue(), 5000ms) << i;
    clock.advance(*clock.nextDue());
    // Waiting for the request to arrive keeps the next round from reading the clock before this
    // try has been made.
    ASSERT_TRUE(spinUntil([&] { return f.agent.requests(kWatchRun).size() == static_cast<std::size_t>(cap + 2 + i); }))
        << i;
  }
  EXPECT_FALSE(r.done);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(waits.front(), 200ms);
  EXPECT_EQ(waits[4], 1000ms);
  EXPECT_EQ(waits.back(), 5000ms);
  // Event 2 came back before each later failure, but it is not past the cursor. It is neither
  // shown again nor counted as progress that would allow a second "interrupted".
  EXPECT_EQ(deltas(r.items), (QStringList{"t1", "t2", "interrupted"}));

  EXPECT_TRUE(f.restartAs({{kWatchRun, QStringLiteral("[%1]").arg(streamRule({event(3, "RUN_EVENT_TYPE_RUN_COMPLETED")}))}}));
  ASSERT_TRUE(spinUntil([&] { return r.done; }));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(deltas(r.items), (QStringList{"t1", "t2", "interrupted", "t3"}));
  EXPECT_EQ(f.bodies(kWatchRun).back().value("afterSequence").toString(), "2");
}

// A watch the node agent ends before the run's outcome is a pause, as an outage is: it opens
// again after its policy's wait, from its last event, and ends once the outcome came.
TEST(RunEventWatch, AWatchEndedBeforeTheOutcomeOpensAgainAndEndsWithIt) {
  // The first rule has no items and no tail: the watch ends cleanly with nothing delivered, which
  // is not the end of the run.
  GatewayOnFakeAgent f({{kStartRun, R"([{"response": {"success": true, "run": {"runId": "r1"}}}])"},
                        {kWatchRun, QStringLiteral("[%1, %2]")
                                        .arg(streamRule({}, {}, 1),
                                             streamRule({event(1, "RUN_EVENT_TYPE_RUN_COMPLETED")}, {}, 1))}});
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  LLMRunService runs(*f.gateway);
  Recorder<StreamEvent> events;
  events.listen(core::async::blockingWait(runs.startRunStream(StartRunInput{})).events);
  ASSERT_TRUE(spinUntil([&] { return clock.pendingTimers() >= 1; }));
  EXPECT_FALSE(events.done);
  EXPECT_EQ(*clock.nextDue(), 200ms);
  clock.advance(200ms);
  ASSERT_TRUE(spinUntil([&] { return events.done; }));
  EXPECT_TRUE(events.errors.empty());
  EXPECT_EQ(f.agent.requests(kWatchRun).size(), 2U);
  // The outcome also stops the reopening: no timer is left that could open a third watch.
  EXPECT_EQ(clock.pendingTimers(), 0U);
}

// After an outage the node agent reached (a new one) knows nothing of the run: the run did not
// survive, and the stream ends without its outcome rather than failing as if the watch were refused.
TEST(RunEventWatch, ARunUnknownToTheNodeAgentReachedAfterAnOutageEndsTheStream) {
  GatewayOnFakeAgent f({{kStartRun, R"([{"response": {"success": true, "run": {"runId": "r1"}}}])"},
                        {kWatchRun, QStringLiteral(R"([%1, {"error": {"code": "NOT_FOUND"}}])")
                                        .arg(streamRule({event(1)}, kUnavailable))}});
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  LLMRunService runs(*f.gateway);
  Recorder<StreamEvent> r;
  r.listen(core::async::blockingWait(runs.startRunStream(StartRunInput{})).events);
  // One wait only: it follows the outage, and the reopened watch is answered with NOT_FOUND, which
  // is not retried.
  EXPECT_EQ(waitsUntilTheEnd(clock, r), (std::vector<std::chrono::milliseconds>{200ms}));
  ASSERT_TRUE(r.done);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(deltas(r.items), (QStringList{"t1", "interrupted"}));
}

// The wait grows by 200 ms per failure up to 1000 ms at the fifth, then jumps to 5000 ms and stays
// there. Seven failures in a row still show a single "interrupted", because no event came between
// them.
TEST(RunEventWatch, LongOutagesWaitFiveSecondsFromTheSixthAttempt) {
  QStringList rules;
  for (int i = 0; i < 7; ++i) {
    rules.append(streamRule({}, kUnavailable));
  }
  rules.append(streamRule({event(1, "RUN_EVENT_TYPE_RUN_COMPLETED")}));
  GatewayOnFakeAgent f({{kStartRun, R"([{"response": {"success": true, "run": {"runId": "r1"}}}])"},
                        {kWatchRun, QStringLiteral("[%1]").arg(rules.join(QStringLiteral(", ")))}});
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  LLMRunService runs(*f.gateway);
  Recorder<StreamEvent> r;
  r.listen(core::async::blockingWait(runs.startRunStream(StartRunInput{})).events);
  std::vector<std::chrono::milliseconds> waits;
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(spinUntil([&] { return clock.pendingTimers() > 0; }));
    waits.push_back(*clock.nextDue());
    clock.advance(*clock.nextDue());
  }
  ASSERT_TRUE(spinUntil([&] { return r.done; }));
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{200ms, 400ms, 600ms, 800ms, 1000ms, 5000ms, 5000ms}));
  EXPECT_EQ(deltas(r.items), (QStringList{"interrupted", "t1"}));
}

// The same NOT_FOUND that quietly ends a stream after an outage is an error here, since no outage
// came before it. Both codes are final: one error, one log line and one request, with no clock to
// step because nothing is retried.
TEST(RunEventWatch, PermissionDeniedAndNotFoundEndTheStream) {
  for (const char* code : {"PERMISSION_DENIED", "NOT_FOUND"}) {
    GatewayOnFakeAgent f({{kStartRun, R"([{"response": {"success": true, "run": {"runId": "r1"}}}])"},
                          {kWatchRun, QStringLiteral(R"([{"error": {"code": "%1"}}])").arg(code)}});
    LogCapture log;
    LLMRunService runs(*f.gateway);
    Recorder<StreamEvent> r;
    r.listen(core::async::blockingWait(runs.startRunStream(StartRunInput{})).events);
    ASSERT_TRUE(spinUntil([&] { return r.done; }));
    EXPECT_EQ(r.errors.size(), 1U);
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(log.containing(QStringLiteral("watchRun 失败: code=") + code).size(), 1);
    EXPECT_EQ(f.agent.requests(kWatchRun).size(), 1U);
  }
}

// Chooses the answer by request id: accepted, failed at the transport, or refused in the body of a
// successful call. The last rule matches nothing in particular and so must stay last.
QString withSecret() {
  return QStringLiteral(R"([{"match": {"request": {"requestId": "ok"}}, "response": {"success": true, "run": {"runId": "r9"}}},
                            {"match": {"request": {"requestId": "down"}}, "error": {"code": "UNAVAILABLE"}},
                            {"response": {"success": false, "error": {"code": "ERROR_CODE_NOT_FOUND"}}}])");
}

TEST(RunStart, DeadlinesSecretsAndAnswers) {
  GatewayOnFakeAgent f({{kStartRun, withSecret()}, {runMethod("RegenerateRun"), withSecret()}});
  LLMRunService runs(*f.gateway);
  for (const char* requestId : {"ok", "down", "refused"}) {
    QByteArray secret = QByteArrayLiteral("s3cr3t-value").append('!');  // heap-owned, like typed text
    // A copy of a QByteArray shares its data until one side is written through the class. This
    // view therefore sees the bytes the service overwrites in place, while a wipe of a detached
    // copy would leave it unchanged.
    const QByteArray callerView = secret;                                // shares the buffer
    StartRunInput input;
    input.clientRequestId = QString::fromUtf8(requestId);
    input.threadId = QStringLiteral("t");
    input.userMessage = QStringLiteral("hi");
    input.skillSecretInputs = {RunSkillSecretInput{"skill", "dep", QByteArray(32, 'c'), secret}};
    input.attachments = QList<llm_pb::Attachment>{};
    const auto failure = failureOf(runs.startRunStream(std::move(input)));
    // Twelve literal bytes and the appended one give 13 zeros. The buffer must be wiped for each
    // outcome, including the calls that fail.
    EXPECT_EQ(callerView, QByteArray(13, '\0')) << requestId;
    if (std::string(requestId) == "ok") {
      EXPECT_EQ(failure, "no exception");
    } else {
      EXPECT_NE(failure, "no exception");
    }
  }
  const auto bodies = f.bodies(kStartRun);
  ASSERT_EQ(bodies.size(), 3U);
  const auto secretOnWire = bodies[0].value("skillSecretInputs").toArray().first().toObject();
  // The wipe must come after the request has taken its own copy: the wire still carries the full
  // value, in base64 as protobuf JSON writes bytes.
  EXPECT_EQ(QByteArray::fromBase64(secretOnWire.value("value").toString().toLatin1()), "s3cr3t-value!");
  EXPECT_EQ(bodies[0].value("inputContext").toObject().value("origin").toString(), "RUN_INPUT_ORIGIN_TEXT");
  EXPECT_FALSE(bodies[0].value("chatRequest").toObject().contains("webSearchMode"));
  // An attachment list that is present but empty counts as none and keeps the short deadline.
  EXPECT_NEAR(f.deadlineSeconds(kStartRun), 15.0, 1.0);

  // A present, non-empty attachment list gives the upload deadline.
  StartRunInput withFile;
  withFile.clientRequestId = QStringLiteral("ok");
  llm_pb::Attachment attachment;
  attachment.set_attachment_id("a1");
  withFile.attachments = QList<llm_pb::Attachment>{attachment};
  withFile.webSearchEnabled = true;
  core::async::blockingWait(runs.startRunStream(withFile));
  // Index 3 because the three calls of the loop came first.
  EXPECT_NEAR(f.deadlineSeconds(kStartRun, 3), 600.0, 2.0);
  EXPECT_TRUE(f.bodies(kStartRun)[3].value("chatRequest").toObject().value("webSearchMode").toObject().value("enabled").toBool());

  QByteArray again = QByteArrayLiteral("another").append('#');
  const QByteArray view = again;
  EXPECT_NE(failureOf(runs.regenerateRunStream("down", {RunSkillSecretInput{"s", "d", {}, again}}, "r1")),
            "no exception");
  EXPECT_EQ(view, QByteArray(8, '\0'));
  // The call is evaluated before failureOf() can catch anything, so this error has to come out of
  // the awaited result. resumeRunStream() below differs: it throws from the call itself.
  EXPECT_EQ(failureOf(runs.regenerateRunStream(" ", {}, "r1")), "Invalid argument(s) (requestId)");
  EXPECT_EQ(failureOf(runs.regenerateRunStream("x", {}, "")), "Invalid argument(s) (sourceRunId)");

  StartRunInput badVoice;
  badVoice.inputBinding = RunInputBinding{RunInputOrigin::voice, "m", "", "t"};
  EXPECT_EQ(failureOf(runs.startRunStream(badVoice)), "Invalid argument(s) (inputBinding)");
  EXPECT_THROW((void)runs.resumeRunStream(QStringLiteral("  ")), protocol::llm::ArgumentError);
}

// One call of the signal watch, opened with the caller's key from the caller's cursor: a signal per
// event in sequence, and a gap ends the call for the caller to validate the snapshot; the
// validation is one call too, with the through-sequence as its one signal.
TEST(RunSignalWatch, OneCallFlagsItsEventsAndAGapEndsItForTheSnapshot) {
  const QString route = QStringLiteral(
      R"("executionRoutesChanged": {"operationId": "0b9f6d3e-8a1c-4c1e-9a4e-2f6b7a1d3c5e", "receiptRevision": "3"})");
  // With the cursor at 4, event 3 is behind it and dropped, 5 and 6 each give a signal, and 8
  // arrives where 7 was expected. The stream is held open, so the error can only come from the
  // gap.
  GatewayOnFakeAgent f(
      {{kWatchRun, QStringLiteral("[%1]").arg(streamRule(
                       {event(3, "RUN_EVENT_TYPE_MESSAGE_DELTA"), event(5, "RUN_EVENT_TYPE_TOOL_CALL_UPDATED"),
                        event(6, "RUN_EVENT_TYPE_EXECUTION_ROUTES_CHANGED", route), event(8)},
                       R"("hold": true)"))},
       {kSnapshot, QStringLiteral("[%1]").arg(streamRule(
                       {header(8), frame(1), frame(2), frame(3), frame(4), frame(5), frame(6), frame(7), frame(8)}))}});
  LLMRunService runs(*f.gateway);
  Recorder<RunWatchSignal> r;
  r.listen(core::connection::testing::openedForATest(
      [&](const core::connection::StreamKey& key) { return runs.watchRun(key, QStringLiteral("r1"), 4); }));
  ASSERT_TRUE(spinUntil([&] { return !r.errors.empty(); }));
  EXPECT_EQ(r.errors, std::vector<std::string>{"run watch sequence gap"});
  // A gap is reported as an error and not as an end, so the caller can tell that a snapshot is
  // needed.
  EXPECT_FALSE(r.done);
  ASSERT_EQ(r.items.size(), 2U);
  EXPECT_EQ(r.items[0].sequence, 5);
  EXPECT_TRUE(r.items[0].toolActivityChanged);
  EXPECT_EQ(r.items[1].routeInvalidation,
            (RunRouteInvalidation{QStringLiteral("0b9f6d3e-8a1c-4c1e-9a4e-2f6b7a1d3c5e"), 3}));
  EXPECT_EQ(f.bodies(kWatchRun)[0].value("afterSequence").toString(), "4");

  Recorder<RunWatchSignal> resync;
  resync.listen(core::connection::testing::openedForATest(
      [&](const core::connection::StreamKey& key) { return runs.resyncRun(key, QStringLiteral("r1")); }));
  ASSERT_TRUE(spinUntil([&] { return resync.done; }));
  EXPECT_TRUE(resync.errors.empty());
  // The eight frames are not passed on one by one. Only their last sequence is, marked as
  // resynced, and it can serve as the cursor of the next watchRun() call.
  EXPECT_EQ(resync.items, (std::vector<RunWatchSignal>{{.sequence = 8, .resynced = true}}));
}

// How a call ends is what the caller's row hears: a transient failure as it came (unlogged), any
// other failure logged with the service base's public failure, a clean end as the end.
TEST(RunSignalWatch, ACallEndsAsItEnded) {
  // The pairs are a status code and whether it is logged here. An empty code adds no error to the
  // rule, so that stream ends cleanly.
  for (const auto& [code, logged] : std::vector<std::pair<QString, bool>>{
           {QStringLiteral("UNAVAILABLE"), false}, {QStringLiteral("PERMISSION_DENIED"), true}, {QString(), false}}) {
    const QString tail = code.isEmpty() ? QString() : QStringLiteral(R"("error": {"code": "%1"})").arg(code);
    GatewayOnFakeAgent f({{kWatchRun, QStringLiteral("[%1]").arg(streamRule({event(1)}, tail))}});
    LogCapture log;
    LLMRunService runs(*f.gateway);
    Recorder<RunWatchSignal> r;
    r.listen(core::connection::testing::openedForATest(
        [&](const core::connection::StreamKey& key) { return runs.watchRun(key, QStringLiteral("r1"), 0); }));
    ASSERT_TRUE(spinUntil([&] { return r.done || !r.errors.empty(); })) << code.toStdString();
    EXPECT_EQ(r.items.size(), 1U) << code.toStdString();
    EXPECT_EQ(r.done, code.isEmpty()) << code.toStdString();
    EXPECT_EQ(r.errors.size(), code.isEmpty() ? 0U : 1U) << code.toStdString();
    EXPECT_EQ(log.containing(QStringLiteral("watchRun 失败: code=")).size(), logged ? 1 : 0) << code.toStdString();
    EXPECT_EQ(f.agent.requests(kWatchRun).size(), 1U) << "a call opens once: its row opens the next";
  }
}

// A route event that fails validation ends the call with an error instead of being skipped or
// passed on as a signal.
TEST(RunSignalWatch, MalformedRouteEventsEndTheStream) {
  struct Case {
    QString run;
    QString payload;
    std::string message;
  };
  // In order: a UUID in upper case, a text as long as a UUID (36 characters) that is none, a
  // payload without its revision, and a well-formed payload for run r2 on a watch of r1. The last
  // has its own message, as its content is valid but belongs to another run.
  const std::vector<Case> cases = {
      {"r1", R"("executionRoutesChanged": {"operationId": "0B9F6D3E-8A1C-4C1E-9A4E-2F6B7A1D3C5E", "receiptRevision": "3"})",
       "Invalid execution route invalidation"},
      {"r1", R"("executionRoutesChanged": {"operationId": "not-a-uuid-not-a-uuid-not-a-uuid-000", "receiptRevision": "3"})",
       "Invalid execution route invalidation"},
      {"r1", R"("executionRoutesChanged": {"operationId": "0b9f6d3e-8a1c-4c1e-9a4e-2f6b7a1d3c5e"})",
       "Invalid execution route invalidation"},
      {"r2", R"("executionRoutesChanged": {"operationId": "0b9f6d3e-8a1c-4c1e-9a4e-2f6b7a1d3c5e", "receiptRevision": "3"})",
       "Execution route invalidation authority mismatch"},
  };
  for (const auto& c : cases) {
    // Written out here because event() fixes the run id to r1, and one case needs another.
    const QString routeEvent =
        QStringLiteral(R"({"message": {"runId": "%1", "sequence": "1", "type": "RUN_EVENT_TYPE_EXECUTION_ROUTES_CHANGED", %2}})")
            .arg(c.run, c.payload);
    // Held open after its one event, so the error comes from the client's check and not from the
    // stream ending.
    GatewayOnFakeAgent f({{kWatchRun, QStringLiteral("[%1]").arg(streamRule({routeEvent}, R"("hold": true)"))}});
    LLMRunService runs(*f.gateway);
    Recorder<RunWatchSignal> r;
    r.listen(core::connection::testing::openedForATest(
        [&](const core::connection::StreamKey& key) { return runs.watchRun(key, QStringLiteral("r1"), 0); }));
    ASSERT_TRUE(spinUntil([&] { return !r.errors.empty(); })) << c.message;
    EXPECT_EQ(r.errors, std::vector<std::string>{c.message});
    EXPECT_FALSE(r.done);
  }
}

}  // namespace
}  // namespace features::agent

/*
 * Exercises the mapping on hand-built wire snapshots, the gateway on a fake node agent with
 * scripted answers, and the demo's answers on the same mapping. The first tests start from
 * wireSnapshot, which agrees with kAuthority, and change one thing at a time. The gateway test
 * depends on call order, because the fake's rules are used up one after another. failureOf and
 * watchUntilEnd reduce a thrown or streamed failure to a code that can be compared.
 */
#include "features/recovery/data/recovery_grpc_gateway.h"

#include "features/recovery/domain/recovery_projection.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "vantrel/facade/recovery/recovery.pb.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <google/protobuf/util/json_util.h>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace features::recovery {
namespace {

namespace rpb = vantrel::facade::recovery;
using Connected = core::connection::testing::ConnectedFakeNodeAgent;

// Must agree with the ids and numbers in wireSnapshot: a change on one side alone turns the valid
// cases into refusals.
const RecoveryAuthority kAuthority{{"profile-1", 3}, "space-a", 2};

// Builds a record that domainOf accepts: online, hence without a reason, and with the explicit
// policy for number 5, the DHT, which is refused under any other. It has no retry time, which is
// optional.
rpb::RecoveryDomainSnapshot wireDomain(int domain) {
  rpb::RecoveryDomainSnapshot d;
  d.set_domain(static_cast<rpb::RecoveryFaultDomain>(domain));
  d.set_state(rpb::RECOVERY_CONNECTIVITY_STATE_ONLINE);
  d.set_failure_reason(rpb::RECOVERY_FAILURE_REASON_UNSPECIFIED);
  d.set_replay_policy(domain == 5 ? rpb::RECOVERY_REPLAY_POLICY_EXPLICIT_DHT_ONLY : rpb::RECOVERY_REPLAY_POLICY_READ_ONLY_AUTO);
  d.set_revision(4);
  d.mutable_changed_at()->set_seconds(1765789200);
  d.set_applicability(rpb::RECOVERY_DOMAIN_APPLICABILITY_APPLICABLE);
  return d;
}

// The snapshot's revision 12 and the records' revision 4 are independent; the mapping asks only
// that both are above 0 and fit a signed 64-bit number.
rpb::RecoverySnapshot wireSnapshot() {
  rpb::RecoverySnapshot s;
  s.mutable_authority()->set_profile_id("profile-1");
  s.mutable_authority()->set_generation(3);
  s.set_space_id("space-a");
  s.set_space_revision(2);
  s.set_revision(12);
  s.mutable_updated_at()->set_seconds(1765789260);
  // The wire numbers in the one order the mapping takes. Position and number differ by 2, so
  // domains(3) in the cases below is the DHT, number 5.
  for (int domain = 2; domain <= 6; ++domain) {
    *s.add_domains() = wireDomain(domain);
  }
  return s;
}

// Each case edits a fresh valid snapshot, so a refusal can be traced to that edit. The valid cases
// matter as much as the others: they show that a rule is not stricter than meant.
TEST(MapRecoverySnapshot, AcceptsOnlySnapshotsThatKeepEveryInvariant) {
  using Change = std::function<void(rpb::RecoverySnapshot&)>;
  struct Case {
    const char* name;
    Change change;
    bool valid;
  };
  // Changes state and reason together, since either change alone breaks the rule that online and
  // no reason go together.
  const auto offline = [](rpb::RecoveryDomainSnapshot* d, rpb::RecoveryFailureReason reason) {
    d->set_state(rpb::RECOVERY_CONNECTIVITY_STATE_OFFLINE);
    d->set_failure_reason(reason);
  };
  for (const Case& c : {
           Case{"all five in order", [](auto&) {}, true},
           Case{"a record without its next retry time", [](auto& s) { s.mutable_domains(2)->clear_next_retry_at(); }, true},
           Case{"an offline domain with its reason",
                [&](auto& s) { offline(s.mutable_domains(2), rpb::RECOVERY_FAILURE_REASON_UNREACHABLE); }, true},
           Case{"a non-DHT domain under any policy",
                [](auto& s) { s.mutable_domains(0)->set_replay_policy(rpb::RECOVERY_REPLAY_POLICY_EXPLICIT_DHT_ONLY); }, true},
           Case{"only four domains", [](auto& s) { s.mutable_domains()->RemoveLast(); }, false},
           Case{"another order", [](auto& s) { s.mutable_domains()->SwapElements(0, 1); }, false},
           Case{"a domain twice", [](auto& s) { *s.mutable_domains(1) = s.domains(0); }, false},
           Case{"the UI node besides the five", [](auto& s) {
                  // Copied before the clear, which would otherwise empty the list being re-added.
                  // Number 1 then stands first and is refused at once, because the mapping wants
                  // the first number above 1.
                  auto all = s.domains();
                  s.clear_domains();
                  *s.add_domains() = wireDomain(1);
                  for (const auto& d : all) *s.add_domains() = d;
                }, false},
           Case{"online with a reason",
                [](auto& s) { s.mutable_domains(0)->set_failure_reason(rpb::RECOVERY_FAILURE_REASON_BACKOFF); }, false},
           Case{"degraded without a reason",
                [](auto& s) { s.mutable_domains(0)->set_state(rpb::RECOVERY_CONNECTIVITY_STATE_DEGRADED); }, false},
           Case{"DHT open to automatic replay",
                [](auto& s) { s.mutable_domains(3)->set_replay_policy(rpb::RECOVERY_REPLAY_POLICY_READ_ONLY_AUTO); }, false},
           Case{"a record without its change time", [](auto& s) { s.mutable_domains(4)->clear_changed_at(); }, false},
           Case{"a record of revision 0", [](auto& s) { s.mutable_domains(4)->set_revision(0); }, false},
           Case{"an unknown state number",
                [](auto& s) { s.mutable_domains(1)->set_state(static_cast<rpb::RecoveryConnectivityState>(9)); }, false},
           Case{"an inapplicable applicability",
                [](auto& s) { s.mutable_domains(1)->set_applicability(rpb::RECOVERY_DOMAIN_APPLICABILITY_UNSPECIFIED); }, false},
           Case{"a retry time out of range",
                [](auto& s) { s.mutable_domains(1)->mutable_next_retry_at()->set_seconds(999999999999LL); }, false},
           Case{"another profile generation", [](auto& s) { s.mutable_authority()->set_generation(4); }, false},
           Case{"another profile", [](auto& s) { s.mutable_authority()->set_profile_id("profile-2"); }, false},
           Case{"no authority", [](auto& s) { s.clear_authority(); }, false},
           Case{"another space", [](auto& s) { s.set_space_id("space-b"); }, false},
           Case{"another space revision", [](auto& s) { s.set_space_revision(3); }, false},
           Case{"revision 0", [](auto& s) { s.set_revision(0); }, false},
           Case{"no update time", [](auto& s) { s.clear_updated_at(); }, false},
       }) {
    auto wire = wireSnapshot();
    c.change(wire);
    if (c.valid) {
      EXPECT_NO_THROW((void)mapRecoverySnapshot(wire, kAuthority)) << c.name;
      continue;
    }
    // An exception of another type is not caught here and fails the whole test, so a wrong type
    // cannot pass as a refusal.
    try {
      (void)mapRecoverySnapshot(wire, kAuthority);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const RecoveryFailure& failure) {
      EXPECT_EQ(failure.code(), RecoveryFailureReasonCode::protocolViolation) << c.name;
    }
  }
  const auto mapped = mapRecoverySnapshot(wireSnapshot(), kAuthority);
  EXPECT_EQ(mapped.authority, kAuthority);
  EXPECT_EQ(mapped.revision, 12);
  // An assertion that stops the test, because the lines below index into the list.
  ASSERT_EQ(mapped.domains.size(), 5);
  // Wire number 5 sits at index 3 and also becomes enum value 3, which checks both the order and
  // the shift by 2.
  EXPECT_EQ(mapped.domains[3].domain, RecoveryFaultDomain::dht);
  EXPECT_FALSE(mapped.domains[0].nextRetryAt.has_value());
  EXPECT_EQ(mapped.updatedAt, QDateTime::fromSecsSinceEpoch(1765789260, Qt::UTC));
}

// Tests both ends of the range, 1 and 7, and the numbers just outside it, 0 and 8, where an
// off-by-one in the shift would show.
TEST(MapRecoveryFailureCode, KnownCodesKeepTheirMeaningTheRestAreViolations) {
  EXPECT_EQ(mapRecoveryFailureCode(1), RecoveryFailureReasonCode::invalidArgument);
  EXPECT_EQ(mapRecoveryFailureCode(5), RecoveryFailureReasonCode::replayForbidden);
  EXPECT_EQ(mapRecoveryFailureCode(7), RecoveryFailureReasonCode::internal);
  EXPECT_EQ(mapRecoveryFailureCode(0), RecoveryFailureReasonCode::protocolViolation);
  EXPECT_EQ(mapRecoveryFailureCode(8), RecoveryFailureReasonCode::protocolViolation);
  EXPECT_STREQ(RecoveryFailure(RecoveryFailureReasonCode::transport).what(), "RecoveryFailure(transport)");
}

// Runs a call that should fail and returns its code. Exceptions of other types pass through to the
// test.
RecoveryFailureReasonCode failureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const RecoveryFailure& failure) {
    return failure.code();
  }
  ADD_FAILURE() << "no recovery failure";
  // Reached when nothing was thrown. The test is already marked as failed, so this value merely
  // satisfies the return type.
  return RecoveryFailureReasonCode::transport;
}

// After a normal end done is true, after a recovery failure the code is set. If neither holds, the
// wait ran out or the error had another type.
struct WatchOutcome {
  int snapshots = 0;
  std::optional<RecoveryFailureReasonCode> failure;
  bool done = false;
};

// Listens from revision 12, the number the first scripted watch rule matches on, and returns once
// the stream ends or the wait is over.
WatchOutcome watchUntilEnd(RecoveryGrpcGateway& gateway) {
  WatchOutcome outcome;
  bool ended = false;
  auto sub = gateway.watchSnapshots(kAuthority, 12).listen(
      [&](const RecoverySnapshot&) { ++outcome.snapshots; },
      [&](std::exception_ptr e) {
        ended = true;
        // An exception_ptr cannot be inspected directly; rethrowing it is the way to learn its
        // type and code.
        try {
          std::rethrow_exception(e);
        } catch (const RecoveryFailure& f) {
          outcome.failure = f.code();
        } catch (...) {
        }
      },
      [&] {
        ended = true;
        outcome.done = true;
      });
  // Gives up after 200 rounds of 10 ms, so about two seconds of sleep. Draining on each round is
  // needed because this thread runs no event loop of its own that would deliver the callbacks.
  for (int i = 0; i < 200 && !ended; ++i) {
    core::async::drainEvents();
    QThread::msleep(10);
  }
  return outcome;
}

// A rule with "times": 1 answers once and then gives way to the next, so the two reads and three
// watches below must stay in the order of their rules. The last rule of each list has no limit.
TEST(RecoveryGrpcGateway, RefusalsEmptyEventsAndTheDhtRequestFail) {
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.recovery.RecoveryService/GetRecoverySnapshot": [
          {"times": 1, "response": {"success": true}},
          {"response": {"success": false, "failureCode": "RECOVERY_FAILURE_CODE_SPACE_REVISION_MISMATCH"}}],
      "/vantrel.facade.recovery.RecoveryService/WatchRecoverySnapshot": [
          {"times": 1, "match": {"request": {"afterRevision": "12"}}, "stream": [{"message": {}}]},
          {"times": 1, "stream": [{"message": {"failure": {"code": "RECOVERY_FAILURE_CODE_UNSPECIFIED"}}}]},
          {"stream": []}])"));
  RecoveryGrpcGateway gateway(*c.connector);
  // Success without a snapshot is a refusal, and code 0 reads as a violation.
  EXPECT_EQ(failureOf([&] { (void)core::async::blockingWait(gateway.getSnapshot(kAuthority)); }),
            RecoveryFailureReasonCode::protocolViolation);
  // The first rule is spent, so this same call now gets the refusal with a code of its own.
  EXPECT_EQ(failureOf([&] { (void)core::async::blockingWait(gateway.getSnapshot(kAuthority)); }),
            RecoveryFailureReasonCode::spaceRevisionMismatch);
  const auto get = c.agent.requests("/vantrel.facade.recovery.RecoveryService/GetRecoverySnapshot");
  ASSERT_FALSE(get.empty());
  // The numbers are strings because protobuf's JSON form writes 64-bit integers that way.
  EXPECT_EQ(get[0].value("body").toObject(),
            (QJsonObject{{"expectedProfileGeneration", "3"}, {"expectedSpaceId", "space-a"}, {"expectedSpaceRevision", "2"}}));

  EXPECT_EQ(failureOf([&] {
              (void)core::async::blockingWait(gateway.requestReadRecovery(kAuthority, RecoveryFaultDomain::dht, "r1"));
            }),
            RecoveryFailureReasonCode::replayForbidden);
  // Shows that the refusal came from the gateway itself: the fake saw no request.
  EXPECT_TRUE(c.agent.requests("/vantrel.facade.recovery.RecoveryService/RequestReadRecovery").empty());

  // The scripted event is empty, with neither snapshot nor failure, and reaches the last branch of
  // the gateway's event handler.
  const auto empty = watchUntilEnd(gateway);
  EXPECT_EQ(empty.failure, RecoveryFailureReasonCode::protocolViolation);
  // This event does hold a failure, but with code 0, so the same result comes from
  // mapRecoveryFailureCode.
  const auto unspecified = watchUntilEnd(gateway);
  EXPECT_EQ(unspecified.failure, RecoveryFailureReasonCode::protocolViolation);
  // A stream the node agent closes ends normally.
  const auto closed = watchUntilEnd(gateway);
  EXPECT_TRUE(closed.done);
  EXPECT_FALSE(closed.failure.has_value());
  const auto watches = c.agent.requests("/vantrel.facade.recovery.RecoveryService/WatchRecoverySnapshot");
  ASSERT_FALSE(watches.empty());
  // The watch deadline is 86400 s, or 86400000 ms. The bound sits 400 s lower, as some of the time
  // may have passed before the fake notes what is left.
  EXPECT_GT(watches[0].value("deadlineMs").toDouble(), 86000000.0);
}

}  // namespace
}  // namespace features::recovery

namespace features::recovery {
namespace {

// The demo run's answers: valid for the demo profile in both of its spaces and all online, as the
// demo's LAN page and the other pages find their services, so the status bar reads online from
// the first snapshot; a recovery request answers that same snapshot.
TEST(RecoveryDemoScenario, AnswersAreValidAndAgreeWithTheOtherPages) {
  QFile file(QStringLiteral(RECOVERY_DEMO_FRAGMENT));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto methods = QJsonDocument::fromJson(file.readAll()).object().value("methods").toObject();
  // Returns the snapshot of the first rule that matches on the given space, or nothing. A rule
  // without a match reads as an empty space id, by Qt's defaults for absent values, and is passed
  // over.
  const auto snapshotIn = [&methods](const char* method, const QString& space) -> std::optional<rpb::RecoverySnapshot> {
    for (const auto& rule : methods.value(QString::fromLatin1(method)).toArray()) {
      const auto r = rule.toObject();
      if (r.value("match").toObject().value("request").toObject().value("expectedSpaceId").toString() != space) continue;
      const QByteArray body = QJsonDocument(r.value("response").toObject().value("snapshot").toObject()).toJson();
      rpb::RecoverySnapshot wire;
      // An EXPECT, since gtest's ASSERT returns without a value and cannot stand in a lambda that
      // returns one.
      EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(body.toStdString(), &wire).ok());
      return wire;
    }
    return std::nullopt;
  };
  // The number is the space revision, which must equal the one in the demo file, as must profile
  // generation 3; otherwise the mapping throws and the test fails.
  for (const auto& [space, revision] : {std::pair{"space-team", 2}, std::pair{"public", 1}}) {
    const RecoveryAuthority authority{{"profile-demo", 3}, space, revision};
    const auto first = snapshotIn("/vantrel.facade.recovery.RecoveryService/GetRecoverySnapshot", space);
    const auto answer = snapshotIn("/vantrel.facade.recovery.RecoveryService/RequestReadRecovery", space);
    ASSERT_TRUE(first && answer) << space;
    const auto mapped = mapRecoverySnapshot(*first, authority);
    EXPECT_EQ(mapped.domains.size(), 5) << space;
    EXPECT_EQ(projectRecoveryForShell(mapped).phase, RecoveryShellPhase::online) << space;
    // Equality includes the revision. The controller takes an answer of unchanged revision only
    // when its content is the same too, so a differing demo answer would show as a failure.
    EXPECT_EQ(mapRecoverySnapshot(*answer, authority), mapped) << space;
  }
}

}  // namespace
}  // namespace features::recovery

/*
 * Runs the conflict service against an agent with scripted JSON answers and checks both the
 * converted results and the request bodies. Each test builds its own service and overrides the
 * gateway provider with it, so reads pass through the provider as well as the service. The cases
 * cover a repeated paging token, a full listing followed by a decision, and a connector without a
 * channel. Counts and indexes into the bodies depend on every earlier call in the same test.
 */
#include "features/knowledge/bases/data/kb_conflicts_grpc_service.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/paging/pager.h"
#include "features/knowledge/bases/testing/knowledge_agent_fixture.h"

namespace features::knowledge_base {
namespace {

using testing::respond;
using testing::respondWhen;

const QString kAdmin = QStringLiteral("/vantrel.facade.knowledge.KnowledgeBaseAdminService/");

// lastSeen is a string because protobuf's JSON form writes 64-bit integers that way. The two
// candidates differ in channel and producer but share the digest aa.
QJsonObject conflict(const QString& key, const QString& lastSeen) {
  return QJsonObject{{"resultKey", key},
                     {"lastSeenAt", lastSeen},
                     {"candidates", QJsonArray{QJsonObject{{"resultSha", "aa"}, {"sourceChannel", "local"}},
                                               QJsonObject{{"resultSha", "aa"}, {"sourceChannel", "lan"},
                                                           {"producerNodeId", "node-7"}, {"confidence", 0.9}}}}};
}

class ConflictsTest : public testing::KnowledgeAgentFixture {};

// A page that names its own token again ends the conflicts with the pager's refusal after two
// calls, never a loop or a list that reads as whole.
TEST_F(ConflictsTest, APageNamingItsTokenAgainEndsTheConflictsWithTheRefusal) {
  // The first request has an empty token, so it gets the plain answer; the follow-up with p2 gets
  // the conditional one, which names p2 once more.
  startAgent(QJsonObject{
      {kAdmin + "ListAnalysisResultConflicts",
       QJsonArray{respondWhen({{"pageToken", "p2"}}, {{"success", true}, {"conflicts", QJsonArray{conflict("k2", "5")}},
                                                      {"nextPageToken", "p2"}}),
                  respond({{"success", true}, {"conflicts", QJsonArray{conflict("k1", "5")}}, {"nextPageToken", "p2"}})}},
  });
  auto service = std::make_shared<KBConflictGrpcService>(*connector);
  core::state::ProviderContainer container{{analysisResultConflictGatewayProvider.overrideWithValue(
      std::static_pointer_cast<AnalysisResultConflictGateway>(service))}};
  EXPECT_THROW(core::async::blockingWait(container.read(analysisResultConflictsProvider("kb").future())),
               core::paging::PagingFailure);
  // One call with the empty token and one with p2; the repeated p2 is refused before a third is
  // sent.
  EXPECT_EQ(bodies(kAdmin + "ListAnalysisResultConflicts").size(), 2);
}

TEST_F(ConflictsTest, ListsEveryPageAndDecidesOnOneCandidate) {
  // Page two has neither token nor total: the missing token ends the walk, and the missing total
  // reads as 0, which must not replace the 7.
  startAgent(QJsonObject{
      {kAdmin + "ListAnalysisResultConflicts",
       QJsonArray{respondWhen({{"pageToken", "p2"}}, {{"success", true}, {"conflicts", QJsonArray{conflict("k2", "-5")}}}),
                  respond({{"success", true}, {"conflicts", QJsonArray{conflict("k1", "1797240000")}},
                           {"nextPageToken", "p2"}, {"totalCount", 7}})}},
      {kAdmin + "UpdateAnalysisResultConflictCandidate", QJsonArray{respond({{"success", true}})}},
  });
  auto service = std::make_shared<KBConflictGrpcService>(*connector);
  core::state::ProviderContainer container{{analysisResultConflictGatewayProvider.overrideWithValue(
      std::static_pointer_cast<AnalysisResultConflictGateway>(service))}};

  const auto page = core::async::blockingWait(container.read(analysisResultConflictsProvider("kb").future()));
  ASSERT_EQ(page.conflicts.size(), 2);
  EXPECT_EQ(page.totalCount, 7);
  EXPECT_EQ(page.conflicts[0].lastSeenAt, QDateTime::fromSecsSinceEpoch(1797240000).toLocalTime());
  EXPECT_EQ(page.conflicts[1].lastSeenAt.toMSecsSinceEpoch(), 0);
  EXPECT_EQ(bodies(kAdmin + "ListAnalysisResultConflicts").at(0).toObject().value("pageSize").toInt(), 50);

  // Two candidates share a digest: the decision names the channel and producers too.
  const auto candidate = page.conflicts[0].candidates[1];
  auto action = container.read(analysisResultConflictActionProvider);
  core::async::blockingWait(action->updateCandidate(AnalysisResultConflictCandidateAction::keepConflict, candidate,
                                                    "kb", "k1", "manual keep conflict"));
  const auto update = bodies(kAdmin + "UpdateAnalysisResultConflictCandidate").at(0).toObject();
  // The whole object is compared, so an extra field would fail too. The empty producerPeerId has
  // to be absent, as protobuf JSON omits default values, and the kb argument does not appear in
  // the request.
  EXPECT_EQ(update, (QJsonObject{{"resultKey", "k1"},
                                 {"resultSha", "aa"},
                                 {"sourceChannel", "lan"},
                                 {"producerNodeId", "node-7"},
                                 {"action", "ANALYSIS_RESULT_CONFLICT_CANDIDATE_ACTION_KEEP_CONFLICT"},
                                 {"userFeedback", "manual keep conflict"}}));
  // The decision reloads that knowledge base's conflicts.
  (void)core::async::blockingWait(container.read(analysisResultConflictsProvider("kb").future()));
  // Two pages from the first read plus two from the reload make 4.
  EXPECT_EQ(bodies(kAdmin + "ListAnalysisResultConflicts").size(), 4);

  // An empty id asks for no knowledge base.
  (void)core::async::blockingWait(service->listAnalysisResultConflicts(QString()));
  // Index 4 is the fifth listing request, made by calling the service directly and not through the
  // provider.
  EXPECT_FALSE(bodies(kAdmin + "ListAnalysisResultConflicts").at(4).toObject().contains("knowledgeBaseId"));
}

// A read that could not even be made (no channel yet) is said at once, not after ten retries of the
// same refusal behind a spinner.
TEST_F(ConflictsTest, AReadThatCannotBeMadeIsSaidAtOnce) {
  // A waiting retry would show up as a due time on this clock, so the test needs no real delay.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  // Never initialised: no channel.
  core::connection::NodeAgentConnector absent(core::connection::nodeAgentFilesIn(agent.dataDir()));
  auto service = std::make_shared<KBConflictGrpcService>(absent);
  core::state::ProviderContainer container{{analysisResultConflictGatewayProvider.overrideWithValue(
      std::static_pointer_cast<AnalysisResultConflictGateway>(service))}};
  // Listening starts the read, and the drain lets it fail before the value is inspected.
  auto seen = container.listen(analysisResultConflictsProvider("kb"), [](const auto&) {});
  core::async::drainEvents();
  const auto value = container.read(analysisResultConflictsProvider("kb"));
  EXPECT_TRUE(value.hasError());
  EXPECT_FALSE(value.isLoading());
  EXPECT_FALSE(clock.nextDue().has_value()) << "no retry is waiting";
}

}  // namespace
}  // namespace features::knowledge_base

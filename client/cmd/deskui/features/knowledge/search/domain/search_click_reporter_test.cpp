/*
 * Tests click reporting from the request builder up to the reporter, with the real gRPC gateway
 * talking to a scripted agent. The agent answers by its rules and records the request bodies, so a
 * test can check both the returned bool and what was really sent. The container overrides the
 * current profile scope and the gateway, the two things the reporter reads.
 */
#include "features/knowledge/search/domain/search_click_reporter.h"

#include "core/async/wait.h"
#include "features/knowledge/bases/testing/knowledge_agent_fixture.h"
#include "features/knowledge/search/data/search_behavior_grpc_gateway.h"
#include "features/knowledge/search/domain/search_behavior.h"
#include "vantrel/facade/search/search_behavior.pb.h"

namespace features::search {
namespace {

using core::services::ProfileIdentityScope;
using knowledge_base::testing::respond;

// The full gRPC method path; the agent's rules and the recorded bodies are both looked up by it.
const QString kRecord = QStringLiteral("/vantrel.facade.search.SearchBehaviorService/RecordSearchClick");
const ProfileIdentityScope kScope{"p1", 4};

inline const core::state::StateProvider<std::optional<ProfileIdentityScope>> testScope(
    [](core::state::Ref&) { return std::optional<ProfileIdentityScope>(kScope); });

TEST(SearchClickRequestTest, ReferencesMustBeUsableAsTheyAre) {
  const auto request = buildRecordSearchClickRequest("imp", "req", kScope);
  EXPECT_EQ(request.impression_id(), "imp");
  EXPECT_EQ(request.expected_profile_generation(), 4U);
  // Each row spoils one value of the good request above: leading or trailing space, an empty id, a
  // blank profile id, or generation 0. The builder must throw, not trim or repair.
  const struct {
    const char* impression;
    const char* requestId;
    ProfileIdentityScope scope;
  } bad[] = {{" imp", "req", kScope}, {"imp ", "req", kScope}, {"", "req", kScope}, {"imp", " req", kScope},
             {"imp", "", kScope},     {"imp", "req", {" ", 4}},  {"imp", "req", {"p1", 0}}};
  for (const auto& c : bad) {
    EXPECT_THROW((void)buildRecordSearchClickRequest(c.impression, c.requestId, c.scope), std::invalid_argument)
        << c.impression << "/" << c.requestId;
  }
}

class SearchClickReporterTest : public knowledge_base::testing::KnowledgeAgentFixture {
 protected:
  // Call once at the start of a test, before record(), which needs the container made here.
  void start(const QJsonArray& rules) {
    startAgent({{kRecord, rules}});
    gateway = std::make_shared<SearchBehaviorGrpcGateway>(*connector);
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::services::profileIdentityScopeProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testScope); }),
        searchBehaviorGatewayProvider.overrideWithValue(gateway)});
  }
  // The scope is that of the clicked result, which may differ from the current one in the
  // container.
  bool record(const ProfileIdentityScope& scope, const QString& impression) {
    return core::async::blockingWait(container->read(searchClickReporterProvider)->record(scope, impression));
  }
  std::shared_ptr<SearchBehaviorGateway> gateway;
  std::unique_ptr<core::state::ProviderContainer> container;
};

TEST_F(SearchClickReporterTest, OnlyConfirmedClicksOfTheCurrentScopeCount) {
  // An answer that reports success and is used once, so that the rules are taken one after the
  // other. Kind and event id vary, because success alone does not confirm a click.
  const auto answer = [](const char* kind, const char* eventId) {
    return QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", true}, {"kind", kind}, {"eventId", eventId}}}};
  };
  // Four rules for the four calls below, in order: a real click, the wrong kind, a blank event id
  // and an error status. One more request reaching the agent would show up in the body count.
  start({answer("SEARCH_BEHAVIOR_EVENT_KIND_CLICK", "e1"), answer("SEARCH_BEHAVIOR_EVENT_KIND_IMPRESSION", "e2"),
         answer("SEARCH_BEHAVIOR_EVENT_KIND_CLICK", "  "),
         QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "down"}}}}});
  EXPECT_TRUE(record(kScope, "imp-1"));
  EXPECT_FALSE(record(kScope, "imp-1")) << "an impression event is not a click";
  EXPECT_FALSE(record(kScope, "imp-1")) << "a blank event id";
  EXPECT_FALSE(record(kScope, "imp-1")) << "unreachable";
  const auto sent = bodies(kRecord);
  // All four requests arrived, so the three false results come from judging the answer and not
  // from a check before sending.
  ASSERT_EQ(sent.size(), 4U);
  EXPECT_NE(sent[0].toObject().value("requestId"), sent[1].toObject().value("requestId")) << "every click its own id";

  // Nothing is sent for an untrimmed impression or a result of an earlier profile generation.
  EXPECT_FALSE(record(kScope, " imp-1"));
  // Same profile, but generation 3 while the current one is 4.
  EXPECT_FALSE(record(ProfileIdentityScope{"p1", 3}, "imp-1"));
  // Still 4: both calls were refused before the gateway was asked.
  EXPECT_EQ(bodies(kRecord).size(), 4U);
}

}  // namespace
}  // namespace features::search

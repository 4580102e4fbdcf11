/*
 * Runs the knowledge base service against a scripted node agent and checks both the values it
 * returns and the requests the agent recorded. The scripts make the agent page its list, report
 * failure inside an answer, and claim success without the data that should come with it. Where a
 * script gives several answers for one method, the order of the test's calls decides which answer
 * each call meets. The last test has no agent at all.
 */
#include "features/knowledge/bases/data/knowledge_base_grpc_service.h"

#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/knowledge/bases/testing/knowledge_agent_fixture.h"

namespace features::knowledge_base {
namespace {

const QString kAdmin = QStringLiteral("/vantrel.facade.knowledge.KnowledgeBaseAdminService/");

// Builds bases numbered from the given start: bases(50, 10) gives kb-50 to kb-59, so two pages
// join without a gap.
QJsonArray bases(int from, int count) {
  QJsonArray out;
  for (int i = from; i < from + count; ++i) {
    out.append(QJsonObject{{"knowledgeBaseId", QStringLiteral("kb-%1").arg(i)}, {"name", QStringLiteral("KB %1").arg(i)}});
  }
  return out;
}

class KnowledgeBaseGrpcServiceTest : public testing::KnowledgeAgentFixture {
 protected:
  // The agent is started before the service is built on the fixture's connector. As a member of
  // the derived class, the service is destroyed before the members of the fixture.
  void start(const QJsonObject& methods) {
    startAgent(methods);
    service = std::make_unique<KnowledgeBaseGrpcService>(*connector);
  }
  std::unique_ptr<KnowledgeBaseGrpcService> service;
};

TEST_F(KnowledgeBaseGrpcServiceTest, ListReadsEveryPage) {
  // The first entry answers only a request with token p2; the second has no condition and takes
  // the rest. So the first request gets 50 bases and the token p2, and the second gets the last 10
  // and no token, which ends the walk.
  start(QJsonObject{{kAdmin + "ListKnowledgeBases",
                     QJsonArray{QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"pageToken", "p2"}}}}},
                                            {"response", QJsonObject{{"success", true}, {"knowledgeBases", bases(50, 10)}}}},
                                QJsonObject{{"response", QJsonObject{{"success", true},
                                                                     {"knowledgeBases", bases(0, 50)},
                                                                     {"nextPageToken", "p2"},
                                                                     {"totalCount", 60}}}}}}});
  const auto list = core::async::blockingWait(service->listKnowledgeBases());
  ASSERT_EQ(list.size(), 60);
  EXPECT_EQ(list.front().id, "kb-0");
  EXPECT_EQ(list.back().id, "kb-59");
  const auto requests = agent.requests(kAdmin + "ListKnowledgeBases");
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].value("body").toObject().value("pageSize").toInt(), 50);
  EXPECT_EQ(requests[1].value("body").toObject().value("pageToken").toString(), "p2");
}

// An entry with times 1 is used up by one call, after which the next entry answers. The calls
// below must therefore keep the order of the script.
TEST_F(KnowledgeBaseGrpcServiceTest, AnswersThatSayTheyFailedAreFailures) {
  // A repeated token fails the listing instead of looping or passing for its end.
  start(QJsonObject{
      {kAdmin + "ListKnowledgeBases",
       QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", false}}}},
                  QJsonObject{{"response", QJsonObject{{"success", true}, {"knowledgeBases", bases(0, 1)}, {"nextPageToken", "same"}}}}}},
      {kAdmin + "CreateKnowledgeBase",
       QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", false}}}},
                  QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", true}}}},
                  QJsonObject{{"response", QJsonObject{{"success", true},
                                                       {"knowledgeBase", QJsonObject{{"knowledgeBaseId", "kb-new"}}}}}}}},
      {kAdmin + "UpdateKnowledgeBase",
       QJsonArray{QJsonObject{{"times", 1},
                              {"response", QJsonObject{{"success", false},
                                                       {"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}}}}}},
                  QJsonObject{{"response", QJsonObject{{"success", true}}}}}},
      {kAdmin + "DeleteKnowledgeBase", QJsonArray{QJsonObject{{"response", QJsonObject{{"success", false}}}}}}});

  EXPECT_THROW(core::async::blockingWait(service->listKnowledgeBases()), core::services::CommonPublicFailure);
  EXPECT_THROW(core::async::blockingWait(service->listKnowledgeBases()), core::paging::PagingFailure);
  // One request for the listing that reported failure, and two for the other: the token "same" is
  // accepted once and refused when it comes back.
  EXPECT_EQ(agent.requests(kAdmin + "ListKnowledgeBases").size(), 3U);

  KnowledgeBaseChanges values;
  values.name = "New";
  // The optional holds a value, but that value is empty; the field must still be missing from the
  // request checked at the end.
  values.documentType = QString();
  values.embeddingConfig = EmbeddingConfig{"bge", 1024};
  EXPECT_THROW(core::async::blockingWait(service->createKnowledgeBase(values)), core::services::CommonPublicFailure);
  // Success without a knowledge base id created nothing usable.
  EXPECT_THROW(core::async::blockingWait(service->createKnowledgeBase(values)), core::services::CommonPublicFailure);
  // The third create meets the third answer, the first one to carry an id.
  EXPECT_EQ(core::async::blockingWait(service->createKnowledgeBase(values)).id, "kb-new");
  // Caught by hand because the failure's code is checked as well; ADD_FAILURE covers the case that
  // nothing is thrown.
  try {
    (void)core::async::blockingWait(service->updateKnowledgeBase("kb-1", values));
    ADD_FAILURE() << "no failure";
  } catch (const core::services::CommonPublicFailure& failure) {
    // The code from the answer's error field must reach the caller, not be replaced by a general
    // one.
    EXPECT_EQ(failure.code(), vantrel::client::common::ERROR_CODE_NOT_FOUND);
  }
  // A success without the base updated nothing the list could show.
  EXPECT_THROW(core::async::blockingWait(service->updateKnowledgeBase("kb-1", values)), core::services::CommonPublicFailure);
  EXPECT_THROW(core::async::blockingWait(service->deleteKnowledgeBase("kb-1")), core::services::CommonPublicFailure);

  // No labels, no empty document type, the embedding provider alone; chunking and analysis always.
  const auto body = agent.requests(kAdmin + "CreateKnowledgeBase").back().value("body").toObject();
  // back() is the body of the last of the three creates. Unset fields do not appear in it, so
  // contains() tells whether a field was set.
  EXPECT_FALSE(body.contains("labels"));
  EXPECT_FALSE(body.contains("documentType"));
  EXPECT_FALSE(body.contains("description"));
  // The 1024 given above must not be sent; the whole object is compared, so any extra field would
  // fail.
  EXPECT_EQ(body.value("embeddingConfig").toObject(), (QJsonObject{{"providerId", "bge"}}));
  // The test sets no chunk or analysis values, so these are the defaults of KnowledgeBaseChanges,
  // sent all the same.
  EXPECT_EQ(body.value("chunkConfig").toObject().value("chunkSize").toInt(), 500);
  EXPECT_EQ(body.value("analysisEngineConfig").toObject().value("analysisProfileId").toString(), "spacy:default");
  EXPECT_FALSE(body.contains("llmConfig"));
}

// The connector looks for the agent's files in a directory that does not exist, so there is no
// channel. The listing must pass the StateError on unchanged, which its message confirms.
TEST(KnowledgeBaseGrpcServiceOffline, NothingIsSentWithoutAChannel) {
  core::connection::NodeAgentConnector offline(core::connection::nodeAgentFilesIn("/nonexistent"));
  KnowledgeBaseGrpcService service(offline);
  try {
    (void)core::async::blockingWait(service.listKnowledgeBases());
    ADD_FAILURE() << "no failure";
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), "gRPC service unavailable");
  }
}

}  // namespace
}  // namespace features::knowledge_base

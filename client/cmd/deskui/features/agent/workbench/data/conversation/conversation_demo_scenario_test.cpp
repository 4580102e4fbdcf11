// The demo thread's answers, read as the node agent's wire form, reach the timeline with every
// block a stored answer can carry: knowledge references (one of them on another peer), an
// artifact and a failure that can be retried.

#include "features/agent/data/services/session/chat_session_mappers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <google/protobuf/util/json_util.h>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

TEST(ConversationDemoScenario, StoredAnswersCarryEveryBlock) {
  QFile file(QStringLiteral(CONVERSATION_DEMO_FRAGMENT));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto rules = QJsonDocument::fromJson(file.readAll())
                         .object()
                         .value(QStringLiteral("methods"))
                         .toObject()
                         .value(QStringLiteral("/vantrel.facade.llm.ThreadService/ListThreadMessages"))
                         .toArray();
  ASSERT_FALSE(rules.isEmpty());
  const QByteArray body =
      QJsonDocument(rules.first().toObject().value(QStringLiteral("response")).toObject()).toJson(QJsonDocument::Compact);
  vantrel::facade::llm::ListThreadMessagesResponse response;
  ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(body.toStdString(), &response).ok());
  QList<ChatMessage> timeline;
  for (const auto& m : response.messages()) timeline.append(mapProjectMessage(m));
  ASSERT_EQ(timeline.size(), 6);
  ASSERT_TRUE(timeline[1].hasReferences());
  const auto& remote = timeline[1].ragResult->references[1].file;
  ASSERT_TRUE(remote.has_value());
  EXPECT_EQ(remote->providerPeerIds, QStringList{QStringLiteral("peer-demo-7")});
  ASSERT_TRUE(remote->fileContentRouteId.has_value());
  EXPECT_EQ(remote->fileContentRouteId->digest.size(), 32);
  EXPECT_TRUE(timeline[3].hasArtifacts());
  EXPECT_EQ(timeline[5].status, MessageStatus::error);
  ASSERT_TRUE(timeline[5].failure.has_value());
  EXPECT_EQ(timeline[5].failure->code, 4001);
  EXPECT_EQ(timeline[5].failure->recoveryAction, AgentRecoveryAction::retryRun);
  EXPECT_TRUE(timeline[5].failure->retryable);
}

}  // namespace
}  // namespace features::agent

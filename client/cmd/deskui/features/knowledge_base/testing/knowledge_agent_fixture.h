#pragma once

// The fake node agent with a scenario of knowledge methods, and a connector on it.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace features::knowledge_base::testing {

class KnowledgeAgentFixture : public ::testing::Test {
 protected:
  // methods: method path → the list of rules of the scenario.
  void startAgent(const QJsonObject& methods) {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    const QJsonObject scenario{{"machineId", "m"},
                               {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                               {"methods", methods}};
    ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
    connector =
        std::make_unique<core::connection::NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
  }
  // The bodies of the requests of one method, oldest first.
  [[nodiscard]] QList<QJsonValue> bodies(const QString& method) const {
    QList<QJsonValue> out;
    for (const auto& line : agent.requests(method)) out.append(line.value("body"));
    return out;
  }

  core::connection::testing::FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
};

inline QJsonObject respond(const QJsonObject& response) { return QJsonObject{{"response", response}}; }
inline QJsonObject respondWhen(const QJsonObject& request, const QJsonObject& response) {
  return QJsonObject{{"match", QJsonObject{{"request", request}}}, {"response", response}};
}

}  // namespace features::knowledge_base::testing

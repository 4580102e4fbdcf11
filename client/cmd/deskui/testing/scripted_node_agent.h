#pragma once

// A test that starts the fake node agent on a scenario of the given methods, serving, and a
// connector on it.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace deskui_testing {

class ScriptedNodeAgentTest : public ::testing::Test {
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

  core::connection::testing::FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
};

}  // namespace deskui_testing

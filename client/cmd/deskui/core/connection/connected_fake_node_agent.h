#pragma once

// Test support: the fake node agent serving the given methods, and a connector that has
// found it and opened its channel.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"

#include <gtest/gtest.h>

#include <memory>

namespace core::connection::testing {

struct ConnectedFakeNodeAgent {
  // methods: the inside of the scenario's "methods" object.
  explicit ConnectedFakeNodeAgent(const QString& methods) {
    NodeAgentConnector::resetEndpointForTesting();
    EXPECT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
                                              "methods": {%1}})")
                                .arg(methods)));
    connector = std::make_unique<NodeAgentConnector>(nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
  }

  FakeNodeAgentProcess agent;
  std::unique_ptr<NodeAgentConnector> connector;
};

}  // namespace core::connection::testing

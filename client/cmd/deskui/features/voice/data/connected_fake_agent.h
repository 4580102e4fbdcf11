#pragma once

// A node-agent connection to a fake node agent that answers the given methods, for the gateway tests.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"

#include <gtest/gtest.h>

#include <memory>

namespace features::voice::testing {

struct ConnectedFakeAgent {
  explicit ConnectedFakeAgent(const QString& methods) {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    EXPECT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
                                              "methods": {%1}})")
                                .arg(methods)));
    connector = std::make_unique<core::connection::NodeAgentConnector>(
        core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
  }
  core::connection::testing::FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
};

}  // namespace features::voice::testing

#pragma once

// Test support of the gateway tests: the fake node agent with a scenario, a connector on it and
// the gateway over that connector.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace features::agent::testing {

// One "/package.Service/Method": [rules] entry of a scenario; rules is JSON text of an array.
struct MethodRules {
  QString path;
  QString rules;
};

inline QString scenarioOf(const std::vector<MethodRules>& methods) {
  QStringList entries;
  for (const auto& m : methods) {
    entries.append(QStringLiteral("\"%1\": %2").arg(m.path, m.rules));
  }
  return QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {%1}})")
      .arg(entries.join(QStringLiteral(", ")));
}

inline QString threadMethod(const char* name) { return QStringLiteral("/vantrel.facade.llm.ThreadService/") + name; }
inline QString runMethod(const char* name) { return QStringLiteral("/vantrel.facade.llm.RunService/") + name; }
inline QString projectMethod(const char* name) { return QStringLiteral("/vantrel.facade.llm.ProjectService/") + name; }
inline QString goalMethod(const char* name) { return QStringLiteral("/vantrel.facade.llm.GoalService/") + name; }

// The fake node agent, a connector that found it, and the gateway on that connector.
class GatewayOnFakeAgent {
 public:
  explicit GatewayOnFakeAgent(const std::vector<MethodRules>& methods) {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    EXPECT_TRUE(agent.start(scenarioOf(methods)));
    connector = std::make_unique<core::connection::NodeAgentConnector>(
        core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
    gateway = std::make_unique<LLMGrpcService>(*connector);
  }

  // The node agent restarted in place under other rules and reached again: a return (the journal
  // goes on, so request counts include the first process's).
  bool restartAs(const std::vector<MethodRules>& methods) {
    agent.stop();
    if (!agent.start(scenarioOf(methods))) return false;
    return core::async::blockingWait(connector->reconnect());
  }

  // Bodies (JSON form) of the requests of one method, oldest first.
  [[nodiscard]] std::vector<QJsonObject> bodies(const QString& method) const {
    std::vector<QJsonObject> out;
    for (const auto& entry : agent.requests(method)) {
      out.push_back(entry.value(QStringLiteral("body")).toObject());
    }
    return out;
  }
  [[nodiscard]] double deadlineSeconds(const QString& method, int index = 0) const {
    const auto entries = agent.requests(method);
    return entries.at(static_cast<std::size_t>(index)).value(QStringLiteral("deadlineMs")).toDouble() / 1000.0;
  }
  [[nodiscard]] bool hasDeadline(const QString& method, int index = 0) const {
    const auto entries = agent.requests(method);
    return !entries.at(static_cast<std::size_t>(index)).value(QStringLiteral("deadlineMs")).isNull();
  }

  core::connection::testing::FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
  std::unique_ptr<LLMGrpcService> gateway;
};

// The message of the exception that the task raises, or "no exception".
template <class T>
std::string failureOf(QCoro::Task<T>&& task) {
  try {
    core::async::blockingWait(std::move(task));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no exception";
}

}  // namespace features::agent::testing

#pragma once

// The fake node agent with a scenario of knowledge methods, and a connector on it.

#include "testing/scripted_node_agent.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace features::knowledge_base::testing {

class KnowledgeAgentFixture : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // The bodies of the requests of one method, oldest first.
  [[nodiscard]] QList<QJsonValue> bodies(const QString& method) const {
    QList<QJsonValue> out;
    for (const auto& line : agent.requests(method)) out.append(line.value("body"));
    return out;
  }
};

inline QJsonObject respond(const QJsonObject& response) { return QJsonObject{{"response", response}}; }
inline QJsonObject respondWhen(const QJsonObject& request, const QJsonObject& response) {
  return QJsonObject{{"match", QJsonObject{{"request", request}}}, {"response", response}};
}

}  // namespace features::knowledge_base::testing

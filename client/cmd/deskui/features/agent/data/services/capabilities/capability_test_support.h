#pragma once

// Test support of the capability gateway tests: one gateway on the fake node agent, or on a
// connector that never found it.

#include "core/async/wait.h"
#include "core/connection/node_agent_connector.h"
#include "features/agent/data/services/runtime/llm_test_support.h"

#include <QTemporaryDir>

#include <memory>

namespace features::agent::testing {

inline QString capabilityMethod(const char* service, const char* name) {
  return QStringLiteral("/vantrel.facade.llm.%1/%2").arg(QString::fromLatin1(service), QString::fromLatin1(name));
}

template <class Gateway>
class CapabilityOnFakeAgent : public GatewayOnFakeAgent {
 public:
  explicit CapabilityOnFakeAgent(const std::vector<MethodRules>& methods)
      : GatewayOnFakeAgent(methods), capability(std::make_unique<Gateway>(*connector)) {}

  std::unique_ptr<Gateway> capability;
};

// A connector that was never initialised: no channel.
template <class Gateway>
class CapabilityOffline {
 public:
  CapabilityOffline()
      : connector(core::connection::nodeAgentFilesIn(dir.path())), capability(std::make_unique<Gateway>(connector)) {}

  QTemporaryDir dir;
  core::connection::NodeAgentConnector connector;
  std::unique_ptr<Gateway> capability;
};

}  // namespace features::agent::testing

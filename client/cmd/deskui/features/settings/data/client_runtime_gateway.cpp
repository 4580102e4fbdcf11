/*
 * Adapts the process-wide update service and node agent supervisor to the gateway that the
 * settings use. The singletons are looked up at call time, so the gateway holds no reference to
 * them, and the one thing it stores is whether the client can be updated. Every call of
 * makeClientRuntimeGateway builds a new object.
 */
#include "features/settings/domain/client_runtime_gateway.h"

#include "core/update/client_update_service.h"
#include "core/update/component_paths.h"
#include "core/update/node_agent_supervisor.h"

namespace features::settings {

namespace {

using core::update::ClientUpdateService;
using core::update::NodeAgentSupervisor;

class UpdateServiceRuntimeGateway final : public ClientRuntimeGateway {
 public:
  bool isUpdateEnabled() const override { return ClientUpdateService::instance().isEnabled(); }
  bool canUpdateClient() const override { return canUpdateClient_; }
  QString clientVersion() const override { return ClientUpdateService::clientVersion(); }
  QCoro::Task<QList<core::update::ComponentUpdateCheck>> checkAll() override {
    return ClientUpdateService::instance().checkAll();
  }
  QCoro::Task<QString> installedNodeAgentVersion() override { return ClientUpdateService::instance().installedVersion(); }
  QCoro::Task<> applyNodeAgent() override { return ClientUpdateService::instance().applyNodeAgent(); }
  void applyClientAndExit() override { ClientUpdateService::instance().applyTesselAndExit(); }
  QCoro::Task<bool> isBackgroundServiceEnabled() override {
    // The supervisor answers with a plain bool, so this method is a coroutine that wraps it, while
    // its neighbours pass on a task they were given.
    co_return NodeAgentSupervisor::instance().isBackgroundServiceEnabled();
  }
  QCoro::Task<> setBackgroundServiceEnabled(bool enabled) override {
    return NodeAgentSupervisor::instance().setBackgroundServiceEnabled(enabled);
  }

 private:
  // Read once, when the gateway is built; an install target that appears later is noticed only by
  // a new gateway.
  bool canUpdateClient_ = core::update::ComponentPaths::current().hasUiInstallTarget();
};

}  // namespace

std::shared_ptr<ClientRuntimeGateway> makeClientRuntimeGateway() { return std::make_shared<UpdateServiceRuntimeGateway>(); }

}  // namespace features::settings

#pragma once

// A provider container wired to the fake gateways: connected unless the test says otherwise,
// signed in as "u1", the fake clock in force, Chinese fallback texts.

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/session.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/plugins/data/grpc_plugin_manager_gateway.h"
#include "features/plugins/data/grpc_plugin_model_client.h"
#include "features/plugins/testing/fake_plugin_gateways.h"

#include <memory>

namespace features::plugin_manager::testing {

extern const core::state::StateProvider<bool> testConnected;
extern const core::state::StateProvider<std::optional<core::state::SessionScope>> testSession;

struct PluginTestScope {
  PluginTestScope()
      : gateway(std::make_shared<FakePluginManagerGateway>()),
        models(std::make_shared<FakePluginModelClient>()),
        clockOverride(clock),
        container({pluginManagerGatewayProvider.overrideWithValue(std::shared_ptr<PluginManagerGateway>(gateway)),
                   pluginModelClientProvider.overrideWithValue(std::shared_ptr<PluginModelClient>(models)),
                   core::connection::isConnectedProvider.overrideWith(
                       [](core::state::Ref& ref) { return ref.watch(testConnected); }),
                   // The fallback texts, whatever the machine's language.
                   core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
                   features::auth::authStatusProvider.overrideWithValue(
                       features::auth::AuthStatus{true, QStringLiteral("u1"), {}, {}}),
                   core::state::sessionScopeProvider.overrideWith(
                       [](core::state::Ref& ref) { return ref.watch(testSession); })}) {}

  void setConnected(bool connected) { container.read(testConnected.notifier()).setState(connected); }
  // The node agent back after an outage or a restart, as the connector publishes it.
  void nodeAgentBack() {
    auto& returns = container.read(core::connection::nodeAgentReturnsProvider.notifier());
    returns.setState(returns.state() + 1);
  }
  // A sign-out, and the sign-in after it (a new session).
  void signOut() { container.read(testSession.notifier()).setState(std::nullopt); }
  void signIn() { container.read(testSession.notifier()).setState(core::state::SessionScope{++sessions}); }
  // Runs posted work and coroutines that are ready.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
      clock.advance(core::async::Duration(0));
    }
  }

  std::shared_ptr<FakePluginManagerGateway> gateway;
  std::shared_ptr<FakePluginModelClient> models;
  quint64 sessions = 1;
  core::async::FakeClock clock;
  core::async::ScopedClockOverride clockOverride;
  core::state::ProviderContainer container;
};

inline InstalledPlugin installedPlugin(const QString& id, WorkerType type, PluginRunStatus status,
                                       const QString& name = {}) {
  InstalledPlugin p;
  p.info.pluginId = id;
  p.info.workerType = type;
  p.info.name = name.isEmpty() ? id : name;
  p.info.version = QStringLiteral("1.0");
  p.status = status;
  return p;
}

inline MarketPlugin marketPlugin(const QString& id, WorkerType type, const QString& name = QStringLiteral("Plugin")) {
  MarketPlugin p;
  p.info.pluginId = id;
  p.info.workerType = type;
  p.info.name = name;
  p.info.version = QStringLiteral("2.0");
  return p;
}

}  // namespace features::plugin_manager::testing

#pragma once

// A provider container for the plugin settings pages: the fake plugin gateways, a plugin channel
// manager fed by a status source the test drives (every worker on one channel that reaches no
// server), connected and signed in, the fake clock, fallback texts. Tests add their own overrides.

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/stream.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/plugins/data/grpc_plugin_manager_gateway.h"
#include "features/plugins/data/grpc_plugin_model_client.h"
#include "features/plugins/testing/fake_plugin_gateways.h"
#include "vantrel/client/common/worker_type.pb.h"
#include "vantrel/client/plugins/management/status.pb.h"

namespace features::plugin_manager::testing {

class DrivenStatusSource final : public core::connection::PluginStatusSource {
 public:
  QCoro::Task<vantrel::client::plugins::management::ListInstalledPluginsResponse> listInstalledPlugins() override {
    co_return vantrel::client::plugins::management::ListInstalledPluginsResponse{};
  }
  core::async::Stream<vantrel::client::plugins::management::PluginStatusEvent> watchPluginStatus(
      const core::connection::StreamKey&, std::vector<vantrel::client::common::WorkerType>) override {
    events = std::make_unique<core::async::BroadcastStream<vantrel::client::plugins::management::PluginStatusEvent>>(
        core::async::Delivery::Sync);
    return events->stream();
  }
  void report(vantrel::client::common::WorkerType type, vantrel::client::plugins::management::WorkerStatus status) {
    vantrel::client::plugins::management::PluginStatusEvent event;
    event.set_worker_type(type);
    event.set_current_status(status);
    events->add(event);
  }

  std::unique_ptr<core::async::BroadcastStream<vantrel::client::plugins::management::PluginStatusEvent>> events;
};

struct PluginSettingsTestScope {
  // fakeGateways false: the real plugin gateways, for a scope on a running fake node agent.
  // pluginChannel: where the plugins' calls go while no connector is given (by default nowhere).
  explicit PluginSettingsTestScope(std::vector<core::state::Override> extra = {}, bool fakeGateways = true,
                                   core::connection::PluginChannel pluginChannel = nullptr)
      : fakeGateways_(fakeGateways),
        gateway(std::make_shared<FakePluginManagerGateway>()),
        models(std::make_shared<FakePluginModelClient>()),
        clockOverride(clock),
        nowhere(grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials())),
        channel(pluginChannel ? std::move(pluginChannel) : nowhere.handle()),
        manager(source, [this] { return channel; }),
        container(overrides(std::move(extra))) {
    core::async::blockingWait(manager.initialize());
  }

  std::vector<core::state::Override> overrides(std::vector<core::state::Override> extra) {
    // The first override of a provider wins: the test's own come first.
    std::vector<core::state::Override> all = std::move(extra);
    if (fakeGateways_) {
      all.push_back(pluginManagerGatewayProvider.overrideWithValue(std::shared_ptr<PluginManagerGateway>(gateway)));
      all.push_back(pluginModelClientProvider.overrideWithValue(std::shared_ptr<PluginModelClient>(models)));
    }
    std::vector<core::state::Override> common{
        core::connection::pluginChannelManagerProvider.overrideWithValue(&manager),
        core::connection::isConnectedProvider.overrideWithValue(true),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
        features::auth::authStatusProvider.overrideWithValue(
            features::auth::AuthStatus{true, QStringLiteral("u1"), {}, {}})};
    for (auto& o : common) {
      all.push_back(std::move(o));
    }
    return all;
  }

  // Runs posted work, ready coroutines and widget updates.
  void settle() {
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
      clock.advance(core::async::Duration(0));
      QCoreApplication::processEvents();
    }
  }
  void setRunning(vantrel::client::common::WorkerType type, bool running) {
    source.report(type, running ? vantrel::client::plugins::management::WORKER_STATUS_RUNNING
                                : vantrel::client::plugins::management::WORKER_STATUS_STOPPED);
    settle();
  }

  bool fakeGateways_;
  std::shared_ptr<FakePluginManagerGateway> gateway;
  std::shared_ptr<FakePluginModelClient> models;
  core::async::FakeClock clock;
  core::async::ScopedClockOverride clockOverride;
  DrivenStatusSource source;
  core::connection::FixedChannelProvider nowhere;
  core::connection::PluginChannel channel;
  core::connection::PluginChannelManager manager;
  core::state::ProviderContainer container;
};

}  // namespace features::plugin_manager::testing

#pragma once

// Test support: App as start-up builds it, the start-up gate view with its bootstrap scope under
// the given root and the root view inside, in a shown window.

#include "app/corvane_app.h"
#include "app/plugin_channel_initializer.h"
#include "app/startup_gate_view.h"
#include "core/connection/fake_node_agent_process.h"
#include "features/storage_setup/presentation/storage_setup_gate.h"

#include <QMainWindow>
#include <QPointer>

#include <chrono>
#include <memory>

namespace app::testing {

struct RunningRoot final {
  // pluginChannels: none, no plugin channels at all.
  explicit RunningRoot(core::state::ProviderContainer& root,
                       std::function<std::unique_ptr<PluginChannelInitializer>(QObject*)> pluginChannels = {}) {
    if (!pluginChannels) {
      pluginChannels = [](QObject* owner) {
        return std::make_unique<PluginChannelInitializer>(PluginChannelInitializer::Channels{}, owner);
      };
    }
    auto* startup = new AppStartupGateView(
        root,
        []() -> QCoro::Task<AppBootstrapSnapshot> {
          co_return AppBootstrapSnapshot{core::i18n::Language::LANGUAGE_ZH_CN,
                                         core::i18n::I18nService({}, core::i18n::Language::LANGUAGE_ZH_CN)};
        },
        [this, pluginChannels](core::state::ProviderContainer& scope, QWidget* parent) -> QWidget* {
          CorvaneAppOptions options;
          options.window = &window;
          options.recordRouteVisit = [](TelemetryRouteId) -> QCoro::Task<> { co_return; };
          options.pluginChannels = pluginChannels;
          app = new CorvaneApp(scope, std::move(options), parent);
          return app;
        },
        &window, std::chrono::milliseconds(0));
    window.setCentralWidget(startup);
    window.resize(1280, 850);
    window.show();
  }
  // The storage gate inside the root view's page area, once the root view is built.
  features::storage_setup::StorageSetupGate* gate() {
    if (!core::connection::testing::spinUntil([&] { return app != nullptr; }, 5000)) {
      return nullptr;
    }
    auto* found = app->findChild<features::storage_setup::StorageSetupGate*>();
    return found != nullptr && app->pageArea()->isAncestorOf(found) ? found : nullptr;
  }

  QMainWindow window;
  QPointer<CorvaneApp> app;
};

}  // namespace app::testing

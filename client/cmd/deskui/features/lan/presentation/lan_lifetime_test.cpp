// Pages and panels closed while their call is held: when the call then completes or fails, nothing
// of the closed view is touched and nothing is reported.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/pages/remote_browser/remote_browser_page.h"
#include "features/lan/presentation/widgets/p2p_status_panel.h"
#include "features/lan/presentation/widgets/relay_endpoints_panel.h"
#include "features/lan/presentation/widgets/space_capability_policy_panel.h"
#include "features/lan/testing/fake_lan_gateways.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <stdexcept>

namespace features::lan_sharing {
namespace {

// Every write waits for the test's one completer.
struct HeldWrites final : SpacePolicyGateway, P2PEndpointGateway, LanTransferGateway, LanRemoteBrowserGateway {
  core::async::Completer<void> held;

  QCoro::Task<RemoteDirectoryResult> listDirectory(QString, QString, QString, QString) override {
    co_return RemoteDirectoryResult{};
  }

  QCoro::Task<SpaceCapabilityPolicy> getPolicy(QString spaceId) override { co_return SpaceCapabilityPolicy{spaceId}; }
  QCoro::Task<SpaceCapabilityPolicy> setPolicy(SpaceCapabilityPolicy policy) override {
    co_await held.future();
    co_return policy;
  }
  QCoro::Task<QList<P2PEndpoint>> listEndpoints() override { co_return QList<P2PEndpoint>{}; }
  QCoro::Task<P2PEndpoint> upsertEndpoint(P2PEndpoint endpoint) override {
    co_await held.future();
    co_return endpoint;
  }
  QCoro::Task<void> deleteEndpoint(QString) override { co_await held.future(); }
  QCoro::Task<void> setEndpointEnabled(QString, bool) override { co_await held.future(); }
  QCoro::Task<DownloadJobResult> createDownloadJob(QString, QString, QString, bool, QString, QString) override {
    co_await held.future();
    co_return DownloadJobResult{};
  }
};

// The peer-to-peer policy's calls share their names with the space policy's: a gateway of its own.
struct HeldP2PPolicies final : P2PSpacePolicyGateway {
  explicit HeldP2PPolicies(HeldWrites& writes) : writes(writes) {}
  QCoro::Task<P2PSpacePolicy> getPolicy(QString) override { co_return P2PSpacePolicy{}; }
  QCoro::Task<P2PSpacePolicy> setPolicy(P2PSpacePolicy policy) override {
    co_await writes.held.future();
    co_return policy;
  }
  HeldWrites& writes;
};

void settle() {
  for (int i = 0; i < 4; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

TEST(LanLifetimeTest, AViewGoneBeforeItsWriteEndsIsNotTouchedAndReportsNothing) {
  HeldWrites writes;
  HeldP2PPolicies p2p(writes);
  testing::FakeP2PMonitorGateway monitor;
  const auto none = std::shared_ptr<void>();
  core::state::ProviderContainer container({
      spacePolicyServiceProvider.overrideWithValue(std::shared_ptr<SpacePolicyGateway>(none, &writes)),
      p2pSpacePolicyServiceProvider.overrideWithValue(std::shared_ptr<P2PSpacePolicyGateway>(none, &p2p)),
      p2pEndpointServiceProvider.overrideWithValue(std::shared_ptr<P2PEndpointGateway>(none, &writes)),
      lanTransferServiceProvider.overrideWithValue(std::shared_ptr<LanTransferGateway>(none, &writes)),
      lanRemoteBrowserServiceProvider.overrideWithValue(std::shared_ptr<LanRemoteBrowserGateway>(none, &writes)),
      p2pMonitorServiceProvider.overrideWithValue(testing::shared<P2PMonitorGateway>(monitor)),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
      lanFilePickersProvider.overrideWithValue(LanFilePickers{
          [](QWidget*, const QString&) -> std::optional<QString> { return QStringLiteral("/tmp"); },
          [](QWidget*, const QString&) { return QStringList{}; }}),
  });
  int notices = 0;
  auto subscription = container.listen(core::feedback::appFeedbackProvider,
                                       [&notices](const std::optional<core::feedback::AppFeedbackEvent>&) { ++notices; });
  QWidget host;
  core::state::attachScope(host, container);
  host.show();

  struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> start;
  };
  const Case cases[] = {
      {"space capabilities",
       [](QWidget* parent) {
         auto* panel = new SpaceCapabilityPolicyPanel(parent);
         (void)panel->savePolicy(QStringLiteral("s1"), SpaceCapabilityPolicy{QStringLiteral("s1")});
         return panel;
       }},
      {"peer-to-peer policy",
       [](QWidget* parent) {
         auto* panel = new P2PStatusPanel(parent);
         (void)panel->savePolicy(QStringLiteral("s1"), P2PSpacePolicy{});
         return panel;
       }},
      {"relay switch",
       [](QWidget* parent) {
         auto* panel = new P2PRelayEndpointsPanel(parent);
         (void)panel->setEnabled(P2PEndpoint{}, true);
         return panel;
       }},
      {"download",
       [](QWidget* parent) {
         auto* page = new RemoteBrowserPage(QStringLiteral("peer-1"), QStringLiteral("NAS"), parent);
         RemoteEntry file;
         file.name = QStringLiteral("a.txt");
         file.path = QStringLiteral("/a.txt");
         (void)page->downloadEntry(file);
         return page;
       }},
  };
  for (const bool fails : {true, false}) {
    for (const auto& c : cases) {
      writes.held = {};
      auto* view = c.start(&host);
      settle();
      delete view;
      const int before = notices;
      if (fails) {
        writes.held.completeError(std::make_exception_ptr(std::runtime_error("refused")));
      } else {
        writes.held.complete();
      }
      settle();
      EXPECT_EQ(notices, before) << c.name << (fails ? " failing" : " succeeding");
    }
  }
}

}  // namespace
}  // namespace features::lan_sharing

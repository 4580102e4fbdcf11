/*
 * Sets up what a bar reads in a test: a provider container with the account, connector, session,
 * spaces, texts and task groups replaced, and a window attached to it. Several replacements watch
 * the plain state providers declared first, so a value given to set() flows through them to the
 * widgets. The account comes from the fake gateway instead, and signIn() makes it be read again.
 * Member order matters: the container refers to members declared before it, and the widgets read
 * the container until they are destroyed.
 */
#pragma once

// A provider scope for the bars' tests: a scripted account, a connector that never connects,
// figures and task groups the test sets, and a window to mount widgets in.

#include "core/async/event_loop.h"
#include "core/async/stream.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/active_space_providers.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/consumer.h"
#include "core/widgets/app_dialog.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/task_monitor/domain/task_monitor_groups.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

namespace bars_testing {

// These providers are constant and hold only a starting value; what a test sets goes through its
// own container. Being inline, each is one object shared by all files that include this header.
inline const core::state::StateProvider<QList<features::task_monitor::LanTransferGroup>> testLanGroups(
    [](core::state::Ref&) { return QList<features::task_monitor::LanTransferGroup>(); });
inline const core::state::StateProvider<QList<features::task_monitor::KBImportGroup>> testKbGroups(
    [](core::state::Ref&) { return QList<features::task_monitor::KBImportGroup>(); });
inline const core::state::StateProvider<std::optional<core::services::ProfileIdentityScope>> testScope(
    [](core::state::Ref&) { return std::optional<core::services::ProfileIdentityScope>(); });
inline const core::state::StateProvider<QList<core::services::WorkspaceItem>> testWorkspaces(
    [](core::state::Ref&) { return QList<core::services::WorkspaceItem>(); });
// Without a table, widgets show their fallback texts or the bare keys, which is what tests compare
// with.
inline const core::state::StateProvider<std::optional<core::i18n::I18nService>> testTable(
    [](core::state::Ref&) { return std::optional<core::i18n::I18nService>(); });
inline const core::state::StateProvider<QString> testActiveSpace([](core::state::Ref&) { return QString(); });
// Signed in until a test ends the session.
inline const core::state::StateProvider<std::optional<core::state::SessionScope>> testSession(
    [](core::state::Ref&) { return std::optional(core::state::SessionScope{1}); });

class BarsScope {
 public:
  // The connector is pointed at a new temporary directory and not at the machine's own agent
  // files.
  BarsScope()
      : connector_(core::connection::nodeAgentFilesIn(dir_.path())),
        container_({
            features::auth::authGatewayProvider.overrideWithValue(
                std::shared_ptr<features::auth::AuthGateway>(gateway)),
            core::connection::nodeAgentConnectorProvider.overrideWithValue(&connector_),
            core::services::systemInfoStreamProvider.overrideWith(
                [this](core::state::Ref&) { return systemInfo.stream(); }),
            features::task_monitor::lanTransferGroupsProvider.overrideWith(
                [](core::state::Ref& ref) { return ref.watch(testLanGroups); }),
            features::task_monitor::kbIngestGroupsProvider.overrideWith(
                [](core::state::Ref& ref) { return ref.watch(testKbGroups); }),
            core::services::profileIdentityScopeProvider.overrideWith(
                [](core::state::Ref& ref) { return ref.watch(testScope); }),
            core::services::workspaceListProvider.overrideWith(
                [](core::state::Ref& ref) { return ref.watch(testWorkspaces); }),
            features::identity::activeSpaceIdProvider.overrideWith(
                [](core::state::Ref& ref) { return ref.watch(testActiveSpace); }),
            core::i18n::effectiveI18nProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testTable); }),
            core::state::sessionScopeProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testSession); }),
        }) {
    // The provider's value is optional, and an empty one is no notice. Only real events are
    // stored, so tests can count them.
    notices_ = container_.listen(core::feedback::appFeedbackProvider,
                                 [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                   if (e) {
                                     notices.push_back(*e);
                                   }
                                 });
    // Attached before a test mounts anything, so widgets placed in the window find the container
    // from the start.
    core::state::attachScope(window, container_);
    window.resize(1280, 800);
  }
  // The body runs before the members are destroyed, so work still queued meets a live container
  // and window.
  virtual ~BarsScope() { core::async::drainEvents(); }

  core::state::ProviderContainer& container() { return container_; }

  // The order counts: the status is scripted first, then the cached one is dropped, and the read
  // fetches the new one. After the drain a test can rely on being signed in.
  void signIn(const QString& name = QStringLiteral("ann lee"), const QString& email = QStringLiteral("ann@example.com")) {
    gateway->status = features::auth::AuthStatus{.loggedIn = true, .userId = "u1", .email = email, .displayName = name};
    container_.invalidate(features::auth::authStatusProvider);
    (void)container_.read(features::auth::authStatusProvider);
    core::async::drainEvents();
  }
  // Drains after the change, so providers and widgets that depend on the value have caught up when
  // it returns.
  template <class P, class V>
  void set(const P& provider, V value) {
    container_.read(provider.notifier()).setState(std::move(value));
    core::async::drainEvents();
  }

  // Declared ahead of the container because the constructor copies this pointer into an override,
  // and members are initialised in declaration order.
  std::shared_ptr<features::auth::testing::FakeAuthGateway> gateway =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  core::async::BroadcastStream<core::services::SystemInfo> systemInfo{core::async::Delivery::Sync};
  std::vector<core::feedback::AppFeedbackEvent> notices;

 private:
  // The directory comes before the connector that uses its path, and the connector before the
  // container that holds its address. Destruction runs the other way round, so each outlives its
  // user.
  QTemporaryDir dir_;
  core::connection::NodeAgentConnector connector_;
  core::state::ProviderContainer container_;
  core::state::ProviderSubscription notices_;

 public:
  // Last, so that the widgets go before the scope they read.
  QWidget window;
};

}  // namespace bars_testing

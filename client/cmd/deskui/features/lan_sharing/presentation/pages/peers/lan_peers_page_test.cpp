// The peers page's channel switch over a fake LAN configuration: turning the channel on without a
// password asks for one; a cancelled dialog sends nothing and leaves the channel off; a password
// that is set turns the channel on.

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/state/consumer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/auth/domain/auth_status_provider.h"
#include "features/identity/domain/profile_space_controller.h"
#include "features/lan_sharing/presentation/pages/peers/lan_peers_page.h"
#include "features/lan_sharing/testing/fake_lan_gateways.h"
#include "features/settings/domain/lan/lan_share_config.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace features::lan_sharing {
namespace {

// Applies "enabled" writes and password writes to config and logs them in calls in the order they
// arrive, so a test can check the sequence as well as the state that results. Nickname writes are
// accepted and leave no trace.
class ChannelConfigFake final : public settings::LanGlobalConfigGateway {
 public:
  // The const view makes the returned value a copy, so the fake keeps its own config for later
  // reads and writes.
  QCoro::Task<settings::LanGlobalConfig> getConfig() override { co_return std::as_const(config); }
  QCoro::Task<void> updateSwitch(QString key, bool value) override {
    calls << key + (value ? QStringLiteral("=on") : QStringLiteral("=off"));
    // A switch with another key is logged but changes nothing in config.
    if (key == QLatin1String("enabled")) config.enabled = value;
    co_return;
  }
  QCoro::Task<void> setPassword(QString password) override {
    calls << QStringLiteral("password:") + password;
    config.hasPassword = true;
    co_return;
  }
  QCoro::Task<void> setPeerNickname(QString, QString) override { co_return; }

  settings::LanGlobalConfig config;
  QStringList calls;
};

// Returns null when no such dialog is on screen. The visibility check skips a dialog that was
// closed but still exists, which matters because the test opens a second one under the same object
// name.
core::widgets::ResponsiveDialog* channelPasswordDialog() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<core::widgets::ResponsiveDialog*>(top);
        d != nullptr && d->isVisible() && d->objectName() == QLatin1String("lan_password_dialog")) {
      return d;
    }
  }
  return nullptr;
}

// One pass may not be enough: an event handled in a round can queue more work, such as a resumed
// coroutine that then shows a dialog. Five rounds let such chains settle.
void channelSpin() {
  for (int i = 0; i < 5; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

TEST(LanPeersPageTest, TurningTheChannelOnAsksForAPasswordFirst) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto config = std::make_shared<ChannelConfigFake>();
  testing::FakeLanNodesGateway nodes;
  nodes.listing.ready = QList<LanPeerInfo>{};
  core::state::ProviderContainer container({
      settings::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<settings::LanGlobalConfigGateway>(config)),
      lanNodesServiceProvider.overrideWithValue(testing::shared<LanNodesGateway>(nodes)),
      auth::isLoggedInProvider.overrideWithValue(true),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
  });
  // Declared after the container, so the host and its child page are destroyed first, while the
  // container they are attached to still exists.
  QWidget host;
  core::state::attachScope(host, container);
  auto* page = new LanPeersPage(&host);
  host.resize(1100, 800);
  page->resize(1100, 800);
  host.show();
  channelSpin();
  ASSERT_TRUE(container.read(settings::lanShareConfigProvider).hasValue());

  // Cancelled: nothing is sent and the channel stays off.
  auto first = page->switchChannel(true);
  channelSpin();
  ASSERT_NE(channelPasswordDialog(), nullptr);
  channelPasswordDialog()->findChild<QPushButton*>(QStringLiteral("lan_password_cancel"))->click();
  channelSpin();
  // The task must have finished after the cancel, not merely be waiting still.
  EXPECT_TRUE(first.isReady());
  EXPECT_TRUE(config->calls.isEmpty());
  EXPECT_FALSE(container.read(settings::lanShareConfigProvider).requireValue().enabled);

  // A password given twice: it is set, then the channel goes on.
  auto second = page->switchChannel(true);
  channelSpin();
  auto* dialog = channelPasswordDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_field"))->setText(QStringLiteral("correct-horse"));
  dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_confirm_field"))->setText(QStringLiteral("correct-horse"));
  dialog->findChild<QPushButton*>(QStringLiteral("lan_password_confirm"))->click();
  channelSpin();
  // The whole log is compared, so the password has to arrive before the switch, and the cancelled
  // attempt must have added nothing.
  EXPECT_EQ(config->calls, (QStringList{QStringLiteral("password:correct-horse"), QStringLiteral("enabled=on")}));
  EXPECT_TRUE(container.read(settings::lanShareConfigProvider).requireValue().enabled);
  // The clock is a fake, so this second passes at once and the test does not really wait.
  clock.advance(core::async::Duration(1000));  // the page's wait before it refreshes
  channelSpin();
  EXPECT_TRUE(second.isReady());
}

}  // namespace
}  // namespace features::lan_sharing

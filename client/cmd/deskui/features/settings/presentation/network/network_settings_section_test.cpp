/*
 * Runs the network settings section, its dialogs and the neighbouring network tiles as real
 * widgets against in-memory gateways, with no node agent behind them. Most section tests follow
 * one path: set up the fake gateway, open the section, click or call a method, spin the event
 * loop, then compare what was sent, what the gateway holds and what the row shows. The fake
 * configuration is read by the section and not watched, so a test that edits it directly refreshes
 * the provider before it looks at the page. Failures are injected as stored exceptions, or as
 * calls that end normally yet keep nothing. The later tests build their own container and host,
 * because they need other overrides or a different order of construction.
 */
#include "features/settings/presentation/network/network_settings_section.h"
#include "features/settings/presentation/network/lan_password_dialog.h"
#include "features/settings/presentation/network/lan_security_notice_card.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/config/local_share_paths.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/settings/presentation/network/network_status_views.h"
#include "features/settings/presentation/network/p2p_download_policy_dialog.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"
#include "features/settings/presentation/widgets/settings_tiles.h"
#include "testing/failing_calls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <stdexcept>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include "testing/dialog_hold.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace features::settings {
namespace {

TEST(LanPortTextTest, ReadsIntegerLiteralsFromZeroTo65535) {
  // The pairs sit on both sides of each limit: 65535 passes and 65536 does not, -0 passes because
  // its value is 0 while -1 is below the range. Both hexadecimal spellings give 1*4096 + 15*256 +
  // 9*16 + 0 = 8080. Blanks around a number are dropped, and text of blanks alone counts as
  // automatic, not as an error.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"", 0},          {"  ", 0},          {"0", 0},         {"-0", 0},         {" 8080 ", 8080},
      {"+8080", 8080},  {"0x1F90", 8080},   {"0X1f90", 8080}, {"65535", 65535},  {"1", 1},
      {"65536", std::nullopt}, {"-1", std::nullopt}, {"port", std::nullopt}, {"80.5", std::nullopt},
  };
  // The text is streamed into the failure message, since the comparison alone would show only the
  // two numbers and not which input gave them.
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(lanPortFromText(QString::fromUtf8(text)), expected) << text;
  }
}

// The order of the checks decides which message the user sees. A blank pair is also too short, yet
// it must be told as empty, and seven characters typed twice match but are still refused for their
// length.
TEST(LanPasswordRuleTest, EmptyThenShortThenMismatchOnTrimmedTexts) {
  struct Case {
    const char* password;
    const char* confirmation;
    const char* refusal;  // empty: accepted
  };
  // Trimming comes before both the length check and the comparison: the fourth pair differs as
  // typed, but both sides become the same 8 characters and are accepted. The second and last rows
  // put the minimum between 7 and 8.
  const Case cases[] = {
      {"   ", "   ", "请输入密码"},
      {"1234567", "1234567", "密码至少需要 8 个字符"},
      {"12345678", "12345679", "两次输入的密码不一致"},
      {"  12345678  ", "12345678", ""},
      {"12345678", "12345678", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lanPasswordRefusal(nullptr, QString::fromUtf8(c.password), QString::fromUtf8(c.confirmation)),
              QString::fromUtf8(c.refusal))
        << c.password;
  }
}

// Stands in for the node agent's configuration. Calls are recorded before they wait or fail, so a
// test can tell a refused change from one that was not sent at all.
class SectionConfigGateway final : public lan::LanGlobalConfigGateway {
 public:
  // The body is a coroutine, so the stored exception ends up in the task and reaches whoever
  // awaits it, as a failed remote read would. The answer is a copy: editing config afterwards
  // changes nothing on the page until the next read.
  QCoro::Task<lan::LanGlobalConfig> getConfig() override {
    if (readFailure) std::rethrow_exception(readFailure);
    co_return std::as_const(config);
  }
  QCoro::Task<void> updateSwitch(QString, bool) override { co_return; }
  // The order carries meaning: record, wait, fail, then keep. A change held back is already
  // counted in updates while config still has the old value, and a change that fails leaves config
  // untouched even when keepsChanges is true.
  QCoro::Task<lan::LanGlobalConfig> updateConfig(lan::LanConfigUpdate change) override {
    updates.append(change);
    if (hold) co_await hold->wait();
    if (updateFailure) std::rethrow_exception(updateFailure);
    // With keepsChanges false and no failure set, the call succeeds but returns the old
    // configuration. The section can notice this only by comparing the answer with what it asked
    // for.
    if (keepsChanges) config = config.copyWith(change);
    co_return std::as_const(config);
  }
  // The hook runs before the failure is raised, so whatever it disturbs is disturbed both when the
  // password is taken and when it is refused. hasPassword changes only if the call gets past the
  // failure.
  QCoro::Task<void> setPassword(QString password) override {
    passwords.append(password);
    if (duringPassword) duringPassword();
    if (passwordFailure) std::rethrow_exception(passwordFailure);
    if (keepsPassword) config.hasPassword = true;
    co_return;
  }
  QCoro::Task<void> setPeerNickname(QString, QString) override { co_return; }
  lan::LanGlobalConfig config;
  // Set: reading the configuration fails with it.
  std::exception_ptr readFailure;
  QList<lan::LanConfigUpdate> updates;
  QStringList passwords;
  // Set: the password call raises it.
  std::exception_ptr passwordFailure;
  // False: the password call answers without an error and keeps nothing.
  bool keepsPassword = true;
  // Set: runs while the password call is under way.
  std::function<void()> duringPassword;
  // Set: a change waits for it.
  std::shared_ptr<core::async::Completer<void>> hold;
  // Set: a change raises it.
  std::exception_ptr updateFailure;
  // False: a change answers without an error and keeps nothing.
  bool keepsChanges = true;
};

// The ways a change ends without what was asked; the last answers without an error but keeps
// nothing.
std::vector<deskui_testing::CallFailure> changeFailures() {
  // Starts from the shared list of transport errors and adds two endings of its own, so the tests
  // that loop over the result cover each kind with the same assertions.
  auto ways = deskui_testing::transportFailures();
  ways.push_back({"a bad answer", std::make_exception_ptr(core::services::CommonPublicFailure(
                                      1500, core::services::CommonPublicFailureKind::internal, false))});
  // A null error raises nothing in the gateway. It becomes a failure only together with
  // keepsChanges or keepsPassword set to false, which the loops over this list have to set
  // themselves.
  ways.push_back({"an answer without the value", nullptr});
  return ways;
}

// Has no shares to offer; its use is the counter, which shows whether and how often the section
// asked for the list.
class NoShares final : public lan::LanSharePathService {
 public:
  QCoro::Task<QList<lan::SharePathEntry>> listSharePaths() override {
    ++lists;
    co_return QList<lan::SharePathEntry>{};
  }
  QCoro::Task<void> createSharePath(bool, QString, QString, QString) override { co_return; }
  QCoro::Task<void> deleteSharePath(QString) override { co_return; }
  int lists = 0;
};

// Answers at once with a default status, so the status part of the section has something to read
// without touching a network.
class StillNetworkStatus final : public lan_sharing::NetworkStatusGateway {
 public:
  QCoro::Task<lan_sharing::NetworkStatusInfo> getStatus() override { co_return lan_sharing::NetworkStatusInfo{}; }
};

// Dialogs are looked up among the application's top-level windows, not below the section. Hidden
// ones are passed over, so a dialog that was closed but not yet deleted counts as gone; the result
// is null when no visible window has the name.
QWidget* topLevelNamed(const char* name) {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && top->objectName() == QLatin1String(name)) return top;
  }
  return nullptr;
}

// Holds one container with the fake gateways, a signed-in user and a fixed space, plus the host
// window for the section. Tests change the gateway's fields before open() to decide what the first
// read returns.
class NetworkSectionTest : public ::testing::Test {
 protected:
  NetworkSectionTest()
      : use(clock),
        container({lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(gateway)),
                   lan::lanSharePathServiceProvider.overrideWithValue(std::shared_ptr<lan::LanSharePathService>(shares)),
                   lan_sharing::networkStatusServiceProvider.overrideWithValue(
                       std::shared_ptr<lan_sharing::NetworkStatusGateway>(std::make_shared<StillNetworkStatus>())),
                   auth::isLoggedInProvider.overrideWithValue(true),
                   identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("space-1"))}) {}

  // Attaches the scope before it creates the section, then shows the host and spins until the
  // first read has been answered. Tests that need a scrolling page do these steps themselves,
  // since the section then has another parent.
  void open() {
    core::state::attachScope(host, container);
    section = new NetworkSettingsSection(&host);
    host.resize(900, 1400);
    section->resize(900, 1400);
    host.show();
    spin();
  }
  // One round is not enough: a finished coroutine can post the work that resumes the next one, and
  // that in turn can post layout or paint events. Advancing by zero leaves the time where it is,
  // so timers set for a later moment stay pending.
  void spin() {
    for (int i = 0; i < 6; ++i) {
      clock.advance(core::async::Duration(0));
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }
  // Searches below the section only, by type and object name. It gives null when either does not
  // match, so a test that uses the result without checking it relies on the row being there from
  // the start.
  template <class T>
  T* child(const char* name) {
    return section->findChild<T*>(QString::fromLatin1(name));
  }
  // Every notice posted from now on.
  void followNotices() {
    // The subscription is kept in the fixture because the callback writes to a member of it. Empty
    // states of the provider are skipped, so notices counts messages and not the moments when one
    // is cleared.
    noticesFollowed = container.listen(core::feedback::appFeedbackProvider,
                                       [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                         if (e) notices.push_back(*e);
                                       });
  }
  // Fills the dialog's field and confirms it.
  static void answer(const char* dialogName, const char* fieldName, const QString& text, const char* confirmName) {
    // ASSERT_NE leaves only this helper, not the test that called it. Callers therefore wrap the
    // call in ASSERT_NO_FATAL_FAILURE, or they would go on without a dialog.
    auto* dialog = topLevelNamed(dialogName);
    ASSERT_NE(dialog, nullptr) << dialogName;
    dialog->findChild<QLineEdit*>(QString::fromLatin1(fieldName))->setText(text);
    dialog->findChild<QPushButton*>(QString::fromLatin1(confirmName))->click();
  }
  // Reads the state holder and not the gateway. Without a known configuration it falls back to a
  // default one, so a comparison fails with a readable value where an empty optional would have
  // been read.
  [[nodiscard]] lan::LanGlobalConfig shown() {
    return lan::knownLanConfig(container.read(lan::lanShareConfigProvider)).value_or(lan::LanGlobalConfig{});
  }

  // The order of the members is the order of construction. The clock exists before the override
  // that uses it, and the gateways before the container whose initializer takes them. Destruction
  // runs backwards: the notice subscription goes first, then the host with the section in it, then
  // the container, and the clock last.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use;
  std::shared_ptr<SectionConfigGateway> gateway = std::make_shared<SectionConfigGateway>();
  std::shared_ptr<NoShares> shares = std::make_shared<NoShares>();
  core::state::ProviderContainer container;
  QWidget host;
  NetworkSettingsSection* section = nullptr;
  std::vector<core::feedback::AppFeedbackEvent> notices;
  core::state::ProviderSubscription noticesFollowed;
};

// Takes one section from a closed channel through a cancelled password to an open channel. The
// share list is the witness for hidden work: it must not be read while the channel is off, and
// must be read once after it opens.
TEST_F(NetworkSectionTest, WithTheChannelOffSharingIsOffAndOnlyTheChannelRowsShow) {
  open();
  auto* compute = child<SettingsSwitchRow>("settings_network_share_compute");
  ASSERT_NE(compute, nullptr);
  EXPECT_FALSE(compute->toggle()->isEnabled());
  EXPECT_FALSE(child<QWidget>("settings_network_access_control")->isVisible());
  EXPECT_FALSE(child<QWidget>("settings_network_lan_nodes")->isVisible());
  EXPECT_FALSE(child<SettingsActionTile>("settings_network_local_file_sharing")->isEnabled());
  EXPECT_EQ(shares->lists, 0);

  // Turning the channel on without a password asks for one; a cancel sends nothing.
  auto on = section->switchChannel(true);
  // The dialog is opened from a coroutine, so it is looked up only after the event loop has run.
  spin();
  auto* dialog = topLevelNamed("lan_password_dialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QPushButton*>(QStringLiteral("lan_password_cancel"))->click();
  spin();
  EXPECT_TRUE(gateway->updates.isEmpty());
  EXPECT_TRUE(gateway->passwords.isEmpty());

  // With a password set, the switch goes straight to the channel, and the rows of an open
  // channel appear.
  gateway->config.hasPassword = true;
  (void)container.read(lan::lanShareConfigProvider.notifier()).refresh();
  // Without this refresh the section would still believe that no password is set, and the next
  // switchChannel would open the dialog again instead of sending the change.
  spin();
  (void)section->switchChannel(true);
  spin();
  // Exactly one update in the whole test: the cancelled attempt added none, and the second attempt
  // went out without a dialog in between.
  ASSERT_EQ(gateway->updates.size(), 1);
  EXPECT_EQ(gateway->updates.first().enabled, std::optional<bool>(true));
  EXPECT_TRUE(child<QWidget>("settings_network_lan_nodes")->isVisible());
  EXPECT_TRUE(child<SettingsSwitchRow>("settings_network_share_compute")->toggle()->isEnabled());
  EXPECT_EQ(shares->lists, 1);
}

TEST_F(NetworkSectionTest, AConfigurationThatCannotBeReadShowsTheErrorRowAndOffersNoChange) {
  // The stored values are on and with a password, so the page would have something to show. The
  // error row must hide them all the same, and the checked channel at the end can only come from
  // the repeated read.
  gateway->config.enabled = true;
  gateway->config.hasPassword = true;
  gateway->readFailure = std::make_exception_ptr(core::services::StateError(QStringLiteral("down")));
  open();
  auto* state = child<QWidget>("settings_network_state");
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->isVisible());
  EXPECT_FALSE(child<QWidget>("settings_network_lan_channel")->isVisible());
  EXPECT_TRUE(child<QWidget>("settings_network_refresh")->isVisible());

  // Nothing asks for a password over the one that could not be read, and nothing is sent.
  (void)section->switchChannel(true);
  (void)section->editPassword();
  // Both calls get time to open a dialog or send something; without the spin the checks for
  // absence below would pass too early.
  spin();
  EXPECT_EQ(topLevelNamed("lan_password_dialog"), nullptr);
  EXPECT_TRUE(gateway->updates.isEmpty());
  EXPECT_TRUE(gateway->passwords.isEmpty());

  // The refresh reads again.
  gateway->readFailure = nullptr;
  // The failure is lifted before the click, so this read succeeds and the same state row must hide
  // again, with the channel rows in its place.
  child<QAbstractButton>("settings_network_refresh")->click();
  spin();
  EXPECT_FALSE(state->isVisible());
  EXPECT_TRUE(child<QWidget>("settings_network_lan_channel")->isVisible());
  EXPECT_TRUE(child<SettingsSwitchRow>("settings_network_lan_channel")->toggle()->isChecked());
}

// Two promises are tested together: a switch stays usable while its own change is written, and it
// keeps its place on the screen although the rows around it come and go.
TEST_F(NetworkSectionTest, ASwitchBeingSavedTakesASecondPressAndStaysWhereItWasOnThePage) {
  gateway->config.enabled = true;
  gateway->config.hasPassword = true;
  gateway->config.shareCompute = true;
  gateway->config.shareKnowledge = true;
  gateway->config.allowApiKeySharing = true;
  core::state::attachScope(host, container);
  // The section in a scrolling page, scrolled down so that rows above the switches matter.
  auto* scroll = new QScrollArea(&host);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  // The blank 600 pixels above the section make the page taller than the 700 pixel viewport, so it
  // can be scrolled at all.
  column->addSpacing(600);
  section = new NetworkSettingsSection(page);
  column->addWidget(section);
  column->addStretch(1);
  scroll->setWidget(page);
  host.resize(900, 700);
  scroll->resize(900, 700);
  host.show();
  spin();
  auto* compute = child<SettingsSwitchRow>("settings_network_share_compute");
  auto* knowledge = child<SettingsSwitchRow>("settings_network_share_knowledge");
  auto* assets = child<SettingsSwitchRow>("settings_network_share_analysis_asset_sync");
  ASSERT_TRUE(compute && knowledge && assets);
  scroll->ensureWidgetVisible(compute, 0, 200);
  spin();
  // The page must be scrolled for the position check to mean anything. If a line of 40 pixels
  // above the switch goes away, the switch keeps its place only when the scroll value drops by 40
  // as well, and at 0 it could not drop.
  ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
  // Measured against the viewport and not the page, because what counts is where the switch stands
  // under the pointer. Its place within the page does change when rows above it vanish.
  const int before = compute->mapTo(scroll->viewport(), QPoint(0, 0)).y();

  // Set after the first read and before the click, so that the change stays under way while the
  // other switches and the second press are examined.
  gateway->hold = std::make_shared<core::async::Completer<void>>();
  compute->toggle()->click();  // off: the compute line above goes, the paid-model row below too
  spin();
  ASSERT_EQ(gateway->updates.size(), 1);
  EXPECT_TRUE(knowledge->toggle()->isEnabled());
  EXPECT_TRUE(assets->toggle()->isEnabled());
  EXPECT_TRUE(child<SettingsSwitchRow>("settings_network_lan_channel")->toggle()->isEnabled());
  EXPECT_FALSE(compute->value());  // shown at once
  EXPECT_EQ(compute->mapTo(scroll->viewport(), QPoint(0, 0)).y(), before);
  // A second press while the first is written is the wanted value: it shows, and goes next.
  ASSERT_TRUE(compute->toggle()->isEnabled());
  compute->toggle()->click();
  spin();
  EXPECT_TRUE(compute->value());
  // The second press changes what is shown but sends nothing yet. Writes of this switch go one
  // after the other, so a late answer to the first cannot overtake the second.
  EXPECT_EQ(gateway->updates.size(), 1);

  // The hold is taken out of the gateway before it is completed, so the queued second change finds
  // none and runs straight through. The local pointer keeps the completer alive while its waiter
  // resumes.
  const auto hold = std::exchange(gateway->hold, nullptr);
  hold->complete();
  spin();
  ASSERT_EQ(gateway->updates.size(), 2);
  // The second change must be sent although compute was already on before both presses. The first
  // write has stored off by now, so leaving the second out would end with the wrong value.
  EXPECT_EQ(gateway->updates[1].shareCompute, std::optional<bool>(true));
  EXPECT_TRUE(compute->value());
  EXPECT_EQ(compute->mapTo(scroll->viewport(), QPoint(0, 0)).y(), before);
}

// A screen reader's Toggle toggles the switch without a click: it writes all the same.
TEST_F(NetworkSectionTest, AScreenReadersToggleOfASwitchWritesAsAClickDoes) {
  gateway->config.enabled = true;
  gateway->config.hasPassword = true;
  open();
  auto* knowledge = child<SettingsSwitchRow>("settings_network_share_knowledge");
  ASSERT_NE(knowledge, nullptr);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(knowledge->toggle());
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
  // For a Qt button this action calls toggle(), which emits toggled but not clicked. A row that
  // listened to clicks alone would move its switch and write nothing.
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  spin();
  // One update, not two: showing the stored value on the row afterwards must not count as another
  // change by the user.
  ASSERT_EQ(gateway->updates.size(), 1);
  EXPECT_EQ(gateway->updates[0].shareKnowledge, std::optional<bool>(true));
  EXPECT_TRUE(knowledge->value());
  EXPECT_TRUE(gateway->config.shareKnowledge);
}

// Covers a refused entry, an accepted one and the way back to automatic, with the count of updates
// showing that the refused text was not sent.
TEST_F(NetworkSectionTest, PortDialogRefusesOutOfRangeAndSendsWhatItReturns) {
  gateway->config.grpcPort = 0;
  open();
  auto task = section->editPort();
  spin();
  auto* dialog = topLevelNamed("lan_port_dialog");
  ASSERT_NE(dialog, nullptr);
  // Port 0 already means automatic, so there is nothing to restore and the button is not created
  // at all, rather than being hidden.
  EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("lan_port_restore_auto")), nullptr);
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("lan_port_field"));
  ASSERT_NE(field, nullptr);
  field->setText(QStringLiteral("65536"));
  dialog->findChild<QPushButton*>(QStringLiteral("lan_port_confirm"))->click();
  spin();
  ASSERT_NE(topLevelNamed("lan_port_dialog"), nullptr);
  // The same dialog stays open with its message, so the field pointer fetched above can be used
  // for the corrected entry.
  EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("lan_port_invalid"))->isVisible());
  field->setText(QStringLiteral("0x1F90"));
  dialog->findChild<QPushButton*>(QStringLiteral("lan_port_confirm"))->click();
  spin();
  ASSERT_EQ(gateway->updates.size(), 1);
  // 0x1F90 travels as the number 8080: the dialog returns the parsed port and not the typed text.
  EXPECT_EQ(gateway->updates.first().grpcPort, std::optional<int>(8080));

  // A fixed port offers the way back to automatic.
  (void)section->editPort();
  spin();
  dialog = topLevelNamed("lan_port_dialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QPushButton*>(QStringLiteral("lan_port_restore_auto"))->click();
  spin();
  ASSERT_EQ(gateway->updates.size(), 2);
  // Automatic is sent as a 0 that is present. An absent port would say nothing about the port and
  // leave 8080 in place.
  EXPECT_EQ(gateway->updates.at(1).grpcPort, std::optional<int>(0));
}

TEST_F(NetworkSectionTest, DisplayNameDialogIgnoresBlankAndSendsTheTrimmedName) {
  open();
  (void)section->editDisplayName();
  spin();
  auto* dialog = topLevelNamed("lan_display_name_dialog");
  ASSERT_NE(dialog, nullptr);
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("lan_display_name_field"));
  field->setText(QStringLiteral("   "));
  dialog->findChild<QPushButton*>(QStringLiteral("lan_display_name_confirm"))->click();
  spin();
  // Blanks alone are not taken as a name. The confirm button leaves the dialog open, and the next
  // entry goes into the same field.
  ASSERT_NE(topLevelNamed("lan_display_name_dialog"), nullptr);
  field->setText(QStringLiteral("  Studio Mac "));
  dialog->findChild<QPushButton*>(QStringLiteral("lan_display_name_confirm"))->click();
  spin();
  ASSERT_EQ(gateway->updates.size(), 1);
  // Only the blanks at both ends are removed; the one inside the name stays.
  EXPECT_EQ(gateway->updates.first().displayName, std::optional<QString>(QStringLiteral("Studio Mac")));
}

TEST_F(NetworkSectionTest, APasswordGoesTrimmedAndSwitchesTheChannelOnOnlyWhenItIsOn) {
  open();
  // The confirmation is typed without blanks whatever the first field holds, so the first call
  // also shows that the two texts are compared after trimming. The lambda ends by checking that
  // the dialog has closed.
  const auto submit = [this](const char* typed) {
    (void)section->editPassword();
    spin();
    auto* dialog = topLevelNamed("lan_password_dialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_field"))->setText(QString::fromUtf8(typed));
    dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_confirm_field"))->setText(QStringLiteral("correct horse"));
    dialog->findChild<QPushButton*>(QStringLiteral("lan_password_confirm"))->click();
    spin();
    EXPECT_EQ(topLevelNamed("lan_password_dialog"), nullptr);
  };
  // Channel off: the password alone, as typed less the blanks around it.
  ASSERT_NO_FATAL_FAILURE(submit("  correct horse "));
  EXPECT_EQ(gateway->passwords, QStringList{QStringLiteral("correct horse")});
  EXPECT_TRUE(gateway->updates.isEmpty());

  // Channel on: the password, then the channel switched on once more.
  gateway->config.enabled = true;
  (void)container.read(lan::lanShareConfigProvider.notifier()).refresh();
  spin();
  ASSERT_NO_FATAL_FAILURE(submit("correct horse"));
  EXPECT_EQ(gateway->passwords.size(), 2);
  // The gateway's single update belongs to the second password. The first was set with the channel
  // off and must not open the channel on its own.
  ASSERT_EQ(gateway->updates.size(), 1);
  EXPECT_EQ(gateway->updates.first().enabled, std::optional<bool>(true));
}

// However a password change ends, it is said, and the row stays where it was on the page.
TEST_F(NetworkSectionTest, APasswordChangeSaysHowItEndedAndTheRowStaysPut) {
  // Starts with a password and a scrolled page, and uses its own scroll area because open() puts
  // the section straight into the host. The loop below clears the password before each failure.
  gateway->config.hasPassword = true;
  core::state::attachScope(host, container);
  auto* scroll = new QScrollArea(&host);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addSpacing(600);
  section = new NetworkSettingsSection(page);
  column->addWidget(section);
  column->addStretch(1);
  scroll->setWidget(page);
  host.resize(900, 700);
  scroll->resize(900, 700);
  host.show();
  spin();
  auto* row = child<QWidget>("settings_network_share_password");
  ASSERT_NE(row, nullptr);
  scroll->ensureWidgetVisible(row, 0, 200);
  spin();
  ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
  // The reference position, again in viewport coordinates. Each change below pushes the page to
  // the top while the call runs, so finding the row at this place afterwards means the section has
  // put the scroll back.
  const int at = row->mapTo(scroll->viewport(), QPoint(0, 0)).y();
  // Something moves the page while the call is under way.
  gateway->duringPassword = [scroll] { scroll->verticalScrollBar()->setValue(0); };
  // This local list hides the fixture's member of the same name. It is declared before the
  // subscription, so the callback that writes to it is gone before the list is.
  std::vector<core::feedback::AppFeedbackEvent> notices;
  auto listening = container.listen(core::feedback::appFeedbackProvider,
                                    [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                      if (e) notices.push_back(*e);
                                    });
  const auto change = [&] {
    auto task = section->editPassword();
    spin();
    auto* dialog = topLevelNamed("lan_password_dialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_field"))->setText(QStringLiteral("correct horse"));
    dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_confirm_field"))->setText(QStringLiteral("correct horse"));
    dialog->findChild<QPushButton*>(QStringLiteral("lan_password_confirm"))->click();
    spin();
    // The task being finished shows that nothing is left waiting after the notice, neither the
    // dialog nor the call nor a follow-up read.
    EXPECT_TRUE(task.isReady());
  };
  auto ways = deskui_testing::transportFailures();
  ways.push_back({"a bad answer", std::make_exception_ptr(core::services::CommonPublicFailure(
                                      1500, core::services::CommonPublicFailureKind::internal, false))});
  ways.push_back({"an answer without the value", nullptr});
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // Every round starts without a password, in the gateway and after the refresh in the state
    // holder too. Otherwise a failed change could not be told from one that was kept.
    gateway->config.hasPassword = false;
    container.read(lan::lanShareConfigProvider.notifier()).refresh();
    spin();
    gateway->passwordFailure = way.error;
    // Matters for the last way, which has no error: the call ends normally and hasPassword stays
    // false. The section must still report an error, which it can know only from the configuration
    // read afterwards.
    gateway->keepsPassword = false;
    notices.clear();
    ASSERT_NO_FATAL_FAILURE(change());
    // One notice per change: a failure must not be reported a second time by the read that follows
    // it.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
    EXPECT_FALSE(lan::knownLanConfig(container.read(lan::lanShareConfigProvider))->hasPassword);
    EXPECT_EQ(row->mapTo(scroll->viewport(), QPoint(0, 0)).y(), at);
  }
  // The same section is used after all the failures, which shows that none of them left the
  // password row stuck as saving.
  gateway->passwordFailure = nullptr;
  gateway->keepsPassword = true;
  notices.clear();
  ASSERT_NO_FATAL_FAILURE(change());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_EQ(notices.back().message, QStringLiteral("全局 LAN 密码已设置"));
  EXPECT_EQ(row->mapTo(scroll->viewport(), QPoint(0, 0)).y(), at);
}

// A switch whose change fails says why; the switch shows what the node agent holds, usable again.
TEST_F(NetworkSectionTest, ASwitchChangeThatFailsSaysWhyAndShowsWhatIsStored) {
  gateway->config.enabled = true;
  gateway->config.hasPassword = true;
  open();
  followNotices();
  // The pointer to a member lets one loop compare each switch with its own stored field, and the
  // setting is the name its error message has to begin with.
  struct Switch {
    const char* row;
    const char* setting;
    bool lan::LanGlobalConfig::*field;
  };
  // The channel last: turned off, it takes the share switches with it.
  const Switch switches[] = {
      {"settings_network_share_compute", "共享算力", &lan::LanGlobalConfig::shareCompute},
      {"settings_network_share_knowledge", "共享知识库检索", &lan::LanGlobalConfig::shareKnowledge},
      {"settings_network_lan_channel", "LAN 通道", &lan::LanGlobalConfig::enabled},
  };
  for (const auto& control : switches) {
    SCOPED_TRACE(control.row);
    auto* row = child<SettingsSwitchRow>(control.row);
    ASSERT_NE(row, nullptr);
    for (const auto& way : changeFailures()) {
      SCOPED_TRACE(way.name);
      gateway->updateFailure = way.error;
      gateway->keepsChanges = false;
      // Read from the gateway for each way, so the expectation does not rest on a fixed start
      // value. The click asks for the opposite, and the row must return to this one.
      const bool stored = gateway->config.*control.field;
      notices.clear();
      row->toggle()->click();
      spin();
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
      EXPECT_TRUE(notices.back().message.startsWith(QString::fromUtf8(control.setting)))
          << notices.back().message.toStdString();
      EXPECT_EQ(gateway->config.*control.field, stored);
      EXPECT_EQ(row->value(), stored);
      EXPECT_TRUE(row->toggle()->isEnabled());
    }
    // After its failures each switch is changed once for real. Compute and knowledge go from off
    // to on, the channel from on to off, which shows that the failed attempts did not block the
    // later write.
    gateway->updateFailure = nullptr;
    gateway->keepsChanges = true;
    const bool stored = gateway->config.*control.field;
    notices.clear();
    row->toggle()->click();
    spin();
    EXPECT_TRUE(notices.empty());  // the switch says it
    EXPECT_EQ(gateway->config.*control.field, !stored);
    EXPECT_EQ(row->value(), !stored);
  }
}

// A port that is not taken says why and the row keeps the port the node agent holds; one taken
// is told with the port read back.
TEST_F(NetworkSectionTest, APortChangeThatFailsSaysWhyAndTheRowShowsTheStoredPort) {
  // The stored port differs from both automatic and the requested 8080, so the subtitle shows
  // plainly which of the values the row took.
  gateway->config.grpcPort = 45000;
  open();
  followNotices();
  // The label is fetched once and read after every change, so the row has to update this label in
  // place and not build a new one.
  auto* subtitle = child<SettingsTile>("settings_network_lan_port")->parts().subtitleLabel();
  const auto change = [this](const char* port) {
    // The task is kept and not discarded, so that its end can be checked once the dialog has been
    // answered.
    auto task = section->editPort();
    spin();
    ASSERT_NO_FATAL_FAILURE(answer("lan_port_dialog", "lan_port_field", QString::fromUtf8(port), "lan_port_confirm"));
    spin();
    EXPECT_TRUE(task.isReady());
  };
  for (const auto& way : changeFailures()) {
    SCOPED_TRACE(way.name);
    gateway->updateFailure = way.error;
    gateway->keepsChanges = false;
    notices.clear();
    ASSERT_NO_FATAL_FAILURE(change("8080"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
    EXPECT_TRUE(notices.back().message.startsWith(QStringLiteral("局域网服务端口"))) << notices.back().message.toStdString();
    EXPECT_EQ(subtitle->text(), QStringLiteral("固定端口 45000"));
    // The subtitle tests the row and shown() the state holder. Both must have gone back to 45000,
    // or the next dialog would start from a port that was refused.
    EXPECT_EQ(shown().grpcPort, 45000);
    EXPECT_TRUE(child<QPushButton>("settings_network_lan_port_edit")->isEnabled());
  }
  gateway->updateFailure = nullptr;
  gateway->keepsChanges = true;
  notices.clear();
  ASSERT_NO_FATAL_FAILURE(change("8080"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::success);
  // The message names the port from the configuration that came back, which now agrees with the
  // one asked for because keepsChanges is true.
  EXPECT_EQ(notices.back().message, QStringLiteral("局域网服务端口已设为 8080"));
  EXPECT_EQ(subtitle->text(), QStringLiteral("固定端口 8080"));
}

TEST_F(NetworkSectionTest, ANameChangeThatFailsSaysWhyAndTheRowShowsTheStoredName) {
  // A stored name is set so that the row has something to fall back to; the refused name must not
  // remain in the subtitle.
  gateway->config.displayName = QStringLiteral("Desk");
  open();
  followNotices();
  auto* subtitle = child<SettingsTile>("settings_network_local_name")->parts().subtitleLabel();
  // Asks for the same name each time. While the changes fail it differs from the stored one, so
  // every round sends a real change.
  const auto change = [this] {
    auto task = section->editDisplayName();
    spin();
    ASSERT_NO_FATAL_FAILURE(
        answer("lan_display_name_dialog", "lan_display_name_field", QStringLiteral("Studio Mac"), "lan_display_name_confirm"));
    spin();
    EXPECT_TRUE(task.isReady());
  };
  for (const auto& way : changeFailures()) {
    SCOPED_TRACE(way.name);
    gateway->updateFailure = way.error;
    gateway->keepsChanges = false;
    notices.clear();
    ASSERT_NO_FATAL_FAILURE(change());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
    EXPECT_TRUE(notices.back().message.startsWith(QStringLiteral("本机名称"))) << notices.back().message.toStdString();
    EXPECT_EQ(subtitle->text(), QStringLiteral("Desk"));
    EXPECT_TRUE(child<QPushButton>("settings_network_local_name_edit")->isEnabled());
  }
  gateway->updateFailure = nullptr;
  gateway->keepsChanges = true;
  notices.clear();
  ASSERT_NO_FATAL_FAILURE(change());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_EQ(subtitle->text(), QStringLiteral("Studio Mac"));
}

// Switching the channel on without a password sets one, then the channel: a failure of either says
// which, and the switch and the password row show what the node agent holds.
TEST_F(NetworkSectionTest, SwitchingOnWithAPasswordThatFailsSaysWhichStepAndShowsWhatIsStored) {
  open();
  followNotices();
  auto* channel = child<SettingsSwitchRow>("settings_network_lan_channel");
  auto* passwordRow = child<SettingsTile>("settings_network_share_password")->parts().subtitleLabel();
  // Goes through the switch itself and not switchChannel, so the row has already moved when the
  // password dialog opens and has to be set back if a step fails.
  const auto switchOn = [this, channel] {
    channel->toggle()->click();
    spin();
    auto* dialog = topLevelNamed("lan_password_dialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_field"))->setText(QStringLiteral("correct horse"));
    dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_confirm_field"))->setText(QStringLiteral("correct horse"));
    dialog->findChild<QPushButton*>(QStringLiteral("lan_password_confirm"))->click();
    spin();
  };
  // Compares the page with the gateway and not with fixed values, so the same check serves the
  // rounds where the password was kept and those where it was not.
  const auto showsStored = [&] {
    EXPECT_EQ(channel->value(), gateway->config.enabled);
    EXPECT_EQ(passwordRow->text().startsWith(QStringLiteral("全局 LAN 密码已设置")), gateway->config.hasPassword);
    EXPECT_TRUE(channel->toggle()->isEnabled());
  };
  // The outer loop picks the step that goes wrong: first the password, then the switch after a
  // password that was accepted.
  for (const bool atTheSwitch : {false, true}) {
    for (const auto& way : changeFailures()) {
      SCOPED_TRACE(std::string(atTheSwitch ? "the switch, " : "the password, ") + way.name);
      // Needed before each round. A failure at the switch leaves the password stored, and with one
      // stored the next attempt would not open the dialog that switchOn waits for.
      gateway->config = lan::LanGlobalConfig{};
      (void)container.read(lan::lanShareConfigProvider.notifier()).refresh();
      spin();
      gateway->passwordFailure = atTheSwitch ? nullptr : way.error;
      // With an error at the password step the flag has no effect, since the call raises before it
      // keeps anything. Only the way without an error makes it false: the password call then
      // answers normally while hasPassword stays false. The flag for changes below follows the
      // same pattern at the switch.
      gateway->keepsPassword = atTheSwitch || way.error != nullptr;
      gateway->updateFailure = atTheSwitch ? way.error : nullptr;
      gateway->keepsChanges = !atTheSwitch || way.error != nullptr;
      notices.clear();
      ASSERT_NO_FATAL_FAILURE(switchOn());
      // Two steps, one notice: when the switch fails, the password that was accepted is not
      // announced separately beforehand.
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
      const QString said = notices.back().message;
      // The text must name the step that failed. For the switch it is enough that the channel is
      // mentioned, because the message may begin with something else.
      EXPECT_TRUE(atTheSwitch ? said.contains(QStringLiteral("LAN 通道")) : said.startsWith(QStringLiteral("全局 LAN 密码")))
          << said.toStdString();
      showsStored();
    }
  }
  gateway->config = lan::LanGlobalConfig{};
  (void)container.read(lan::lanShareConfigProvider.notifier()).refresh();
  spin();
  gateway->passwordFailure = nullptr;
  gateway->keepsPassword = true;
  gateway->updateFailure = nullptr;
  gateway->keepsChanges = true;
  notices.clear();
  ASSERT_NO_FATAL_FAILURE(switchOn());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::success);
  // Success is told once for both steps, after the channel is on.
  EXPECT_EQ(notices.back().message, QStringLiteral("全局 LAN 密码已设置，LAN 通道已开启"));
  EXPECT_TRUE(channel->value());
  showsStored();
}

TEST_F(NetworkSectionTest, TheSecurityNoticeTakesItsToneFromTheWarningSignAndThePassword) {
  struct Case {
    const char* notice;
    bool password;
    const char* title;  // empty: no card
    bool button;
  };
  // The warning tone comes from U+26A0 followed directly by U+FE0F, or from a missing password
  // whatever the text says. A lock sign with a password gives the status title and other text the
  // plain hint. With a password set, an empty notice hides the card.
  const Case cases[] = {
      {"\u26A0\uFE0F 密码过于简单", true, "安全警告", true},
      {"\U0001F512 已加密", false, "安全警告", true},  // the missing password wins
      {"\U0001F512 已加密", true, "安全状态", false},
      {"\u26A0 仅有警告符号", true, "提示", false},  // without its variation selector it is no warning
      {"普通说明", true, "提示", false},
      {"", true, "", false},
  };
  gateway->config.enabled = true;
  open();
  for (const auto& c : cases) {
    gateway->config.securityNotice = QString::fromUtf8(c.notice);
    gateway->config.hasPassword = c.password;
    (void)container.read(lan::lanShareConfigProvider.notifier()).refresh();
    spin();
    const auto cards = section->findChildren<LanSecurityNoticeCard*>();
    ASSERT_EQ(cards.size(), 1) << c.notice;  // one card, changed in place
    auto* card = cards.first();
    // Visibility is asked relative to the section, so the answer depends on the card and the
    // widgets between them, not on the window being on the screen.
    EXPECT_EQ(card->isVisibleTo(section), *c.title != 0) << c.notice;
    // A hidden card may still carry the texts of the case before, so they are not compared.
    if (*c.title == 0) continue;
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("lan_security_notice_title"))->text(), QString::fromUtf8(c.title))
        << c.notice;
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("lan_security_notice_text"))->text(), QString::fromUtf8(c.notice));
    auto* setPassword = card->findChild<QPushButton*>(QStringLiteral("lan_security_set_password"));
    ASSERT_NE(setPassword, nullptr);
    EXPECT_EQ(setPassword->isVisibleTo(card), c.button) << c.notice;
  }
  // The warning's button opens the password dialog.
  gateway->config.securityNotice = QString::fromUtf8("\u26A0\uFE0F 注意");
  (void)container.read(lan::lanShareConfigProvider.notifier()).refresh();
  spin();
  section->findChild<QPushButton*>(QStringLiteral("lan_security_set_password"))->click();
  spin();
  auto* dialog = topLevelNamed("lan_password_dialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QPushButton*>(QStringLiteral("lan_password_cancel"))->click();
  spin();
  // Without an action the button cannot be pressed.
  LanSecurityNoticeCard orphan(QString::fromUtf8("\u26A0\uFE0F"), true, {});
  EXPECT_FALSE(orphan.findChild<QPushButton*>(QStringLiteral("lan_security_set_password"))->isEnabled());
}

TEST_F(NetworkSectionTest, ThePasswordDialogShowsBothFieldsAtOnceAndEnterGoesToTheConfirmation) {
  open();
  (void)section->editPassword();
  spin();
  auto* dialog = topLevelNamed("lan_password_dialog");
  ASSERT_NE(dialog, nullptr);
  auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_field"));
  auto* confirmation = dialog->findChild<QLineEdit*>(QStringLiteral("lan_password_confirm_field"));
  ASSERT_TRUE(password && confirmation);
  // Both fields exist and hide their text from the start, and the single visibility button
  // switches them together, so the two can be compared by eye.
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(confirmation->echoMode(), QLineEdit::Password);
  dialog->findChild<QToolButton*>(QStringLiteral("lan_password_visibility"))->click();
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(confirmation->echoMode(), QLineEdit::Normal);
  EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("lan_password_info")), nullptr);
  EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("lan_password_confirm"))->text(), QString::fromUtf8("设置密码"));
  // Focus is put into the first field on purpose: only then does finding it in the second one show
  // that Enter moved it.
  password->setFocus(Qt::OtherFocusReason);
  password->setText(QStringLiteral("12345678"));
  // The signal is emitted directly instead of sending a key, so only what the dialog connected to
  // it takes part, not the way a dialog presses its default button on Enter. The confirmation is
  // still empty here.
  emit password->returnPressed();
  spin();
  EXPECT_NE(topLevelNamed("lan_password_dialog"), nullptr);  // Enter in the first field does not submit
  EXPECT_TRUE(confirmation->hasFocus());
  dialog->findChild<QPushButton*>(QStringLiteral("lan_password_cancel"))->click();
  spin();
}

// The settings page makes the section before it places it: every text still comes in the
// page's language once it is shown.
TEST(NetworkSectionTexts, ASectionMadeBeforeItIsPlacedSpeaksThePagesLanguage) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto gateway = std::make_shared<SectionConfigGateway>();
  gateway->config.enabled = true;
  gateway->config.hasPassword = true;
  gateway->config.shareCompute = true;
  gateway->config.securityNotice = QString::fromUtf8("\U0001F512 ok");
  core::state::ProviderContainer container(
      {lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(gateway)),
       lan::lanSharePathServiceProvider.overrideWithValue(std::shared_ptr<lan::LanSharePathService>(std::make_shared<NoShares>())),
       lan_sharing::networkStatusServiceProvider.overrideWithValue(
           std::shared_ptr<lan_sharing::NetworkStatusGateway>(std::make_shared<StillNetworkStatus>())),
       auth::isLoggedInProvider.overrideWithValue(true),
       identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("space-1")),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(
           core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_EN_US))))});
  // Created before any scope can be found through a parent, so texts set in the constructor cannot
  // know the language yet. They have to be set again once the section is placed in the host.
  auto* section = new NetworkSettingsSection;  // no parent, no scope yet
  QWidget host;
  core::state::attachScope(host, container);
  auto* column = new QVBoxLayout(&host);
  // Adding the section to the layout makes the host its parent. From here on it can find the
  // scope, and the host deletes it.
  column->addWidget(section);
  host.resize(900, 1400);
  host.show();
  for (int i = 0; i < 6; ++i) {
    clock.advance(core::async::Duration(0));
    core::async::drainEvents();
    QApplication::processEvents();
  }
  auto* card = section->findChild<LanCapabilitiesCard*>();
  ASSERT_NE(card, nullptr);
  QStringList texts;
  // Lines of capabilities that are off stay in the card but hidden, so only labels visible within
  // the card count as text the user reads.
  for (auto* label : card->findChildren<QLabel*>()) {
    if (label->isVisibleTo(card) && !label->text().isEmpty()) texts << label->text();
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("Capabilities on the LAN channel"))) << texts.join('|').toStdString();
  for (const auto& text : texts) {
    // The range from 0x3400 to 0x9fff holds the common Chinese characters. The built-in texts are
    // Chinese, so one such character in any label means that it missed the change to English.
    EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9fff; }))
        << text.toStdString();
  }
}

TEST(RelayGuidanceTest, TipsFollowReachabilityNatAndRelay) {
  using lan_sharing::NATTypeInfo;
  using lan_sharing::ReachabilityInfo;
  using lan_sharing::RelayStatusInfo;
  // Sets just the four fields that the guidance depends on here and leaves the rest of the status
  // at its defaults.
  const auto status = [](ReachabilityInfo r, bool mapped, NATTypeInfo nat, RelayStatusInfo relay) {
    lan_sharing::NetworkStatusInfo s;
    s.reachability = r;
    s.upnpMapped = mapped;
    s.natType = nat;
    s.relayStatus = relay;
    return s;
  };
  const auto publicOk = status(ReachabilityInfo::publicReachable, false, NATTypeInfo::none, RelayStatusInfo::connected);
  // A public node needs no guidance although its port is not mapped: the missing mapping alone is
  // no reason for tips.
  EXPECT_FALSE(relayGuidanceApplies(publicOk));
  const auto privateUnmapped = status(ReachabilityInfo::privateOnly, false, NATTypeInfo::fullCone, RelayStatusInfo::notNeeded);
  EXPECT_TRUE(relayGuidanceApplies(privateUnmapped));
  // A private node without a mapping gets the mapping tip only. Once the port is mapped, as in the
  // next case, the general tip for private nodes takes its place.
  EXPECT_EQ(relayGuidanceTips(privateUnmapped), QList{RelayGuidanceTip::upnp});
  const auto privateMapped = status(ReachabilityInfo::privateOnly, true, NATTypeInfo::fullCone, RelayStatusInfo::notNeeded);
  EXPECT_EQ(relayGuidanceTips(privateMapped), QList{RelayGuidanceTip::privateOnly});
  const auto unknownNothing = status(ReachabilityInfo::unknown, true, NATTypeInfo::restricted, RelayStatusInfo::connected);
  EXPECT_TRUE(relayGuidanceApplies(unknownNothing));
  // Guidance can apply and still have no tip to give, so code that shows it has to cope with an
  // empty list.
  EXPECT_TRUE(relayGuidanceTips(unknownNothing).isEmpty());
  const auto strict = status(ReachabilityInfo::unknown, false, NATTypeInfo::symmetric, RelayStatusInfo::searching);
  // The conditions add up: no mapping, a symmetric NAT and a relay still being searched each bring
  // one tip, in this fixed order.
  EXPECT_EQ(relayGuidanceTips(strict),
            (QList{RelayGuidanceTip::upnp, RelayGuidanceTip::portMapping, RelayGuidanceTip::searching}));
}

// A status gateway whose answer the test changes between reads.
class ChangingNetworkStatus final : public lan_sharing::NetworkStatusGateway {
 public:
  // Hands out a copy, so a status changed by the test reaches the tile only with its next read,
  // which the counter makes visible.
  QCoro::Task<lan_sharing::NetworkStatusInfo> getStatus() override {
    ++reads;
    co_return std::as_const(status);
  }
  lan_sharing::NetworkStatusInfo status;
  int reads = 0;
};

// Expanding keeps the focus on the expand button, and a refresh with a new status sets the new
// values on the same detail rows and tips.
TEST(RelayStatusTile, ExpandingAndRefreshingUpdateInPlace) {
  auto gateway = std::make_shared<ChangingNetworkStatus>();
  gateway->status.natTypeLabel = QStringLiteral("Full cone");
  gateway->status.relayStatus = lan_sharing::RelayStatusInfo::searching;
  gateway->status.p2pPeerCount = 2;
  core::state::ProviderContainer container(
      {lan_sharing::networkStatusServiceProvider.overrideWithValue(std::shared_ptr<lan_sharing::NetworkStatusGateway>(gateway))});
  QWidget host;
  core::state::attachScope(host, container);
  auto* column = new QVBoxLayout(&host);
  auto* tile = new RelayStatusTile(&host);
  column->addWidget(tile);
  host.resize(700, 600);
  host.show();
  core::async::drainEvents();
  QApplication::processEvents();
  // Showing the tile reads the status once; the explicit fetch further down must bring the count
  // to exactly two.
  ASSERT_EQ(gateway->reads, 1);
  // A QPointer turns null when its widget is deleted. Checking it after the click shows that
  // expanding did not replace the button, which would also have lost the focus.
  QPointer<QToolButton> expand = tile->findChild<QToolButton*>(QStringLiteral("settings_relay_expand"));
  ASSERT_TRUE(expand);
  expand->setFocus();
  expand->click();
  core::async::drainEvents();
  ASSERT_TRUE(expand);
  EXPECT_TRUE(expand->hasFocus());
  // Collects only the labels visible within the tile, so a value found here is one the expanded
  // details really show.
  const auto shownTexts = [tile] {
    QStringList texts;
    for (auto* label : tile->findChildren<QLabel*>()) {
      if (label->isVisibleTo(tile)) texts << label->text();
    }
    return texts;
  };
  EXPECT_TRUE(shownTexts().contains(QStringLiteral("2")));
  QPointer<QWidget> guidance = tile->findChild<QWidget*>(QStringLiteral("settings_relay_guidance"));
  ASSERT_TRUE(guidance);
  EXPECT_TRUE(guidance->isVisibleTo(tile));
  const auto labels = tile->findChildren<QLabel*>();
  // Guards every label that exists after expanding. If the refresh rebuilt the rows, the new texts
  // would be right but these pointers would be null.
  QList<QPointer<QLabel>> kept(labels.begin(), labels.end());

  gateway->status.p2pPeerCount = 5;
  (void)tile->fetch();
  core::async::drainEvents();
  ASSERT_EQ(gateway->reads, 2);
  EXPECT_TRUE(shownTexts().contains(QStringLiteral("5")));
  EXPECT_EQ(tile->findChild<QWidget*>(QStringLiteral("settings_relay_guidance")), guidance.data());
  for (const auto& label : kept) EXPECT_TRUE(label);
}

// Loads a policy that approves automatically and accepts any save without keeping it; the test
// that uses it adds its rules by hand.
class AutoApprovalPolicy final : public P2PDownloadPolicyGateway {
 public:
  QCoro::Task<P2PDownloadPolicy> load(QString) override {
    co_return P2PDownloadPolicy{.revision = 3, .mode = P2PDownloadApprovalMode::autoApproveByPolicy};
  }
  QCoro::Task<void> save(P2PDownloadPolicySave) override { co_return; }
};

// Saves wait for hold; refuse fails them.
class HeldApprovalPolicy final : public P2PDownloadPolicyGateway {
 public:
  QCoro::Task<P2PDownloadPolicy> load(QString) override {
    co_return P2PDownloadPolicy{.revision = 3, .mode = P2PDownloadApprovalMode::askEveryTime};
  }
  QCoro::Task<void> save(P2PDownloadPolicySave) override {
    ++saves;
    // The local copy keeps the completer alive for this call while the test takes hold out of the
    // gateway. The save is counted before the wait, and refuse is looked at only after it.
    if (auto gate = hold) co_await gate->wait();
    if (refuse) throw std::runtime_error("refused");
  }
  std::shared_ptr<core::async::Completer<void>> hold;
  bool refuse = false;
  int saves = 0;
};

// 保存 with the node agent held: Escape, a click outside and the window's close leave the dialog;
// the section it opened from then closes (the dialog stays above the window) or its whole window
// closes (the dialog goes with it), and the answer comes. A stored policy closes the dialog; a
// refused one keeps it with what was chosen.
TEST(P2PDownloadPolicyDialogTest, ADialogWhoseOwnerClosedDuringItsHeldSaveTakesTheAnswerSafely) {
  // Runs the four combinations of what closes and how the save ends, each with its own window,
  // gateway and container.
  for (const bool windowClosed : {false, true}) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (windowClosed ? "window closed" : "section closed") << (refused ? ", refused" : ", stored"));
      auto gateway = std::make_shared<HeldApprovalPolicy>();
      core::state::ProviderContainer container(
          {p2pDownloadPolicyGatewayProvider.overrideWithValue(std::shared_ptr<P2PDownloadPolicyGateway>(gateway))});
      auto* window = new QWidget;
      core::state::attachScope(*window, container);
      window->resize(700, 500);
      // The owner is a child of the window and followed by a QPointer, since it can be deleted
      // either on its own or along with the window.
      QPointer<QWidget> owner = new QWidget(window);
      window->show();
      const auto spin = [] {
        for (int i = 0; i < 6; ++i) {
          core::async::drainEvents();
          QApplication::processEvents();
        }
      };
      (void)showP2PDownloadPolicyDialog(owner, QStringLiteral("space-1"));
      spin();
      QPointer<QDialog> dialog;
      for (auto* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("p2p_download_policy_dialog") && top->isVisible()) dialog = qobject_cast<QDialog*>(top);
      }
      ASSERT_TRUE(dialog);
      auto* mode = dialog->findChild<QComboBox*>(QStringLiteral("p2p_download_policy_mode"));
      ASSERT_NE(mode, nullptr);
      const int chosen = mode->currentIndex();
      // The hold and the refusal are set before the click, so the save is under way, and its
      // ending decided, before the dialog is dismissed.
      gateway->hold = std::make_shared<core::async::Completer<void>>();
      gateway->refuse = refused;
      auto* save = dialog->findChild<QPushButton*>(QStringLiteral("p2p_download_policy_save"));
      save->click();
      spin();
      ASSERT_EQ(gateway->saves, 1);
      // Tries the ways of dismissing the dialog and expects that none of them ended it. While the
      // save is held, closing would leave the user without its result.
      EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
      ASSERT_TRUE(dialog);

      deskui_testing::closeOwner(windowClosed, window, owner);
      spin();
      // Closing the section leaves the dialog alive; closing the window destroys it. The answer
      // released next therefore arrives with the dialog still there in one case and gone in the
      // other.
      EXPECT_EQ(bool(dialog), !windowClosed);
      std::exchange(gateway->hold, nullptr)->complete();
      spin();
      // Only here is the dialog still open after the answer. mode and save are plain pointers into
      // it, so they are read only after the dialog is known to exist.
      if (!windowClosed && refused) {
        ASSERT_TRUE(dialog) << "a refused save keeps the dialog";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(mode->currentIndex(), chosen);
        EXPECT_TRUE(save->isEnabled());
        dialog->reject();
        spin();
      }
      EXPECT_FALSE(dialog && dialog->isVisible());
      // Neither the attempts to dismiss the dialog nor its late answer may start a second save.
      EXPECT_EQ(gateway->saves, 1);
      delete window;
      spin();
    }
  }
}

// The rule cards are kept by their rule, not their place: removing a rule above the one being
// typed in keeps that card, its text, the focus and the scroll, and renames it to its new place.
TEST(P2PDownloadPolicyDialogTest, RemovingARuleAboveKeepsTheCardBeingEdited) {
  core::state::ProviderContainer container({p2pDownloadPolicyGatewayProvider.overrideWithValue(
      std::shared_ptr<P2PDownloadPolicyGateway>(std::make_shared<AutoApprovalPolicy>()))});
  QWidget host;
  core::state::attachScope(host, container);
  host.resize(700, 500);
  host.show();
  const auto spin = [] {
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  };
  (void)showP2PDownloadPolicyDialog(&host, QStringLiteral("space-1"));
  spin();
  QPointer<QDialog> dialog;
  for (auto* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == QLatin1String("p2p_download_policy_dialog")) dialog = qobject_cast<QDialog*>(top);
  }
  ASSERT_TRUE(dialog);
  auto* add = dialog->findChild<QPushButton*>(QStringLiteral("p2p_download_policy_add_source"));
  ASSERT_NE(add, nullptr);
  // Four rules give a list long enough to scroll and leave cards above the one that is edited.
  for (int i = 0; i < 4; ++i) add->click();
  spin();
  QPointer<QWidget> card = dialog->findChild<QWidget*>(QStringLiteral("p2p_download_policy_rule_3"));
  QPointer<QLineEdit> field = dialog->findChild<QLineEdit*>(QStringLiteral("p2p_download_provider_4"));
  ASSERT_TRUE(card);
  ASSERT_TRUE(field);
  field->setFocus();
  // The text goes in as key events, one character each, because setText() does not emit textEdited
  // and would skip the path that real typing takes.
  for (const QChar c : QStringLiteral("peer-x")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
  }
  ASSERT_EQ(field->text(), QStringLiteral("peer-x"));
  ASSERT_TRUE(field->hasFocus());
  auto* scroll = dialog->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // setValue() cuts off at the maximum. The range must exceed 40, or the position compared later
  // would not be the one asked for.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 40);
  scroll->verticalScrollBar()->setValue(40);

  dialog->findChild<QPushButton*>(QStringLiteral("p2p_download_remove_rule_1"))->click();
  spin();
  // The two QPointers show that the card and its field were kept. Equal text in a newly built card
  // would not be enough, as focus and cursor would be lost.
  ASSERT_TRUE(card);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), QStringLiteral("peer-x"));
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
  EXPECT_EQ(field->objectName(), QStringLiteral("p2p_download_provider_3"));
  // The old name must have disappeared: the field is the same widget under its new number, with no
  // leftover under the former one.
  EXPECT_EQ(dialog->findChildren<QLineEdit*>(QStringLiteral("p2p_download_provider_4")).size(), 0);

  // A drop-down is named by its row's title, its choice is its value.
  auto* mode = dialog->findChild<QComboBox*>(QStringLiteral("p2p_download_policy_mode"));
  ASSERT_NE(mode, nullptr);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(mode);
  ASSERT_NE(iface, nullptr);
  // Name and value are read as a screen reader would get them. The name must stay the title of the
  // row and not become the chosen entry, which belongs in the value.
  EXPECT_EQ(iface->text(QAccessible::Name), mode->accessibleName());
  EXPECT_FALSE(mode->accessibleName().isEmpty());
  EXPECT_EQ(iface->text(QAccessible::Value), mode->currentText());
  dialog->reject();
  spin();
}

}  // namespace
}  // namespace features::settings

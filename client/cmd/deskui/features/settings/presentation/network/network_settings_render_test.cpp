// Renders the network settings offscreen from the demo run's own answers (the fake node agent
// serving scenarios/demo.d/lan_sharing.json and settings_network.json over the demo), in Chinese and
// English, light and dark, to PNG files under the build tree (settings_network_renders/): the
// section with the channel on and off, the relay tile opened, and every dialog it leads to: the LAN
// password (with a refusal), the port, the name, the network status, the download approval policy
// (as loaded and stopped by a region code), the transfer audits, a record and its counter notice.
// Every render passes the accessibility walk; in the English looks the Chinese the demo's node agent
// itself answers (names, labels, notices) is left out of it.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_list_model.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/settings/presentation/network/network_settings_section.h"
#include "features/settings/presentation/network/network_status_views.h"
#include "features/settings/presentation/network/p2p_download_policy_dialog.h"
#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_dialog.h"
#include "testing/find_control.h"
#include "testing/render_gallery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace features::settings {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;

QJsonObject networkFragment(const char* path) {
  QFile file(QString::fromUtf8(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QJsonDocument::fromJson(file.readAll()).object();
}

// The demo with the LAN pages' answers and then the network settings' own over them.
QString networkRenderScenario() {
  auto demo = QJsonDocument::fromJson(deskui_testing::demoScenarioWith(QStringLiteral(LAN_SHARING_DEMO_FRAGMENT)).toUtf8()).object();
  auto methods = demo.value(QStringLiteral("methods")).toObject();
  const auto own = networkFragment(SETTINGS_NETWORK_DEMO_FRAGMENT).value(QStringLiteral("methods")).toObject();
  for (auto it = own.begin(); it != own.end(); ++it) methods.insert(it.key(), it.value());
  demo.insert(QStringLiteral("methods"), methods);
  return QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact));
}

QStringList networkProblems(QWidget* root, const deskui_testing::AccessibilityRules& rules) {
  static const QStringList demoTexts = deskui_testing::chineseTextsOfScenario(networkRenderScenario());
  return deskui_testing::accessibilityProblemsBeyondData(root, rules, demoTexts);
}

QDialog* networkShownDialog(const char* name) {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top);
        dialog != nullptr && dialog->isVisible() && dialog->objectName() == QLatin1String(name)) {
      return dialog;
    }
  }
  return nullptr;
}

class NetworkSettingsRender : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(networkRenderScenario()));
    // The network services are process-wide on the app's own connector: its files are the agent's.
    home = deskui_testing::appHomeOnDataFolder(agent->dataDir());
    connector = &core::connection::NodeAgentConnector::instance();
    core::async::blockingWait(connector->initialize());
  }
  static void TearDownTestSuite() {
    delete agent;
    home.reset();
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  struct Screen {
    std::unique_ptr<core::state::ProviderContainer> scope;
    std::unique_ptr<deskui_testing::RenderPanel> host;
    NetworkSettingsSection* section = nullptr;
  };

  // The section in a look, in a scrolling settings column; channelOff answers a configuration
  // without a password and with the channel off in place of the demo's.
  static Screen open(const RenderLook& look, bool channelOff = false, QSize size = {900, 1500}) {
    Screen screen;
    std::vector<core::state::Override> overrides{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
        auth::isLoggedInProvider.overrideWithValue(true),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
    };
    if (channelOff) {
      overrides.push_back(lan::lanShareConfigLoaderProvider.overrideWithValue(lan::LanShareConfigLoader([]() -> QCoro::Task<lan::LanGlobalConfig> {
        lan::LanGlobalConfig config;
        config.displayName = QStringLiteral("studio-mac");
        config.grpcPort = 50051;
        co_return config;
      })));
    }
    screen.scope = std::make_unique<core::state::ProviderContainer>(std::move(overrides));
    QLocale::setDefault(look.locale);
    screen.host = std::make_unique<deskui_testing::RenderPanel>(deskui_testing::RenderFill::contentPanel);
    core::theme::ThemeScope::set(screen.host.get(), look.theme);
    screen.host->resize(size);
    auto* column = new QVBoxLayout(screen.host.get());
    column->setContentsMargins(24, 16, 24, 16);
    core::state::attachScope(*screen.host, *screen.scope);
    screen.section = new NetworkSettingsSection(screen.host.get());
    column->addWidget(screen.section);
    column->addStretch(1);
    screen.host->show();
    deskui_testing::settle([&] {
      const auto config = screen.scope->read(lan::lanShareConfigProvider);
      return config.hasValue() && !config.isLoading();
    });
    deskui_testing::runEventsFor(300);
    return screen;
  }

  static void save(Screen& screen, const RenderLook& look, const QString& name, QWidget* dialog = nullptr) {
    deskui_testing::runEventsFor(250);
    deskui_testing::saveRender(*screen.host, dialog, QStringLiteral(SETTINGS_NETWORK_RENDER_DIR),
                               name + QLatin1Char('_') + look.suffix, look.rules,
                               {.colours = 40, .grid = 5, .textKeys = true, .accessibility = false});
    const QStringList problems = networkProblems(dialog != nullptr ? dialog : screen.host.get(), look.rules);
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << " " << look.suffix.toStdString() << "\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
  }

  // Opens a dialog with start (which may wait on it), saves it, then closes it.
  static void dialog(Screen& screen, const RenderLook& look, const QString& name, const char* dialogName,
                     const std::function<void()>& start, const std::function<void(QDialog*)>& prepare = {}) {
    start();
    deskui_testing::settle([&] { return networkShownDialog(dialogName) != nullptr; });
    QPointer<QDialog> shown = networkShownDialog(dialogName);
    ASSERT_NE(shown, nullptr) << dialogName;
    deskui_testing::runEventsFor(500);
    if (prepare) prepare(shown);
    ASSERT_FALSE(shown.isNull()) << dialogName << " closed before its render";
    save(screen, look, name, shown);
    shown->reject();
    deskui_testing::runEvents(10);
  }

  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline std::unique_ptr<QTemporaryDir> home;
};

// The demo keeps what a sharing switch saved, and a switch leaves the channel and the other
// switches as they were.
TEST_F(NetworkSettingsRender, TheDemoKeepsASavedSharingSwitchAndLeavesTheChannelOn) {
  auto screen = open(deskui_testing::renderLooks().front());
  const auto config = [&screen] { return screen.scope->read(lan::lanShareConfigProvider).requireValue(); };
  ASSERT_TRUE(config().enabled);
  const bool knowledge = config().shareKnowledge;
  auto* row = screen.section->findChild<QWidget*>(QStringLiteral("settings_network_share_knowledge"));
  ASSERT_NE(row, nullptr);
  (void)screen.section->saveSwitch(QStringLiteral("share_knowledge"), !knowledge);
  deskui_testing::settle([&] { return !screen.section->isSaving(QStringLiteral("share_knowledge")); });
  EXPECT_EQ(config().shareKnowledge, !knowledge);
  EXPECT_TRUE(config().enabled);
  EXPECT_TRUE(config().shareCompute);
  // Read again from the node agent: the change stayed.
  (void)screen.scope->read(lan::lanShareConfigProvider.notifier()).refresh();
  deskui_testing::settle([&] {
    const auto value = screen.scope->read(lan::lanShareConfigProvider);
    return value.hasValue() && !value.isLoading();
  });
  EXPECT_EQ(config().shareKnowledge, !knowledge);
  EXPECT_TRUE(config().enabled);
  // Put back for the renders that follow.
  (void)screen.section->saveSwitch(QStringLiteral("share_knowledge"), knowledge);
  deskui_testing::settle([&] { return !screen.section->isSaving(QStringLiteral("share_knowledge")); });
  EXPECT_EQ(config().shareKnowledge, knowledge);
}

TEST_F(NetworkSettingsRender, TheSectionAndEveryDialogInEveryLook) {
  for (const auto& look : deskui_testing::renderLooks()) {
    {
      auto screen = open(look);
      auto* expand = deskui_testing::findControl<QAbstractButton>(screen.section, QStringLiteral("settings_relay_expand"));
      ASSERT_NE(expand, nullptr);
      expand->click();
      save(screen, look, QStringLiteral("network_section"));

      dialog(screen, look, QStringLiteral("network_port_dialog"), "lan_port_dialog", [&] { (void)screen.section->editPort(); },
             [](QDialog* d) {
               d->findChild<QLineEdit*>(QStringLiteral("lan_port_field"))->setText(QStringLiteral("70000"));
               d->findChild<QAbstractButton*>(QStringLiteral("lan_port_confirm"))->click();
             });
      dialog(screen, look, QStringLiteral("network_name_dialog"), "lan_display_name_dialog",
             [&] { (void)screen.section->editDisplayName(); });
      dialog(screen, look, QStringLiteral("network_status_dialog"), "network_status_dialog",
             [&] { ConnectionSettingsDialogs::showNetworkStatus(screen.section); });
      dialog(screen, look, QStringLiteral("network_download_policy"), "p2p_download_policy_dialog",
             [&] { (void)showP2PDownloadPolicyDialog(screen.section, QStringLiteral("public")); });
      // A region code of one letter stops the save with its own reason.
      dialog(screen, look, QStringLiteral("network_download_policy_refused"), "p2p_download_policy_dialog",
             [&] { (void)showP2PDownloadPolicyDialog(screen.section, QStringLiteral("public")); },
             [](QDialog* d) {
               auto* code = d->findChild<QLineEdit*>(QStringLiteral("p2p_download_source_country_1"));
               ASSERT_NE(code, nullptr);
               // Typed, as a user would: the drafts follow edits, not programmatic text.
               code->selectAll();
               QTest::keyClicks(code, QStringLiteral("c"));
               d->findChild<QAbstractButton*>(QStringLiteral("p2p_download_policy_save"))->click();
               deskui_testing::runEventsFor(300);
               auto* scroll = d->findChild<QScrollArea*>();
               if (scroll != nullptr) scroll->ensureWidgetVisible(d->findChild<QWidget*>(QStringLiteral("p2p_download_policy_error")));
             });
      dialog(screen, look, QStringLiteral("network_transfer_audits"), "p2p_transfer_audit_dialog",
             [&] { (void)showP2PTransferAuditDialog(screen.section, QStringLiteral("public")); });
      // A sending-side record under review, with its counter notice offered.
      (void)showP2PTransferAuditDialog(screen.section, QStringLiteral("public"));
      deskui_testing::settle([] { return networkShownDialog("p2p_transfer_audit_dialog") != nullptr; });
      deskui_testing::runEventsFor(500);
      auto* list = networkShownDialog("p2p_transfer_audit_dialog");
      ASSERT_NE(list, nullptr);
      auto* records = list->findChild<QListView*>(QStringLiteral("p2p_transfer_audit_list"));
      ASSERT_NE(records, nullptr);
      QModelIndex sender;
      for (int row = 0; row < records->model()->rowCount(); ++row) {
        const QModelIndex at = records->model()->index(row, 0);
        if (at.data(core::widgets::KeyedListModelBase::KeyRole).toString().contains(QStringLiteral("design"))) sender = at;
      }
      ASSERT_TRUE(sender.isValid());
      records->scrollTo(sender);
      QTest::mouseClick(records->viewport(), Qt::LeftButton, {}, records->visualRect(sender).center());
      deskui_testing::settle([] { return networkShownDialog("p2p_transfer_audit_editor") != nullptr; });
      deskui_testing::runEventsFor(600);
      auto* editor = networkShownDialog("p2p_transfer_audit_editor");
      ASSERT_NE(editor, nullptr);
      save(screen, look, QStringLiteral("network_transfer_audit_record"), editor);
      auto* counter = editor->findChild<QAbstractButton*>(QStringLiteral("p2p_transfer_audit_counter_notice"));
      ASSERT_NE(counter, nullptr);
      counter->click();
      deskui_testing::settle([] { return networkShownDialog("p2p_transfer_audit_counter_notice_dialog") != nullptr; });
      auto* statement = networkShownDialog("p2p_transfer_audit_counter_notice_dialog");
      ASSERT_NE(statement, nullptr);
      save(screen, look, QStringLiteral("network_counter_notice"), statement);
      statement->reject();
      deskui_testing::runEvents(10);
      editor->reject();
      deskui_testing::runEvents(10);
      list->reject();
      deskui_testing::runEvents(10);
    }
    {
      auto screen = open(look, true, {900, 1100});
      save(screen, look, QStringLiteral("network_section_off"));
      // Switching the channel on without a password asks for one; a short one is refused.
      dialog(screen, look, QStringLiteral("network_password_dialog"), "lan_password_dialog",
             [&] { (void)screen.section->switchChannel(true); },
             [](QDialog* d) {
               d->findChild<QLineEdit*>(QStringLiteral("lan_password_field"))->setText(QStringLiteral("short"));
               d->findChild<QLineEdit*>(QStringLiteral("lan_password_confirm_field"))->setText(QStringLiteral("short"));
               d->findChild<QAbstractButton*>(QStringLiteral("lan_password_confirm"))->click();
             });
    }
  }
}

}  // namespace
}  // namespace features::settings

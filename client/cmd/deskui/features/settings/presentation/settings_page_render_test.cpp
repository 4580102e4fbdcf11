// Renders the settings page offscreen over fake gateways, in Chinese and English, light and dark,
// to PNG files under the build tree (settings_renders/), so that anyone can look at them; and
// checks the order of its sections.

#include "features/settings/presentation/settings_page.h"

#include "features/settings/domain/node_agent_diagnostics.h"
#include "features/settings/presentation/pages/developer_settings_page.h"
#include "features/settings/presentation/pages/log_settings_page.h"
#include "features/settings/presentation/pages/node_agent_diagnostics_page.h"
#include "features/settings/presentation/pages/version_scope_page.h"

#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/settings/domain/client_runtime_gateway.h"
#include "features/settings/domain/developer_settings.h"
#include "features/settings/domain/plugin_notices.h"
#include "features/storage_setup/testing/storage_setup_test_support.h"
#include "testing/render_gallery.h"
#include "vantrel/client/common/error.pb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <map>

namespace features::settings {
namespace {

namespace ss = features::storage_setup;

// Keeps settings in a map for the life of one scope, and starts with developer mode already
// switched on.
class MemoryPreferences final : public UserPreferenceStore {
 public:
  QCoro::Task<std::optional<QString>> getSetting(QString key) override {
    // A missing key gives nullopt, not an empty string, so callers can tell "never stored" from
    // "stored as empty".
    const auto it = values.find(key);
    co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  QCoro::Task<void> storeSetting(QString key, QString value) override {
    values[key] = value;
    co_return;
  }
  std::map<QString, QString> values{{QString::fromLatin1(kDeveloperModeKey), QStringLiteral("true")}};
};

// Reports that updates are possible but finds none. The apply calls do nothing, so a page under
// test can neither replace a component nor end the test process.
class IdleRuntime final : public ClientRuntimeGateway {
 public:
  bool isUpdateEnabled() const override { return true; }
  bool canUpdateClient() const override { return true; }
  QString clientVersion() const override { return QStringLiteral("1.2.0"); }
  QCoro::Task<QList<core::update::ComponentUpdateCheck>> checkAll() override { co_return {}; }
  QCoro::Task<QString> installedNodeAgentVersion() override { co_return QStringLiteral("1.4.0"); }
  QCoro::Task<> applyNodeAgent() override { co_return; }
  void applyClientAndExit() override {}
  QCoro::Task<bool> isBackgroundServiceEnabled() override { co_return true; }
  QCoro::Task<> setBackgroundServiceEnabled(bool) override { co_return; }
};

// Two bundles with one document each, enough to show a list with more than one entry. Reading
// gives the same licence text for whichever document is asked for.
class TwoNotices final : public PluginNoticeService {
 public:
  QCoro::Task<QList<InstalledPluginNoticeBundleView>> listNotices() override {
    co_return QList<InstalledPluginNoticeBundleView>{
        {QStringLiteral("text_embedding"), QStringLiteral("9f2c4e7a1b3d5f60718293a4"),
         {{QStringLiteral("THIRD-PARTY-NOTICES.md"), QStringLiteral("aa")}}},
        {QStringLiteral("gpu_runtime"), QStringLiteral("4b1d7c0e9a8f6e5d4c3b2a19"),
         {{QStringLiteral("THIRD-PARTY-NOTICES-NVIDIA.md"), QStringLiteral("bb")}}}};
  }
  QCoro::Task<QString> readNotice(InstalledPluginNoticeBundleView, InstalledPluginNoticeDocumentView) override {
    co_return QStringLiteral("MIT License");
  }
};

// A healthy node agent with its runtime facts, or one that timed out.
class ScriptedDiagnostics final : public NodeAgentDiagnosticsGateway {
 public:
  explicit ScriptedDiagnostics(bool healthy) : healthy_(healthy) {}
  // All values are fixed, including the check time, so the facts shown do not depend on the clock
  // or the machine that runs the test.
  QCoro::Task<NodeAgentDiagnosticSnapshot> check() override {
    NodeAgentDiagnosticSnapshot s;
    s.checkTime = QDateTime(QDate(2026, 12, 15), QTime(9, 30), Qt::UTC);
    s.roundTrip = std::chrono::microseconds(2400);
    // The failed snapshot returns before version, machine id and uptime are set, leaving them at
    // their defaults. Check time and round trip (2400 µs, or 2.4 ms) are set in both cases.
    if (!healthy_) {
      s.errorCode = vantrel::client::common::ERROR_CODE_CONNECTION_TIMEOUT;
      s.retryCount = 3;
      co_return s;
    }
    s.serviceStatus = core::connection::kServiceStatusServing;
    s.errorCode = vantrel::client::common::ERROR_CODE_SUCCESS;
    s.version = QStringLiteral("1.4.0");
    s.machineId = QStringLiteral("demo-machine-7f3a");
    // 26 hours and 4 minutes is longer than a day, so the render shows how the page writes an
    // uptime above 24 hours.
    s.uptime = std::chrono::hours(26) + std::chrono::minutes(4);
    // The result is what withRuntimeStatus() returns, not s itself, so the fields set above must
    // be in place before this call.
    co_return s.withRuntimeStatus(QStringLiteral("profile-demo"), QStringLiteral("public"), 1, 2, 3, 5,
                                  QStringLiteral("ready"));
  }

 private:
  bool healthy_;
};

using deskui_testing::RenderLook;
using deskui_testing::RenderPanel;

// The fakes answer through coroutines and the widgets update through events, so a test has to run
// the event loop for some turns before it looks at the page.
void spin(int turns = 40) { deskui_testing::runEvents(turns); }

// Shared by the wait in saveRender() and by the check made on saving, so that both apply the same
// limits for what counts as drawn.
constexpr deskui_testing::RenderChecks kChecks{.colours = 40, .grid = 5, .textKeys = true};

// Makes a fresh container with fakes in place of the gateways, so no state passes from one look to
// the next. The overrides hold the fakes through shared pointers, which keeps them alive after
// this function returns. The healthy flag reaches only the diagnostics gateway.
std::unique_ptr<core::state::ProviderContainer> scopeFor(const RenderLook& look, bool healthy = true) {
  auto storage = std::make_shared<ss::testing::FakeStorageSetupGateway>();
  storage->answer(ss::testing::readyStatus());
  // The seven parts add up exactly to totalBytes, 3951148236. The storage section lists five of
  // them, 3711024332 together; the database and other bytes, 240123904, show up only in the total.
  storage->usage = ss::ProfileStorageUsage{.success = true,
                                           .profileId = QStringLiteral("profile-demo"),
                                           .profileDataRoot = QStringLiteral("/home/demo/CorvaneData/profiles/profile-demo"),
                                           .totalBytes = 3951148236,
                                           .sqliteBytes = 187695104,
                                           .indexBytes = 734003200,
                                           .certBytes = 24576,
                                           .pluginBytes = 1610612736,
                                           .otherBytes = 52428800,
                                           .knowledgeBaseBytes = 1234567890,
                                           .cacheBytes = 131815930};
  // The second path repeats profileDataRoot from the usage above, so both answers describe the
  // same profile.
  storage->config = ss::ProfileStorageConfig{QStringLiteral("/home/demo/CorvaneData"),
                                             QStringLiteral("/home/demo/CorvaneData/profiles/profile-demo"),
                                             QStringLiteral("/home/demo/CorvaneData/shared"),
                                             QStringLiteral("/home/demo/CorvaneData/shared/models")};
  // Each fake is converted to a pointer to its interface, because that is the value type the
  // provider holds. Hooks are not overridden, so the page runs with the default ones.
  return std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
      core::connection::isConnectedProvider.overrideWithValue(true),
      core::i18n::bootstrapLanguageProvider.overrideWithValue(look.language),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
      features::auth::authStatusProvider.overrideWithValue(
          features::auth::AuthStatus{true, QStringLiteral("user-demo"), QStringLiteral("demo@corvane.local"),
                                     QStringLiteral("Demo")}),
      ss::storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<ss::StorageSetupGateway>(storage)),
      userPreferenceStoreProvider.overrideWithValue(
          std::shared_ptr<UserPreferenceStore>(std::make_shared<MemoryPreferences>())),
      clientRuntimeGatewayProvider.overrideWithValue(std::shared_ptr<ClientRuntimeGateway>(std::make_shared<IdleRuntime>())),
      pluginNoticeServiceProvider.overrideWithValue(std::shared_ptr<PluginNoticeService>(std::make_shared<TwoNotices>())),
      nodeAgentDiagnosticsGatewayProvider.overrideWithValue(
          std::shared_ptr<NodeAgentDiagnosticsGateway>(std::make_shared<ScriptedDiagnostics>(healthy))),
  });
}

// The shell's content panel, in the look's theme and locale.
void prepare(RenderPanel& host, const RenderLook& look, core::state::ProviderContainer& scope) {
  // The default locale belongs to the whole process, not to the host; the fixture's TearDown()
  // puts it back.
  QLocale::setDefault(look.locale);
  core::theme::ThemeScope::set(&host, look.theme);
  host.resize(1080, 900);
  // The scope is attached before a page is added, so that consumer widgets placed under the host
  // later can find their providers.
  core::state::attachScope(host, scope);
  auto* column = new QVBoxLayout(&host);
  column->setContentsMargins(0, 0, 0, 0);
}

void saveRender(QWidget& host, const RenderLook& look, const QString& name) {
  // Pages that read files off the Qt thread fill in later on a loaded machine: give them time.
  deskui_testing::settle(
      [&host] { return deskui_testing::looksDrawn(deskui_testing::renderOf(host), kChecks.colours, kChecks.grid); });
  deskui_testing::saveRender(host, nullptr, QStringLiteral(SETTINGS_RENDER_DIR), name, look.rules, kChecks);
}

class SettingsPageRender : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves the test early, so the locale of the last look does not leak
  // into other tests.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// The pages the settings list opens, each on its own.
TEST_F(SettingsPageRender, OpenedPages) {
  using Factory = std::function<QWidget*()>;
  // Factories, not finished widgets: each look and state needs its own page, as the host that
  // takes a page deletes it along with itself.
  const std::pair<const char*, Factory> pages[] = {
      {"diagnostics", [] { return new NodeAgentDiagnosticsPage; }},
      {"version_scope",
       [] {
         return new VersionScopeAndDataPage(core::config::kAppFlavor, QStringLiteral("/home/demo/.config/corvane"),
                                            QStringLiteral("/home/demo/.config/corvane/node_agent"));
       }},
      {"logs", [] { return new LogSettingsPage; }},
      {"developer", [] { return new DeveloperSettingsPage; }},
  };
  for (const auto& look : deskui_testing::renderLooks()) {
    for (const bool healthy : {true, false}) {
      // Declared before the host, so it is destroyed after it: the page is gone before the
      // providers it watches.
      auto scope = scopeFor(look, healthy);
      for (const auto& [name, make] : pages) {
        // Only the diagnostics page depends on healthy; the others would be drawn a second time
        // with the same data. Four pages thus give five pictures for each look.
        if (!healthy && QLatin1String(name) != QLatin1String("diagnostics")) {
          continue;
        }
        RenderPanel host(deskui_testing::RenderFill::contentPanel);
        prepare(host, look, *scope);
        // The layout makes the host the page's parent, so the page needs no delete of its own.
        host.layout()->addWidget(make());
        host.show();
        spin(60);
        // The state is part of the name, as in "diagnostics_failed_" plus the look's suffix, so
        // the failed picture does not overwrite the healthy one.
        saveRender(host, look,
                   QStringLiteral("%1%2_%3")
                       .arg(QString::fromLatin1(name), healthy ? QString() : QStringLiteral("_failed"),
                            look.shortSuffix()));
      }
    }
  }
}

// Pages of the whole list, scrolled a screen at a time.
TEST_F(SettingsPageRender, EverySectionInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    auto scope = scopeFor(look);
    RenderPanel host(deskui_testing::RenderFill::contentPanel);
    prepare(host, look, *scope);
    auto* page = new SettingsPage({}, &host);
    host.layout()->addWidget(page);
    host.show();
    spin(80);

    // The sections in their order.
    QStringList order;
    // Names are listed from top to bottom. The network section is absent because the default hooks
    // supply none.
    for (const char* name : {"settings_account_section", "settings_storage_section", "settings_appearance_section",
                             "settings_ai_section", "settings_plugin_section", "settings_about_section"}) {
      auto* section = page->findChild<QWidget*>(QString::fromLatin1(name));
      // Fatal, unlike the order check below, since the pointer is used right after.
      ASSERT_NE(section, nullptr) << name;
      order << QString::fromLatin1(name);
      if (order.size() > 1) {
        // The current name is already appended, so size() - 2 is the one before it: with three
        // names, index 1.
        auto* previous = page->findChild<QWidget*>(order[order.size() - 2]);
        // Both corners are mapped into the page's coordinates, because a widget's own position
        // counts from its direct parent.
        EXPECT_LT(previous->mapTo(page, QPoint(0, 0)).y(), section->mapTo(page, QPoint(0, 0)).y()) << name;
      }
    }
    auto* list = page->findChild<QScrollArea*>(QStringLiteral("settings_page_list"));
    ASSERT_NE(list, nullptr);
    int shot = 0;
    // Each step is 40 pixels less than the visible height, so neighbouring pictures overlap and
    // nothing on a cut edge is lost. With a 900-pixel viewport the positions are 0, 860 and 1720.
    // The scroll bar limits the value to its maximum, so the last picture ends at the bottom.
    for (int at = 0;; at += list->viewport()->height() - 40) {
      list->verticalScrollBar()->setValue(at);
      spin(5);
      deskui_testing::saveRender(host, nullptr, QStringLiteral(SETTINGS_RENDER_DIR),
                                 QStringLiteral("settings_%1_%2").arg(look.shortSuffix()).arg(shot++), look.rules,
                                 kChecks);
      // Tested after saving, so the bottom screen is included and a list that fits without
      // scrolling still gives one picture. As shot has already been raised, the second condition
      // stops after nine pictures, numbered 0 to 8.
      if (at >= list->verticalScrollBar()->maximum() || shot > 8) {
        break;
      }
    }
  }
}

}  // namespace
}  // namespace features::settings

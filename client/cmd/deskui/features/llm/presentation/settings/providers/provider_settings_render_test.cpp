// Renders the provider page, the add-provider page (vendor grid and form) and the edit form
// offscreen on the fake node agent answering the demo scenario with the provider fragment, in
// Simplified Chinese and English, light and dark, to PNG files under the build tree
// (provider_settings_renders/). Each render is checked for content, bare text keys and what a
// screen reader would meet on it.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "features/auth/domain/auth_providers.h"
#include "features/llm/data/services/capabilities/feature_grpc_service.h"
#include "features/llm/data/services/capabilities/provider_grpc_service.h"
#include "features/llm/data/services/capabilities/skill_grpc_service.h"
#include "features/llm/presentation/settings/mcp/mcp_settings_page.h"
#include "features/llm/presentation/settings/providers/add_provider_page.h"
#include "features/llm/presentation/settings/providers/edit_provider_dialog.h"
#include "features/llm/presentation/settings/providers/model_provider_settings_page.h"
#include "features/llm/presentation/settings/providers/provider_model_catalog.h"
#include "testing/accessibility_walk.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace features::llm {
namespace {

// Builds the scenario JSON for the fake agent from demo.json plus the methods of the provider
// fragment. QJsonObject::insert replaces an existing key, so where both files define the same
// method the fragment's answer wins.
QString demoScenario() {
  const QString dir = QStringLiteral(PROVIDER_SCENARIO_DIR);
  const auto read = [](const QString& path) {
    QFile file(path);
    // A non-fatal check, because ASSERT_TRUE cannot be used in a lambda that returns a value. If a
    // file is missing, the test is marked failed and reading goes on with an empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  };
  QJsonObject demo = read(dir + QStringLiteral("/demo.json"));
  // toObject() returns a copy, so the merged methods reach the scenario only through the insert
  // into demo after the loop.
  QJsonObject methods = demo.value(QStringLiteral("methods")).toObject();
  const QJsonObject own = read(dir + QStringLiteral("/demo.d/provider_settings.json")).value(QStringLiteral("methods")).toObject();
  for (auto it = own.begin(); it != own.end(); ++it) methods.insert(it.key(), it.value());
  demo.insert(QStringLiteral("methods"), methods);
  demo.insert(QStringLiteral("port"), 0);
  return QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact));
}

// Top-level host that gives each page its background. The panel fill is painted over the surface
// colour, so any transparency in it blends with the theme's surface instead of with whatever lay
// in the image.
class Panel final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surface));
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::visual(this).contentPanelFill));
  }
};

// Pumps the event loop until ready() holds, then runs ten more rounds so that work queued by the
// last change, such as layout and repaint, is also done. ready() is polled repeatedly, so a
// predicate that acts on the page must tolerate being called again.
void settle(const std::function<bool()>& ready) {
  core::connection::testing::spinUntil([&] {
    core::async::drainEvents();
    return ready();
  });
  for (int i = 0; i < 10; ++i) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Finds labels and push buttons that show a raw text key instead of its translation. The pattern
// needs lower-case segments joined by dots: "common.cancel" matches, while "OpenAI" fails on its
// capitals and "gpt-4.1" on its hyphen. Text in other widget classes is not looked at.
QStringList bareKeys(const QWidget* root) {
  static const QRegularExpression key(QStringLiteral("^[a-z_]+(\\.[a-z0-9_]+)+$"));
  QStringList found;
  QStringList shown;
  for (const auto* label : root->findChildren<QLabel*>()) shown.append(label->text());
  for (const auto* button : root->findChildren<QPushButton*>()) shown.append(button->text());
  for (const auto& text : shown) {
    if (key.match(text).hasMatch()) found.append(text);
  }
  return found;
}

// Tells a drawn page from a blank one by counting distinct colours on every fourth pixel of every
// fourth row. A 1040 by 640 image gives 260 x 160 = 41600 samples, of which at least 41 must
// differ in colour. A bare panel stays below that, whereas smoothed text and icons add many
// shades.
bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  }
  return colours.size() > 40;
}

// Runs six shots in two languages and two brightnesses, which makes 24 images. The checks inside
// the loops are EXPECTs, so one bad render does not keep the remaining ones from being written.
TEST(ProviderSettingsRender, DemoAnswersInBothLanguagesAndThemes) {
  const QString out = QStringLiteral(PROVIDER_RENDER_DIR);
  QDir().mkpath(out);
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(demoScenario()));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  // The containers below receive raw pointers to these three services, so they are declared
  // outside the loops and outlive every page that calls them.
  ProviderGrpcService gateway(connector);
  FeatureGrpcService features(connector);
  SkillGrpcService skills(connector);
  const auto providers = core::async::blockingWait(gateway.listProviders());
  // Must stay fatal and ahead of the loops, since providers[1] is read there without a further
  // bounds check.
  ASSERT_GE(providers.size(), 3);

  struct Language {
    const char* tag;
    core::i18n::Language language;
    QLocale locale;
  } const languages[] = {{"zh_CN", vantrel::common::LANGUAGE_ZH_CN, QLocale(QLocale::Chinese, QLocale::China)},
                         {"en_US", vantrel::common::LANGUAGE_EN_US, QLocale(QLocale::English, QLocale::UnitedStates)}};
  for (const auto& language : languages) {
    // Code that formats through a default-constructed QLocale follows this setting, not the text
    // table, so both have to change together for each language.
    QLocale::setDefault(language.locale);
    const auto table = core::async::blockingWait(core::i18n::I18nService::load(language.language));
    deskui_testing::AccessibilityRules rules{.english = language.language == vantrel::common::LANGUAGE_EN_US};
    for (auto it = table.table().begin(); it != table.table().end(); ++it) rules.textKeys.insert(it.key());
    for (const bool dark : {false, true}) {
      auto theme = std::make_shared<const core::theme::ThemeData>(
          dark ? core::theme::AppTheme::darkThemeFor(core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)
               : core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor));
      // One page to photograph: make() returns it without a parent, ready() is polled with the
      // host until the content has arrived, and size is the host size and thus the image size.
      struct Shot {
        const char* name;
        std::function<QWidget*()> make;
        std::function<bool(QWidget*)> ready;
        QSize size;
      };
      const ProviderDetail edited = providers[1];
      const std::vector<Shot> shots = {
          {"providers", [] { return new ModelProviderSettingsPage; },
           [](QWidget* host) {
             // The card exists only once the provider list has been answered. The id comes from
             // the scenario data, so renaming it there means changing it here too.
             return host->findChild<QWidget*>(core::debug::MCPDebugKeys::providerCard(QStringLiteral("prov-deepseek"))) !=
                    nullptr;
           },
           QSize(1040, 1500)},
          {"add_provider_vendors", [] { return new AddProviderPage; },
           [](QWidget* host) {
             return host->findChild<QWidget*>(core::debug::MCPDebugKeys::providerPreset(QStringLiteral("openai"))) != nullptr;
           },
           QSize(1040, 640)},
          {"add_provider_form",
           [] { return new AddProviderPage; },
           [](QWidget* host) {
             auto* page = host->findChild<AddProviderPage*>();
             // This predicate also drives the page. It waits for the vendor grid, then picks a
             // preset to open the form. The selectedPreset() test keeps later polls from selecting
             // again.
             if (!host->findChild<QWidget*>(core::debug::MCPDebugKeys::providerPreset(QStringLiteral("openai")))) return false;
             if (!page->selectedPreset()) {
               ProviderPreset openai;
               openai.presetId = QStringLiteral("openai");
               openai.displayName = QStringLiteral("OpenAI");
               openai.backendType = 20;
               openai.defaultApiEndpoint = QStringLiteral("https://api.openai.com/v1");
               openai.credentialRequirement = ProviderCredentialRequirement::required;
               openai.supportedCapabilities = {ProviderCapability::llm, ProviderCapability::vlm};
               page->selectPreset(openai);
             }
             return true;
           },
           QSize(1040, 1100)},
          {"edit_provider",
           [edited] {
             // The form gets its provider by value and a submit callback that returns a default
             // result, so it needs no answer from the agent and is ready at once.
             return new EditProviderForm(edited, [](EditProviderValues) -> QCoro::Task<ProviderMutationResult> {
               co_return ProviderMutationResult{};
             });
           },
           [](QWidget*) { return true; },
           QSize(720, 1250)},
      };
      std::vector<Shot> all = shots;
      all.push_back({"mcp_servers", [] { return new MCPSettingsPage; },
                     [](QWidget* host) {
                       return host->findChild<QWidget*>(QStringLiteral("mcp_server_mcp_fs")) != nullptr;
                     },
                     QSize(1040, 640)});
      all.push_back({"mcp_market", [] { return new MCPSettingsPage(true); },
                     [](QWidget* host) {
                       auto* tabs = host->findChild<QTabBar*>(QStringLiteral("mcp_tabs"));
                       // Switches to the tab on the first poll that finds the bar. The index test
                       // avoids switching again on later polls while the market entries are still
                       // loading.
                       if (tabs && tabs->currentIndex() != 2) tabs->setCurrentIndex(2);
                       return host->findChild<QWidget*>(QStringLiteral("mcp_market_install_audits")) != nullptr;
                     },
                     QSize(1040, 1100)});
      for (const auto& shot : all) {
        // A fresh container for each shot keeps provider state from leaking between pages. It is
        // declared before host, so the widgets are destroyed first, while their scope still
        // exists.
        core::state::ProviderContainer container(
            {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table)),
             providerGatewayProvider.overrideWithValue(static_cast<ProviderGateway*>(&gateway)),
             features::auth::isLoggedInProvider.overrideWith([](core::state::Ref&) { return true; }),
             modelCatalogAuthorityProvider.overrideWithValue(std::optional<ModelCatalogAuthority>()),
             mcpFeatureGatewayProvider.overrideWithValue(static_cast<MCPFeatureGateway*>(&features)),
             skillGatewayProvider.overrideWithValue(static_cast<SkillGateway*>(&skills))});
        Panel host;
        // Theme and scope are put on the host before the page joins it. The page is built
        // parentless and can reach them only once the layout makes it a child of host.
        core::theme::ThemeScope::set(&host, theme);
        core::state::attachScope(host, container);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(shot.make());
        host.resize(shot.size);
        host.show();
        settle([&] { return shot.ready(&host); });
        // Ten further rounds for what ready() itself set off, such as the form opened by selecting
        // a preset.
        settle([] { return true; });
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        host.render(&image);
        // For example, the first shot in the dark Chinese pass is saved as
        // providers_zh_CN_dark.png.
        const QString name = QStringLiteral("%1_%2_%3").arg(QLatin1String(shot.name), QLatin1String(language.tag),
                                                             dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(image.save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
        EXPECT_TRUE(looksDrawn(image)) << name.toStdString();
        EXPECT_EQ(bareKeys(&host), QStringList()) << name.toStdString();
        const QStringList problems = deskui_testing::accessibilityProblems(&host, rules);
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
      }
    }
  }
  // The default locale is global to the process, so it is set to the C locale for tests that run
  // afterwards.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::llm

// Renders the text analysis plugin's page offscreen from the demo run's answers (the fake node
// agent serving scenarios/demo.d/plugin_manager.json and plugin_analysis.json): the instance tab
// with live metrics, the config tab with open cards and with unsaved changes, and the config tab
// while the plugin is stopped, in Chinese and English, light and dark, to PNG files under
// analysis_renders/.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis_model_service_client.h"
#include "features/plugins/data/plugin_grpc_service.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/chunk/chunk_split_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/debug_tab_page.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/language/language_detection_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/spacy/spacy_extraction_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/tokenize/tokenize_card.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/dictionary_management_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/custom_dictionary_view.h"
#include "features/plugins/presentation/pages/settings/analysis/instance_tab/instance_management_tab.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_settings_page.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"
#include "testing/render_gallery.h"

namespace features::plugin_manager::analysis {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;
using deskui_testing::RenderPanel;
namespace common = vantrel::client::common;

// Runs the event loop for a fixed number of turns, to let a change settle before a render. Where
// there is a condition to wait for, the tests use spinUntil first and this only afterwards.
void analysisSpin(int turns = 40) { deskui_testing::runEvents(turns, 25); }

// Merges the method rules of three fragments into demo.json and returns one compact JSON scenario
// for the fake agent.
QString analysisDemoScenario() {
  const QString dir = QStringLiteral(ANALYSIS_SCENARIO_DIR);
  // A file that can't be opened records a failure but doesn't stop the merge: it reads as an empty
  // object and so adds no rules.
  const auto read = [](const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  };
  QJsonObject demo = read(dir + QStringLiteral("/demo.json"));
  QJsonObject methods = demo.value(QStringLiteral("methods")).toObject();
  // The order counts, because a later fragment meets the rules an earlier one has already put in
  // for the same method.
  for (const char* fragment : {"plugin_manager.json", "plugin_analysis.json", "text_analysis.json"}) {
    const auto own =
        read(dir + QStringLiteral("/demo.d/") + QLatin1String(fragment)).value(QStringLiteral("methods")).toObject();
    for (auto it = own.begin(); it != own.end(); ++it) {
      // A fragment's rules that go first stand before the ones already there.
      QJsonArray rules = it.value().toArray();
      // Only the flag on the fragment's first rule is looked at. With [a, b] in place and a
      // fragment [c, d] whose c says first, the result is [c, d, a, b]; without the flag the
      // fragment's list replaces the old one and leaves [c, d].
      if (methods.contains(it.key()) && !rules.isEmpty() && rules[0].toObject().value("first").toBool()) {
        for (const auto& rule : methods.value(it.key()).toArray()) {
          rules.append(rule);
        }
      }
      methods.insert(it.key(), rules);
    }
  }
  // The methods object was taken out by value, so the merged copy has to be put back into the
  // scenario.
  demo.insert(QStringLiteral("methods"), methods);
  demo.insert(QStringLiteral("port"), 0);
  return QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact));
}

// One agent process, connector and gRPC service serve the whole suite, while each look gets a
// provider scope of its own from scopeFor(). A test therefore sets the worker running and stopped
// itself instead of relying on what the test before it left.
class AnalysisRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    // A failed start leaves this function at once, with the connector and service still null; the
    // deletes in TearDownTestSuite accept that.
    ASSERT_TRUE(agent->start(analysisDemoScenario()));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    // The connector is initialized before the service is built on it and before scopeFor() asks
    // for its channel.
    core::async::blockingWait(connector->initialize());
    service = new PluginGrpcService(*connector);
  }
  static void TearDownTestSuite() {
    // Taken down in the reverse order of creation, since the service refers to the connector and
    // the connector works from the agent's files.
    delete service;
    delete connector;
    delete agent;
  }

  // The overrides hand out the suite's raw pointers, so a scope must be gone before
  // TearDownTestSuite runs. Each test keeps it in a local of the loop body, declared before the
  // host widget, so the widgets are destroyed first and the container after them.
  std::unique_ptr<testing::PluginSettingsTestScope> scopeFor(const RenderLook& look) {
    return std::make_unique<testing::PluginSettingsTestScope>(
        std::vector<core::state::Override>{
            managerGrpcServiceProvider.overrideWithValue(service),
            core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
            core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
            // The model service on the connector's channel, as the app's plugin channel is.
            analysisModelClientProvider.overrideWithValue(std::shared_ptr<AnalysisModelGateway>(
                std::make_shared<AnalysisModelServiceClient>(core::connection::localPluginClientFor(
                    connector->channel().handle(), vantrel::client::common::WORKER_TYPE_ANALYSIS,
                    connector->channel()))))},
        false);
  }
  // The default locale is global to the process, unlike the theme, which is set on this host only;
  // TearDown() puts the locale back.
  void prepare(RenderPanel& host, const RenderLook& look) {
    QLocale::setDefault(look.locale);
    core::theme::ThemeScope::set(&host, look.theme);
    host.resize(1180, 860);
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  void save(QWidget& host, const RenderLook& look, const QString& name) {
    // The demo's plugin names and language names are data: only the Chinese looks hold the walk.
    deskui_testing::saveRender(host, nullptr, QStringLiteral(ANALYSIS_RENDER_DIR), name + look.shortSuffix(), look.rules,
                               {.colours = 30,
                                .grid = 5,
                                .textKeys = true,
                                .accessibility = look.tag == QStringLiteral("zh_CN"),
                                .pixelRatio = 1.5});
  }

  // Set in SetUpTestSuite and deleted in TearDownTestSuite; the tests only borrow them.
  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline PluginGrpcService* service = nullptr;
};

// Walks one page through its states in a fixed order for each look: config while stopped,
// instances while running, config with open cards, then config with an unsaved edit. Later steps
// build on earlier ones, for instance on the worker having been started.
TEST_F(AnalysisRender, InstanceAndConfigTabsFromTheDemo) {
  for (const auto& look : deskui_testing::renderLooks()) {
    auto scope = scopeFor(look);
    auto& container = scope->container;
    container.invalidate(installedPluginsProvider);
    RenderPanel host(deskui_testing::RenderFill::contentPanel);
    prepare(host, look);
    core::state::attachScope(host, container);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new PluginSettingsPage(QStringLiteral("analysis"), nullptr, &host);
    column->addWidget(page);
    host.show();
    // The page has no frame at first, and tabs() is used only after this wait. The assertion on
    // the next line, not the result of the wait, decides whether the test goes on.
    core::connection::testing::spinUntil([page] { return page->frame() != nullptr; });
    ASSERT_NE(page->frame(), nullptr);

    // Stopped: the config tab says the service is unavailable.
    page->tabs()->setCurrentIndex(3);
    analysisSpin(30);
    save(host, look, QStringLiteral("analysis_config_stopped_"));

    scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
    page->tabs()->setCurrentIndex(1);
    // The cast also checks the tab order: if another tab stood at index 1 it would give null and
    // the test would stop here.
    auto* instance = qobject_cast<InstanceManagementTab*>(page->tabs()->currentContent());
    ASSERT_NE(instance, nullptr);
    // The three tiles come from the merged demo scenario, so adding or removing an instance there
    // means changing this number.
    ASSERT_TRUE(core::connection::testing::spinUntil([&] { return instance->tiles().size() == 3; }));
    analysisSpin(40);
    save(host, look, QStringLiteral("analysis_instance_"));

    page->tabs()->setCurrentIndex(3);
    auto* config = qobject_cast<ConfigTab*>(page->tabs()->currentContent());
    ASSERT_NE(config, nullptr);
    // The state object and its working copy both arrive late; the cards are used only once the
    // configuration has been loaded.
    ASSERT_TRUE(core::connection::testing::spinUntil(
        [&] { return config->state() != nullptr && config->state()->working().has_value(); }));
    for (int i : {0, 3}) {
      config->cards()[static_cast<std::size_t>(i)]->setExpanded(true);
    }
    analysisSpin(40);
    save(host, look, QStringLiteral("analysis_config_"));

    // The two open cards are closed before the one at index 7 is opened, so that they take no room
    // from it in the picture.
    config->cards()[0]->setExpanded(false);
    config->cards()[3]->setExpanded(false);
    config->cards()[7]->setExpanded(true);
    analysisSpin(10);
    // Looked up by object name only after its card has been opened and events have run.
    auto* maxInstances = host.findChild<QLineEdit*>(QStringLiteral("analysis_config_max_instances"));
    ASSERT_NE(maxInstances, nullptr);
    maxInstances->setText(QStringLiteral("4"));
    // QLineEdit sends textEdited for typing but not for setText(), so the signal is sent by hand;
    // without it the page would not learn of the edit and would show nothing unsaved.
    emit maxInstances->textEdited(QStringLiteral("4"));
    analysisSpin(20);
    save(host, look, QStringLiteral("analysis_config_unsaved_"));
    scope->setRunning(common::WORKER_TYPE_ANALYSIS, false);
  }
}

// The page's tabs and the language resources in the room the shell leaves at a 1280×850 and at a
// 1000×660 window.
TEST_F(AnalysisRender, ThePageAndTheLanguageResourcesAtTheAppsTwoWindowSizes) {
  // Only the look: the other renders hold the walk, and model ids read as keys to it.
  const auto keep = [](QWidget& host, const RenderLook& look, const QString& name) {
    deskui_testing::saveRender(host, nullptr, QStringLiteral(ANALYSIS_RENDER_DIR), name + look.shortSuffix(), look.rules,
                               {.colours = 30, .grid = 5, .textKeys = true, .accessibility = false, .pixelRatio = 1.5});
  };
  for (const auto& look : deskui_testing::renderLooks()) {
    // Both sizes are the window less 256 in width and 96 in height: 1280×850 gives 1024×754, and
    // 1000×660 gives 744×564.
    for (const auto& [size, tag] : {std::pair{QSize(1024, 754), "w1280"}, std::pair{QSize(744, 564), "w1000"}}) {
      auto scope = scopeFor(look);
      auto& container = scope->container;
      container.invalidate(installedPluginsProvider);
      RenderPanel host(deskui_testing::RenderFill::contentPanel);
      prepare(host, look);
      // Replaces the size that prepare() has just set.
      host.resize(size);
      core::state::attachScope(host, container);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      auto* page = new PluginSettingsPage(QStringLiteral("analysis"), nullptr, &host);
      column->addWidget(page);
      host.show();
      ASSERT_TRUE(core::connection::testing::spinUntil([page] { return page->frame() != nullptr; }));
      scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
      for (int i = 0; i < page->tabs()->count(); ++i) {
        page->tabs()->setCurrentIndex(i);
        analysisSpin(40);
        // The first argument is the window tag and the second the tab index, so the first
        // picture's name begins with analysis_w1280_tab0_ before the look's suffix.
        keep(host, look, QStringLiteral("analysis_%1_tab%2_").arg(QLatin1String(tag)).arg(i));
      }
      // Deleting the page also takes it out of the layout, so the language resources get the full
      // column instead of sharing its height.
      delete page;
      auto* resources = new DictionaryManagementTab(&host);
      column->addWidget(resources);
      // The host is already on screen, so the new child is shown explicitly.
      resources->show();
      analysisSpin(40);
      keep(host, look, QStringLiteral("resources_%1_dictionaries_").arg(QLatin1String(tag)));
      // The entries picture is optional: without a custom dictionary view it is skipped and the
      // test does not fail.
      if (auto* custom = host.findChild<CustomDictionaryView*>()) {
        custom->openDictionary(QStringLiteral("dict-tech"));
        analysisSpin(30);
        keep(host, look, QStringLiteral("resources_%1_entries_").arg(QLatin1String(tag)));
        // Leaves the opened dictionary before the other views are visited.
        custom->closeDictionary();
      }
      for (int index : {1, 2, 3, 7}) {
        resources->setCurrentIndex(index);
        analysisSpin(30);
        keep(host, look, QStringLiteral("resources_%1_view%2_").arg(QLatin1String(tag)).arg(index));
      }
      scope->setRunning(common::WORKER_TYPE_ANALYSIS, false);
    }
  }
}

// Runs the debug cards one after another against the demo's answers and renders each once its
// result is there. The language step reuses the tokenize card's text, and the detail page needs
// the tokenize result, so the tokenize card has to run first.
TEST_F(AnalysisRender, DebugToolsWithTheirResults) {
  for (const auto& look : deskui_testing::renderLooks()) {
    auto scope = scopeFor(look);
    auto& container = scope->container;
    container.invalidate(installedPluginsProvider);
    RenderPanel host(deskui_testing::RenderFill::contentPanel);
    prepare(host, look);
    host.resize(1180, 980);
    core::state::attachScope(host, container);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new PluginSettingsPage(QStringLiteral("analysis"), nullptr, &host);
    column->addWidget(page);
    host.show();
    ASSERT_TRUE(core::connection::testing::spinUntil([page] { return page->frame() != nullptr; }));
    scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
    page->tabs()->setCurrentIndex(2);
    analysisSpin(20);
    auto* debug = qobject_cast<DebugTab*>(page->tabs()->currentContent());
    ASSERT_NE(debug, nullptr);
    // The cards do not exist as soon as the tab does; the tokenize card stands for the others
    // here.
    ASSERT_TRUE(core::connection::testing::spinUntil([debug] { return debug->tokenizeCard() != nullptr; }));
    auto* list = debug->findChild<QScrollArea*>(QStringLiteral("analysis_debug_list"));
    ASSERT_NE(list, nullptr);
    // Scrolls until the card's top meets the top of the list. The scroll bar limits the value to
    // its range, so a card near the end may come to rest lower down.
    const auto show = [&](QWidget* card) {
      list->verticalScrollBar()->setValue(card->y());
      analysisSpin(10);
    };
    debug->tokenizeCard()->input()->setPlainText(QStringLiteral("Vantrel 实验室在上海发布了新的文本分析插件。"));
    debug->tokenizeCard()->run();
    // run() does not wait for the answer, so the picture is taken only after the report has been
    // filled in.
    ASSERT_TRUE(core::connection::testing::spinUntil([&] { return debug->tokenizeCard()->report().has_value(); }));
    analysisSpin(30);
    save(host, look, QStringLiteral("analysis_debug_tokenize_"));
    debug->chunkCard()->input()->setPlainText(
        QStringLiteral("Corvane 的文本分析插件在本机完成分词、切分与实体抽取。它支持中文、英文和日文等多种语言。"));
    debug->chunkCard()->run();
    ASSERT_TRUE(core::connection::testing::spinUntil([&] { return debug->chunkCard()->resultText().has_value(); }));
    analysisSpin(30);
    show(debug->chunkCard());
    save(host, look, QStringLiteral("analysis_debug_chunk_"));
    // Fills the language input from the tokenize card, which still holds the sentence set above.
    debug->languageCard()->copyFromTokenize();
    debug->languageCard()->run();
    ASSERT_TRUE(core::connection::testing::spinUntil([&] { return debug->languageCard()->resultText().has_value(); }));
    debug->spacyCard()->runTask(SpacyExtractionCard::Task::all);
    // The copy button serves as the sign that the extraction has a result to show.
    ASSERT_TRUE(core::connection::testing::spinUntil(
        [&] { return debug->spacyCard()->findChild<QWidget*>(QStringLiteral("analysis_spacy_copy")) != nullptr; }));
    analysisSpin(40);
    show(debug->languageCard());
    save(host, look, QStringLiteral("analysis_debug_language_spacy_"));
    // The tokenize detail page over the settings page.
    show(debug->tokenizeCard());
    // The button is searched for after the tokenize result is in, and a missing one ends the test
    // before the click.
    auto* details = debug->findChild<QPushButton*>(QStringLiteral("analysis_tokenize_view_details"));
    ASSERT_NE(details, nullptr);
    details->click();
    analysisSpin(30);
    save(host, look, QStringLiteral("analysis_debug_tokenize_detail_"));
    scope->setRunning(common::WORKER_TYPE_ANALYSIS, false);
  }
}

}  // namespace
}  // namespace features::plugin_manager::analysis

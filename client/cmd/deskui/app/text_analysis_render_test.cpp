// Renders the text analysis workspace offscreen from the demo run's answers (the fake node agent
// serving scenarios/demo.json with demo.d/plugin_analysis.json, text_analysis.json and
// lan_sharing.json): the language resources views and the rule dialog, the classifier with its
// form, the review queue and a review, and the asset sync idle and while a sync runs, in Chinese
// and English, light and dark, to PNG files under text_analysis_renders/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/text_analysis_wiring.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/classifier_manager/presentation/pages/classifier_management_page.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/dictionary_management_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/custom_dictionary_view.h"
#include "features/text_analysis/presentation/text_analysis_page_factory.h"
#include "testing/render_gallery.h"

namespace app {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;
using deskui_testing::RenderPanel;

// Builds the agent's scenario as one compact JSON string: demo.json is the base, and the "methods"
// of each fragment are merged into it by method name.
QString textAnalysisScenario() {
  const QString dir = QStringLiteral(TEXT_ANALYSIS_SCENARIO_DIR);
  const auto read = [](const QString& path) {
    QFile file(path);
    // A non-fatal check: an unreadable file fails the test run but still yields an empty object,
    // so the merge carries on without it.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  };
  QJsonObject demo = read(dir + QStringLiteral("/demo.json"));
  QJsonObject methods = demo.value(QStringLiteral("methods")).toObject();
  for (const char* fragment : {"lan_sharing.json", "plugin_analysis.json", "text_analysis.json"}) {
    const auto own = read(dir + QStringLiteral("/demo.d/") + QLatin1String(fragment)).value(QStringLiteral("methods")).toObject();
    for (auto it = own.begin(); it != own.end(); ++it) {
      QJsonArray rules = it.value().toArray();
      // A fragment's rules replace the rules collected so far for the same method, unless its
      // first rule carries "first": true; then the earlier rules are kept behind them. With [A] in
      // the base, a fragment's [B, C] gives [B, C], but [B, C, A] when B is marked.
      if (methods.contains(it.key()) && !rules.isEmpty() && rules[0].toObject().value("first").toBool()) {
        for (const auto& rule : methods.value(it.key()).toArray()) {
          rules.append(rule);
        }
      }
      methods.insert(it.key(), rules);
    }
  }
  // methods is a detached copy of the JSON value, so the merged result has to be written back.
  demo.insert(QStringLiteral("methods"), methods);
  demo.insert(QStringLiteral("port"), 0);
  return QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact));
}

// Dialogs are top-level windows, so they are looked up through the application and not the panel.
// The first visible one wins, which is why the tests keep at most one open; null when there is
// none.
QDialog* shownDialog() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

// Searches the widget tree under root first, then the visible dialog, which may not be a child of
// root. Returns null when neither holds a T with that name.
template <class T>
T* findNamed(QWidget& root, const QString& name) {
  if (auto* w = root.findChild<T*>(name)) {
    return w;
  }
  if (auto* dialog = shownDialog()) {
    return dialog->findChild<T*>(name);
  }
  return nullptr;
}

// All tests share one agent process and one connector, set up once for the suite. withPage()
// builds a fresh scope, panel and page for each look, and the steps passed to it drive the page
// and call save() at each state worth an image.
class TextAnalysisRender : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(textAnalysisScenario()));
    // The process-wide wrappers sit on the app's own connector: its files are the agent's.
    home = new QTemporaryDir;
    // Only the parent directories are created, because the link itself takes the name Data. With
    // HOME moved to the temporary directory, the container path below it resolves to the agent's
    // data directory.
    const QString containers = QDir(home->path()).filePath(QStringLiteral("Library/Containers/com.vantrel.corvane"));
    ASSERT_TRUE(QDir().mkpath(containers));
    ASSERT_TRUE(QFile::link(agent->dataDir(), QDir(containers).filePath(QStringLiteral("Data"))));
    // Set before the connector is fetched and initialized, so that paths derived from HOME during
    // that work already lead to the link.
    qputenv("HOME", home->path().toLocal8Bit());
    connector = &core::connection::NodeAgentConnector::instance();
    // Blocks until initialization is over, so no test starts on a half-connected connector.
    core::async::blockingWait(connector->initialize());
  }
  // The connector comes from instance() and is not owned here, so only the agent and the temporary
  // directory are deleted. Both deletes accept null if the setup stopped early.
  static void TearDownTestSuite() {
    delete agent;
    delete home;
  }
  // withPage() changes the process-wide default locale; this puts back the C locale for whatever
  // test runs next.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // One look of the page on a fresh scope; steps drive it and save as they go.
  void withPage(const RenderLook& look, features::text_analysis::TextAnalysisInitialTab tab, std::optional<QString> review,
                const std::function<void(RenderPanel&, features::text_analysis::TextAnalysisPage&,
                                         core::state::ProviderContainer&)>& steps) {
    // Declared before the panel and therefore destroyed after it, so the widgets attached to the
    // scope go first. The overrides supply the suite's connector, a logged-in user "u1", the
    // "public" space and the look's own string table.
    auto scope = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
        features::auth::isLoggedInProvider.overrideWithValue(true),
        features::auth::authStatusProvider.overrideWithValue(features::auth::AuthStatus{true, QStringLiteral("u1"), {}, {}}),
        features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
        textAnalysisVocabularyRefresh(),
    });
    // Locale, theme and scope are all in place before the page is created under host, so its
    // constructor already sees this look's values.
    QLocale::setDefault(look.locale);
    RenderPanel host(deskui_testing::RenderFill::contentPanel);
    core::theme::ThemeScope::set(&host, look.theme);
    host.resize(1180, 860);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    core::state::attachScope(host, *scope);
    // The cast is unchecked: it relies on the factory returning a TextAnalysisPage.
    auto* page = static_cast<features::text_analysis::TextAnalysisPage*>(
        features::text_analysis::makeTextAnalysisPage(textAnalysisParts(), tab, std::move(review), &host));
    column->addWidget(page);
    host.show();
    // The agent's answers arrive through the event loop, so it runs for a fixed time before the
    // first step looks at the page.
    deskui_testing::runEventsFor(900);
    // A failed ASSERT inside steps returns from that lambda only; the cleanup below still runs and
    // the loop moves on to the next look.
    steps(host, *page, *scope);
    // A dialog left open by the steps would be found by shownDialog() and drawn into a later
    // image. The events after it let the closing settle before the panel is destroyed.
    if (auto* dialog = shownDialog()) {
      dialog->done(0);
    }
    deskui_testing::runEventsFor(100);
  }
  void save(RenderPanel& host, const RenderLook& look, const QString& name) {
    // Any visible dialog is rendered along with the panel, so callers must close one they don't
    // want in the picture. The look's suffix keeps files of the same name apart, and the
    // accessibility option is on only for zh_CN looks.
    deskui_testing::saveRender(host, shownDialog(), QStringLiteral(TEXT_ANALYSIS_RENDER_DIR), name + QLatin1Char('_') + look.suffix,
                               look.rules, {.colours = 30, .grid = 5, .textKeys = true, .accessibility = look.tag == QStringLiteral("zh_CN")});
  }

  // Static because SetUpTestSuite() has no fixture object; null until it has run.
  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline QTemporaryDir* home = nullptr;
};

// Walks the resources tab in one page per look: the dictionary list, the entries of one
// dictionary, five further views, then the rule dialog.
TEST_F(TextAnalysisRender, LanguageResources) {
  using features::plugin_manager::analysis::CustomDictionaryView;
  using features::plugin_manager::analysis::DictionaryManagementTab;
  for (const auto& look : deskui_testing::renderLooks()) {
    withPage(look, features::text_analysis::TextAnalysisInitialTab::resources, std::nullopt,
             [&](RenderPanel& host, features::text_analysis::TextAnalysisPage&, core::state::ProviderContainer&) {
               auto* tab = host.findChild<DictionaryManagementTab*>();
               ASSERT_NE(tab, nullptr);
               save(host, look, QStringLiteral("resources_dictionaries"));
               auto* custom = host.findChild<CustomDictionaryView*>();
               ASSERT_NE(custom, nullptr);
               custom->openDictionary(QStringLiteral("dict-tech"));
               deskui_testing::runEventsFor(600);
               save(host, look, QStringLiteral("resources_entries"));
               // Leaves the opened dictionary before the loop below moves to other views.
               custom->closeDictionary();
               // The numbers are tab positions in DictionaryManagementTab. Relation rules (7) come
               // last, out of numeric order, so that their view is the current one when the edit
               // button is looked up afterwards.
               for (const auto& [index, name] : {std::pair{1, "resources_stopwords"}, std::pair{2, "resources_synonyms"},
                                                 std::pair{3, "resources_entity_dictionary"}, std::pair{9, "resources_kg_schema"},
                                                 std::pair{7, "resources_relation_rules"}}) {
                 tab->setCurrentIndex(index);
                 deskui_testing::runEventsFor(700);
                 save(host, look, QString::fromLatin1(name));
               }
               // The rule dialog on the stored relation rule.
               auto* edit = host.findChild<QAbstractButton*>(QStringLiteral("analysis_asset_edit_relation-rules-default"));
               // The button depends on the stored rule being listed; without it this image is left
               // out and the test goes on.
               if (edit != nullptr) {
                 // click() runs the connected slots before it returns, so the lines after it rely
                 // on the dialog opening without blocking.
                 edit->click();
                 deskui_testing::runEventsFor(700);
                 save(host, look, QStringLiteral("resources_rule_dialog"));
               }
             });
  }
}

// Needs two pages per look, because the review id is handed over when the page is created: the
// first has none and shows the categories, form and queue, the second starts with "r-7".
TEST_F(TextAnalysisRender, ClassifierAndReviews) {
  for (const auto& look : deskui_testing::renderLooks()) {
    withPage(look, features::text_analysis::TextAnalysisInitialTab::classifier, std::nullopt,
             [&](RenderPanel& host, features::text_analysis::TextAnalysisPage&, core::state::ProviderContainer&) {
               save(host, look, QStringLiteral("classifier_categories"));
               auto* add = host.findChild<QPushButton*>(QStringLiteral("classifier_add_button"));
               ASSERT_NE(add, nullptr);
               add->click();
               deskui_testing::runEventsFor(700);
               save(host, look, QStringLiteral("classifier_form"));
               // The form must be gone before the next save, which would otherwise draw it over
               // the review queue.
               if (auto* dialog = shownDialog()) {
                 dialog->done(0);
               }
               deskui_testing::runEventsFor(200);
               auto* classifier = host.findChild<features::classifier_manager::ClassifierManagementPage*>();
               ASSERT_NE(classifier, nullptr);
               classifier->tabs()->setCurrentIndex(1);
               deskui_testing::runEventsFor(700);
               save(host, look, QStringLiteral("classifier_reviews"));
             });
    // A review link from a notification: the review opens when its tab is shown.
    withPage(look, features::text_analysis::TextAnalysisInitialTab::classifier, QStringLiteral("r-7"),
             [&](RenderPanel& host, features::text_analysis::TextAnalysisPage&, core::state::ProviderContainer&) {
               auto* classifier = host.findChild<features::classifier_manager::ClassifierManagementPage*>();
               ASSERT_NE(classifier, nullptr);
               classifier->tabs()->setCurrentIndex(1);
               deskui_testing::runEventsFor(900);
               // Ensures that the image shows the opened review and not just the queue behind it.
               ASSERT_NE(shownDialog(), nullptr);
               save(host, look, QStringLiteral("classifier_review_detail"));
             });
  }
}

// Captures the sync tab twice per look, once before the pull is started and once while its events
// are still coming in.
TEST_F(TextAnalysisRender, AssetSync) {
  for (const auto& look : deskui_testing::renderLooks()) {
    withPage(look, features::text_analysis::TextAnalysisInitialTab::resources, std::nullopt,
             [&](RenderPanel& host, features::text_analysis::TextAnalysisPage& page, core::state::ProviderContainer&) {
               page.tabs()->setCurrentIndex(2);
               deskui_testing::runEventsFor(1500);
               save(host, look, QStringLiteral("sync_peer"));
               auto* pull = findNamed<QPushButton>(host, QStringLiteral("text_analysis_asset_sync_pull_peer"));
               ASSERT_NE(pull, nullptr);
               pull->click();
               // The demo stream spaces its events: halfway it is still running.
               deskui_testing::runEventsFor(2600);
               save(host, look, QStringLiteral("sync_running"));
               // Gives the rest of the stream time to arrive before the page and scope are torn
               // down, since the next look talks to the same agent.
               deskui_testing::runEventsFor(5000);
             });
  }
}

}  // namespace
}  // namespace app

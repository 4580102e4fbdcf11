// The search page drawn offscreen from the demo answers (the fake node agent serving
// scenarios/demo.d/search.json), in Chinese and English, light and dark, to PNG files under
// build/search_renders/; and the page's own rules for the query field and the result cards.
#include "features/knowledge/search/presentation/search_page.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/first_task/domain/first_task_providers.h"
#include "features/knowledge/bases/testing/fake_knowledge_base_gateway.h"
#include "features/knowledge/search/data/search_grpc_service.h"
#include "features/knowledge/search/domain/search_behavior.h"
#include "features/knowledge/search/presentation/search_result_views.h"
#include "features/knowledge/search/presentation/search_support_views.h"
#include "testing/default_theme.h"
#include "testing/render_gallery.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace features::search {
namespace {

using core::services::ProfileIdentityScope;

using deskui_testing::RenderFill;
using deskui_testing::runEventsFor;
using Panel = deskui_testing::RenderPanel;

// Every call finishes at once with a default-constructed progress and keeps nothing, so progress
// marked in one test can't show up in another.
class NoProgress final : public first_task::FirstTaskPreferences {
 public:
  QCoro::Task<first_task::FirstTaskProgress> load() override { co_return {}; }
  QCoro::Task<first_task::FirstTaskProgress> markImportSubmitted() override { co_return {}; }
  QCoro::Task<first_task::FirstTaskProgress> markSearchSucceeded() override { co_return {}; }
  QCoro::Task<first_task::FirstTaskProgress> markAiAnswerSucceeded() override { co_return {}; }
  QCoro::Task<first_task::FirstTaskProgress> markResultSaved() override { co_return {}; }
};

// Only recordClick keeps anything. The settings calls return default snapshots and clear reports
// 0, so a test that depended on stored behaviour settings would see just the defaults.
class CountingClicks final : public SearchBehaviorGateway {
 public:
  QCoro::Task<SearchBehaviorSnapshot> get(ProfileIdentityScope) override { co_return {}; }
  QCoro::Task<SearchBehaviorSnapshot> update(SearchBehaviorDraft, qint64, QString, ProfileIdentityScope) override { co_return {}; }
  QCoro::Task<qint64> clear(QString, ProfileIdentityScope) override { co_return 0; }
  // Keeps the impression and drops the second string and the scope. Repeats are kept too, in call
  // order, so comparing the whole list also proves how many clicks were recorded.
  QCoro::Task<void> recordClick(QString impression, QString, ProfileIdentityScope) override {
    clicks.append(impression);
    co_return;
  }
  QStringList clicks;
};

// Used both as the active profile scope and inside kAuthority, so the two agree. It has to stay
// above kAuthority, because objects in one source file are initialised in the order they are
// defined.
const ProfileIdentityScope kScope{"profile-demo", 2};
const SearchAuthority kAuthority{kScope, 5, "space-personal"};

// One combination of theme and language. The suffix ends the PNG names, so two looks with the same
// suffix would overwrite each other's pictures.
struct Look {
  const char* suffix;
  bool dark;
  core::i18n::Language language;
};

QString demoScenario() { return deskui_testing::demoFragmentScenario(QStringLiteral(SEARCH_DEMO_FRAGMENT)); }

// The agent, connector and service are started once for the suite and shared, while the container,
// the host window and the click and path records belong to a single test. Tests therefore must not
// change the agent's state in a way that another test would notice. A test calls open() first, as
// the other helpers search inside the host.
class SearchPageTest : public ::testing::Test {
 protected:
  // The order matters: the endpoint is reset before anything connects, the agent must be running
  // before the connector is built from the files in its data directory, and the service is built
  // on the initialised connector. If the agent fails to start, the assertion returns early and the
  // connector and service stay null.
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new core::connection::testing::FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(demoScenario()));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    core::async::blockingWait(connector->initialize());
    service = new SearchGrpcService(*connector);
  }
  // Deletes in the reverse order of creation, since the service was built on the connector and the
  // connector talks to the agent. Pointers left null by a failed start are harmless to delete.
  static void TearDownTestSuite() {
    delete service;
    delete connector;
    delete agent;
  }
  // Dialogs go first, then the host, then the container, so that no widget outlives the providers
  // it reads. Running it twice is fine: the second run finds null pointers, and reset() on those
  // does nothing. The rendering test relies on that.
  void TearDown() override {
    for (auto* w : QApplication::topLevelWidgets()) {
      if (w != host.get() && qobject_cast<QDialog*>(w)) delete w;
    }
    host.reset();
    container.reset();
  }

  // Builds a fresh container and window for one look and lets events run, so the first provider
  // results can reach the page. To open a second time, call TearDown() first: assigning the new
  // container destroys the old one while the old host would still be using it.
  void open(const Look& look = {"zh_light", false, core::i18n::LANGUAGE_ZH_CN}) {
    // Loaded before the container exists, so the override can hand over finished texts and the
    // page has its labels from the first build.
    auto texts = core::async::blockingWait(core::i18n::I18nService::load(look.language));
    auto bases = std::make_shared<knowledge_base::testing::FakeKnowledgeBaseGateway>();
    knowledge_base::KnowledgeBase it;
    it.id = "kb-demo";
    it.name = look.language == core::i18n::LANGUAGE_EN_US ? "IT handbook" : "IT 手册";
    knowledge_base::KnowledgeBase notes;
    notes.id = "kb-notes";
    notes.name = look.language == core::i18n::LANGUAGE_EN_US ? "Notes" : "笔记";
    // Two bases, so a test can select one chip and check that the "all" chip and the other choice
    // are told apart by id, whatever the language of the names.
    bases->bases = {it, notes};
    // Sign-in, authority, bases, progress and clicks are replaced by fixed values or fakes, but
    // the search service is the real client talking to the fake agent. Queries in these tests
    // therefore pass through the actual request and reply conversion.
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(texts)),
        core::services::profileIdentityScopeProvider.overrideWithValue(std::optional<ProfileIdentityScope>(kScope)),
        searchAuthorityProvider.overrideWithValue(std::optional<SearchAuthority>(kAuthority)),
        searchServiceProvider.overrideWithValue(service),
        auth::isLoggedInProvider.overrideWithValue(true),
        knowledge_base::knowledgeBaseGatewayProvider.overrideWithValue(bases),
        first_task::firstTaskPreferencesProvider.overrideWithValue(std::make_shared<NoProgress>()),
        searchBehaviorGatewayProvider.overrideWithValue(clicks),
        searchPathRevealerProvider.overrideWithValue(core::async::bindFrame(
            [](auto* self, QString path) -> QCoro::Task<bool> {
              // Logs the path and answers false, so tests take the "could not open" branch and no
              // file manager starts. The fixture arrives as a parameter rather than a capture: a
              // coroutine's parameters live in its frame, while captures live in the lambda
              // object, which may be gone when the coroutine resumes.
              self->revealed.append(path);
              co_return false;
            },
            this)),
    });
    host = std::make_unique<Panel>(RenderFill::contentPanel);
    core::theme::ThemeScope::set(
        host.get(), deskui_testing::defaultTheme(look.dark));
    host->resize(1080, 860);
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout gives the page the host as its parent, so resetting the host deletes the page as
    // well.
    layout->addWidget(new SearchPage);
    core::state::attachScope(*host, *container);
    host->show();
    runEventsFor(250);
  }
  // Goes through the field and the Return key instead of writing the query provider, so the page's
  // own submit handling is exercised. The wait gives the agent's answer time to arrive and the
  // cards time to be built. A caller that checks results too early would still see the previous
  // ones.
  void search(const QString& text) {
    auto* field = find<QLineEdit>("search_query_input");
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
    runEventsFor(400);
  }
  // Searches the whole tree below the host by object name and returns null if nothing matches.
  // Hidden widgets are found too, so a non-null result proves existence only; tests that care
  // about visibility ask for it separately.
  template <class W>
  W* find(const QString& name) const {
    return host->findChild<W*>(name);
  }
  // Looks among the top-level windows, since a dialog is a window of its own. Requiring visibility
  // skips a dialog that has been closed but not yet deleted, which may have the same name as the
  // next one.
  static QWidget* dialog(const QString& name) {
    for (auto* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == name && w->isVisible()) return w;
    }
    return nullptr;
  }
  static void save(QWidget* widget, const QString& name) {
    deskui_testing::savePng(deskui_testing::renderOf(*widget, nullptr, 2), QStringLiteral(SEARCH_RENDER_DIR), name);
  }

  // Null until SetUpTestSuite fills them in. They are static because gtest creates a new fixture
  // object for each test, and a member of that object could not carry the running agent over.
  static inline core::connection::testing::FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline SearchGrpcService* service = nullptr;
  // Shared with the container's override, so the test can still read the list that the page's
  // gateway calls fill.
  std::shared_ptr<CountingClicks> clicks = std::make_shared<CountingClicks>();
  QStringList revealed;
  // Declared before the host on purpose: members are destroyed in reverse order, so even without
  // TearDown the widgets would go before the container.
  std::unique_ptr<core::state::ProviderContainer> container;
  std::unique_ptr<Panel> host;
};

// The clear button goes by the raw text, the search by its content. Three spaces make the button
// visible, yet submitting them leaves the query provider at "" and the welcome view in place.
TEST_F(SearchPageTest, BlankQueriesDoNothingAndTheClearButtonFollowsTheText) {
  open();
  auto* field = find<QLineEdit>("search_query_input");
  auto* clear = field->findChild<QAction*>("search_clear");
  ASSERT_NE(clear, nullptr);
  EXPECT_FALSE(clear->isVisible());
  field->setText("   ");
  EXPECT_TRUE(clear->isVisible());
  find<QPushButton>("search_submit")->click();
  runEventsFor(100);
  EXPECT_EQ(container->read(searchQueryProvider), "");
  EXPECT_TRUE(find<QWidget>("search_welcome")->isVisible());
  // A real search first, so that the welcome view seen after the clear proves the results were
  // dropped and not just the text.
  search("vpn");
  clear->trigger();
  runEventsFor(100);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(find<QWidget>("search_welcome")->isVisible());
  EXPECT_FALSE(find<QPushButton>("search_scope_dht")->isEnabled());
}

// The cards are named by file record and chunk, as in search_result_file-vpn-guide_chunk-27, which
// is how two hits in one file can be told apart.
TEST_F(SearchPageTest, CardsShowChunksOfOneFileAndOpenTheirDetail) {
  open();
  search("vpn");
  // Two chunks of one file are two cards.
  ASSERT_NE(find<QWidget>("search_result_file-vpn-guide_chunk-12"), nullptr);
  ASSERT_NE(find<QWidget>("search_result_file-vpn-guide_chunk-27"), nullptr);
  // The list is shorter than the page, so its end is in view and the second page is fetched.
  EXPECT_EQ(find<QLabel>("search_stats_text")->text(), "已加载 4 个文件（约 4 个匹配）");
  ASSERT_NE(find<QLabel>("search_end_text"), nullptr);
  EXPECT_EQ(find<QLabel>("search_end_text")->text(), "已显示全部结果");
  EXPECT_NE(find<QWidget>("search_degradation"), nullptr);
  // The node agent's text is shown as text: only the mark tags become emphasis.
  auto* card = find<QWidget>("search_result_file-vpn-guide_chunk-27");
  const auto* segment = card->findChild<HighlightText*>("search_result_segment");
  ASSERT_NE(segment, nullptr);
  // The label holds rich text, so a literal tag from a document has to arrive escaped. Unescaped,
  // Qt would parse it as markup instead of showing it.
  EXPECT_TRUE(segment->text().contains("&lt;script&gt;"));
  EXPECT_FALSE(segment->text().contains("<script>"));

  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
  runEventsFor(200);
  // Comparing the full list checks both that the click carries this card's impression and that
  // opening the detail recorded it exactly once.
  EXPECT_EQ(clicks->clicks, QStringList{"imp-demo-2"});
  auto* detail = dialog("search_result_detail_dialog");
  ASSERT_NE(detail, nullptr);
  EXPECT_NE(detail->findChild<QWidget*>("search_reason_details"), nullptr);

  // Revealing from the card records the click and reports a failure to open the folder.
  detail->close();
  runEventsFor(100);
  auto* other = find<QWidget>("search_result_file-network-notes_chunk-3");
  other->findChild<QToolButton*>("search_reveal_in_file_manager")->click();
  runEventsFor(100);
  // The card must pass on the full path below the agent's data directory. The fake answers false
  // here, so the page also runs its failure branch.
  EXPECT_EQ(revealed, QStringList{agent->dataDir() + "/demo/Notes/network-notes.md"});
  EXPECT_EQ(clicks->clicks.size(), 2);
}

// Results differ only in the file record id, so listed(12) becomes the card search_result_f12_c.
// Two calls with the same number would give cards with the same name.
SearchResult listed(int i) {
  SearchResult r;
  r.spaceId = "s";
  r.knowledgeBaseId = "kb";
  r.fileRecordId = QStringLiteral("f%1").arg(i);
  r.chunkId = "c";
  r.fileName = "a.md";
  r.source = SearchResultSource::local;
  return r;
}

// Checks which notices win when several conditions hold. With no results, a degradation hides the
// bounded notice even if the results were truncated; with the depth limit reached, the limit row
// replaces the loading row. A LAN search shows the bounded notice and its own closing text without
// the truncated flag being set.
TEST(SearchResultListTest, NoticesStatisticsAndTheBottomRow) {
  SearchExecutionInfo degraded;
  degraded.degradations = {{SearchDegradationCode::rerankUnavailable, ""}};
  SearchExecutionInfo lan;
  lan.requestedScope = lan.effectiveScope = SearchScope::lan;
  // Adds the numbered results first and applies the tweak last, so a case names just the fields in
  // which it departs from a default state.
  const auto make = [](int count, auto&& tweak) {
    SearchState s;
    for (int i = 0; i < count; ++i) s.results.append(listed(i));
    tweak(s);
    return s;
  };
  const struct {
    const char* name;
    SearchState state;
    QStringList shown;
    QStringList hidden;
    // An empty string here or in the next field means the label must be missing or hidden. With 2
    // results and a total of 9 the text names both numbers; with 37 results and no total set it
    // gives the loaded count alone.
    const char* stats;
    const char* end;
  } cases[] = {
      {"empty degraded truncated", make(0, [&](SearchState& s) { s.execution = degraded; s.truncated = true; }),
       {"search_degradation", "search_empty"}, {"search_bounded_notice", "search_stats"}, "", ""},
      {"empty truncated", make(0, [](SearchState& s) { s.truncated = true; s.hasMore = true; }),
       {"search_bounded_notice", "search_empty"}, {"search_degradation"}, "", ""},
      {"empty", make(0, [](SearchState&) {}), {"search_empty"}, {"search_bounded_notice", "search_degradation"}, "", ""},
      {"local truncated", make(2, [](SearchState& s) { s.truncated = true; s.totalCount = 9; }),
       {"search_bounded_notice"}, {"search_empty"}, "已加载 2 个文件（约 9 个匹配）", "已显示全部结果"},
      {"no total", make(37, [](SearchState& s) { s.hasMore = true; }), {}, {"search_bounded_notice", "search_end_text"},
       "已加载 37 个文件", ""},
      {"limit and loading", make(3, [](SearchState& s) { s.reachedDepthLimit = true; s.isLoadingMore = true; }),
       {"search_limit_reached"}, {"search_loading_more"}, "已加载 3 个文件", ""},
      {"loading", make(3, [](SearchState& s) { s.isLoadingMore = true; }), {"search_loading_more"}, {"search_end_text"},
       "已加载 3 个文件", ""},
      {"lan end", make(1, [&](SearchState& s) { s.execution = lan; s.authority = kAuthority; s.error = "x"; }),
       {"search_bounded_notice", "search_page_error"}, {}, "已加载 1 个文件", "结果集有上限，只显示了部分结果"},
  };
  auto texts = core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_ZH_CN));
  // Created outside the loop so that it outlives the host of each case, which is destroyed at the
  // end of its pass.
  core::state::ProviderContainer container(
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(texts))});
  for (const auto& c : cases) {
    QWidget host;
    core::state::attachScope(host, container);
    auto* layout = new QVBoxLayout(&host);
    auto* list = new SearchResultList;
    layout->addWidget(list);
    host.resize(800, 600);
    list->setState(c.state);
    host.show();
    runEventsFor(30);
    // A missing widget counts as not shown. isVisibleTo asks whether the widget would be visible
    // if the host were, so the result doesn't depend on the window system or on how far the list
    // is scrolled.
    const auto shown = [&](const QString& name) {
      const auto* w = host.findChild<QWidget*>(name);
      return w && w->isVisibleTo(&host);
    };
    for (const auto& name : c.shown) EXPECT_TRUE(shown(name)) << c.name << " " << name.toStdString();
    for (const auto& name : c.hidden) EXPECT_FALSE(shown(name)) << c.name << " " << name.toStdString();
    const auto* stats = host.findChild<QLabel*>("search_stats_text");
    // The pointer is read only after shown() has confirmed that the label exists, so cases without
    // statistics don't dereference null.
    EXPECT_EQ(shown("search_stats_text") ? stats->text() : QString(), QString::fromUtf8(c.stats)) << c.name;
    const auto* end = host.findChild<QLabel*>("search_end_text");
    EXPECT_EQ(shown("search_end_text") ? end->text() : QString(), QString::fromUtf8(c.end)) << c.name;
    EXPECT_EQ(host.findChildren<SearchResultCard*>().size(), c.state.results.size()) << c.name;
  }
}

// A new state has to update the existing cards in place. Rebuilding them would lose the keyboard
// focus and the reading position each time a page loads.
TEST(SearchResultListTest, UpdatesKeepTheCardsTheFocusAndTheScroll) {
  auto texts = core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_ZH_CN));
  core::state::ProviderContainer container(
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(texts))});
  QWidget host;
  core::state::attachScope(host, container);
  auto* layout = new QVBoxLayout(&host);
  auto* list = new SearchResultList;
  layout->addWidget(list);
  host.resize(800, 400);
  SearchState state;
  for (int i = 0; i < 30; ++i) state.results.append(listed(i));
  state.hasMore = true;
  list->setState(state);
  host.show();
  // Keyboard focus is given only to a widget in the active window, so without this the focus
  // checks below could not hold.
  host.activateWindow();
  runEventsFor(50);
  auto* bar = host.findChild<QScrollArea*>("search_result_scroll")->verticalScrollBar();
  // Makes sure there is room to scroll: if the content were too short, setValue(300) would be
  // clamped and the position check would mean nothing.
  ASSERT_GT(bar->maximum(), 600);
  bar->setValue(300);
  // QPointer turns null when its widget is deleted, so a card that was rebuilt is noticed without
  // touching freed memory.
  QPointer<SearchResultCard> focused = host.findChild<SearchResultCard*>("search_result_f12_c");
  QPointer<SearchResultCard> first = host.findChild<SearchResultCard*>("search_result_f0_c");
  ASSERT_TRUE(focused && first);
  focused->setFocus();
  runEventsFor(20);
  ASSERT_TRUE(focused->hasFocus());

  // The steps build on each other, as each changes the same state: after the second there are 40
  // results, and the failed page and the new score are applied to that longer list.
  const struct {
    const char* name;
    std::function<void(SearchState&)> change;
  } steps[] = {
      {"loading the next page", [](SearchState& s) { s.isLoadingMore = true; }},
      {"the next page", [](SearchState& s) {
         s.isLoadingMore = false;
         for (int i = 30; i < 40; ++i) s.results.append(listed(i));
       }},
      {"a failed page", [](SearchState& s) { s.error = "x"; }},
      {"a new score", [](SearchState& s) { s.results[12].score = 0.9; }},
  };
  for (const auto& step : steps) {
    step.change(state);
    list->setState(state);
    runEventsFor(20);
    EXPECT_TRUE(focused && first) << step.name;
    EXPECT_EQ(host.findChild<SearchResultCard*>("search_result_f12_c"), focused.data()) << step.name;
    EXPECT_EQ(QApplication::focusWidget(), focused.data()) << step.name;
    // The ten new cards are added below the view, so the scroll value must stay at 300 although
    // the maximum grows.
    EXPECT_EQ(bar->value(), 300) << step.name;
  }
  // Keeping the card must not mean keeping its old content: the score label has to follow the new
  // 0.9.
  EXPECT_EQ(focused->findChild<QLabel*>("search_result_score")->text(), focused->result().scorePercent());
  EXPECT_EQ(focused->result().score, 0.9);
}

// The table covers an upper-case extension, a name without a dot and one ending in a dot; the last
// two get the same look as an unknown extension. For "x.yml" the icon is specific but the colour
// is the default one.
TEST(SearchResultCardTest, FileTypesScoreColoursAndSegments) {
  const struct {
    const char* name;
    const char* icon;
    QRgb color;
  } files[] = {{"Report.PDF", "picture_as_pdf", 0xFFD32F2F}, {"notes.md", "text_snippet", 0xFF546E7A},
               {"README", "insert_drive_file", 0xFF757575}, {"odd.", "insert_drive_file", 0xFF757575},
               {"x.yml", "data_object", 0xFF757575}, {"y.unknownext", "insert_drive_file", 0xFF757575}};
  for (const auto& f : files) {
    SearchResult r;
    r.fileName = QString::fromLatin1(f.name);
    const auto look = fileTypeOf(r.fileExtension());
    EXPECT_EQ(look.icon, f.icon) << f.name;
    EXPECT_EQ(look.color.rgba(), f.color) << f.name;
  }
  QWidget themed;
  core::theme::ThemeScope::set(&themed, std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::lightThemeFor(
                                            core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)));
  const auto& status = core::theme::ThemeContextX::statusVisual(&themed);
  // The limits belong to the higher band: 0.8 is success and 0.7999 is warning, 0.5 is warning and
  // 0.4999 is neutral. NaN compares false with every number, so it must end up in the neutral
  // band.
  const struct {
    double score;
    core::theme::Argb color;
  } scores[] = {{0.8, status.success}, {0.7999, status.warning}, {0.5, status.warning}, {0.4999, status.neutral},
                {std::nan(""), status.neutral}};
  for (const auto& c : scores) EXPECT_EQ(scoreColor(&themed, c.score), core::theme::toQColor(c.color)) << c.score;

  SearchResult five;
  // Six highlights with one blank: segments() drops the blank and gives 5, and the card takes the
  // first three of those, "1", "2" and "3". The blank doesn't use up one of the three places.
  five.highlights = {"1", " ", "2", "3", "4", "5"};
  EXPECT_EQ(SearchResultCard::cardSegments(five), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(five.segments().size(), 5);
  SearchResult none;
  EXPECT_TRUE(SearchResultCard::cardSegments(none).isEmpty());
}

// The hit is always opened with kAuthority, while the current authority is either the same or
// differs in the space alone. That one difference must disable the retry button, so a hit isn't
// loaded again under another space.
TEST(LanResultDialogTest, RetryOnlyUnderTheAuthorityTheHitWasFoundUnder) {
  auto moved = kAuthority;
  moved.spaceId = "space-other";
  for (const auto& [current, enabled] : {std::pair{kAuthority, true}, std::pair{moved, false}}) {
    core::state::ProviderContainer container(
        {searchAuthorityProvider.overrideWithValue(std::optional<SearchAuthority>(current)),
         lanDetailLoaderProvider.overrideWithValue([](SearchResult, std::shared_ptr<SearchRpcScope>) -> QCoro::Task<LanSearchDetail> {
           // The loader fails, which is what brings up the retry button. The unreachable co_return
           // below makes the lambda a coroutine, so the exception is raised inside the task and
           // reaches the code awaiting it, not the code making the call.
           throw std::runtime_error("peer gone");
           co_return LanSearchDetail{};
         })});
    QWidget host;
    core::state::attachScope(host, container);
    auto* layout = new QVBoxLayout(&host);
    SearchResult hit = listed(1);
    hit.source = SearchResultSource::lan;
    layout->addWidget(new LanResultDialogContent(hit, kAuthority));
    host.show();
    runEventsFor(100);
    auto* retry = host.findChild<QPushButton*>("search_lan_detail_retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->isEnabled(), enabled);
  }
}

// Covers an empty path, names that a command line could take for options, a relative path and an
// absolute path that doesn't exist. Each must give false rather than throw, since blockingWait
// would pass an exception on to the test.
TEST(SearchRevealTest, OnlyAbsoluteLocalPathsAreOpened) {
  for (const auto* path : {"", "-rf", "--help", "relative/file.txt", "/nonexistent/for/sure.txt"}) {
    EXPECT_FALSE(core::async::blockingWait(revealSearchPathSafely(QString::fromLatin1(path)))) << path;
  }
  SearchResult lan;
  lan.source = SearchResultSource::lan;
  // An absolute path that normally exists on Unix, so the refusal has to come from the LAN source
  // and not from the path check.
  lan.sourcePath = "/tmp";
  EXPECT_FALSE(canRevealSearchResult(lan));
  bool called = false;
  EXPECT_FALSE(
      core::async::blockingWait(revealLocalSearchResult(lan, core::async::bindFrame(
                                                                 [](auto* called, QString) -> QCoro::Task<bool> {
                                                                   *called = true;
                                                                   // Answers true, so the false expected from the outer
                                                                   // call can't have come from this revealer; the flag
                                                                   // confirms that it was not called at all.
                                                                   co_return true;
                                                                 },
                                                                 &called))));
  EXPECT_FALSE(called);
}

// Changing a filter redraws parts of the page while the user may still be typing. The field must
// keep its focus and its unsent text "vp", and the chips and the drop-down must be updated, not
// replaced.
TEST_F(SearchPageTest, TheQueryKeepsItsPlaceWhileTheFiltersChange) {
  open();
  host->activateWindow();
  auto* field = find<QLineEdit>("search_query_input");
  field->setFocus();
  field->setText("vp");
  runEventsFor(50);
  ASSERT_TRUE(field->hasFocus());
  QPointer<QPushButton> chip = find<QPushButton>("search_kb_filter_kb-notes");
  ASSERT_TRUE(chip);
  const auto kept = [&](const char* step) {
    EXPECT_EQ(QApplication::focusWidget(), field) << step;
    EXPECT_EQ(field->text(), "vp") << step;
  };
  // Set through the provider instead of by a click, so any loss of focus comes from the page's
  // update and not from pressing the chip.
  container->read(selectedSearchKbIdsProvider.notifier()).setState({"kb-notes"});
  runEventsFor(50);
  kept("a chip chosen");
  EXPECT_EQ(find<QPushButton>("search_kb_filter_kb-notes"), chip.data());
  EXPECT_TRUE(chip->isChecked());
  EXPECT_FALSE(find<QPushButton>("search_kb_filter_all")->isChecked());
  // An empty selection means no single base is picked, so the chip has to lose its check mark
  // again.
  container->read(selectedSearchKbIdsProvider.notifier()).setState({});
  runEventsFor(50);
  EXPECT_FALSE(chip->isChecked());

  // Another scope brings other controls; the drop-down is named by its title.
  container->read(searchScopeProvider.notifier()).setState(SearchScope::lan);
  // Waits longer than for the chips, because the LAN targets have to be fetched before the
  // drop-down can be filled.
  runEventsFor(400);
  kept("the LAN scope");
  auto* combo = find<QComboBox>("search_lan_target");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Name), "局域网目标");
  // Forces the directory to be fetched again. The same combo box must still be there afterwards,
  // or an open or focused drop-down would vanish at each refresh.
  container->invalidate(lanCatalogProvider);
  runEventsFor(400);
  EXPECT_EQ(find<QComboBox>("search_lan_target"), combo);
  kept("a fresh directory");
}

// Assistive tools press a card through its action interface, without mouse events. That route must
// open the same dialog and record the same single click as the mouse does.
TEST_F(SearchPageTest, ACardIsPressedThroughTheAccessibilityTree) {
  open();
  search("vpn");
  auto* card = find<QWidget>("search_result_file-vpn-guide_chunk-27");
  ASSERT_NE(card, nullptr);
  auto* actions = QAccessible::queryAccessibleInterface(card)->actionInterface();
  ASSERT_NE(actions, nullptr);
  actions->doAction(QAccessibleActionInterface::pressAction());
  runEventsFor(200);
  EXPECT_NE(dialog("search_result_detail_dialog"), nullptr);
  EXPECT_EQ(clicks->clicks, QStringList{"imp-demo-2"});
}

// Walks the page through welcome, results, detail, empty and LAN views in each look and saves each
// one. The pictures are not compared with anything; the test fails only if an expected widget or
// dialog is missing.
TEST_F(SearchPageTest, RendersTheDemoInEveryLook) {
  const Look looks[] = {{"zh_light", false, core::i18n::LANGUAGE_ZH_CN},
                        {"zh_dark", true, core::i18n::LANGUAGE_ZH_CN},
                        {"en_light", false, core::i18n::LANGUAGE_EN_US},
                        {"en_dark", true, core::i18n::LANGUAGE_EN_US}};
  for (const auto& look : looks) {
    const auto suffix = QLatin1String(look.suffix);
    open(look);
    save(host.get(), QStringLiteral("search_welcome_") + suffix);
    search("vpn");
    ASSERT_NE(find<QWidget>("search_result_file-vpn-guide_chunk-12"), nullptr) << look.suffix;
    save(host.get(), QStringLiteral("search_results_") + suffix);
    auto* card = find<QWidget>("search_result_file-vpn-guide_chunk-12");
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    runEventsFor(300);
    auto* detail = dialog("search_result_detail_dialog");
    ASSERT_NE(detail, nullptr);
    save(detail, QStringLiteral("search_detail_") + suffix);
    detail->close();
    runEventsFor(100);

    search(QStringLiteral("模型"));
    ASSERT_NE(find<QWidget>("search_empty"), nullptr);
    save(host.get(), QStringLiteral("search_degraded_") + suffix);

    find<QPushButton>("search_scope_lan")->click();
    runEventsFor(400);
    auto* combo = find<QComboBox>("search_lan_target");
    ASSERT_NE(combo, nullptr) << look.suffix;
    combo->setCurrentIndex(0);
    // setCurrentIndex doesn't emit activated, which Qt sends only for a choice made by the user,
    // so the signal is sent by hand to stand for that choice.
    emit combo->activated(0);
    runEventsFor(100);
    search("vpn");
    auto* lanCard = find<QWidget>("search_result_file-lab-topology_chunk-2");
    ASSERT_NE(lanCard, nullptr);
    // The file of a LAN hit is on another machine, so its card must have no button to show it in
    // the local file manager.
    EXPECT_EQ(lanCard->findChild<QToolButton*>("search_reveal_in_file_manager"), nullptr);
    save(host.get(), QStringLiteral("search_lan_") + suffix);
    QTest::mouseClick(lanCard, Qt::LeftButton, {}, QPoint(20, 20));
    runEventsFor(400);
    auto* lanDetail = dialog("search_lan_detail_dialog");
    ASSERT_NE(lanDetail, nullptr);
    EXPECT_NE(lanDetail->findChild<QWidget*>("search_lan_detail_content"), nullptr);
    save(lanDetail, QStringLiteral("search_lan_detail_") + suffix);
    // Called by hand to remove the dialogs, window and container of this look before open() builds
    // the next. gtest calls it once more at the end, when there is nothing left to delete.
    TearDown();
  }
}

}  // namespace
}  // namespace features::search

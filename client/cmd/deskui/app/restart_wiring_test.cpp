// What was on the screen when the node agent ends under App (as a crash would) and App's supervisor
// starts a new one: App as it is wired (the root scope's overrides, the root view, the supervisor
// and its recovery, the fake node agent), a conversion in flight, the set-up wizard half done, the
// meeting list with a meeting selected, and the knowledge base page.

#include "app/root_access.h"
#include "app/running_root_test_support.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/update/node_agent_recovery.h"
#include "core/update/node_agent_recovery_providers.h"
#include "core/update/supervised_fake_node_agent.h"
#include "features/knowledge/bases/data/knowledge_base_grpc_service.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"
#include "features/knowledge/bases/presentation/knowledge_index_page.h"
#include "features/meeting/data/services/meeting_grpc_service.h"
#include "features/meeting/presentation/pages/meeting_page.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/onboarding/presentation/startup_onboarding_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_to_images_page.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace app {
namespace {

using core::connection::testing::spinUntil;
using features::storage_setup::StorageSetupGateView;

// Spliced unchanged into the reply array of GetStorageSetupStatus by scenario(). With this one the
// tests wait for the gate's app view.
constexpr char kReadyStorage[] = R"({"response": {"storageRoot": "/data", "storageInitialized": true,
  "runtimeReady": true, "runtimePhase": "STORAGE_RUNTIME_PHASE_READY"}})";
// The counterpart that leads the gate to its onboarding view, where the wizard test begins.
constexpr char kSetupRequired[] = R"({"response": {"setupRequired": true, "storageInitialized": false,
  "runtimeReady": false, "runtimePhase": "STORAGE_RUNTIME_PHASE_SETUP_REQUIRED"}})";

// A signed-in account in its active space, the storage status, and the given further methods.
QString scenario(const char* storage, const QString& methods = {}) {
  // `methods` must be one or more `"path": [replies]` members joined by commas, with none at
  // either end: the comma before `%2` is added here, and left out when there are no further
  // methods, so the JSON stays valid both ways. Both values go through a single arg() call, so a
  // `%1` inside a spliced text would not be taken for a placeholder.
  return QStringLiteral(R"({"health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {
    "/vantrel.facade.storage.StorageSetupService/GetStorageSetupStatus": [%1],
    "/vantrel.facade.auth.AuthFacadeService/GetAuthStatus": [{"response": {"loggedIn": true, "userId": "u1",
      "email": "ann@example.com", "displayName": "Ann", "activeProfileId": "p1",
      "profileRuntimeState": "PROFILE_RUNTIME_STATE_READY", "profileGeneration": "1"}}],
    "/vantrel.facade.identity.ProfileIdentityService/GetActiveSpace": [{"response": {"success": true, "snapshot": {
      "authority": {"profileId": "p1", "generation": "1"}, "spaceId": "public", "revision": "1",
      "updatedAt": "2026-12-15T08:00:00Z"}}}]%2}})")
      .arg(QString::fromLatin1(storage), methods.isEmpty() ? QString() : QStringLiteral(",") + methods);
}

// A PDF of three pages, as the fake node agent counts them.
void writeThreePages(const QString& path) {
  // The file is closed, and so flushed, when `file` goes out of scope, which makes it complete
  // before the caller hands its path to a page.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The page count is stated twice and must agree: /Count 3 and three /Type /Page objects. The
  // conversion test expects three output files from it.
  file.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
             "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >> endobj\n"
             "3 0 obj << /Type /Page >> endobj\n4 0 obj << /Type /Page >> endobj\n5 0 obj << /Type /Page >> endobj\n"
             "trailer << /Root 1 0 R >>\n%%EOF\n");
}

// Builds App's root scope over a supervised fake node agent, and reads that agent's journal to
// tell what was asked of it before and after a restart. Tests call start() first; the other
// helpers dereference what it creates.
class RestartWiring : public ::testing::Test {
 protected:
  // Torn down from the user inwards: the widgets go before the scope they read from, the scope
  // before the recovery and the connector it holds as raw pointers, and the agent that owns the
  // connector goes last. Another order would leave a live object pointing at a destroyed one.
  void TearDown() override {
    host.reset();
    running.reset();
    root.reset();
    recovery.reset();
    agent.reset();
  }

  // The node agent started by its supervisor, App's root view on it, its page area shown.
  void start(const QString& scenarioJson, std::vector<core::state::Override> more = {}) {
    // Created first because the recovery, the meeting service and the overrides below all refer to
    // it or to its connector.
    agent = std::make_unique<core::update::testing::SupervisedFakeNodeAgent>(
        scenarioJson, false, core::update::testing::quickReconnectDelays());
    recovery = core::update::testing::startWithRecovery(*agent);
    meetings = std::make_shared<features::meeting::MeetingGrpcService>(agent->connector());
    // App's own overrides come first, then those that point at the fake node agent, then the
    // test's own from `more`.
    auto overrides = rootScopeOverrides();
    // A raw pointer: the container does not own the connector, so `agent` must outlive `root`.
    overrides.push_back(core::connection::nodeAgentConnectorProvider.overrideWithValue(&agent->connector()));
    overrides.push_back(core::update::nodeAgentRecoveryProvider.overrideWithValue(recovery.get()));
    overrides.push_back(features::meeting::meetingGatewayProvider.overrideWithValue(
        std::shared_ptr<features::meeting::MeetingGateway>(meetings)));
    for (auto& o : more) overrides.push_back(std::move(o));
    root = std::make_unique<core::state::ProviderContainer>(std::move(overrides));
    running = std::make_unique<testing::RunningRoot>(*root);
    ASSERT_NE(running->gate(), nullptr);
  }

  // Waits up to 10 seconds and returns false if the view never came. The gate is asked again on
  // each poll, so views passed through on the way do not matter.
  [[nodiscard]] bool gateShows(StorageSetupGateView view) {
    return spinUntil([&] { return running->gate()->currentView() == view; }, 10'000);
  }
  // Found from the app widget, so a test can attach the same scope to a widget outside App's tree.
  [[nodiscard]] core::state::ProviderContainer& appScope() const { return *core::state::findScope(running->app); }

  // The journal lines of the method, from line `from` on.
  [[nodiscard]] int requests(const QString& method, int from = 0) const {
    // A line counts once if it contains `method` anywhere, so a short name such as "ListMeetings"
    // is enough. A journal that cannot be opened counts as no requests, which lets callers poll
    // before it exists.
    QFile file(agent->journal());
    if (!file.open(QIODevice::ReadOnly)) {
      return 0;
    }
    const auto lines = file.readAll().split('\n');
    int count = 0;
    // `from` is a zero-based index meant to come from journalLines(): with 5 lines written it is
    // 5, and lines[5] is the first one written afterwards. The empty piece that split() leaves
    // after the last newline matches no method name.
    for (int i = from; i < lines.size(); ++i) {
      count += lines[i].contains(method.toUtf8()) ? 1 : 0;
    }
    return count;
  }
  [[nodiscard]] int journalLines() const {
    QFile file(agent->journal());
    // Counts newlines, so a last line still being written is not included and will be seen by a
    // later requests() from this position.
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
  }

  // What the next node agent the supervisor starts serves.
  void nextNodeAgentServes(const QString& scenarioJson) const {
    // The scenario file is found through the environment variable. It is truncated, so the new
    // scenario replaces the old one whole and no tail of a longer one is left. Call this before
    // restartTheNodeAgent().
    QFile file(QString::fromUtf8(qgetenv("FAKE_NODE_AGENT_SCENARIO")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(scenarioJson.toUtf8());
  }

  // `meanwhile` lets a test look at App during the restart, for states that are over by the time
  // this returns. Tests assert the result, since what they check next means nothing without a
  // completed restart.
  bool restartTheNodeAgent(const std::function<void()>& meanwhile = {}) {
    return core::update::testing::restartTheNodeAgent(*agent, *recovery, meanwhile);
  }

  // Owns the connector that the services, the overrides and the tests' own gateways refer to.
  std::unique_ptr<core::update::testing::SupervisedFakeNodeAgent> agent;
  std::unique_ptr<core::update::NodeAgentRecovery> recovery;
  // Shared with the override in the root scope, so App's meeting providers use this same service.
  std::shared_ptr<features::meeting::MeetingGrpcService> meetings;
  std::unique_ptr<core::state::ProviderContainer> root;
  std::unique_ptr<testing::RunningRoot> running;
  // Set only by the conversion test, whose page lives in a window of its own beside the running
  // root.
  std::unique_ptr<QWidget> host;
};

// The texts of the labels in the PDF page's failure box, joined by "|".
QString failureBoxText(const QWidget* page) {
  // The box must exist below `page`, though it may be hidden. Labels are gathered at any depth and
  // whether visible or not, so a text found here is not proof that the user sees it.
  QStringList texts;
  for (const QLabel* label : page->findChild<QWidget*>(QStringLiteral("pdf_to_images_failure"))->findChildren<QLabel*>()) {
    texts << label->text();
  }
  return texts.join(QLatin1Char('|'));
}

// Returns the first button with exactly this text that could be pressed now, or null.
// isVisibleTo(page) judges visibility relative to the page, so a button inside a hidden box is
// passed over; a disabled one is too, which lets a test wait until the button becomes usable.
QPushButton* shownButton(const QWidget* page, const QString& text) {
  for (auto* button : page->findChildren<QPushButton*>()) {
    if (button->text() == text && button->isVisibleTo(page) && button->isEnabled()) return button;
  }
  return nullptr;
}

TEST_F(RestartWiring, AConversionCutOffByTheRestartIsOfferedAgainOnceTheNodeAgentIsBack) {
  // The delay keeps the conversion unanswered long enough for the restart to cut it off.
  start(scenario(kReadyStorage, QStringLiteral(R"("/vantrel.facade.document.PDFAdvancedService/PDFToImages": [
    {"live": "document", "delayMs": 1500}])")));
  ASSERT_TRUE(gateShows(StorageSetupGateView::app));
  features::document_tools::DocumentAdvancedGrpcService gateway(agent->connector());
  host = std::make_unique<QWidget>();
  // The host is not a descendant of App's widget, so it is given App's scope explicitly, and
  // before the page is created as its child.
  core::state::attachScope(*host, appScope());
  auto* page = new features::document_tools::PdfToImagesPage(gateway, host.get());
  (new QVBoxLayout(host.get()))->addWidget(page);
  host->resize(1100, 800);
  host->show();
  QTemporaryDir files;
  const QString pdf = files.filePath(QStringLiteral("report.pdf"));
  writeThreePages(pdf);
  page->setInput(pdf);

  auto* convert = page->findChild<QPushButton*>(
      core::debug::MCPDebugKeys::documentToolAction(QStringLiteral("pdf_to_images"), QStringLiteral("convert")));
  ASSERT_NE(convert, nullptr);
  convert->click();
  ASSERT_TRUE(spinUntil([&] { return requests("PDFToImages") == 1; }, 5000));
  // The condition is never true, so this is a plain wait of 300 ms with events still handled. It
  // stays well inside the 1500 ms delay, so the call is still open when the node agent ends.
  spinUntil([] { return false; }, 300);
  ASSERT_TRUE(restartTheNodeAgent());
  // Checked at once, without waiting: the page must have left its busy state by the time the
  // restart has completed.
  EXPECT_FALSE(page->isConverting()) << "the page stays busy with a call of a node agent that is gone";
  const QString again = QString::fromUtf8("重新运行");
  EXPECT_TRUE(spinUntil([&] { return shownButton(page, again) != nullptr; }, 10'000))
      << "no way to run again once the node agent is back: " << failureBoxText(page).toStdString();
  EXPECT_FALSE(failureBoxText(page).contains(QStringLiteral("VT-4001")))
      << "the lost connection's failure outlived it: " << failureBoxText(page).toStdString();
  // The failure box must still name the input file, so the user can tell which conversion would be
  // run again.
  EXPECT_TRUE(failureBoxText(page).contains(QStringLiteral("report.pdf")));

  auto* runAgain = shownButton(page, again);
  ASSERT_NE(runAgain, nullptr);
  runAgain->click();
  // Three output files for the three pages written by writeThreePages().
  EXPECT_TRUE(spinUntil([&] { return !page->isConverting() && page->outputFiles().size() == 3; }, 15'000))
      << page->outputFiles().join(QLatin1Char(',')).toStdString();
  // Counted over the whole journal: one request for the conversion that was cut off and one for
  // the click. A page that repeated the call by itself would make it 3.
  EXPECT_EQ(requests("PDFToImages"), 2);
  EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("pdf_to_images_failure"))->isVisibleTo(page));
}

TEST_F(RestartWiring, TheSetUpWizardKeepsItsStepAndTheChosenFolderAcrossTheRestart) {
  start(scenario(kSetupRequired));
  ASSERT_TRUE(gateShows(StorageSetupGateView::onboarding));
  auto* wizard = qobject_cast<features::onboarding::StartupOnboardingPage*>(running->gate()->overlayContent());
  ASSERT_NE(wizard, nullptr);
  // Two presses lead from step 1 to step 3. Each waits until the animation has ended and the
  // button is enabled, since a click on a disabled button does nothing.
  for (int step = 0; step < 2; ++step) {
    ASSERT_TRUE(spinUntil([&] { return !wizard->isAnimating() && wizard->nextButton()->isEnabled(); }, 5000));
    wizard->nextButton()->click();
  }
  ASSERT_TRUE(spinUntil([&] { return !wizard->isAnimating(); }, 5000));
  ASSERT_EQ(wizard->progressText(), QString::fromUtf8("第 3 步，共 3 步"));
  auto* path = wizard->findChild<QLineEdit*>(QStringLiteral("storage_setup_path_input"));
  ASSERT_NE(path, nullptr);
  const QString folder = QStringLiteral("/srv/corvane-data");
  path->setText(folder);
  // QLineEdit::setText() does not emit textEdited, which Qt reserves for edits by the user, so the
  // signal is sent by hand to make the folder count as typed.
  emit path->textEdited(folder);

  // Once true it stays true, because the gate may be back on the wizard before the restart ends.
  // Without this check the test would also pass if App had not noticed the loss at all.
  bool coveredMeanwhile = false;
  ASSERT_TRUE(restartTheNodeAgent([&] {
    coveredMeanwhile = coveredMeanwhile || running->gate()->currentView() != StorageSetupGateView::onboarding;
  }));
  EXPECT_TRUE(coveredMeanwhile) << "the gate never noticed the node agent's loss";
  ASSERT_TRUE(gateShows(StorageSetupGateView::onboarding));
  // Fetched again rather than reusing `wizard`, since the gate may have built a new page in the
  // meantime; what has to survive is the step and the folder, not the widget.
  auto* after = qobject_cast<features::onboarding::StartupOnboardingPage*>(running->gate()->overlayContent());
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->progressText(), QString::fromUtf8("第 3 步，共 3 步")) << "the wizard started over";
  auto* pathAfter = after->findChild<QLineEdit*>(QStringLiteral("storage_setup_path_input"));
  ASSERT_NE(pathAfter, nullptr);
  EXPECT_EQ(pathAfter->text(), folder);
  // The first start accounts for one request, so more than one is needed to show that the status
  // was read again.
  EXPECT_GT(requests("GetStorageSetupStatus"), 1) << "the new node agent was never asked for the status";
}

TEST_F(RestartWiring, TheMeetingListIsReadAgainAndASelectionStaysOnlyWhileItsMeetingIsListed) {
  QStringList methods;
  for (const char* method : {"MeetingRecordService/CreateMeeting", "MeetingRecordService/ListSpeakers",
                             "MeetingRecordService/GetUtterances", "MeetingSummaryService/GetMeetingCapabilities",
                             "MeetingPostprocessService/GetMeetingPostprocess"}) {
    methods << QStringLiteral(R"("/vantrel.facade.meeting.%1": [{"live": "meeting"}])").arg(QString::fromLatin1(method));
  }
  // Every node agent holds the seeded meeting; one made on it is gone with it.
  methods << QStringLiteral(R"("/vantrel.facade.meeting.MeetingRecordService/ListMeetings": [{"live": "meeting",
    "options": {"seed": [{"meeting": {"meetingId": "meeting-kept", "title": "客户访谈",
      "status": "MEETING_STATUS_FINALIZED"}}]}}])");
  start(scenario(kReadyStorage, methods.join(QLatin1Char(','))));
  ASSERT_TRUE(gateShows(StorageSetupGateView::app));
  running->app->router().go(QStringLiteral("/meeting"));
  features::meeting::MeetingPage* page = nullptr;
  // The predicate also stores the page it finds, so `page` is set once the wait succeeds. The
  // route change need not have built it yet when go() returns.
  ASSERT_TRUE(spinUntil([&] { return (page = running->app->findChild<features::meeting::MeetingPage*>()) != nullptr; }, 10'000));
  auto& scope = *core::state::findScope(page);
  const auto listed = [&] {
    QStringList ids;
    const auto value = scope.read(features::meeting::meetingListProvider);
    // A list that is loading or has failed yields a marker instead of an empty list, so it cannot
    // equal an expected value, and a failure message shows that nothing was read.
    if (value.isLoading() || !value.hasValue()) return QStringList{QStringLiteral("<not read>")};
    for (const auto& meeting : *value.valueOrNone()) ids << meeting.id;
    return ids;
  };
  const auto selected = [&] { return scope.read(features::meeting::selectedMeetingIdProvider); };
  const auto select = [&](const QString& id) { scope.read(features::meeting::selectedMeetingIdProvider.notifier()).setState(id); };
  ASSERT_TRUE(spinUntil([&] { return listed() == QStringList{"meeting-kept"}; }, 10'000)) << listed().join(',').toStdString();
  const auto made = core::async::blockingWait(
      scope.read(features::meeting::meetingListProvider.notifier()).createMeeting(QStringLiteral("临时会议"), QString()));
  ASSERT_TRUE(made.has_value());
  // The new meeting comes first and is listed as soon as createMeeting() has finished, with no
  // further waiting.
  ASSERT_EQ(listed(), (QStringList{made->id, "meeting-kept"}));

  // Selected, the meeting only the old node agent held: the list read again drops it, and the selection.
  select(made->id);
  // Taken just before the restart, so the ListMeetings requests made until now are not mistaken
  // for a new read.
  int before = journalLines();
  ASSERT_TRUE(restartTheNodeAgent());
  EXPECT_TRUE(spinUntil([&] { return requests("ListMeetings", before) > 0; }, 10'000)) << "the list was not read again";
  EXPECT_TRUE(spinUntil([&] { return listed() == QStringList{"meeting-kept"}; }, 10'000)) << listed().join(',').toStdString();
  EXPECT_TRUE(spinUntil([&] { return !selected().has_value(); }, 5000))
      << "still selected, a meeting the node agent does not hold: " << selected().value_or(QString()).toStdString();

  // Selected, a meeting the new node agent holds too: it stays selected, and its transcript is read
  // from the new node agent.
  select(QStringLiteral("meeting-kept"));
  // The transcript has to be loaded before the journal position is taken; otherwise its first read
  // could pass for the one expected after the restart.
  ASSERT_TRUE(spinUntil([&] { return scope.read(features::meeting::utteranceListProvider).hasValue(); }, 10'000));
  before = journalLines();
  ASSERT_TRUE(restartTheNodeAgent());
  // Both conditions are needed: the list was already exactly "meeting-kept" before the restart, so
  // its content alone would satisfy the wait at once. The new request shows that it was read
  // again.
  ASSERT_TRUE(spinUntil([&] { return requests("ListMeetings", before) > 0 && listed() == QStringList{"meeting-kept"}; }, 10'000));
  EXPECT_TRUE(spinUntil([&] { return requests("GetUtterances", before) > 0; }, 10'000)) << "the transcript was not read again";
  // Leaves 300 ms for a late reaction to the new list, so a selection dropped with some delay
  // would be caught by the check below.
  spinUntil([] { return false; }, 300);
  EXPECT_EQ(selected(), std::optional<QString>(QStringLiteral("meeting-kept")));
  EXPECT_TRUE(scope.read(features::meeting::utteranceListProvider).hasValue());
}

// The knowledge bases of the scope's node agent, through the gateway the page uses.
class KnowledgeBasesOn final : public features::knowledge_base::KnowledgeBaseGateway {
 public:
  explicit KnowledgeBasesOn(core::connection::NodeAgentConnector& connector) : service_(connector) {}
  QCoro::Task<QList<features::knowledge_base::KnowledgeBase>> listKnowledgeBases() override {
    return service_.listKnowledgeBases();
  }
  QCoro::Task<features::knowledge_base::KnowledgeBase> createKnowledgeBase(
      features::knowledge_base::KnowledgeBaseChanges values) override {
    return service_.createKnowledgeBase(std::move(values));
  }
  QCoro::Task<features::knowledge_base::KnowledgeBase> updateKnowledgeBase(
      QString id, features::knowledge_base::KnowledgeBaseChanges values) override {
    return service_.updateKnowledgeBase(std::move(id), std::move(values));
  }
  QCoro::Task<void> deleteKnowledgeBase(QString id) override { return service_.deleteKnowledgeBase(std::move(id)); }

 private:
  features::knowledge_base::KnowledgeBaseGrpcService service_;
};

QString knowledgeBases(const char* id, const char* name) {
  // One member for the `methods` of scenario(). The name is decoded as UTF-8 because the tests
  // pass Chinese names; the id is expected to be plain ASCII.
  return QStringLiteral(R"("/vantrel.facade.knowledge.KnowledgeBaseAdminService/ListKnowledgeBases": [{"response": {
    "success": true, "knowledgeBases": [{"knowledgeBaseId": "%1", "name": "%2"}], "totalCount": 1}}])")
      .arg(QString::fromLatin1(id), QString::fromUtf8(name));
}

// A restart while the knowledge base page is open: the page shows what the new node agent holds,
// without a press of 刷新.
TEST_F(RestartWiring, AKnowledgeBasePageOpenAcrossARestartShowsTheNewNodeAgentsList) {
  // The gateway is given as a factory because this argument is evaluated before start() has
  // created `agent`. The lambda reads `agent` when the provider is built, and by then it is set.
  start(scenario(kReadyStorage, knowledgeBases("kb-old", "旧知识库")),
        {features::knowledge_base::knowledgeBaseGatewayProvider.overrideWith(
            [this](core::state::Ref&) -> std::shared_ptr<features::knowledge_base::KnowledgeBaseGateway> {
              return std::make_shared<KnowledgeBasesOn>(agent->connector());
            })});
  ASSERT_TRUE(gateShows(StorageSetupGateView::app));
  running->app->router().go(QStringLiteral("/knowledge-base"));
  features::knowledge_base::KnowledgeIndexPage* page = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] { return (page = running->app->findChild<features::knowledge_base::KnowledgeIndexPage*>()) != nullptr; },
      10'000));
  auto& scope = *core::state::findScope(page);
  const auto listed = [&] {
    QStringList names;
    const auto value = scope.read(features::knowledge_base::knowledgeBaseListProvider);
    if (value.isLoading() || !value.hasValue()) return QStringList{QStringLiteral("<not read>")};
    for (const auto& kb : *value.valueOrNone()) names << kb.name;
    return names;
  };
  // Looks at the page's labels rather than the provider, so it tells whether the list reached the
  // screen. The text must match exactly, and the label must not be hidden within the page.
  const auto shown = [&](const QString& name) {
    for (const auto* label : page->findChildren<QLabel*>()) {
      if (label->text() == name && label->isVisibleTo(page)) return true;
    }
    return false;
  };
  // Establishes that the old list was really loaded, so the later change can only come from a new
  // read.
  ASSERT_TRUE(spinUntil([&] { return listed() == QStringList{QString::fromUtf8("旧知识库")}; }, 10'000))
      << listed().join(',').toStdString();

  // Written before the restart because the supervisor starts the next node agent during it. A
  // different id and name tell the new list from the old one, which an identical reply could not.
  nextNodeAgentServes(scenario(kReadyStorage, knowledgeBases("kb-new", "新知识库")));
  const int before = journalLines();
  ASSERT_TRUE(restartTheNodeAgent());
  EXPECT_TRUE(spinUntil([&] { return requests("ListKnowledgeBases", before) > 0; }, 10'000))
      << "the list was not read again from the new node agent";
  EXPECT_TRUE(spinUntil([&] { return listed() == QStringList{QString::fromUtf8("新知识库")}; }, 10'000))
      << listed().join(',').toStdString();
  // Both halves are tested in the same poll, so a page that adds the new entry while keeping the
  // old one does not pass.
  EXPECT_TRUE(spinUntil([&] { return shown(QString::fromUtf8("新知识库")) && !shown(QString::fromUtf8("旧知识库")); }, 5000))
      << "the page still shows the old node agent's list";
}

}  // namespace
}  // namespace app

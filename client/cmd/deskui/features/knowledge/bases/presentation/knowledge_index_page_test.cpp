// The knowledge base page drawn offscreen from the demo answers (the fake node agent serving
// scenarios/demo.d/knowledge_base.json), in Chinese and English, light and dark, to PNG files
// under build/knowledge_base_renders/; and its list states and delete confirmation.
#include "features/knowledge/bases/presentation/knowledge_index_page.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/knowledge/bases/data/kb_conflicts_grpc_service.h"
#include "features/knowledge/bases/data/kb_constants_grpc_service.h"
#include "features/knowledge/bases/data/kb_directory_watch_grpc_service.h"
#include "features/knowledge/bases/data/kb_file_grpc_service.h"
#include "features/knowledge/bases/data/kb_ingest_grpc_service.h"
#include "features/knowledge/bases/data/knowledge_base_grpc_service.h"
#include "features/knowledge/bases/domain/knowledge_base_providers.h"
#include "features/knowledge/bases/domain/knowledge_quick_setup.h"
#include "features/knowledge/bases/presentation/kb_file_detail_dialog.h"
#include "features/knowledge/bases/presentation/kb_import_dialog.h"
#include "features/knowledge/bases/presentation/knowledge_base_detail_widget.h"
#include "features/knowledge/bases/presentation/knowledge_base_list_widget.h"
#include "features/knowledge/bases/testing/fake_knowledge_base_gateway.h"
#include "testing/default_theme.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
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
#include <QVBoxLayout>

#include <QTest>

#include <grpcpp/support/status.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

using core::debug::MCPDebugKeys;
using deskui_testing::RenderFill;
using deskui_testing::runEventsFor;
using testing::FakeKnowledgeBaseGateway;

// The shell's content panel.
using Panel = deskui_testing::RenderPanel;

// The knowledge bases of the test's own connector.
class AgentGateway final : public KnowledgeBaseGateway {
 public:
  // Passes each call on to the gRPC service built on the given connector, so the page under test
  // shows what the fake agent answers.
  explicit AgentGateway(core::connection::NodeAgentConnector& connector) : service_(connector) {}
  QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases() override { return service_.listKnowledgeBases(); }
  QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseChanges v) override {
    return service_.createKnowledgeBase(std::move(v));
  }
  QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseChanges v) override {
    return service_.updateKnowledgeBase(std::move(id), std::move(v));
  }
  QCoro::Task<void> deleteKnowledgeBase(QString id) override { return service_.deleteKnowledgeBase(std::move(id)); }

 private:
  KnowledgeBaseGrpcService service_;
};

// Preferences in which the quick set-up was offered already.
std::shared_ptr<KnowledgeQuickSetupPreferences> offeredBefore() {
  // Static, so the store outlives the preferences made from it, which the container and the page's
  // pending offer may still hold. Without the flag the page's timer could open the set-up dialog
  // over the screen being tested.
  static core::persistence::PreferencesStore store;
  store.setBool(kKnowledgeQuickSetupPromptKey, true);
  return std::make_shared<KnowledgeQuickSetupPreferences>(store);
}

// One way to draw the page. The suffix ends the PNG names, so two looks with the same suffix would
// overwrite each other's pictures.
struct Look {
  const char* suffix;
  bool dark;
  core::i18n::Language language;
};

const Look kLooks[] = {{"zh_light", false, core::i18n::LANGUAGE_ZH_CN},
                       {"zh_dark", true, core::i18n::LANGUAGE_ZH_CN},
                       {"en_light", false, core::i18n::LANGUAGE_EN_US},
                       {"en_dark", true, core::i18n::LANGUAGE_EN_US}};

class KnowledgePage : public ::testing::Test {
 protected:
  // The fake node agent serving the demo answers, and a connector on it.
  void startDemoAgent() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    demoAgent = std::make_unique<core::connection::testing::FakeNodeAgentProcess>();
    // An ASSERT in a helper leaves just the helper, so callers wrap this method in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The agent must be running before the
    // connector is made from its data directory.
    ASSERT_TRUE(demoAgent->start(
        deskui_testing::demoFragmentScenario(QStringLiteral(KNOWLEDGE_BASE_DEMO_FRAGMENT))));
    demoConnector = std::make_unique<core::connection::NodeAgentConnector>(
        core::connection::nodeAgentFilesIn(demoAgent->dataDir()));
    core::async::blockingWait(demoConnector->initialize());
  }
  // Builds a container and a host with a fresh page. A test that opens more than once resets host
  // and then container first, because here the container is replaced while an old host would still
  // be standing on it.
  void open(std::shared_ptr<KnowledgeBaseGateway> gateway, const Look& look = {"zh_light", false, core::i18n::LANGUAGE_ZH_CN},
            std::vector<core::state::Override> more = {}) {
    auto texts = core::async::blockingWait(core::i18n::I18nService::load(look.language));
    std::vector<core::state::Override> overrides{
        knowledgeBaseGatewayProvider.overrideWithValue(std::move(gateway)),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(texts)),
        knowledgeQuickSetupPreferencesProvider.overrideWithValue(offeredBefore()),
    };
    for (auto& o : more) overrides.push_back(std::move(o));
    container = std::make_unique<core::state::ProviderContainer>(std::move(overrides));
    host = std::make_unique<Panel>(RenderFill::contentPanel);
    core::theme::ThemeScope::set(
        host.get(), deskui_testing::defaultTheme(look.dark));
    host->resize(1080, 820);
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout gives the page to the host as its child, so host.reset() deletes it too.
    layout->addWidget(new KnowledgeIndexPage);
    // Attached once the page is in the host and before it is shown, so the page has its providers
    // by its first showing.
    core::state::attachScope(*host, *container);
    host->show();
    // Lets the page's zero timer and the first load of the list run before the test looks at
    // anything.
    runEventsFor(300);
  }
  void save(const QString& name) {
    deskui_testing::savePng(deskui_testing::renderOf(*host, nullptr, 2), QStringLiteral(KNOWLEDGE_BASE_RENDER_DIR), name);
  }
  // The open dialog of that name over the page, as the user sees it.
  void saveDialog(const QString& objectName, const QString& name) {
    QDialog* dialog = nullptr;
    for (auto* top : QApplication::topLevelWidgets()) {
      // A closed dialog may linger among the top-level widgets until it is deleted, so the visible
      // one is taken.
      if (top->objectName() == objectName && top->isVisible()) dialog = qobject_cast<QDialog*>(top);
    }
    ASSERT_NE(dialog, nullptr) << objectName.toStdString();
    // Twice the pixels at a ratio of 2: a dialog of 1000 by 800 gives an image of 2000 by 1600,
    // still painted in the dialog's own coordinates. The fill below is needed because a new QImage
    // starts with undefined pixels.
    QImage image(dialog->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    host->render(&painter);
    // Drawn after the page, so it lies on top. DrawChildren without DrawWindowBackground leaves
    // out the dialog's own background, which would otherwise cover the page just painted.
    dialog->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    deskui_testing::savePng(image, QStringLiteral(KNOWLEDGE_BASE_RENDER_DIR), name);
    // Closes the dialog without accepting it and lets the events run, so the next screen starts
    // from the bare page.
    dialog->done(QDialog::Rejected);
    runEventsFor(150);
  }
  template <class W>
  W* find(const QString& name) const {
    return host->findChild<W*>(name);
  }
  // Opens the delete confirmation of a card from its menu.
  void askToDelete(const QString& id, QLineEdit*& field, QPushButton*& confirm) {
    // The delete action is a child of the card's menu button, so it can be triggered without
    // opening the menu on screen.
    auto* more = find<QWidget>(MCPDebugKeys::knowledgeActions(id));
    ASSERT_NE(more, nullptr);
    auto* action = more->findChild<QAction*>(MCPDebugKeys::knowledgeDeleteAction(id));
    ASSERT_NE(action, nullptr);
    action->trigger();
    runEventsFor(200);
    // Cleared first, so that a failed search leaves null and the checks below catch it. The
    // results go out by reference because a function using ASSERT has to return void.
    field = nullptr;
    confirm = nullptr;
    for (auto* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      if (!field) field = w->findChild<QLineEdit*>(MCPDebugKeys::knowledgeDeleteNameInput(id));
      if (!confirm) confirm = w->findChild<QPushButton*>(MCPDebugKeys::knowledgeDeleteConfirm(id));
    }
    ASSERT_NE(field, nullptr);
    ASSERT_NE(confirm, nullptr);
  }

  // Declared first: the page goes before the connector it reads through.
  std::unique_ptr<core::connection::testing::FakeNodeAgentProcess> demoAgent;
  std::unique_ptr<core::connection::NodeAgentConnector> demoConnector;
  std::unique_ptr<core::state::ProviderContainer> container;
  // Declared last and so destroyed first: the page is gone before the container whose providers it
  // watches.
  std::unique_ptr<Panel> host;
};

// The fixed values are what the tests look for: id "a" gives the name "Base a", which the delete
// tests type, and 7 March gives the card text "3/7 创建".
KnowledgeBase base(const QString& id, QStringList labels = {}) {
  KnowledgeBase kb;
  kb.id = id;
  kb.name = QStringLiteral("Base ") + id;
  kb.labels = std::move(labels);
  kb.createdAt = QDateTime(QDate(2026, 3, 7), QTime(9, 0));
  return kb;
}

TEST_F(KnowledgePage, ShowsEmptyFailedAndLoadedLists) {
  auto gateway = std::make_shared<FakeKnowledgeBaseGateway>();
  open(gateway);
  EXPECT_NE(find<QWidget>("knowledge_list_empty"), nullptr);

  // The failure is used up by the refresh click, so the later click on retry gets the bases set in
  // between.
  gateway->failNext = std::make_exception_ptr(std::runtime_error("down"));
  find<QPushButton>("knowledge_refresh")->click();
  runEventsFor(100);
  auto* retry = find<QPushButton>("knowledge_list_retry");
  ASSERT_NE(retry, nullptr);

  gateway->bases = {base("a", {"1", "2", "3"}), base("b", {"1", "2", "3", "4", "5"})};
  retry->click();
  runEventsFor(200);
  EXPECT_NE(find<QWidget>("knowledge_card_a"), nullptr);
  // Three labels all fit as chips, so there is no counter; five leave 5 - 3 = 2 over.
  EXPECT_EQ(KnowledgeBaseCard::moreLabelsText(3), QString());
  EXPECT_EQ(KnowledgeBaseCard::moreLabelsText(5), "+2");
  // Neither documents nor size: the creation day stands in for the figures.
  bool created = false;
  // Looks through all the card's labels, so the check does not depend on which one carries the
  // date.
  for (auto* label : find<QWidget>("knowledge_card_a")->findChildren<QLabel*>()) created |= label->text() == "3/7 创建";
  EXPECT_TRUE(created);
}

// An edit, a new base and a deletion elsewhere keep the card in focus, its focus and the grid's
// scroll, and the edited card shows its new name and labels.
TEST_F(KnowledgePage, AChangedListKeepsTheFocusedCardAndTheScroll) {
  auto gateway = std::make_shared<FakeKnowledgeBaseGateway>();
  // Enough cards, k0 to k23, to make the grid taller than its viewport; the check that the scroll
  // position is above 0 confirms it.
  for (int n = 0; n < 24; ++n) gateway->bases << base(QStringLiteral("k%1").arg(n));
  open(gateway);
  auto* scroll = find<QScrollArea>("knowledge_list_scroll");
  ASSERT_NE(scroll, nullptr);
  // A QPointer turns null when its widget is destroyed. Looking the card up by name again would
  // also find a remade one, so this pointer is what proves that the same widget was kept.
  QPointer<QWidget> card = find<QWidget>("knowledge_card_k13");
  ASSERT_TRUE(card);
  card->setFocus();
  scroll->ensureWidgetVisible(card);
  runEventsFor(50);
  const int at = scroll->verticalScrollBar()->value();
  ASSERT_GT(at, 0);
  const auto cardTexts = [&card] {
    QStringList texts;
    for (auto* label : card->findChildren<QLabel*>()) {
      // isVisibleTo(card) leaves out labels hidden inside the card, such as unused chips, whatever
      // the state of the widgets around the card.
      if (label->isVisibleTo(card) && !label->text().isEmpty()) texts << label->text();
    }
    return texts;
  };

  // The changes go through the notifier and not through the card's menu, as a change made
  // elsewhere would.
  auto& list = container->read(knowledgeBaseListProvider.notifier());
  KnowledgeBaseChanges edit;
  edit.name = QStringLiteral("Renamed");
  // Four labels show three chips and a counter of 4 - 3 = 1, the "+1" expected below.
  edit.labels = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")};
  (void)core::async::blockingWait(list.updateKnowledgeBase(QStringLiteral("k13"), edit));
  // k20 comes after k13 in the list, so its removal does not move the focused card to another cell
  // and the scroll position can stay exactly the same.
  core::async::blockingWait(list.deleteKnowledgeBase(QStringLiteral("k20")));
  runEventsFor(100);
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
  EXPECT_TRUE(cardTexts().contains(QStringLiteral("Renamed"))) << cardTexts().join(u'|').toStdString();
  EXPECT_TRUE(cardTexts().contains(QStringLiteral("+1")));
  EXPECT_EQ(find<QWidget>("knowledge_card_k20"), nullptr);

  KnowledgeBaseChanges created;
  created.name = QStringLiteral("Fresh");
  const KnowledgeBase fresh = core::async::blockingWait(list.createKnowledgeBase(created));
  runEventsFor(100);
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->hasFocus());
  // The id is chosen on creation, so the card's name is built from the returned base, through the
  // same slug the keys use.
  EXPECT_NE(find<QWidget>(QStringLiteral("knowledge_card_") + MCPDebugKeys::slug(fresh.id)), nullptr);
}

TEST_F(KnowledgePage, DeletesOnlyAfterTheNameIsTyped) {
  auto gateway = std::make_shared<FakeKnowledgeBaseGateway>();
  gateway->bases = {base("a"), base("b")};
  open(gateway);
  // Selects the base that is about to go, to show that deleting it also clears the selection. The
  // page now shows the detail, but the hidden list still has its cards, so the menu can be
  // reached.
  container->read(selectedKnowledgeBaseProvider.notifier()).setState(gateway->bases[0]);
  QLineEdit* field = nullptr;
  QPushButton* confirm = nullptr;
  ASSERT_NO_FATAL_FAILURE(askToDelete("a", field, confirm));
  // The trailing space matters: the name has to match exactly, so "Base a " must leave the button
  // disabled.
  field->setText("Base a ");
  EXPECT_FALSE(confirm->isEnabled());
  field->setText("Base a");
  EXPECT_TRUE(confirm->isEnabled());
  confirm->click();
  runEventsFor(300);
  EXPECT_EQ(gateway->deleted, (QList<QString>{"a"}));
  EXPECT_FALSE(container->read(selectedKnowledgeBaseProvider));
  EXPECT_EQ(find<QWidget>("knowledge_card_a"), nullptr);
  EXPECT_NE(find<QWidget>("knowledge_card_b"), nullptr);
}

TEST_F(KnowledgePage, AFailedDeleteSaysSoAndTheBaseStaysListed) {
  vantrel::client::common::Error refused;
  refused.set_code(vantrel::client::common::ERROR_CODE_INTERNAL_ERROR);
  struct Case {
    const char* name;
    std::exception_ptr failure;
  };
  // Two failures of the call itself and one error code carried in an answer, turned into public
  // failures by their two converters.
  const Case cases[] = {
      {"unavailable", std::make_exception_ptr(core::services::grpcPublicFailureFromError(
                          grpc::Status(grpc::StatusCode::UNAVAILABLE, "down")))},
      {"past its deadline", std::make_exception_ptr(core::services::grpcPublicFailureFromError(
                                grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "late")))},
      {"bad answer", std::make_exception_ptr(core::services::commonPublicFailureFromError(refused))},
  };
  for (const auto& c : cases) {
    // Names the case in the failure output, which would otherwise not tell which round of the loop
    // broke.
    SCOPED_TRACE(c.name);
    auto gateway = std::make_shared<FakeKnowledgeBaseGateway>();
    gateway->bases = {base("a"), base("b")};
    open(gateway);
    container->read(selectedKnowledgeBaseProvider.notifier()).setState(gateway->bases[0]);
    QLineEdit* field = nullptr;
    QPushButton* confirm = nullptr;
    ASSERT_NO_FATAL_FAILURE(askToDelete("a", field, confirm));
    field->setText("Base a");
    // Set just before the confirming click, so that neither the loading of the list nor the
    // opening of the dialog uses it up.
    gateway->failNext = c.failure;
    confirm->click();
    runEventsFor(300);
    EXPECT_TRUE(gateway->deleted.isEmpty());
    EXPECT_NE(find<QWidget>("knowledge_card_a"), nullptr);
    // A new container per case starts with its own feedback, so a message found here comes from
    // this case and not from the one before.
    const auto said = container->read(core::feedback::appFeedbackProvider);
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(said->severity, core::feedback::AppFeedbackSeverity::error);
    EXPECT_TRUE(said->message.contains(QStringLiteral("Base a"))) << said->message.toStdString();
    // The page goes first, then the container it watches; the next open() needs both gone.
    host.reset();
    container.reset();
  }
}

TEST_F(KnowledgePage, RendersTheDemoListInEveryLook) {
  ASSERT_NO_FATAL_FAILURE(startDemoAgent());
  auto& connector = *demoConnector;
  for (const auto& look : kLooks) {
    open(std::make_shared<AgentGateway>(connector), look);
    // These answers come from another process, so the list gets more time than with the in-memory
    // fake.
    runEventsFor(400);
    ASSERT_NE(find<QWidget>(QStringLiteral("knowledge_card_") + MCPDebugKeys::slug("kb-demo")), nullptr) << look.suffix;
    save(QStringLiteral("knowledge_list_") + QLatin1String(look.suffix));
    host.reset();
    container.reset();
  }
}

TEST_F(KnowledgePage, RendersTheScreensInEveryLook) {
  ASSERT_NO_FATAL_FAILURE(startDemoAgent());
  auto& connector = *demoConnector;
  QTemporaryDir folder;
  // Chinese and Latin names with different endings, for the import list to show. The content is
  // 4096 filler bytes, not a real document of that type.
  for (const char* name : {"季度复盘.pptx", "产品需求说明书 v3.pdf", "Architecture notes.md", "评审纪要.docx", "budget-2027.xlsx"}) {
    QFile file(folder.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
  }
  for (const auto& look : kLooks) {
    // The further gateways use the same connector as the list, so the file pool, import, conflict
    // and directory screens also get their answers from the demo agent.
    open(std::make_shared<AgentGateway>(connector), look,
         {kbFileGatewayProvider.overrideWithValue(std::shared_ptr<KBFileGateway>(std::make_shared<KBFileGrpcService>(connector))),
          kbIngestGatewayProvider.overrideWithValue(
              std::shared_ptr<KBIngestGateway>(std::make_shared<KBIngestGrpcService>(connector))),
          analysisResultConflictGatewayProvider.overrideWithValue(
              std::shared_ptr<AnalysisResultConflictGateway>(std::make_shared<KBConflictGrpcService>(connector))),
          kbDirectoryWatchGatewayProvider.overrideWithValue(
              std::shared_ptr<KBDirectoryWatchGateway>(std::make_shared<KBDirectoryWatchGrpcService>(connector))),
          kbConstantsGatewayProvider.overrideWithValue(
              std::shared_ptr<KBConstantsGateway>(std::make_shared<KBConstantsGrpcService>(connector)))});
    runEventsFor(300);
    // The first click on this segment is what builds the file pool widget, so its loading starts
    // here and needs the wait that follows.
    find<QPushButton>("knowledge_view_file_pool")->click();
    runEventsFor(400);
    save(QStringLiteral("knowledge_file_pool_") + QLatin1String(look.suffix));
    find<QPushButton>("knowledge_view_bases")->click();
    // Holds no value unless the list has loaded, so the check stops the test before first() is
    // called on nothing.
    const auto bases = container->read(knowledgeBaseListProvider).valueOrNone();
    ASSERT_TRUE(bases && !bases->isEmpty()) << look.suffix;
    container->read(selectedKnowledgeBaseProvider.notifier()).setState(bases->first());
    // The provider is keyed by the base's id, so the batch is active for the base just selected
    // and for no other.
    container->read(activeIngestBatchIdProvider(bases->first().id).notifier()).setState(QStringLiteral("batch-0415"));
    runEventsFor(900);
    auto* detail = find<KnowledgeBaseDetailWidget>("knowledge_base_detail");
    ASSERT_NE(detail, nullptr) << look.suffix;
    // Not required: if the detail has no such button, the picture is taken as it stands.
    if (auto* toggle = find<QPushButton>("knowledge-ingest-expand")) toggle->click();
    runEventsFor(150);
    save(QStringLiteral("knowledge_detail_") + QLatin1String(look.suffix));

    detail->openImport();
    runEventsFor(400);
    for (auto* top : QApplication::topLevelWidgets()) {
      // The import dialog sits inside another top-level widget, so it is searched for as a child;
      // the picture below is taken of the outer frame by its own name.
      if (auto* dialog = top->findChild<KBImportDialog*>(QStringLiteral("kb_import_dialog"))) {
        core::async::blockingWait(dialog->scanPathsToList({folder.path()}));
      }
    }
    runEventsFor(200);
    saveDialog(QStringLiteral("kb_import_dialog_frame"), QStringLiteral("knowledge_import_") + QLatin1String(look.suffix));
    // saveDialog() has closed the import dialog by now. If it finds no dialog it fails the test
    // but returns here, so the remaining screens are still drawn.
    detail->openConflicts();
    runEventsFor(500);
    saveDialog(QStringLiteral("kb_analysis_conflicts_dialog"), QStringLiteral("knowledge_conflicts_") + QLatin1String(look.suffix));
    detail->openEdit();
    runEventsFor(300);
    saveDialog(QStringLiteral("knowledge_base_form_dialog"), QStringLiteral("knowledge_form_") + QLatin1String(look.suffix));
    detail->openDirectorySync();
    runEventsFor(500);
    saveDialog(QStringLiteral("kb_directory_sync_dialog_frame"), QStringLiteral("knowledge_sync_") + QLatin1String(look.suffix));
    // Both file pictures depend on this tile; without it they are left out and the loop goes on.
    if (auto* tile = host->findChild<QWidget*>(QStringLiteral("kb_file_tile_fr-1"))) {
      QTest::mouseClick(tile, Qt::LeftButton);
      runEventsFor(600);
      saveDialog(QStringLiteral("kb_file_detail_dialog"), QStringLiteral("knowledge_file_detail_") + QLatin1String(look.suffix));
      // Filled by hand with the id and the name; the other fields keep their defaults.
      KBFile file;
      file.fileRecordId = QStringLiteral("fr-1");
      file.fileName = QString::fromUtf8("产品需求说明书 v3.pdf");
      (void)showKBChunkViewerDialog(detail, bases->first().id, file, 1);
      runEventsFor(500);
      saveDialog(QStringLiteral("kb_chunk_viewer_dialog"), QStringLiteral("knowledge_chunks_") + QLatin1String(look.suffix));
    }
    host.reset();
    container.reset();
    // Lets deferred deletions and late callbacks of this look run out before the next page is
    // built.
    runEventsFor(100);
  }
}

}  // namespace
}  // namespace features::knowledge_base

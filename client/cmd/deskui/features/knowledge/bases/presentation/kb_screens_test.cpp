// The knowledge base screens against fake gateways: the page and its detail view, the form, the
// import with its consent, the file list and the file pool.
#include "features/knowledge/bases/presentation/analysis_conflicts_dialog.h"
#include "features/knowledge/bases/presentation/ingest_timeline_banner.h"
#include "features/knowledge/bases/presentation/kb_file_list_widget.h"
#include "features/knowledge/bases/presentation/kb_file_records_widget.h"
#include "features/knowledge/bases/presentation/kb_import_dialog.h"
#include "features/knowledge/bases/presentation/knowledge_base_detail_widget.h"
#include "features/knowledge/bases/presentation/knowledge_base_form_dialog.h"
#include "features/knowledge/bases/presentation/knowledge_index_page.h"
#include "features/knowledge/bases/presentation/knowledge_quick_setup_dialog.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/knowledge/bases/domain/knowledge_base_providers.h"
#include "features/knowledge/bases/domain/knowledge_quick_setup.h"
#include "features/knowledge/bases/testing/fake_kb_file_gateway.h"
#include "features/knowledge/bases/testing/fake_kb_ingest_gateway.h"
#include "features/knowledge/bases/testing/fake_knowledge_base_gateway.h"
#include "features/knowledge/bases/testing/kb_screen_support.h"
#include "testing/typed_file_pick.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

using testing::anywhere;
using testing::closeDialogs;
using testing::spinFor;

using testing::FakeKBFileGateway;
using testing::FakeKBIngestGateway;
using testing::FakeKnowledgeBaseGateway;
using testing::fileNamed;

// The name follows from the id, so "a" becomes "Base a", and the creation time is fixed to keep
// runs alike. The document count stays at its default, which lets a test recognise a count that
// came from elsewhere.
KnowledgeBase base(const QString& id) {
  KnowledgeBase kb;
  kb.id = id;
  kb.name = QStringLiteral("Base ") + id;
  kb.createdAt = QDateTime(QDate(2026, 3, 7), QTime(9, 0));
  return kb;
}

// Fixture for the screens: a themed host window, a provider container whose gateways are fakes,
// and helpers to show and find widgets. The fakes are shared pointers held by the fixture, so a
// test can script them before a widget reads them and inspect the recorded calls afterwards. They
// outlive a container that a test replaces with its own.
class KnowledgeScreens : public ::testing::Test {
 protected:
  // Some tests call this again by hand to get a new host and container in the middle of a loop.
  // The list of bases is reset to a and b here, but the fake gateways themselves and what they
  // recorded carry over.
  void SetUp() override {
    bases->bases = {base("a"), base("b")};
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        knowledgeBaseGatewayProvider.overrideWithValue(std::static_pointer_cast<KnowledgeBaseGateway>(bases)),
        kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<KBFileGateway>(files)),
        kbIngestGatewayProvider.overrideWithValue(std::static_pointer_cast<KBIngestGateway>(ingest)),
        knowledgeQuickSetupPreferencesProvider.overrideWithValue(std::make_shared<KnowledgeQuickSetupPreferences>(prefs)),
    });
    // With offerShown true the quick set-up counts as already offered, so its dialog does not open
    // over the page under test. KnowledgeFirstVisit sets it to false before this line runs.
    prefs.setBool(kKnowledgeQuickSetupPromptKey, offerShown);
    // importPickers() returns a reference to one shared object that tests overwrite. The copy is
    // put back in TearDown, otherwise a scripted scan would reach the next test.
    savedPickers = importPickers();
    host = std::make_unique<QWidget>();
    core::theme::ThemeScope::set(host.get(), std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::lightThemeFor(
                                                 core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)));
    host->resize(1080, 820);
    layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    core::state::attachScope(*host, *container);
  }
  // Dialogs go first, then the host with its widgets, and the container last, because the widgets
  // read their providers from it.
  void TearDown() override {
    closeDialogs();
    importPickers() = savedPickers;
    host.reset();
    container.reset();
  }
  template <class W>
  W* put(W* widget) {
    // Adding the widget to the layout makes the host its parent and owner, so tests create widgets
    // with a bare new. The wait afterwards runs the event loop so that first loads from the fakes
    // have answered before the test looks.
    layout->addWidget(widget);
    host->show();
    spinFor(150);
    return widget;
  }
  template <class W>
  W* find(const QString& name) const {
    // The search covers the host's children and yields null when nothing matches. Buttons of
    // dialogs that open in their own window are looked up with anywhere instead.
    return host->findChild<W*>(name);
  }
  [[nodiscard]] std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return container->read(core::feedback::appFeedbackProvider);
  }

  core::persistence::PreferencesStore prefs;
  ImportPickers savedPickers;
  bool offerShown = true;
  std::shared_ptr<FakeKnowledgeBaseGateway> bases = std::make_shared<FakeKnowledgeBaseGateway>();
  std::shared_ptr<FakeKBFileGateway> files = std::make_shared<FakeKBFileGateway>();
  std::shared_ptr<FakeKBIngestGateway> ingest = std::make_shared<FakeKBIngestGateway>();
  std::unique_ptr<core::state::ProviderContainer> container;
  std::unique_ptr<QWidget> host;
  QVBoxLayout* layout = nullptr;
};

// The page must treat the selected base as the switch between its two forms. Going back clears the
// selection provider and removes the detail widget altogether, while the create button of the
// header is merely hidden and shown again.
TEST_F(KnowledgeScreens, SelectionSwitchesThePageToTheDetailAndBack) {
  auto* page = put(new KnowledgeIndexPage);
  // Visiting the file pool first checks that the cards still take a click after the view was
  // changed and changed back.
  page->setView(KnowledgeIndexPage::View::filePool);
  page->setView(KnowledgeIndexPage::View::knowledgeBases);
  auto* card = find<QWidget>("knowledge_card_a");
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card, Qt::LeftButton);
  spinFor(150);
  ASSERT_NE(find<KnowledgeBaseDetailWidget>("knowledge_base_detail"), nullptr);
  EXPECT_FALSE(find<QPushButton>("knowledge_create_header")->isVisible());
  EXPECT_FALSE(find<QWidget>("knowledge_guide")->isVisible());
  find<QToolButton>("kb_detail_back")->click();
  spinFor(150);
  EXPECT_FALSE(container->read(selectedKnowledgeBaseProvider));
  EXPECT_EQ(find<KnowledgeBaseDetailWidget>("knowledge_base_detail"), nullptr);
  EXPECT_TRUE(find<QPushButton>("knowledge_create_header")->isVisible());
  EXPECT_EQ(page->view(), KnowledgeIndexPage::View::knowledgeBases);
}

// A node agent that stamps what it stores (its own count) and answers an edit when the test says.
class StampingBases final : public KnowledgeBaseGateway {
 public:
  explicit StampingBases(std::shared_ptr<FakeKnowledgeBaseGateway> inner) : inner_(std::move(inner)) {}
  QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases() override { return inner_->listKnowledgeBases(); }
  QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseChanges v) override {
    return inner_->createKnowledgeBase(std::move(v));
  }
  // The order matters: the change is stored first, the answer is stamped next, and the hold comes
  // last. While a test holds the answer, the inner fake already has the new name. The count of 7
  // exists in the answer alone, so whoever shows 7 took the node agent's answer and whoever does
  // not kept its own copy.
  QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseChanges v) override {
    auto stored = co_await inner_->updateKnowledgeBase(std::move(id), std::move(v));
    stored.documentCount = 7;
    if (hold) co_await hold->wait();
    co_return stored;
  }
  QCoro::Task<void> deleteKnowledgeBase(QString id) override { return inner_->deleteKnowledgeBase(std::move(id)); }
  // Null lets an update answer at once. The hold is looked at after the inner update finished, so
  // a test has to set it before it starts the save.
  std::shared_ptr<core::async::Completer<>> hold;

 private:
  std::shared_ptr<FakeKnowledgeBaseGateway> inner_;
};

// After an edit the detail shows the base it showed with the form's values (the list holds the
// node agent's answer), and the next edit starts from it; an answer that comes after another base
// was picked leaves that pick.
TEST_F(KnowledgeScreens, AnEditedBaseShowsTheFormsValuesAndAPickMadeMeanwhileStays) {
  auto node = std::make_shared<StampingBases>(bases);
  // SetUp's container knows the plain fake, so a second one is built around the stamping gateway.
  // The host has to be attached to it before the page is created, since the page's widgets find
  // their providers through the host.
  container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
      knowledgeBaseGatewayProvider.overrideWithValue(std::static_pointer_cast<KnowledgeBaseGateway>(node)),
      kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<KBFileGateway>(files)),
      kbIngestGatewayProvider.overrideWithValue(std::static_pointer_cast<KBIngestGateway>(ingest)),
      knowledgeQuickSetupPreferencesProvider.overrideWithValue(std::make_shared<KnowledgeQuickSetupPreferences>(prefs)),
  });
  core::state::attachScope(*host, *container);
  put(new KnowledgeIndexPage);
  // The coroutine lambda captures nothing and gets the fixture as an argument. Parameters are
  // copied into the coroutine frame and last across each co_await, whereas captures live in the
  // lambda object.
  const auto edit = core::async::bindFrame(
      [](auto* self, QString name) -> QCoro::Task<void> {
        auto* detail = self->template find<KnowledgeBaseDetailWidget>("knowledge_base_detail");
        // An ASSERT macro contains a plain return, which a coroutine may not have. Hence the pair
        // of an EXPECT and an explicit co_return.
        EXPECT_NE(detail, nullptr);
        if (detail == nullptr) co_return;
        detail->openEdit();
        spinFor(100);
        KnowledgeBaseFormDialog* form = nullptr;
        // The form opens in a window of its own, outside the host, so it is searched for among all
        // top-level widgets and the first one found is taken.
        for (auto* top : QApplication::topLevelWidgets()) {
          if (!form) form = top->findChild<KnowledgeBaseFormDialog*>();
        }
        EXPECT_NE(form, nullptr);
        if (form == nullptr) co_return;
        form->findChild<QLineEdit*>(QStringLiteral("knowledge_base_form_name"))->setText(name);
        co_await form->save();
      },
      this);
  auto& selected = container->read(selectedKnowledgeBaseProvider.notifier());
  selected.setState(bases->bases[0]);
  spinFor(150);
  core::async::blockingWait(edit(QStringLiteral("Renamed")));
  spinFor(150);
  ASSERT_TRUE(selected.state());
  EXPECT_EQ(selected.state()->name, QStringLiteral("Renamed"));
  EXPECT_EQ(selected.state()->documentCount, bases->bases[0].documentCount);  // the form's copy, not the answer
  const auto listed = container->read(knowledgeBaseListProvider).requireValue();
  ASSERT_FALSE(listed.isEmpty());
  // The list took the stamped answer, so it shows 7 where the selection above still has the count
  // the base had before the edit.
  EXPECT_EQ(listed[0].documentCount, 7);
  // The next edit takes the first form it finds among the windows, so no earlier one may be left
  // open.
  closeDialogs();

  // The second save runs up to this hold and stops there. The selection then moves from a to b
  // before the answer is let go, which is the case where a late answer could pull the page back to
  // a.
  node->hold = std::make_shared<core::async::Completer<>>();
  auto saving = edit(QStringLiteral("Renamed again"));
  spinFor(50);
  selected.setState(bases->bases[1]);
  spinFor(100);
  node->hold->complete();
  core::async::blockingWait(saving);
  spinFor(150);
  ASSERT_TRUE(selected.state());
  EXPECT_EQ(selected.state()->id, QStringLiteral("b"));
  // The edit itself is not lost: base a was stored before the hold, although the page had moved on
  // to b by the time the answer came.
  EXPECT_EQ(bases->bases[0].name, QStringLiteral("Renamed again"));
}

// UNAUTHENTICATED must lead to the access block. The failure is set before the page is built, so
// it hits the first listing, and the retry then gets the ordinary list with its cards.
TEST_F(KnowledgeScreens, AListWithoutAccessIsBlockedAndItsRetryReadsAgain) {
  bases->failNext = std::make_exception_ptr(core::services::GrpcStatusError(grpc::UNAUTHENTICATED, ""));
  put(new KnowledgeIndexPage);
  ASSERT_NE(find<QWidget>("knowledge_list_access_block"), nullptr);
  const int before = bases->listCalls;
  // The block's buttons are not looked up by name, so each one is clicked. That may cause more
  // than one reading, which is why the count is compared with greater-than rather than with an
  // exact number.
  for (auto* button : find<QWidget>("knowledge_list_access_block")->findChildren<QPushButton*>()) button->click();
  spinFor(150);
  EXPECT_GT(bases->listCalls, before);
  EXPECT_NE(find<QWidget>("knowledge_card_a"), nullptr);
}

// The counts are traced exactly: opening the pool reads once, and two presses of refresh bring the
// token to 2 and the readings to 3. A cached answer would leave the count behind.
TEST_F(KnowledgeScreens, TheFilePoolReloadsOnEveryRefresh) {
  auto* page = put(new KnowledgeIndexPage);
  find<QPushButton>("knowledge_view_file_pool")->click();
  spinFor(150);
  EXPECT_FALSE(find<QPushButton>("knowledge_create_header")->isVisible());
  EXPECT_EQ(files->recordCalls, 1);
  find<QPushButton>("knowledge_refresh")->click();
  spinFor(100);
  find<QPushButton>("knowledge_refresh")->click();
  spinFor(100);
  EXPECT_EQ(page->filePoolRefreshToken(), 2);
  EXPECT_EQ(files->recordCalls, 3);
  // The search waits for a pause in typing, then starts from the first page with the trimmed text.
  auto* search = find<QLineEdit>("kb_file_records_search");
  // Five key presses, two of them spaces, must end in one single query. The 500 ms wait covers the
  // typing pause, the count goes from 3 to 4 and not to 8, and the text sent is "pdf" without its
  // spaces.
  QTest::keyClicks(search, " pdf ");
  spinFor(500);
  EXPECT_EQ(files->recordCalls, 4);
  EXPECT_EQ(files->recordQueries.last(), "pdf");
}

TEST_F(KnowledgeScreens, DetailShowsHealthAndFollowsTheBatchInPlace) {
  FileListResult listing;
  listing.files = {fileNamed("f1", FileProcessingStatus::pending), fileNamed("f2")};
  listing.files[0].processingSummary.ocrPagesTotal = 3;
  listing.stats.totalCount = 2;
  // No failure count is set here, yet the failed chip has to appear and explain itself in its tool
  // tip, because the state of the tasks is unknown. The cancelled chip stays away under the same
  // listing.
  listing.stats.taskStatusAvailable = false;
  files->pages = {listing};
  // A batch without counts or files comes first, so the row of f1 still shows the status from the
  // listing. The later tick must then override it.
  ingest->progress.add(IngestBatchProgress{});
  container->read(activeIngestBatchIdProvider("a").notifier()).setState(QStringLiteral("batch-1"));
  put(new KnowledgeBaseDetailWidget(base("a")));
  spinFor(150);
  auto* failed = find<QWidget>("kb_health_failed");
  ASSERT_NE(failed, nullptr);
  EXPECT_FALSE(failed->toolTip().isEmpty());
  EXPECT_EQ(find<QWidget>("kb_health_cancelled"), nullptr);
  auto* tile = find<KBFileTile>("kb_file_tile_f1");
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->rowState().status, FileProcessingStatus::pending);

  IngestBatchProgress progress;
  progress.processingCount = 1;
  progress.completedCount = 1;
  progress.progressPercent = 50;
  // The live stage is matched to the row by the file id f1. The percentage of 40 becomes a
  // fraction of 0.4 in the row state, compared with a tolerance because it is a floating-point
  // value.
  progress.activeFiles = {ActiveFileStatus{"f1", "f1.pdf", IngestStatus::embedding, {}, {}, 40}};
  ingest->progress.add(progress);
  spinFor(150);
  // The same row, now showing the live stage.
  EXPECT_EQ(find<KBFileTile>("kb_file_tile_f1"), tile);
  EXPECT_EQ(tile->rowState().statusName, "embedding");
  EXPECT_NEAR(tile->rowState().progress, 0.4, 1e-9);
  EXPECT_NE(find<QWidget>("knowledge-ingest-progress"), nullptr);
}

// A reload of the listing sets the health on the same chips (one comes, one goes) and leaves the
// focus, the header's controls, the file list and its scroll position where they were.
TEST_F(KnowledgeScreens, DetailKeepsItsControlsWhileTheListingReloads) {
  FileListResult listing;
  // Thirty rows are needed to make the list scroll by more than 40 pixels. The number is padded to
  // two digits, giving f00 to f29, so that order by name and order by number agree.
  for (int i = 0; i < 30; ++i) listing.files.append(fileNamed(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'))));
  listing.stats.totalCount = 30;
  listing.stats.cancelledCount = 2;
  files->pages = {listing};
  put(new KnowledgeBaseDetailWidget(base("a")));
  // QPointer turns null when its widget is deleted. A reload that rebuilt the header would
  // therefore show up in the checks below instead of leaving pointers to freed memory.
  QPointer<QWidget> total = find<QWidget>("kb_health_total");
  QPointer<QWidget> cancelled = find<QWidget>("kb_health_cancelled");
  QPointer<QPushButton> refresh = find<QPushButton>("kb_detail_refresh");
  QPointer<QPushButton> edit = find<QPushButton>("kb_detail_edit");
  QPointer<KBFileListWidget> list = find<KBFileListWidget>("kb_file_list");
  ASSERT_TRUE(total && cancelled && refresh && edit && list);
  auto* scroll = list->findChild<QScrollArea*>("kb_file_scroll");
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 40);
  scroll->verticalScrollBar()->setValue(40);
  // A widget has the keyboard focus only inside the active window, so the host is activated before
  // the focus is set.
  host->activateWindow();
  refresh->setFocus();
  ASSERT_TRUE(refresh->hasFocus());

  listing.stats.totalCount = 31;
  // The count falls from 2 to 0 while the total rises from 30 to 31: one chip has to go and
  // another has to change its text in place, both within the same reload.
  listing.stats.cancelledCount = 0;
  files->pages = {listing};
  refresh->click();
  spinFor(300);
  ASSERT_TRUE(total && refresh && edit && list);
  EXPECT_EQ(find<QWidget>("kb_health_total"), total.data());
  EXPECT_EQ(total->accessibleName(), QString::fromUtf8("总数 31"));
  spinFor(50);
  EXPECT_FALSE(cancelled) << "a count that went takes its chip along";
  EXPECT_EQ(find<KBFileListWidget>("kb_file_list"), list.data());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
  EXPECT_EQ(QApplication::focusWidget(), refresh.data());

  // The chip deleted above comes back as a new widget, so its position has to be found again
  // rather than appended at the end.
  listing.stats.cancelledCount = 1;
  files->pages = {listing};
  refresh->click();
  spinFor(300);
  auto* back = find<QWidget>("kb_health_cancelled");
  ASSERT_NE(back, nullptr);
  // In its place among the chips: after the repairs, before the text index.
  auto* chips = find<QWidget>("kb_health_chips")->layout();
  QStringList order;
  for (int i = 0; i < chips->count(); ++i) {
    // Hidden chips may still sit in the layout, so the order is taken from those visible to the
    // host. The counts of the chips that do not show play no part.
    if (auto* chip = chips->itemAt(i)->widget(); chip != nullptr && chip->isVisibleTo(host.get())) order << chip->objectName();
  }
  EXPECT_EQ(order.indexOf("kb_health_cancelled"), order.indexOf("kb_health_repair_required") + 1) << order.join(' ').toStdString();
  EXPECT_EQ(QApplication::focusWidget(), refresh.data());
}

// A running batch is cancelled by its id, after a confirmation, and the answer says what
// happened. An import started before this session has no known id: nothing is offered for it,
// since the node agent would have to guess the batch.
TEST_F(KnowledgeScreens, ARunningBatchIsCancelledByItsIdAfterAConfirmation) {
  // The scripted answer says 2 tasks, while the progress below has 2 pending and 1 processing. The
  // message at the end must take its number from the answer, so 2 and not 3.
  ingest->cancelAnswer = CancelIngestBatchResult{CancelIngestBatchOutcome::cancelled, 2, false};
  put(new KnowledgeBaseDetailWidget(base("a")));
  IngestBatchProgress running;
  running.pendingCount = 2;
  running.processingCount = 1;
  ingest->progress.add(running);
  spinFor(100);
  EXPECT_EQ(find<QLabel>("kb_ingest_title")->text(), QString::fromUtf8("文档导入处理中"));
  auto* cancel = find<QPushButton>("knowledge-ingest-cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(cancel->isVisibleTo(host.get())) << "offered without a batch id";
  // click() works on a hidden button as long as it is enabled, so the press goes through to its
  // handler. Even then, without a batch id, no confirmation may open and no cancel may be sent.
  cancel->click();
  spinFor(100);
  EXPECT_EQ(anywhere<QPushButton>("knowledge-ingest-cancel-confirm"), nullptr);
  EXPECT_TRUE(ingest->cancels.isEmpty());

  container->read(activeIngestBatchIdProvider("a").notifier()).setState(QStringLiteral("batch-1"));
  // The same tick is sent once more after the id became known. The counts are unchanged, so the
  // button appears because of the id alone.
  ingest->progress.add(running);
  spinFor(100);
  cancel = find<QPushButton>("knowledge-ingest-cancel");
  ASSERT_TRUE(cancel->isVisibleTo(host.get()));
  cancel->click();
  spinFor(100);
  EXPECT_TRUE(ingest->cancels.isEmpty()) << "cancelled before the user confirmed";
  auto* confirm = anywhere<QPushButton>("knowledge-ingest-cancel-confirm");
  ASSERT_NE(confirm, nullptr);
  // A default button would take the Enter key, and a stray key press would then cancel the whole
  // batch.
  EXPECT_FALSE(confirm->isDefault());
  confirm->click();
  spinFor(150);
  ASSERT_EQ(ingest->cancels.size(), 1);
  // The batch id comes first in the recorded pair and the knowledge base id second. Both are
  // strings, so swapping them would compile without a word.
  EXPECT_EQ(ingest->cancels[0], (std::pair<QString, QString>{QStringLiteral("batch-1"), QStringLiteral("a")}));
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_EQ(lastFeedback()->message, QString::fromUtf8("已取消 2 个任务"));

  // Finished batches: the title tells how they ended, and nothing is left to cancel.
  IngestBatchProgress cancelled;
  cancelled.cancelledCount = 3;
  ingest->progress.add(cancelled);
  spinFor(100);
  EXPECT_EQ(find<QLabel>("kb_ingest_title")->text(), QString::fromUtf8("文档导入已取消"));
  EXPECT_FALSE(find<QPushButton>("knowledge-ingest-cancel")->isVisibleTo(host.get()));
}

// Each tick of a running import is set on the card that shows: the open file details keep
// showing the latest files on their own entries, and the focused toggle keeps the focus.
TEST_F(KnowledgeScreens, TheProgressCardFollowsTheTicksInPlace) {
  put(new KnowledgeBaseDetailWidget(base("a")));
  // Short maker of one active file: the id also gives the file name, so "f1" becomes "f1.pdf". The
  // two empty braces leave the fields between status and percentage at their defaults.
  const auto file = [](const char* id, IngestStatus status, double percent) {
    return ActiveFileStatus{id, QString::fromLatin1(id) + ".pdf", status, {}, {}, percent};
  };
  IngestBatchProgress tick;
  tick.pendingCount = 1;
  tick.processingCount = 2;
  tick.progressPercent = 20;
  // A percentage of 250 lies out of range on purpose: the bar must stop at its maximum. f2 is
  // still pending and must show a resting dot beside the turning one of f1.
  tick.activeFiles = {file("f1", IngestStatus::scanning, 250), file("f2", IngestStatus::pending, 0)};
  ingest->progress.add(tick);
  spinFor(100);
  QPointer<IngestTimelineCard> card = find<IngestTimelineCard>("knowledge-ingest-progress");
  QPointer<QPushButton> toggle = find<QPushButton>("knowledge-ingest-expand");
  ASSERT_TRUE(card && toggle);
  EXPECT_EQ(toggle->text(), QString::fromUtf8("查看 2 个文件详情"));
  host->activateWindow();
  toggle->setFocus();
  toggle->click();
  spinFor(50);
  ASSERT_TRUE(card->expanded());
  // The entry of f1 is held through the next tick. Finding the same object again proves that
  // entries are updated by file id and not built anew.
  QPointer<FileTimelineEntry> scanning = card->files()->entry("f1");
  ASSERT_TRUE(scanning);
  EXPECT_TRUE(scanning->dot()->turns()) << "a progress circle while the file is worked on";
  EXPECT_EQ(scanning->bar()->value(), scanning->bar()->maximum()) << "250 % is a full bar";
  EXPECT_FALSE(card->files()->entry("f2")->dot()->turns());

  // f2 now carries both a reason code and the raw message. The label shows the translated reason,
  // and the raw text "bad password" is kept for the tool tip.
  auto failed = file("f2", IngestStatus::failed, 0);
  failed.documentFailureReason = DocumentFailureReason::encryptedFile;
  failed.errorMessage = "bad password";
  tick.progressPercent = 60;
  // This tick covers the three kinds of change at once: f1 completes and loses its bar, f2 fails,
  // and f3 is new. The card must end with 3 entries.
  tick.activeFiles = {file("f1", IngestStatus::completed, 100), failed, file("f3", IngestStatus::embedding, 10)};
  ingest->progress.add(tick);
  spinFor(100);
  ASSERT_TRUE(card && toggle && scanning);
  EXPECT_EQ(find<IngestTimelineCard>("knowledge-ingest-progress"), card.data());
  EXPECT_EQ(QApplication::focusWidget(), toggle.data());
  EXPECT_TRUE(card->expanded());
  EXPECT_EQ(toggle->text(), QString::fromUtf8("收起文件详情"));
  EXPECT_EQ(find<QLabel>("kb_ingest_percent")->text(), "60%");
  ASSERT_EQ(card->files()->count(), 3);
  EXPECT_EQ(card->files()->entry("f1"), scanning.data());
  EXPECT_FALSE(scanning->bar()->isVisibleTo(scanning)) << "a completed file shows no bar";
  auto* reason = card->files()->entry("f2")->failure();
  EXPECT_EQ(reason->text(), QString::fromUtf8("文件已加密，请先解除密码"));
  EXPECT_EQ(reason->toolTip(), "bad password");

  // Closed and opened again, the details show the files of the latest tick.
  toggle->click();
  // The tick arrives while the details are closed and names f4 alone. After reopening there must
  // be exactly one entry, so f1 to f3 may not linger from the earlier opening.
  tick.activeFiles = {file("f4", IngestStatus::indexing, 80)};
  ingest->progress.add(tick);
  spinFor(100);
  toggle->click();
  spinFor(50);
  ASSERT_EQ(card->files()->count(), 1);
  EXPECT_NE(card->files()->entry("f4"), nullptr);

  // Only failures left: no pipeline, no cancel.
  IngestBatchProgress done;
  // Nothing is pending or processing any more, so there is no stage to draw and nothing to cancel.
  // The card itself stays, because the failures still have to be read.
  done.failedCount = 2;
  done.activeFiles = {failed};
  ingest->progress.add(done);
  spinFor(100);
  EXPECT_FALSE(find<QWidget>("kb_ingest_pipeline")->isVisibleTo(card));
  EXPECT_FALSE(find<QWidget>("knowledge-ingest-cancel")->isVisibleTo(card));
  EXPECT_EQ(find<QLabel>("kb_ingest_title")->text(), QString::fromUtf8("文档导入部分失败"));
  // A batch that only completed takes the card away; the next one starts collapsed.
  const auto restart = [&](const IngestBatchProgress& value) {
    // Invalidating the provider drops the last progress, so the next value counts as the start of
    // another batch. The short wait in between lets the card subscribe again before the value is
    // added.
    container->invalidate(ingestProgressProvider("a"));
    spinFor(50);
    ingest->progress.add(value);
    spinFor(100);
  };
  // Three completed files and no failure leave nothing to tell, so the card hides. It is hidden
  // rather than deleted: the same pointer is checked again after the next restart.
  restart(IngestBatchProgress{.completedCount = 3});
  EXPECT_FALSE(card->isVisibleTo(host.get()));
  restart(tick);
  spinFor(100);
  EXPECT_TRUE(card->isVisibleTo(host.get()));
  // The details were open when the card went away. A new batch must not inherit that state from
  // the one before.
  EXPECT_FALSE(card->expanded());
}

// Answers the conflicts as they are now; a decision takes its conflict away.
class ScriptedConflicts final : public AnalysisResultConflictGateway {
 public:
  QCoro::Task<AnalysisResultConflictPage> listAnalysisResultConflicts(QString) override {
    // The page takes a copy of the list as it stands at the call, with its size as the total, so a
    // reload after a decision sees one conflict less.
    AnalysisResultConflictPage page{conflicts, static_cast<int>(conflicts.size())};
    co_return page;
  }
  QCoro::Task<void> updateAnalysisResultConflictCandidate(AnalysisResultConflictCandidateAction, AnalysisResultConflictCandidate,
                                                          QString resultKey, QString) override {
    // The action is not looked at: whichever decision arrives removes the conflict with that
    // result key, which is enough to drive a reload.
    conflicts.removeIf([&](const AnalysisResultConflictSummary& c) { return c.resultKey == resultKey; });
    co_return;
  }
  QList<AnalysisResultConflictSummary> conflicts;
};

// A decision reloads the page: the other conflicts keep their widgets and the focus stays.
TEST_F(KnowledgeScreens, ADecisionOnAConflictKeepsTheOthersInPlace) {
  auto gateway = std::make_shared<ScriptedConflicts>();
  for (const char* key : {"k1", "k2", "k3"}) {
    AnalysisResultConflictSummary c;
    c.resultKey = QString::fromLatin1(key);
    c.contentHash = QStringLiteral("hash-") + c.resultKey;
    // Channel, node and hash together form the names of the buttons. For k1 the accept button is
    // called "kb-analysis-conflict-accept-local-n1-sha-k1", which is what the accept helper below
    // puts together.
    c.candidates = {AnalysisResultConflictCandidate{.resultSha = QStringLiteral("sha-") + c.resultKey,
                                                    .sourceChannel = QStringLiteral("local"),
                                                    .producerNodeId = QStringLiteral("n1")}};
    gateway->conflicts.append(c);
  }
  // Declared before the window, the container is destroyed after it, since locals go in reverse
  // order. The dialog inside the window therefore still has its providers while it is being taken
  // down.
  auto scoped = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
      analysisResultConflictGatewayProvider.overrideWithValue(std::static_pointer_cast<AnalysisResultConflictGateway>(gateway))});
  QWidget window;
  core::theme::ThemeScope::set(&window, std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::lightThemeFor(
                                            core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)));
  core::state::attachScope(window, *scoped);
  auto* column = new QVBoxLayout(&window);
  auto* dialog = new AnalysisResultConflictsDialog(base("a"), &window);
  column->addWidget(dialog);
  window.resize(700, 560);
  window.show();
  QApplication::setActiveWindow(&window);
  spinFor(150);
  const auto accept = [&](const char* key) {
    return dialog->findChild<QToolButton*>(QStringLiteral("kb-analysis-conflict-accept-local-n1-sha-") + QString::fromLatin1(key));
  };
  QPointer<QToolButton> third = accept("k3");
  ASSERT_TRUE(third && accept("k1"));
  // A click made through click() does not move the focus, unlike one made with the mouse. The
  // focus on k3 can thus be lost only through the reload, which is what the test watches.
  third->setFocus();
  accept("k1")->click();
  spinFor(200);
  // The button of k1 must really be gone, not merely hidden, since the lookup by name would find a
  // hidden one too.
  EXPECT_EQ(accept("k1"), nullptr);
  ASSERT_TRUE(third);
  EXPECT_EQ(accept("k3"), third.data());
  EXPECT_TRUE(third->hasFocus());
  window.hide();
}

TEST(IngestCancelOutcome, EachAnswerHasItsMessage) {
  using O = CancelIngestBatchOutcome;
  struct Case {
    CancelIngestBatchResult result;
    const char* text;
  };
  // No text service is passed, so the built-in wording is compared. For alreadyTerminal the third
  // field changes the message from "ended" to a cleanup that goes on in the background, while for
  // failed it makes no difference. The count is used for cancelled alone: 4 appears in its text.
  for (const auto& c : {
           Case{{O::cancelled, 4, false}, "已取消 4 个任务"},
           Case{{O::alreadyTerminal, 0, false}, "导入批次已结束"},
           Case{{O::alreadyTerminal, 0, true}, "导入已取消，索引清理将在后台修复"},
           Case{{O::notFound, 0, false}, "未找到当前导入批次"},
           Case{{O::serviceUnavailable, 0, false}, "导入服务暂不可用"},
           Case{{O::invalidArgument, 0, false}, "取消导入失败，请稍后重试"},
           Case{{O::failed, 0, true}, "取消导入失败，请稍后重试"},
       }) {
    EXPECT_EQ(cancelOutcomeText(c.result, std::nullopt), QString::fromUtf8(c.text));
  }
}

// The submission provider holds the number sent so far, and no value means that nothing is being
// sent. Going from 500 to 1000 must change the text of the same row, and clearing the value hides
// the row without deleting it.
TEST_F(KnowledgeScreens, ASubmissionInFlightShowsWhatWasSent) {
  put(new KnowledgeBaseDetailWidget(base("a")));
  auto& sending = container->read(importSubmissionProvider("a").notifier());
  sending.setState(500);
  spinFor(100);
  auto* row = find<QWidget>("kb_ingest_submitting");
  ASSERT_NE(row, nullptr);
  sending.setState(1000);
  spinFor(100);
  // The same row, counting on.
  EXPECT_EQ(find<QWidget>("kb_ingest_submitting"), row);
  EXPECT_TRUE(find<QLabel>("kb_ingest_submitting_text")->text().contains("1000"));
  sending.setState(std::nullopt);
  spinFor(100);
  EXPECT_FALSE(row->isVisibleTo(host.get()));
}

// The listing has three ways of showing no files: an empty base, a failure and a lack of access.
// The test takes one widget through all three by changing the fake and pressing refresh, so each
// view also has to clear away the one before it.
TEST_F(KnowledgeScreens, DetailEmptyAndFailedListings) {
  auto labelled = base("a");
  labelled.labels = {QStringLiteral("财务"), QStringLiteral("2026")};
  put(new KnowledgeBaseDetailWidget(labelled));
  EXPECT_NE(find<QWidget>("kb_detail_empty"), nullptr);
  // Both buttons of the empty view open the import.
  EXPECT_NE(find<QPushButton>("knowledge_import_empty"), nullptr);
  EXPECT_NE(find<QPushButton>("kb_detail_empty_import"), nullptr);
  auto* headerLabels = find<QWidget>("kb_detail_header_labels");
  ASSERT_NE(headerLabels, nullptr);
  QStringList shown;
  for (auto* label : headerLabels->findChildren<QLabel*>()) shown << label->text();
  EXPECT_TRUE(shown.contains(QString::fromUtf8("财务")));
  // An ordinary exception must lead to the error view. Further down an UNAUTHENTICATED status
  // replaces it, and then the access block has to appear and the error view has to be gone.
  files->failListing = std::make_exception_ptr(std::runtime_error("down"));
  find<QPushButton>("kb_detail_refresh")->click();
  spinFor(2500);
  EXPECT_NE(find<QWidget>("kb_detail_error"), nullptr);
  // Without access the view says so instead of a bare failure.
  files->failListing = std::make_exception_ptr(core::services::GrpcStatusError(grpc::UNAUTHENTICATED, ""));
  find<QPushButton>("kb_detail_refresh")->click();
  spinFor(2500);
  EXPECT_NE(find<QWidget>("kb_detail_access_block"), nullptr);
  EXPECT_EQ(find<QWidget>("kb_detail_error"), nullptr);
}

// Removal asks twice, and the first confirmation alone may send nothing. The final one sends a
// single request with both ids.
TEST_F(KnowledgeScreens, RemovalReportsWhatTheNodeAgentRemoved) {
  FileListResult listing;
  listing.files = {fileNamed("f1"), fileNamed("f2")};
  files->pages = {listing};
  // The node agent reports 1 removed although 2 were selected. The message must repeat the answer,
  // since counting the selection would claim more than was done.
  files->removedAnswer = 1;
  put(new KnowledgeBaseDetailWidget(base("a")));
  auto* list = find<KBFileListWidget>("kb_file_list");
  ASSERT_NE(list, nullptr);
  list->setSelectionMode(true);
  list->toggle("f1");
  list->toggle("f2");
  find<QPushButton>("kb_file_remove_selected")->click();
  spinFor(150);
  ASSERT_NE(anywhere<QPushButton>("kb_file_remove_confirm"), nullptr);
  anywhere<QPushButton>("kb_file_remove_confirm")->click();
  spinFor(200);
  EXPECT_TRUE(files->removed.isEmpty());
  ASSERT_NE(anywhere<QPushButton>("kb_file_remove_confirm_final"), nullptr);
  anywhere<QPushButton>("kb_file_remove_confirm_final")->click();
  spinFor(200);
  ASSERT_EQ(files->removed.size(), 1);
  EXPECT_EQ(files->removed[0].size(), 2);
  ASSERT_TRUE(lastFeedback());
  EXPECT_TRUE(lastFeedback()->message.contains(QString::fromUtf8("移除 1 个文件"))) << lastFeedback()->message.toStdString();
}

// Lists two files, then fails as an unreadable subfolder would.
QCoro::Task<void> brokenListing(QStringList, std::shared_ptr<LocalPathQueue> queue) {
  // The names are pushed in the order b.md, A.pdf, so a list that starts with A.pdf afterwards
  // shows that the dialog sorts. The queue is closed before the throw, which gives the reader both
  // the entries and an end to wait for.
  queue->pushAll({LocalPathEntry{"/docs/b.md", "b.md", "text/markdown"}, LocalPathEntry{"/docs/A.pdf", "A.pdf", "application/pdf"}});
  queue->close();
  throw std::runtime_error("permission denied");
  // Control does not get here, but the keyword makes the function a coroutine. Without it the
  // exception would leave the call itself instead of being kept in the task and thrown where the
  // task is awaited.
  co_return;
}

QCoro::Task<void> twoFiles(QStringList, std::shared_ptr<LocalPathQueue> queue) {
  // Both entries have types the dialog can import, so the submission that follows an approval is
  // expected to carry exactly two.
  queue->pushAll({LocalPathEntry{"/docs/a.pdf", "a.pdf", "application/pdf"}, LocalPathEntry{"/docs/b.md", "b.md", "text/markdown"}});
  queue->close();
  co_return;
}

// A failure halfway through must not throw away what was already listed. The error label shows and
// the import button is enabled at the same time, and scanning is over, so the user can go on with
// the two files.
TEST_F(KnowledgeScreens, AListingFailureKeepsWhatWasFound) {
  importPickers().scan = brokenListing;
  auto* dialog = put(new KBImportDialog("a", "Base a"));
  core::async::blockingWait(dialog->scanPathsToList({"/docs"}));
  EXPECT_FALSE(dialog->scanning());
  ASSERT_EQ(dialog->files().size(), 2);
  EXPECT_EQ(dialog->files()[0].name, "A.pdf");
  EXPECT_TRUE(find<QLabel>("kb_import_scan_error")->isVisible());
  EXPECT_TRUE(dialog->importButton()->isEnabled());
}

// Lists forty files under each path given, named after the path's last part.
QCoro::Task<void> fortyFilesEach(QStringList paths, std::shared_ptr<LocalPathQueue> queue) {
  QList<LocalPathEntry> entries;
  for (const auto& path : paths) {
    // The last part of the path becomes the prefix: "/docs/b" yields "/docs/b/b-00.pdf" to
    // "/docs/b/b-39.pdf". Paths with different last parts therefore sort as separate blocks.
    const QString stem = path.section(QLatin1Char('/'), -1);
    for (int i = 0; i < 40; ++i) {
      const QString name = stem + QStringLiteral("-%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
      entries.append(LocalPathEntry{path + QLatin1Char('/') + name, name, "application/pdf"});
    }
  }
  queue->pushAll(entries);
  queue->close();
  co_return;
}

// Files coming, unchecked and removed: the list keeps its rows, current row, scroll and focus;
// the drop zone's buttons and the capacity card stay the same widgets across a scan.
TEST_F(KnowledgeScreens, AnImportListKeepsItsPlaceWhileFilesComeAndGo) {
  importPickers().scan = fortyFilesEach;
  auto* dialog = put(new KBImportDialog("a", "Base a"));
  QPointer<QWidget> card = find<QWidget>("kb-import-capacity-limits");
  QPointer<QPushButton> pick = find<QPushButton>("kb_import_pick_files");
  ASSERT_TRUE(card && pick);
  EXPECT_TRUE(card->isVisibleTo(dialog));
  core::async::blockingWait(dialog->scanPathsToList({"/docs/b"}));
  spinFor(50);
  QListView* list = dialog->fileList();
  auto* model = list->model();
  ASSERT_EQ(model->rowCount(), 40);
  host->activateWindow();
  list->setFocus();
  // The current row is set before the scroll position, because the view scrolls by itself to bring
  // a new current row into sight. The other order would overwrite the value chosen below.
  list->setCurrentIndex(model->index(20, 0));
  ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
  // The wanted offset of 60 is capped at what the list can scroll, so the later comparison holds
  // on any font or style.
  const int scrolled = std::min(60, list->verticalScrollBar()->maximum());
  list->verticalScrollBar()->setValue(scrolled);
  const QString current = list->currentIndex().data().toString();

  // Sorted after the listed ones: the rows shown stay where they are.
  core::async::blockingWait(dialog->scanPathsToList({"/docs/c"}));
  // Dropping the limits makes the capacity load again while the list is in use. The card must stay
  // visible through that and not give way to the loading bar.
  container->invalidate(knowledgeImportLimitsProvider);
  spinFor(100);
  ASSERT_EQ(model->rowCount(), 80);
  EXPECT_TRUE(pick && card);
  EXPECT_TRUE(card->isVisibleTo(dialog));
  EXPECT_EQ(list->currentIndex().data().toString(), current);
  EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(QApplication::focusWidget(), list);

  // A check mark as the user sets it reaches the selection and the import button.
  ASSERT_TRUE(model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(dialog->files()[0].selected);
  EXPECT_EQ(dialog->importButton()->text(), QString::fromUtf8("导入 79 个文件"));
  // And from the keyboard, on the current row.
  list->setCurrentIndex(model->index(1, 0));
  // Space toggles row 1, the current one, and not row 0, which was changed before. The button goes
  // from 79 to 78.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_FALSE(dialog->files()[1].selected);
  EXPECT_EQ(dialog->importButton()->text(), QString::fromUtf8("导入 78 个文件"));
  // The selected files are the ones removed, so 78 rows go and the two unchecked ones, b-00 and
  // b-01, remain. They keep their full path as the key and their unchecked state.
  dialog->removeSelected();
  spinFor(50);
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->index(0, 0).data(core::widgets::KeyedListModelBase::KeyRole).toString(), "/docs/b/b-00.pdf");
  EXPECT_EQ(model->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(KnowledgeScreens, TheDropZoneIsPressedByKeyboardAndThroughTheAccessibilityTree) {
  int picks = 0;
  // An empty answer stands for a cancelled picker, so the counter rises while no scan starts
  // between the presses.
  importPickers().pickFiles = [&picks](QWidget*) {
    ++picks;
    return QStringList();
  };
  auto* dialog = put(new KBImportDialog("a", "Base a"));
  auto* zone = dialog->dropZone();
  EXPECT_TRUE(zone->focusPolicy() & Qt::TabFocus);
  host->activateWindow();
  zone->setFocus();
  QTest::keyClick(zone, Qt::Key_Space);
  QTest::keyClick(zone, Qt::Key_Return);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(zone);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  ASSERT_NE(iface->actionInterface(), nullptr);
  // Space, Return and the accessibility press each open the picker once, which makes 3. Screen
  // readers use this last way, so it must lead to the same handler as the keys.
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(picks, 3);
  // While a folder is being listed the zone takes no new pick, and keeps the focus of its hidden buttons.
  find<QPushButton>("kb_import_pick_folder")->setFocus();
  // Scanning hides the button that has the focus. The zone has to take the focus over, otherwise
  // the keyboard user would land somewhere else in the dialog.
  zone->setScanning(true);
  EXPECT_EQ(QApplication::focusWidget(), zone);
  QTest::keyClick(zone, Qt::Key_Space);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Still 3: the key and the accessibility action are both refused while the scan runs.
  EXPECT_EQ(picks, 3);
  EXPECT_FALSE(find<QPushButton>("kb_import_pick_files")->isVisibleTo(zone));
  zone->setScanning(false);
  EXPECT_TRUE(find<QPushButton>("kb_import_pick_files")->isVisibleTo(zone));
}

// Every file chosen in the picker is listed or named: the picker answers each name typed into it,
// also one whose row its list left unselected, one that is gone and one of a type it does not import.
TEST_F(KnowledgeScreens, EveryChosenFileIsListedOrNamed) {
  deskui_testing::TypedFilePick pick(
      {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("notes.exe"), QStringLiteral("gone.pdf")});
  // The last of the four names is gone.pdf. It is deleted before the picker answers, so the dialog
  // receives the path of a file that no longer exists.
  ASSERT_TRUE(QFile::remove(pick.paths().last()));
  auto* dialog = put(new KBImportDialog("a", "Base a"));
  // The answer has to be arranged before the click, because the click is what opens the picker.
  pick.answerNextDialog({QStringLiteral("b.pdf")});
  find<QPushButton>("kb_import_pick_files")->click();
  // The warning is what the test waits for, for up to 5 seconds, since the pick is handled by
  // tasks that run after click() has returned.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastFeedback().has_value(); }, 5000));
  QStringList listed;
  for (const auto& file : dialog->files()) listed.append(file.name);
  EXPECT_EQ(listed, (QStringList{"a.pdf", "b.pdf"}));
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::warning);
  // Two different causes are reported in one message: notes.exe has a type that is not imported
  // and gone.pdf is missing. The count is 2, and the names follow the order in which they were
  // chosen.
  EXPECT_EQ(lastFeedback()->message,
            QString::fromUtf8("2 个所选文件未列出（文件不存在或类型不可导入）：notes.exe, gone.pdf"));
}

TEST_F(KnowledgeScreens, NoPathLeavesBeforeTheConsent) {
  using S = ImportDataProcessingConsentState;
  // One row describes an import from the consent call to its end. Where a dialog is expected,
  // press names its button and decided holds the answer to that decision; where none is expected,
  // both are empty.
  struct Case {
    const char* name;
    std::optional<ImportDataProcessingRequirement> prepared;  // none: the call fails
    const char* press;                                        // the consent dialog's button, if shown
    std::optional<ImportDataProcessingRequirement> decided;
    bool submitted;
  };
  const ImportDataProcessingRequirement pending{S::pending, {ImportDataProcessingTarget{
                                                                ImportDataProcessingPurpose::vlmOcr, "cloud-vlm", {},
                                                                DataProcessingBoundary::cloud}}};
  const Case cases[] = {
      {"failed", std::nullopt, nullptr, std::nullopt, false},
      {"not required", ImportDataProcessingRequirement{S::notRequired, {}}, nullptr, std::nullopt, true},
      {"approved", pending, "kb_import_remote_consent_approve", ImportDataProcessingRequirement{S::approved, {}}, true},
      {"rejected", pending, "kb_import_remote_consent_reject", ImportDataProcessingRequirement{S::rejected, {}}, false},
      {"invalidated", ImportDataProcessingRequirement{S::invalidated, {}}, nullptr, std::nullopt, false},
  };
  importPickers().scan = twoFiles;
  for (const auto& c : cases) {
    // The fake gateway is shared by all the cases, so its records and any answers left over are
    // cleared. Otherwise the counts of 0 and 1 below would include earlier cases.
    ingest->submissions.clear();
    ingest->decisions.clear();
    ingest->consentAnswers.clear();
    if (c.prepared) {
      ingest->consentAnswers.append(*c.prepared);
    } else {
      ingest->failConsent = std::make_exception_ptr(std::runtime_error("unavailable"));
    }
    // The answers are queued in the order in which they are asked for: first the pending
    // requirement that opens the consent dialog, then the state after the user's decision.
    if (c.decided) ingest->consentAnswers.append(*c.decided);
    bool closed = false;
    auto* dialog = new KBImportDialog("a", "Base a");
    // The dialog reports through a signal that it wants to close and has no window of its own
    // here, so the test records the request. The flag must match submitted: a refused or failed
    // import leaves the dialog open.
    QObject::connect(dialog, &KBImportDialog::closeRequested, [&closed] { closed = true; });
    put(dialog);
    core::async::blockingWait(dialog->scanPathsToList({"/docs"}));
    dialog->importButton()->click();
    spinFor(200);
    if (c.press != nullptr) {
      auto* button = anywhere<QPushButton>(c.press);
      ASSERT_NE(button, nullptr) << c.name;
      // The consent dialog is open at this point. A submission recorded now would mean that paths
      // were sent before the user agreed.
      EXPECT_TRUE(ingest->submissions.isEmpty()) << c.name;
      button->click();
      spinFor(200);
      ASSERT_EQ(ingest->decisions.size(), 1) << c.name;
      // The expected decision is read from the button's name: one that ends in "approve" stands
      // for true, the reject button for false.
      EXPECT_EQ(ingest->decisions[0], QLatin1String(c.press).endsWith(QLatin1String("approve"))) << c.name;
    }
    if (!c.prepared) {
      // A failed consent call must be told in a dialog of its own. It is closed here so that it
      // does not cover the next case.
      auto* info = anywhere<QWidget>("kb_import_remote_consent_error");
      EXPECT_NE(info, nullptr) << c.name;
      closeDialogs();
      spinFor(100);
    }
    EXPECT_EQ(ingest->submissions.size(), c.submitted ? 1 : 0) << c.name;
    EXPECT_EQ(closed, c.submitted) << c.name;
    if (c.submitted) {
      EXPECT_EQ(ingest->submissions[0].entries.size(), 2) << c.name;
      // The batch id from the submission's answer has to reach the provider for base a, which the
      // progress card and its cancel button depend on.
      EXPECT_EQ(container->read(activeIngestBatchIdProvider("a")), std::optional<QString>("batch-1")) << c.name;
      ASSERT_TRUE(lastFeedback()) << c.name;
      EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success) << c.name;
    }
    spinFor(100);
    layout->removeWidget(dialog);
    // The signal handler refers to the local flag closed, so the dialog has to be gone before this
    // turn of the loop ends. deleteLater takes effect during the short wait that follows.
    dialog->deleteLater();
    spinFor(50);
  }
}

// Creates and updates wait for a hold the test lets go, with an answer or a failure.
class HeldBases final : public KnowledgeBaseGateway {
 public:
  explicit HeldBases(std::shared_ptr<FakeKnowledgeBaseGateway> inner) : inner_(std::move(inner)) {}
  QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases() override { return inner_->listKnowledgeBases(); }
  QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseChanges v) override {
    // The completer is copied into the call when the call is made. A test can then replace or
    // clear the member for later calls without changing what this one waits for.
    return held(hold, inner_, std::nullopt, std::move(v));
  }
  QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseChanges v) override {
    return held(hold, inner_, std::move(id), std::move(v));
  }
  QCoro::Task<void> deleteKnowledgeBase(QString id) override { return inner_->deleteKnowledgeBase(std::move(id)); }
  std::shared_ptr<core::async::Completer<>> hold;

 private:
  // A static coroutine that takes everything by value does not touch the gateway object after it
  // has started, so a held call can finish even if its container has been replaced.
  static QCoro::Task<KnowledgeBase> held(std::shared_ptr<core::async::Completer<>> hold,
                                         std::shared_ptr<FakeKnowledgeBaseGateway> inner, std::optional<QString> id,
                                         KnowledgeBaseChanges v) {
    // The wait comes before the write, unlike in StampingBases. If the hold is completed with an
    // error, wait throws and nothing is stored.
    if (hold) co_await hold->wait();
    if (id) co_return co_await inner->updateKnowledgeBase(*id, std::move(v));
    co_return co_await inner->createKnowledgeBase(std::move(v));
  }
  std::shared_ptr<FakeKnowledgeBaseGateway> inner_;
};

// The form as the user takes it, from the detail's edit and from the page's create: while its save
// waits, Escape, a click outside and closing the window leave it open with what was typed; a
// failure keeps it so; and an answer that comes after its page went crashes nothing.
TEST_F(KnowledgeScreens, TheFormHoldsWhileItSavesAndOutlivesNothing) {
  for (const bool edit : {true, false}) {
    SCOPED_TRACE(edit ? "edit" : "create");
    auto node = std::make_shared<HeldBases>(bases);
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        knowledgeBaseGatewayProvider.overrideWithValue(std::static_pointer_cast<KnowledgeBaseGateway>(node)),
        kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<KBFileGateway>(files)),
        kbIngestGatewayProvider.overrideWithValue(std::static_pointer_cast<KBIngestGateway>(ingest)),
        knowledgeQuickSetupPreferencesProvider.overrideWithValue(std::make_shared<KnowledgeQuickSetupPreferences>(prefs)),
    });
    core::state::attachScope(*host, *container);
    put(new KnowledgeIndexPage);
    // Opens the form by the user's own path and returns a QPointer, so that the test can see when
    // the dialog is deleted. For an edit a base is selected first, because the edit button belongs
    // to the detail view.
    const auto open = [&]() -> QPointer<core::widgets::ResponsiveDialog> {
      if (edit) {
        container->read(selectedKnowledgeBaseProvider.notifier()).setState(bases->bases[0]);
        spinFor(150);
        auto* editButton = find<QPushButton>("kb_detail_edit");
        if (editButton == nullptr) return nullptr;
        editButton->click();
      } else {
        find<QPushButton>("knowledge_create_header")->click();
      }
      spinFor(100);
      return anywhere<core::widgets::ResponsiveDialog>("knowledge_base_form_dialog");
    };
    QPointer<core::widgets::ResponsiveDialog> dialog = open();
    ASSERT_TRUE(dialog);
    auto* form = dialog->findChild<KnowledgeBaseFormDialog*>();
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("knowledge_base_form_name"));
    name->setText(QStringLiteral("Typed name"));
    // The hold is installed before the save button is pressed, since the gateway reads it at the
    // moment of the call.
    node->hold = std::make_shared<core::async::Completer<>>();
    form->saveButton()->click();
    spinFor(50);
    EXPECT_TRUE(dialog->saving());
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The point (2, 2) lies in the corner of the dialog's surface, outside the form. Together with
    // Escape, close() and the form's Cancel button this makes four ways out, and all of them must
    // be refused while the save is pending.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    dialog->close();
    form->cancelButton()->click();
    spinFor(50);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Typed name"));

    // Completing with an error makes the held save fail. The form must leave its saving state, so
    // that it can be submitted again, and keep the typed name.
    node->hold->completeError(std::make_exception_ptr(std::runtime_error("busy")));
    spinFor(100);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(form->saving());
    EXPECT_EQ(name->text(), QStringLiteral("Typed name"));
    ASSERT_TRUE(lastFeedback());
    EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);

    // Saved again, and the page's window goes before the answer: nothing is resumed into it.
    node->hold = std::make_shared<core::async::Completer<>>();
    form->saveButton()->click();
    spinFor(50);
    // Destroying the host takes the page and the dialog with it, so form and name point to deleted
    // widgets from here on and are not used again. The save is still waiting at its hold.
    host.reset();
    EXPECT_FALSE(dialog);
    node->hold->complete();
    spinFor(100);
    // The store is expected to be complete although no widget is left to hear of it. For an edit
    // this is base a; for a create the test looks for the new base at the front of the list.
    const auto stored = edit ? bases->bases[0] : bases->bases.first();
    EXPECT_EQ(stored.name, QStringLiteral("Typed name"));
    // The host was destroyed above, so the next turn of the loop needs a new one, together with
    // the initial two bases.
    SetUp();
  }
}

// The form from the detail's edit and from the page's create, its save held: the knowledge page
// then closes while its window stays (the dialog stays above it), and the answer comes. A stored
// base closes the dialog; a failure keeps the name as typed.
TEST_F(KnowledgeScreens, TheFormWhosePageClosedDuringItsHeldSaveTakesTheAnswerSafely) {
  for (const bool edit : {true, false}) {
    for (const bool failed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (edit ? "edit" : "create") << (failed ? ", failed" : ", stored"));
      auto node = std::make_shared<HeldBases>(bases);
      container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
          knowledgeBaseGatewayProvider.overrideWithValue(std::static_pointer_cast<KnowledgeBaseGateway>(node)),
          kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<KBFileGateway>(files)),
          kbIngestGatewayProvider.overrideWithValue(std::static_pointer_cast<KBIngestGateway>(ingest)),
          knowledgeQuickSetupPreferencesProvider.overrideWithValue(std::make_shared<KnowledgeQuickSetupPreferences>(prefs)),
      });
      core::state::attachScope(*host, *container);
      QPointer<KnowledgeIndexPage> page = put(new KnowledgeIndexPage);
      if (edit) {
        container->read(selectedKnowledgeBaseProvider.notifier()).setState(bases->bases[0]);
        spinFor(150);
        find<QPushButton>("kb_detail_edit")->click();
      } else {
        find<QPushButton>("knowledge_create_header")->click();
      }
      spinFor(100);
      QPointer<core::widgets::ResponsiveDialog> dialog = anywhere<core::widgets::ResponsiveDialog>("knowledge_base_form_dialog");
      ASSERT_TRUE(dialog);
      auto* form = dialog->findChild<KnowledgeBaseFormDialog*>();
      auto* name = form->findChild<QLineEdit*>(QStringLiteral("knowledge_base_form_name"));
      name->setText(QStringLiteral("Typed name"));
      node->hold = std::make_shared<core::async::Completer<>>();
      form->saveButton()->click();
      spinFor(50);
      ASSERT_TRUE(dialog->saving());

      // Only the page is deleted. The host window stays, and the dialog stays above it, so the
      // answer meets a living form whose opener is gone.
      delete page.data();
      spinFor(50);
      ASSERT_TRUE(dialog) << "the dialog stays above the window";
      // The completer is taken out of the gateway and the member becomes null, so a call made
      // after the answer would not wait on a hold that is already used up.
      auto hold = std::exchange(node->hold, nullptr);
      if (failed) {
        hold->completeError(std::make_exception_ptr(std::runtime_error("busy")));
      } else {
        hold->complete();
      }
      spinFor(100);
      if (failed) {
        ASSERT_TRUE(dialog) << "a failed save keeps the dialog";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(name->text(), QStringLiteral("Typed name"));
        // After a failure the dialog stays open until it is dismissed. reject() works now because
        // the save is over, and the common check below then finds it closed in both outcomes.
        dialog->reject();
        spinFor(50);
      } else {
        const auto stored = edit ? bases->bases[0] : bases->bases.first();
        EXPECT_EQ(stored.name, QStringLiteral("Typed name"));
      }
      EXPECT_FALSE(dialog && dialog->isVisible());
      // Each of the four combinations starts with its own host, container and bases, so a dialog
      // or a stored name from one cannot influence the next.
      TearDown();
      SetUp();
    }
  }
}

TEST_F(KnowledgeScreens, TheFormSavesOnlyValidValues) {
  std::optional<KnowledgeBaseChanges> saved;
  bool fail = true;
  bool closed = false;
  auto* form = new KnowledgeBaseFormDialog(
      std::nullopt, core::async::bindFrame(
                        [](auto* saved, auto* fail, KnowledgeBaseChanges v) -> QCoro::Task<void> {
                          // The first valid save fails on purpose. The test switches the flag
                          // later and saves the same values again, so it sees both a kept form and
                          // a closed one.
                          if (*fail) throw std::runtime_error("busy");
                          *saved = v;
                          co_return;
                        },
                        &saved, &fail));
  QObject::connect(form, &KnowledgeBaseFormDialog::closeRequested, [&closed] { closed = true; });
  put(form);
  // The name is still empty, so this save must stop at the form's own check and show the error
  // under the name.
  core::async::blockingWait(form->save());
  EXPECT_TRUE(find<QLabel>("knowledge_base_form_name_error")->isVisibleTo(form));
  find<QLineEdit>("knowledge_base_form_name")->setText("  Research  ");
  auto* size = find<QLineEdit>("knowledge_base_chunk_size");
  auto* overlap = find<QLineEdit>("knowledge_base_chunk_overlap");
  size->setText("300");
  // An overlap equal to the chunk size is refused, 300 against 300. It has to be smaller,
  // otherwise the next chunk would not advance.
  overlap->setText("300");
  core::async::blockingWait(form->save());
  EXPECT_TRUE(find<QLabel>("knowledge_base_chunk_overlap_error")->isVisibleTo(form));
  QTest::keyClick(overlap, Qt::Key_Backspace);
  QTest::keyClicks(overlap, "0");
  overlap->setText("30");
  // The typed zero goes to the end of "300" and makes 3000. With the overlap set to 30 the pair is
  // now valid, so the save reaches the callback.
  QTest::keyClicks(size, "0");  // 3000
  core::async::blockingWait(form->save());
  // A failed save keeps the dialog, its values and its create wording.
  EXPECT_FALSE(closed);
  EXPECT_FALSE(form->saving());
  EXPECT_EQ(form->saveButton()->label(), QString::fromUtf8("创建"));
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  fail = false;
  core::async::blockingWait(form->save());
  EXPECT_TRUE(closed);
  ASSERT_TRUE(saved);
  // The spaces around the typed name are removed before it is handed over, so "  Research  "
  // arrives as "Research". The chunk size arrives as the number 3000.
  EXPECT_EQ(saved->name, "Research");
  EXPECT_EQ(saved->chunkConfig.chunkSize, 3000);
  EXPECT_FALSE(saved->enableNetworkSharing);
  EXPECT_FALSE(saved->networkSharingDeclaration);
}

class TwoDomains final : public KBConstantsGateway {
 public:
  QCoro::Task<QList<DocumentDomainGroup>> listDocumentTypes() override {
    using core::i18n::Language;
    // Two groups with one type each. The second group has a Chinese label only and its type has no
    // label at all, which forces the picker to fall back on the value itself.
    QList<DocumentDomainGroup> groups{
        {"technology", {{core::i18n::LANGUAGE_EN_US, "Technology"}}, "T",
         {{"tech_spec", {{core::i18n::LANGUAGE_EN_US, "Specification"}}, {}, "S"}}},
        {"legal", {{core::i18n::LANGUAGE_ZH_CN, QString::fromUtf8("法律")}}, "L", {{"contract", {}, {}, "C"}}},
    };
    co_return groups;
  }
};

TEST_F(KnowledgeScreens, TheDocumentTypePickerKeepsToTypes) {
  container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
      kbConstantsGatewayProvider.overrideWithValue(std::shared_ptr<KBConstantsGateway>(std::make_shared<TwoDomains>())),
      knowledgeQuickSetupPreferencesProvider.overrideWithValue(std::make_shared<KnowledgeQuickSetupPreferences>(prefs)),
  });
  core::state::attachScope(*host, *container);
  KnowledgeBase kb = base("a");
  kb.documentType = "contract";
  auto* form = put(new KnowledgeBaseFormDialog(kb, [](KnowledgeBaseChanges) -> QCoro::Task<void> { co_return; }));
  spinFor(150);
  auto* picker = form->documentTypePicker();
  // Two types and one divider make 3 entries: tech_spec at 0, the header of the legal group at 1
  // and contract at 2. The base's stored type selects entry 2.
  ASSERT_EQ(picker->count(), 3);
  // The first group has no header; the second one's is not a choice.
  EXPECT_EQ(picker->itemData(1).toString(), "__divider_legal");
  EXPECT_EQ(picker->currentIndex(), 2);
  // A type with no text for the language shows its value.
  EXPECT_TRUE(picker->itemText(2).endsWith("contract"));
  picker->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, so the test sends the signal itself to act as the
  // user's pick. The header at 1 must leave contract in place, while entry 0 below changes the
  // value.
  emit picker->activated(1);
  EXPECT_EQ(form->values().documentType, std::optional<QString>("contract"));
  picker->setCurrentIndex(0);
  emit picker->activated(0);
  EXPECT_EQ(form->values().documentType, std::optional<QString>("tech_spec"));
}

TEST_F(KnowledgeScreens, SharingNeedsAllFourStatements) {
  auto* form = put(new KnowledgeBaseFormDialog(std::nullopt, [](KnowledgeBaseChanges) -> QCoro::Task<void> { co_return; }));
  // Switching sharing on does not take effect by itself. It opens the declaration, whose approve
  // button depends on four check boxes.
  form->setSharing(true);
  spinFor(200);
  auto* approve = anywhere<QPushButton>("knowledge-sharing-declaration-approve");
  ASSERT_NE(approve, nullptr);
  const char* rows[] = {"knowledge-sharing-rights-confirmation", "knowledge-sharing-no-infringement-confirmation",
                        "knowledge-sharing-audit-confirmation", "knowledge-sharing-takedown-confirmation"};
  for (int i = 0; i < 3; ++i) anywhere<QCheckBox>(rows[i])->setChecked(true);
  EXPECT_FALSE(approve->isEnabled());
  anywhere<QCheckBox>(rows[3])->setChecked(true);
  EXPECT_TRUE(approve->isEnabled());
  // Unchecking the first box after all four were set must disable the button again. It depends on
  // the boxes as they are now and not on each having been checked once.
  anywhere<QCheckBox>(rows[0])->setChecked(false);
  EXPECT_FALSE(approve->isEnabled());
  anywhere<QCheckBox>(rows[0])->setChecked(true);
  approve->click();
  spinFor(200);
  ASSERT_TRUE(form->declaration());
  EXPECT_TRUE(form->values().enableNetworkSharing);
  EXPECT_EQ(form->declaration()->statementId, "knowledge-network-sharing-rights");
  // The form names the statement but leaves its hash empty.
  EXPECT_TRUE(form->declaration()->declarationSha256.isEmpty());
  // Off drops the declaration; on again asks anew.
  form->setSharing(false);
  EXPECT_FALSE(form->declaration());
  form->setSharing(true);
  spinFor(200);
  // The boxes of the second declaration start unchecked, so an earlier approval cannot be
  // confirmed again with one click. Cancelling it leaves sharing off.
  EXPECT_FALSE(anywhere<QCheckBox>(rows[0])->isChecked());
  anywhere<QPushButton>("knowledge-sharing-declaration-cancel")->click();
  spinFor(200);
  EXPECT_FALSE(form->values().enableNetworkSharing);
}

// Preparing shows its progress and outcome on the step rows it had: each row stays the same
// widget and keeps its text while the steps and the message change.
TEST_F(KnowledgeScreens, QuickSetUpStepsAreTheSameRowsThroughAPreparation) {
  auto* dialog = put(new KnowledgeQuickSetupDialog);
  spinFor(50);
  const auto rows = [&] {
    QList<QPointer<QLabel>> out;
    for (auto* label : dialog->findChildren<QLabel*>()) {
      // Picks out the step texts among the labels: direct children of the dialog, icons with a
      // pixmap and empty labels are left out. Exactly three remain, and the same filter is used
      // before and after, so the rows can be compared by position.
      if (label->parentWidget() != dialog && label->pixmap().isNull() && !label->text().isEmpty()) out.append(label);
    }
    return out;
  };
  const auto before = rows();
  ASSERT_EQ(before.size(), 3);
  QStringList texts;
  for (const auto& row : before) texts << row->text();
  (void)core::async::blockingWait(dialog->prepare());
  spinFor(50);
  EXPECT_FALSE(dialog->preparing());
  const auto after = rows();
  ASSERT_EQ(after.size(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(before[i].isNull());
    EXPECT_EQ(after[i].data(), before[i].data());
    EXPECT_EQ(after[i]->text(), texts[i]);
  }
  // Either end will do, since the test is about the rows and not about whether the preparation
  // succeeds.
  EXPECT_TRUE(dialog->completed() || dialog->failure().has_value());
}

class KnowledgeFirstVisit : public KnowledgeScreens {
 protected:
  void SetUp() override {
    // This has to come before the base class's SetUp, which writes the flag into the preferences.
    offerShown = false;
    KnowledgeScreens::SetUp();
  }
};

TEST_F(KnowledgeFirstVisit, OffersTheQuickSetUpOnceAfterItCloses) {
  put(new KnowledgeIndexPage);
  spinFor(200);
  auto* later = anywhere<QPushButton>("knowledge_quick_setup_later");
  ASSERT_NE(later, nullptr);
  // Still due while the dialog is open: a program ended now offers it again.
  EXPECT_FALSE(prefs.getBool(kKnowledgeQuickSetupPromptKey).value_or(false));
  later->click();
  spinFor(200);
  // The offer is marked as made when its dialog closes, so the next visit opens without it.
  EXPECT_TRUE(prefs.getBool(kKnowledgeQuickSetupPromptKey).value_or(false));
  EXPECT_EQ(anywhere<QPushButton>("knowledge_quick_setup_later"), nullptr);
  // The guide's action opens it at any time.
  find<QPushButton>("knowledge_quick_setup_open")->click();
  spinFor(200);
  auto* start = anywhere<QPushButton>("knowledge_quick_setup_start");
  ASSERT_NE(start, nullptr);
  // Without the plugin manager behind it the preparation reports the service as unavailable.
  start->click();
  spinFor(200);
  auto* message = anywhere<QLabel>("knowledge_quick_setup_message");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->isVisible());
  // After the failure the start button must work again, so that the user can retry without opening
  // the dialog anew.
  EXPECT_TRUE(start->isEnabled());
}

}  // namespace
}  // namespace features::knowledge_base

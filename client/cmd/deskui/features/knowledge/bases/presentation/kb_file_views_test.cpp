// The file list of a knowledge base and the file pool: their layouts on both sides of the
// breakpoints, their states, the pool's search, filter, pages and deletion, and renders of both
// at a compact and a wide width.
#include "core/async/frame.h"
#include "features/knowledge/bases/presentation/kb_file_list_widget.h"
#include "features/knowledge/bases/presentation/kb_file_record_tile.h"
#include "features/knowledge/bases/presentation/kb_file_records_widget.h"

#include "core/access/permission_blocked_view.h"
#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "features/knowledge/bases/domain/kb_gateways.h"
#include "features/knowledge/bases/domain/knowledge_base_providers.h"
#include "features/knowledge/bases/testing/fake_kb_file_gateway.h"
#include "features/knowledge/bases/testing/fake_knowledge_base_gateway.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

using testing::fileNamed;

// Runs posted work, native and timer events and pending deletions in rounds, because a resumed
// coroutine may post more work that needs a further round. The explicit DeferredDelete pass is
// needed since processEvents leaves deleteLater objects alive outside a running event loop;
// without it, replaced tiles and closed dialogs would still be found.
void spin(int rounds = 6) {
  for (int i = 0; i < rounds; ++i) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Looks through the top-level windows, since a dialog is a window of its own beside the host.
// Hidden windows are skipped so that a dialog already closed but not yet deleted cannot answer for
// one that is open. Returns null when no visible window has the name.
template <class W>
W* anywhere(const QString& name) {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (auto* w = top->findChild<W*>(name)) return w;
  }
  return nullptr;
}

// Rejects the open dialogs, as a user cancelling would, then spins so that the code waiting for
// their result goes on before the caller checks anything. topLevelWidgets returns a copy of the
// list, so closing windows inside the loop does not disturb it.
void closeDialogs() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QDialog*>(top); d != nullptr && d->isVisible()) d->done(QDialog::Rejected);
  }
  spin();
}

// The records of a pool of `total` files, paged by offset, searched by name and filtered by use.
class PoolGateway final : public KBFileGateway {
 public:
  // The arguments of one listing request. A missing token means the first page was asked for,
  // which is how the tests tell a reset from a further page.
  struct Call {
    std::optional<QString> token;
    QString query;
    KBFileReferenceFilter filter;
  };
  // Tests change this between loads. A listing reads it when it answers, not when it is asked, so
  // a held request sees the changes made while it waited.
  QList<KBFile> pool;
  // Filled on entry, before any waiting or failing, so its size counts requests made rather than
  // pages delivered.
  QList<Call> calls;
  // Consumed by the listing that throws it, so one assignment fails one listing and the retry
  // after it succeeds.
  std::exception_ptr failNext;
  // Every further page is the first one again, naming this token as its next, as a node agent
  // that ignores the token it handed out.
  std::optional<QString> stuck;
  // The next listings wait for it when set.
  std::shared_ptr<core::async::Completer<void>> hold;
  // One entry per deletion request with the ids in the order they were sent, including requests
  // that then fail.
  QList<QList<QString>> deleted;
  // Replaces the count reported by a deletion without changing what is removed from the pool, for
  // an agent that says it deleted fewer records than asked.
  std::optional<int> deletedAnswer;
  // Unlike failNext this stays in force until a test clears it, so repeated deletions keep
  // failing.
  std::exception_ptr failDelete;

  QCoro::Task<FileListResult> listKnowledgeBaseFiles(QString, std::optional<QString>) override { co_return FileListResult{}; }
  // The steps have a fixed order that the tests use: note the request, wait if held, fail if told
  // to, and then filter and page the pool as it stands at that moment.
  QCoro::Task<FileListResult> listKBFileRecords(int pageSize, std::optional<QString> token, QString query,
                                                KBFileReferenceFilter filter) override {
    calls.append({token, query, filter});
    // The local copy keeps the completer alive while this coroutine is suspended, even after the
    // test has taken it out of the member. Clearing the member lets later listings through while
    // this one goes on waiting.
    if (auto h = hold) co_await h->wait();
    // The exchange empties the member before throwing; otherwise the retry would fail as well. It
    // comes after the wait, so a held listing can still be made to fail.
    if (auto e = std::exchange(failNext, nullptr)) std::rethrow_exception(e);
    QList<KBFile> matching;
    for (const auto& f : pool) {
      if (!query.isEmpty() && !f.fileName.contains(query)) continue;
      // A record counts as referenced from one knowledge base upwards and as orphaned at exactly
      // zero, so the two filters split the pool without overlap.
      if (filter == KBFileReferenceFilter::referenced && f.knowledgeBaseCount == 0) continue;
      if (filter == KBFileReferenceFilter::orphaned && f.knowledgeBaseCount > 0) continue;
      matching.append(f);
    }
    // The token is simply the offset of the next page as text: "50" starts at the fifty-first
    // match. With a stuck token the offset goes back to zero, so the first page is sent again.
    const int from = token && !stuck ? token->toInt() : 0;
    FileListResult page;
    page.files = matching.mid(from, pageSize);
    // The total counts the matches before paging, so it can be larger than the number of files in
    // this page.
    page.stats.totalCount = static_cast<int>(matching.size());
    const int next = from + pageSize;
    // With 120 matches and pages of 50, the offsets 0 and 50 name "50" and "100" as next; offset
    // 100 reaches 150, past the end, and gives the empty token that ends the list.
    page.nextPageToken = next < matching.size() ? QString::number(next) : QString();
    // Applies to requests that bring a token; a first page still gets its regular next token, so a
    // fresh read starts normally even while the pool is stuck.
    if (stuck && token) page.nextPageToken = stuck;
    co_return page;
  }
  // No test here looks at chunks or processing details, so these answers are empty and exist to
  // complete the interface.
  QCoro::Task<ChunkListResult> listFileChunks(QString, QString, int, std::optional<QString>) override {
    co_return ChunkListResult{};
  }
  QCoro::Task<std::optional<FileProcessingDetailResult>> getFileProcessingDetail(QString, QString) override {
    co_return std::nullopt;
  }
  QCoro::Task<int> deleteKnowledgeBaseFiles(QList<QString>, QString) override { co_return 0; }
  // The request is noted before it may fail, and a failure leaves the pool untouched. On success
  // the given ids all leave the pool, while the answer is deletedAnswer if set and otherwise the
  // number of ids asked for, whether or not they were present.
  QCoro::Task<int> deleteKBFileRecords(QList<QString> ids) override {
    deleted.append(ids);
    if (failDelete) std::rethrow_exception(failDelete);
    for (const auto& id : ids) pool.removeIf([&](const KBFile& f) { return f.fileRecordId == id; });
    co_return deletedAnswer.value_or(static_cast<int>(ids.size()));
  }
  QCoro::Task<void> submitKGQualityFeedback(KGQualityFeedbackTargetKind, QString, double, QString) override { co_return; }
};

// The number is padded to three digits, so record(1) has the id r001 and the default path
// /docs/r001.pdf. The padding lets a search for "r0" match the first hundred records. An empty
// path leaves the record without one instead of with a bare file name.
KBFile record(int i, int references = 1, const QString& path = QStringLiteral("/docs/")) {
  KBFile f = fileNamed(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')));
  f.knowledgeBaseCount = references;
  f.filePath = path.isEmpty() ? QString() : path + f.fileName;
  return f;
}

// The reference counts cycle through 0, 1 and 2, so r000 and r003 are orphaned while r001 and r002
// are in use. Any list of at least two records therefore has something for both filters.
QList<KBFile> records(int count) {
  QList<KBFile> out;
  for (int i = 0; i < count; ++i) out.append(record(i, i % 3));
  return out;
}

// Hosts one widget at a time in a themed window whose providers answer from the fakes. Time for
// debounced work comes from the fake clock, so such work runs when a test advances it and not by
// waiting.
class FileViews : public ::testing::Test {
 protected:
  void SetUp() override {
    // The casts give the overrides the interface type the providers hold. The fixture keeps its
    // own pointers to the same objects, so a test can change the fakes after the widgets have
    // begun to use them.
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        knowledgeBaseGatewayProvider.overrideWithValue(std::static_pointer_cast<KnowledgeBaseGateway>(bases)),
        kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<KBFileGateway>(gateway)),
    });
    host = std::make_unique<QWidget>();
    // Theme and provider scope are put on the host before it gets children, because the widgets
    // under test look both up through their parents.
    core::theme::ThemeScope::set(host.get(), std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::lightThemeFor(
                                                 core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)));
    host->resize(1100, 760);
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    core::state::attachScope(*host, *container);
  }
  // Dialogs go first, as they may still have code waiting on them, then the widgets, and the
  // container last, because the widgets are attached to it and must not outlive it.
  void TearDown() override {
    closeDialogs();
    host.reset();
    container.reset();
  }
  // Adding to the layout makes the host the owner, so a test need not delete the widget. The spin
  // lets a pool widget finish its first load, unless the gateway is held: after this call the
  // gateway has usually been asked once.
  template <class W>
  W* put(W* widget) {
    host->layout()->addWidget(widget);
    host->show();
    spin();
    return widget;
  }
  void resizeTo(int width) {
    host->resize(width, 760);
    spin();
  }
  // Finds hidden widgets too and returns null when there is none; use shown() to ask whether the
  // user can see it.
  template <class W = QWidget>
  W* find(const QString& name) const {
    return host->findChild<W*>(name);
  }
  // Visible means on screen, with its parents shown as well. A missing widget and a hidden one
  // both give false, so a test does not depend on whether a part is hidden or not yet built.
  [[nodiscard]] bool shown(const QString& name) const {
    auto* w = find(name);
    return w != nullptr && w->isVisible();
  }
  // The provider keeps the latest event, so a test that expects a new message has to compare its
  // content or severity, not just its presence.
  [[nodiscard]] std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return container->read(core::feedback::appFeedbackProvider);
  }
  // Clicks a dialog's button; false when no such dialog is open.
  bool confirm(const char* key) {
    // The first spin lets the dialog asked for by the preceding click come up; the one after the
    // click lets the next step open or the confirmed work run.
    spin();
    auto* button = anywhere<QPushButton>(QString::fromLatin1(key));
    if (button == nullptr) return false;
    button->click();
    spin();
    return true;
  }

  // Declared before the override that refers to it, and therefore destroyed after it. Both precede
  // the widgets, so timers created by a test start on the fake clock.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  std::shared_ptr<testing::FakeKnowledgeBaseGateway> bases = std::make_shared<testing::FakeKnowledgeBaseGateway>();
  std::shared_ptr<PoolGateway> gateway = std::make_shared<PoolGateway>();
  std::unique_ptr<core::state::ProviderContainer> container;
  std::unique_ptr<QWidget> host;
};

// ---- The file list of one knowledge base ----

// Waiting for everything, text recognition included.
KBFile waiting(const QString& id) {
  // The page total makes text recognition part of the pending work although nothing has been done
  // yet.
  KBFile f = fileNamed(id, FileProcessingStatus::pending);
  f.processingSummary.ocrPagesTotal = 3;
  return f;
}

// The count is taken from r.files after the move; the parameter no longer holds the files by then.
FileListResult listing(QList<KBFile> files) {
  FileListResult r;
  r.files = std::move(files);
  r.stats.totalCount = static_cast<int>(r.files.size());
  return r;
}

// Both stages run at once with their own fraction from 0 to 1, and 3 of 8 chunks are done, so a
// tile has a bar as well as a chunk count to show.
KBFile processing(const QString& id, double ocr, double embedding) {
  KBFile f = fileNamed(id, FileProcessingStatus::processing);
  f.processingSummary.ocrStatus = FileProcessingStatus::processing;
  f.processingSummary.ocrPagesTotal = 4;
  f.processingSummary.ocrProgress = ocr;
  f.processingSummary.embeddingStatus = FileProcessingStatus::processing;
  f.processingSummary.embeddingProgress = embedding;
  f.processingSummary.chunksDone = 3;
  f.processingSummary.chunksTotal = 8;
  return f;
}

// One table drives a fresh tile through each combination of stored file and live state. A live
// state decides over the stored one, even over a stored completed status, while the stored error
// message still supplies the error line.
TEST_F(FileViews, TileStatusProgressAndDetailFollowTheLiveStateFirst) {
  struct Case {
    const char* name;
    KBFile file;
    // Without a value the stored status and progress of the file decide.
    std::optional<ActiveFileStatus> live;
    // Several live states share one status but keep a label of their own: scanning, parsing and
    // embedding all count as processing, and cancelled counts as failed.
    FileProcessingStatus status;
    const char* label;
    std::optional<int> bar;  // permille, none when no bar shows
    bool chunks;
    bool error;
  };
  KBFile failedWithMessage = fileNamed("f", FileProcessingStatus::failed);
  failedWithMessage.errorMessage = QStringLiteral("parser crashed");
  KBFile completed = fileNamed("c");
  completed.processingSummary.chunksDone = completed.processingSummary.chunksTotal = 12;
  // The id is the same in each case and does not match the file, because the state is handed
  // straight to the tile and not looked up by id.
  const auto live = [](IngestStatus s, double percent) { return ActiveFileStatus{"x", "x.pdf", s, {}, {}, percent}; };
  // Stored progress is weighted 30 to 70: recognition 0.5 and embedding 0.25 give 0.15 + 0.175 =
  // 0.325, so the bar stands at 325. Live percent is multiplied by ten and clamped: 40 gives 400,
  // 140 gives 1000 and -5 gives 0.
  const std::vector<Case> cases = {
      {"pending", waiting("p"), std::nullopt, FileProcessingStatus::pending, "等待中",
       std::nullopt, false, false},
      {"stored progress weighs embedding 70 %", processing("s", 0.5, 0.25), std::nullopt, FileProcessingStatus::processing,
       "处理中", 325, true, false},
      {"completed shows chunks, no bar", completed, std::nullopt, FileProcessingStatus::completed, "已完成", std::nullopt,
       true, false},
      {"failed with its stored message", failedWithMessage, std::nullopt, FileProcessingStatus::failed, "失败", std::nullopt,
       false, true},
      {"failed without a message shows only the badge", fileNamed("e", FileProcessingStatus::failed), std::nullopt,
       FileProcessingStatus::failed, "失败", std::nullopt, false, false},
      {"live scanning looks like processing", waiting("l"), live(IngestStatus::scanning, 40),
       FileProcessingStatus::processing, "扫描中", 400, true, false},
      {"live percent above 100 fills the bar", waiting("o"),
       live(IngestStatus::embedding, 140), FileProcessingStatus::processing, "向量化", 1000, true, false},
      {"live percent below 0 leaves it empty", waiting("u"),
       live(IngestStatus::parsing, -5), FileProcessingStatus::processing, "解析中", 0, true, false},
      {"live cancelled fails, keeping the stored message", failedWithMessage, live(IngestStatus::cancelled, 0),
       FileProcessingStatus::failed, "已取消", std::nullopt, false, true},
      {"live cancelled without a stored message", fileNamed("n", FileProcessingStatus::completed),
       live(IngestStatus::cancelled, 0), FileProcessingStatus::failed, "已取消", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    auto* tile = put(new KBFileTile);
    tile->setState(c.file, c.live, std::nullopt, false, false);
    spin();
    EXPECT_EQ(tile->rowState().status, c.status) << c.name;
    auto* label = tile->findChild<QLabel*>("kb_file_status_text");
    ASSERT_NE(label, nullptr) << c.name;
    EXPECT_EQ(label->text(), QString::fromUtf8(c.label)) << c.name;
    // Parts a state has no use for are kept hidden, to be shown when a later state needs them.
    const auto shown = [tile](const char* name) {
      auto* w = tile->findChild<QWidget*>(QString::fromLatin1(name));
      // isVisibleTo asks whether the part would show if the tile does, so the answer does not
      // depend on the window or on the host's layout.
      return w != nullptr && w->isVisibleTo(tile);
    };
    auto* bar = tile->findChild<QProgressBar*>("kb_file_progress");
    EXPECT_EQ(shown("kb_file_progress"), c.bar.has_value()) << c.name;
    if (bar != nullptr && c.bar) EXPECT_EQ(bar->value(), *c.bar) << c.name;
    EXPECT_EQ(shown("kb_file_chunks"), c.chunks) << c.name;
    EXPECT_EQ(shown("kb_file_error"), c.error) << c.name;
    // Deleting at once takes the tile out of the host's layout, so the next case has the space to
    // itself.
    delete tile;
  }
}

// Updating must reuse the tile and its parts. A rebuilt tile would lose the focus and could move
// the scroll position while the user is reading, and progress arrives often.
TEST_F(FileViews, AProgressingFileKeepsItsTileTheFocusAndTheScroll) {
  QList<KBFile> files;
  // Thirty rows are more than the 500 pixel list can show, which puts f20 below the first screen.
  for (int i = 0; i < 30; ++i) files << fileNamed(QStringLiteral("f%1").arg(i));
  files[20] = processing(QStringLiteral("f20"), 0.2, 0.1);
  auto* list = put(new KBFileListWidget("kb", {}));
  list->resize(900, 500);
  list->setData(listing(files), std::nullopt, std::nullopt);
  spin();
  // A QPointer turns null when its widget is deleted, so the check after the updates proves that
  // this very tile survived, not that a similar one took its place.
  QPointer<KBFileTile> tile = list->findChild<KBFileTile*>(QStringLiteral("kb_file_tile_f20"));
  ASSERT_TRUE(tile);
  QPointer<QWidget> bar = tile->findChild<QWidget*>(QStringLiteral("kb_file_progress"));
  ASSERT_TRUE(bar && bar->isVisibleTo(tile));
  auto* scroll = list->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  scroll->ensureWidgetVisible(tile);
  const int at = scroll->verticalScrollBar()->value();
  // Guards the later comparison: at position zero a list that had jumped back to the top would
  // pass unnoticed.
  ASSERT_GT(at, 0);
  // QApplication::focusWidget reports the focus of the active window, so the window has to be
  // active before the focus can be checked.
  list->window()->activateWindow();
  tile->setFocus();

  // It moves on, then fails: the same tile shows each state in turn.
  files[20] = processing(QStringLiteral("f20"), 0.9, 0.6);
  list->setData(listing(files), std::nullopt, std::nullopt);
  spin();
  files[20].status = FileProcessingStatus::failed;
  files[20].errorMessage = QStringLiteral("parser crashed");
  list->setData(listing(files), std::nullopt, std::nullopt);
  spin();

  ASSERT_TRUE(tile && bar);
  EXPECT_EQ(QApplication::focusWidget(), tile.data());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
  // The bar object still exists but is hidden, as a failed file has no progress to show; the error
  // line takes its turn in the same tile.
  EXPECT_FALSE(bar->isVisibleTo(tile));
  auto* error = tile->findChild<QWidget*>(QStringLiteral("kb_file_error"));
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->isVisibleTo(tile));
  EXPECT_EQ(error->toolTip(), "parser crashed");
}

// Five labels get a tag of their own and the chip counts the remainder: 8 - 5 = 3, hence "+3".
TEST_F(FileViews, EightLabelsShowFiveTagsAndTheRestAsACount) {
  KBFile f = fileNamed("t");
  f.labels = {"a", "b", "c", "d", "e", "f", "g", "h"};
  auto* tile = put(new KBFileTile);
  tile->setState(f, std::nullopt, std::nullopt, false, false);
  auto* more = tile->findChild<QWidget*>("kb_file_labels")->findChild<QLabel*>("overflowChip");
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->text(), "+3");
}

TEST_F(FileViews, TheTilePutsItsStatusUnderTheFileOnCompactWidths) {
  auto* tile = put(new KBFileTile);
  tile->setState(processing("s", 0.5, 0.5), std::nullopt, std::nullopt, false, false);
  // 599 and 600 lie on the two sides of the breakpoint, and going from compact back to wide and
  // then to compact again checks that the layout can change in both directions.
  for (const int width : {1000, 599, 600, 420}) {
    resizeTo(width);
    // The expectation follows the tile's own width, which is what decides the layout, rather than
    // the width asked of the host.
    const bool compact = tile->width() < 600;
    EXPECT_EQ(tile->isCompactLayout(), compact) << width;
    auto* status = tile->statusBlock();
    auto* icon = tile->findChild<QWidget*>("kb_file_type_icon");
    // Both rectangles are mapped into the tile's coordinates, since status and icon may have
    // different parents and their own positions would not compare.
    const QRect s(status->mapTo(tile, QPoint()), status->size());
    const QRect i(icon->mapTo(tile, QPoint()), icon->size());
    if (compact) {
      // Under the row, at its right edge, without the wide limits.
      EXPECT_GE(s.top(), i.bottom() + 12) << width;
      EXPECT_NEAR(s.right(), tile->contentsRect().right() - 14, 2) << width;
    } else {
      // Side by side means the status begins above the bottom of the icon; its width stays between
      // 160 and 220 pixels.
      EXPECT_LT(s.top(), i.bottom()) << width;
      EXPECT_GE(s.width(), 160) << width;
      EXPECT_LE(s.width(), 220) << width;
    }
  }
}

// The buttons are moved between the bar's line and a scroll area rather than built twice, so the
// pointer to the remove button holds through both changes of width.
TEST_F(FileViews, SelectionBarButtonsTakeASecondScrollingLineWhenCompact) {
  auto* list = put(new KBFileListWidget("kb", {}));
  list->setData(listing({fileNamed("a"), fileNamed("b")}), std::nullopt, std::nullopt);
  list->setSelectionMode(true);
  list->toggle("a");
  spin();
  auto* remove = find<QPushButton>("kb_file_remove_selected");
  auto* count = find<QLabel>("kb_file_selected_count");
  ASSERT_NE(remove, nullptr);
  EXPECT_FALSE(list->isCompactLayout());
  EXPECT_FALSE(shown("kb_file_selection_buttons_scroll"));
  // One line on wide widths.
  EXPECT_LT(remove->mapTo(list, QPoint()).y(), count->mapTo(list, QPoint()).y() + count->height());
  resizeTo(480);
  EXPECT_TRUE(list->isCompactLayout());
  auto* scroll = find<QScrollArea>("kb_file_selection_buttons_scroll");
  ASSERT_TRUE(scroll != nullptr && scroll->isVisible());
  // Being a descendant of the scroll area shows that the button really moved into it, so it can be
  // scrolled to when the line is too narrow.
  EXPECT_TRUE(scroll->isAncestorOf(remove));
  EXPECT_GT(remove->mapTo(list, QPoint()).y(), count->mapTo(list, QPoint()).y() + count->height());
  resizeTo(1000);
  EXPECT_FALSE(scroll->isVisible());
  EXPECT_FALSE(scroll->isAncestorOf(remove));
  EXPECT_TRUE(remove->isVisible());
}

TEST_F(FileViews, SelectionModeEntersByLongPressAndEndsWithTheLastFile) {
  QList<QString> opened;
  KBFileListWidget::Actions actions;
  actions.openFile = [&](const KBFile& f) { opened.append(f.fileRecordId); };
  auto* list = put(new KBFileListWidget("kb", actions));
  list->setData(listing({fileNamed("a"), fileNamed("b")}), std::nullopt, std::nullopt);
  spin();
  auto* a = list->tileFor("a");
  auto* b = list->tileFor("b");
  // Signals are emitted directly, so the test covers what the list does with a tap and not how a
  // tile recognises one.
  emit a->tapped();
  EXPECT_EQ(opened, QList<QString>{"a"});
  EXPECT_FALSE(list->selectionMode());

  emit a->longPressed();
  spin();
  EXPECT_TRUE(list->selectionMode());
  EXPECT_EQ(list->selectedIds(), QSet<QString>{"a"});
  EXPECT_TRUE(shown("kb_file_selection_bar"));
  // In selection mode both a tap and the row's checkbox toggle.
  emit b->tapped();
  // Unchecks a, which the long press had selected, leaving b from the tap before. The number of
  // opened files stays at one because taps no longer open anything in this mode.
  find<QCheckBox>("kb_file_select_a")->click();
  spin();
  EXPECT_EQ(list->selectionOrder(), QList<QString>{"b"});
  EXPECT_EQ(opened.size(), 1);
  EXPECT_TRUE(find<QLabel>("kb_file_selected_count")->text().contains("1 / 2"));
  // Taking away the last selected file ends selection mode by itself; no separate cancel is
  // needed.
  emit b->tapped();
  spin();
  EXPECT_FALSE(list->selectionMode());
  EXPECT_FALSE(shown("kb_file_selection_bar"));
}

// The state of the box comes from comparing how many files are selected and listed, with the empty
// list as the special case.
TEST_F(FileViews, SelectAllTogglesAndIsUncheckedOnAnEmptyList) {
  auto* list = put(new KBFileListWidget("kb", {}));
  list->setData(listing({}), std::nullopt, std::nullopt);
  list->setSelectionMode(true);
  spin();
  auto* all = find<QCheckBox>("kb_file_select_all");
  // Zero of zero selected would compare as equal, so an empty list has to be kept from showing a
  // checked box.
  EXPECT_FALSE(all->isChecked());
  EXPECT_FALSE(find<QPushButton>("kb_file_remove_selected")->isEnabled());

  list->setData(listing({fileNamed("a"), fileNamed("b"), fileNamed("c")}), std::nullopt, std::nullopt);
  list->toggle("b");
  all->click();
  spin();
  EXPECT_TRUE(all->isChecked());
  // Selecting everything keeps the order already chosen and appends the rest in list order: b was
  // first, then a and c follow.
  EXPECT_EQ(list->selectionOrder(), (QList<QString>{"b", "a", "c"}));
  // A file that leaves the listing stays selected; the box compares counts.
  list->setData(listing({fileNamed("a"), fileNamed("c")}), std::nullopt, std::nullopt);
  spin();
  // Three ids are selected but two files are listed, so the counts differ and the box is
  // unchecked, although both listed files are selected. When b returns, the counts match again.
  EXPECT_EQ(list->selectedIds().size(), 3);
  EXPECT_FALSE(all->isChecked());
  list->setData(listing({fileNamed("a"), fileNamed("b"), fileNamed("c")}), std::nullopt, std::nullopt);
  spin();
  // With everything selected the same box clears the selection and ends selection mode.
  all->click();
  spin();
  EXPECT_FALSE(list->selectionMode());
  EXPECT_TRUE(list->selectedIds().isEmpty());
}

// Covers the three ends of a removal: cancelled at the second step, refused by the action, and
// done. The selection is given up in the last case alone, since the other two leave something to
// try again.
TEST_F(FileViews, RemovalAsksTwiceAndSendsTheSelectionInOrder) {
  QList<QList<QString>> removals;
  std::shared_ptr<core::async::Completer<bool>> outcome;
  KBFileListWidget::Actions actions;
  // The coroutine takes its pointers as parameters and captures nothing. Parameters are copied
  // into the coroutine frame, whereas captures live in the lambda object and would dangle if that
  // went away while the coroutine is suspended.
  actions.removeFiles = core::async::bindFrame(
      [](auto* outcome, auto* removals, QList<QString> ids) -> QCoro::Task<bool> {
        // The ids are noted before the wait, so the test can check what was sent while the removal
        // is still unanswered.
        removals->append(ids);
        *outcome = std::make_shared<core::async::Completer<bool>>();
        // Keeps the completer alive for the wait, because the test empties the shared pointer when
        // it completes the removal.
        auto held = *outcome;
        co_return co_await held->future();
      },
      &outcome, &removals);
  auto* list = put(new KBFileListWidget("kb", actions));
  list->setData(listing({fileNamed("a"), fileNamed("b"), fileNamed("c")}), std::nullopt, std::nullopt);
  list->setSelectionMode(true);
  list->toggle("c");
  list->toggle("a");
  find<QPushButton>("kb_file_remove_selected")->click();
  ASSERT_TRUE(confirm("kb_file_remove_confirm"));
  // The first confirmation merely opens the second dialog; nothing may be sent between the two.
  EXPECT_TRUE(removals.isEmpty());
  closeDialogs();
  // Cancelled at the second step: nothing sent, the selection stays.
  EXPECT_TRUE(removals.isEmpty());
  EXPECT_EQ(list->selectionOrder(), (QList<QString>{"c", "a"}));

  find<QPushButton>("kb_file_remove_selected")->click();
  ASSERT_TRUE(confirm("kb_file_remove_confirm"));
  ASSERT_TRUE(confirm("kb_file_remove_confirm_final"));
  ASSERT_EQ(removals.size(), 1);
  // The files go out in the order they were selected, c before a, not in the order they are
  // listed.
  EXPECT_EQ(removals[0], (QList<QString>{"c", "a"}));
  // Busy until the removal answers; a failure keeps the selection for another try.
  EXPECT_TRUE(shown("kb_file_removing"));
  EXPECT_FALSE(shown("kb_file_remove_selected"));
  // Answers false, a removal that did not succeed. Taking the completer out leaves the pointer
  // empty for the next attempt, which creates a new one.
  std::exchange(outcome, nullptr)->complete(false);
  spin();
  EXPECT_FALSE(shown("kb_file_removing"));
  EXPECT_TRUE(list->selectionMode());
  EXPECT_EQ(list->selectionOrder(), (QList<QString>{"c", "a"}));
  // Success ends selection mode.
  find<QPushButton>("kb_file_remove_selected")->click();
  ASSERT_TRUE(confirm("kb_file_remove_confirm"));
  ASSERT_TRUE(confirm("kb_file_remove_confirm_final"));
  std::exchange(outcome, nullptr)->complete(true);
  spin();
  EXPECT_FALSE(list->selectionMode());
}

// ---- The file pool ----

TEST_F(FileViews, PoolShowsOnlyTheSkeletonWhileTheFirstPageLoads) {
  gateway->pool = records(3);
  // Set before the widget is created, because the pool starts its first load as soon as it is put
  // on screen.
  gateway->hold = std::make_shared<core::async::Completer<void>>();
  auto* pool = put(new KBFileRecordsWidget);
  EXPECT_TRUE(shown("kb_file_records_loading"));
  EXPECT_FALSE(shown("kb_file_records_search"));
  EXPECT_TRUE(pool->isBusy());
  // Emptied before completing, so that loads started from here on would not wait on a completer
  // that has done its work.
  auto hold = std::exchange(gateway->hold, nullptr);
  hold->complete();
  spin();
  EXPECT_FALSE(shown("kb_file_records_loading"));
  EXPECT_TRUE(shown("kb_file_records_search"));
  EXPECT_EQ(pool->records().size(), 3);
  // The label reads listed over total, both 3 here because the pool fits into one page.
  EXPECT_TRUE(find<QLabel>("kb_file_records_count")->text().contains("3 / 3"));
}

TEST_F(FileViews, PoolEmptyFailedAndBlockedStates) {
  // Has to be in place before the widget is put up, since it is the first load that should fail.
  gateway->failNext = std::make_exception_ptr(std::runtime_error("disk gone"));
  put(new KBFileRecordsWidget);
  EXPECT_TRUE(shown("kb_file_records_error"));
  // With no records read there is nothing to search or filter, so the error takes the place of the
  // toolbar as well.
  EXPECT_FALSE(shown("kb_file_records_toolbar"));
  ASSERT_NE(find<QLabel>("kb_file_records_error_message"), nullptr);
  EXPECT_FALSE(find<QLabel>("kb_file_records_error_message")->text().isEmpty());
  // The retry starts from the first page; an empty pool says so.
  find<QPushButton>("kb_file_records_retry")->click();
  spin();
  // One request for the failed load and one for the retry. The missing token below shows that the
  // retry starts afresh.
  EXPECT_EQ(gateway->calls.size(), 2);
  EXPECT_FALSE(gateway->calls.last().token.has_value());
  EXPECT_TRUE(shown("kb_file_records_empty"));
  // An empty result keeps the toolbar, unlike a failed one, as a search or filter may be the
  // reason nothing is listed and must stay within reach.
  EXPECT_TRUE(shown("kb_file_records_toolbar"));

  // Without the right to read, the blocked view; its retry reads again.
  gateway->failNext = std::make_exception_ptr(core::services::GrpcStatusError(grpc::UNAUTHENTICATED, ""));
  // The records are there before the refused load, so seeing them later proves that the retry of
  // the blocked view made a new request.
  gateway->pool = records(2);
  find<QToolButton>("kb_file_records_refresh")->click();
  spin();
  auto* blocked = find<core::access::PermissionBlockedView>("kb_file_records_access_block");
  ASSERT_NE(blocked, nullptr);
  // A refusal for lack of rights replaces the general error view; the two are not shown together.
  EXPECT_FALSE(shown("kb_file_records_error"));
  blocked->retryButton()->click();
  spin();
  EXPECT_EQ(find<KBFileRecordsWidget>("kb_file_records")->records().size(), 2);
}

// 120 records make pages of 50, 50 and 20. The failure is placed on the third page, so there are
// records to keep and a token to ask for again.
TEST_F(FileViews, PoolPagesUntilTheTokenRunsOutAndAFailedPageKeepsTheRecords) {
  gateway->pool = records(120);
  auto* pool = put(new KBFileRecordsWidget);
  EXPECT_EQ(pool->records().size(), 50);
  find<QPushButton>("kb_file_records_more")->click();
  spin();
  EXPECT_EQ(pool->records().size(), 100);
  EXPECT_EQ(gateway->calls.last().token, QString("50"));

  gateway->failNext = std::make_exception_ptr(std::runtime_error("timeout"));
  find<QPushButton>("kb_file_records_more")->click();
  spin();
  // The failed page adds and removes nothing. Its retry button takes the place of the button for
  // more, so the footer offers one action at a time.
  EXPECT_EQ(pool->records().size(), 100);
  EXPECT_TRUE(shown(QStringLiteral("knowledge_file_pool_record_r099")));
  EXPECT_FALSE(shown("kb_file_records_more"));
  auto* retry = find<QPushButton>("kb_file_records_retry_load");
  ASSERT_NE(retry, nullptr);
  retry->click();
  spin();
  // The retry sends the token of the failed page again: a failure must not move the cursor, or the
  // records from 100 on would be skipped.
  EXPECT_EQ(gateway->calls.last().token, QString("100"));
  EXPECT_EQ(pool->records().size(), 120);
  // The empty token ends the list: no footer at all.
  EXPECT_FALSE(shown("kb_file_records_more"));
  EXPECT_FALSE(shown("kb_file_records_retry_load"));
  EXPECT_FALSE(shown("kb_file_records_loading_more"));
}

// A page that names a token the list sent before ends the list with the pager's text, not a retry
// that would ask for the same page again; a fresh read pages as before.
TEST_F(FileViews, PoolRefusesARepeatedPageAndSaysSo) {
  gateway->pool = records(120);
  // The first page is read before the pool gets stuck, so the list already holds the token "50"
  // when the next page names it again.
  auto* pool = put(new KBFileRecordsWidget);
  gateway->stuck = QStringLiteral("50");
  find<QPushButton>("kb_file_records_more")->click();
  spin();
  EXPECT_EQ(pool->records().size(), 50);  // the first page again adds nothing
  ASSERT_TRUE(shown("kb_file_records_paging_refused"));
  // The expected text is made from a failure of the same cause with the pager's own function, so
  // the test follows the wording and the language in force.
  const core::paging::PagingFailure repeated(core::paging::PagingFailureCause::repeatedToken, "x", core::paging::kMaxPages);
  EXPECT_EQ(find<QLabel>("kb_file_records_paging_refused")->text(),
            core::paging::pagingFailureText(container->read(core::i18n::effectiveI18nProvider), repeated));
  EXPECT_FALSE(shown("kb_file_records_more"));
  EXPECT_FALSE(shown("kb_file_records_retry_load"));
  // The first page and the refused one. A list that went on following the repeated token would ask
  // again and again.
  EXPECT_EQ(gateway->calls.size(), 2);

  gateway->stuck.reset();
  find<QToolButton>("kb_file_records_refresh")->click();
  spin();
  EXPECT_FALSE(shown("kb_file_records_paging_refused"));
  find<QPushButton>("kb_file_records_more")->click();
  spin();
  // The fresh read starts with a new record of tokens, so "50" is accepted again and the second
  // page brings 50 more. A further page remains, as 100 of 120 are listed.
  EXPECT_EQ(pool->records().size(), 100);
  EXPECT_TRUE(shown("kb_file_records_more"));
}

TEST_F(FileViews, AFileListWhosePagingWasRefusedSaysSoWhereItEnds) {
  auto* list = put(new KBFileListWidget("kb", {}));
  // The failure travels inside a result that also carries files: what was read before the refusal
  // is still listed, and the footer explains why the list stops there.
  FileListResult result = listing({fileNamed("a")});
  result.pagingFailure = std::make_exception_ptr(
      core::paging::PagingFailure(core::paging::PagingFailureCause::repeatedToken, "x", core::paging::kMaxPages));
  list->setData(result, std::nullopt, std::nullopt);
  spin();
  auto* footer = find<QLabel>("kb_file_list_footer");
  ASSERT_NE(footer, nullptr);
  EXPECT_TRUE(footer->isVisibleTo(list));
  // The text says that the local service returned a page already read and that the list could not
  // be read to its end.
  EXPECT_EQ(footer->text(), QStringLiteral("本地服务重复返回了已经读过的一页，列表未能读完。"));
  list->setData(listing({fileNamed("a")}), std::nullopt, std::nullopt);
  // Checked without a spin: setData itself must take the footer away when the new listing has no
  // failure.
  EXPECT_FALSE(footer->isVisibleTo(list));
}

// A page more and a fresh read of the same list keep every record's tile: the focused one keeps
// the focus, the selection stays and the list stays where it was scrolled.
TEST_F(FileViews, PoolRowsStayTheSameWidgetsAcrossLoads) {
  // 80 records give a full page and a second one of 30, enough to scroll and to load more.
  gateway->pool = records(80);
  auto* pool = put(new KBFileRecordsWidget);
  auto* scroll = find<QScrollArea>("kb_file_records_list");
  ASSERT_NE(scroll, nullptr);
  // Looks the tile up anew at each call, so comparing with the pointers kept from the start shows
  // whether a row was replaced.
  const auto tileOf = [this](const char* id) {
    return QPointer<KBFileRecordTile>(find<KBFileRecordTile>(QStringLiteral("knowledge_file_pool_record_") + id));
  };
  const QPointer<KBFileRecordTile> first = tileOf("r000");
  const QPointer<KBFileRecordTile> focused = tileOf("r030");
  // Needed for the comparisons below to mean anything: two null pointers would compare as equal.
  ASSERT_TRUE(first && focused);
  pool->toggle(QStringLiteral("r002"));
  // r030 is far enough down to need scrolling but within the first 50, so it is still listed after
  // a fresh read has dropped the second page.
  pool->toggle(QStringLiteral("r030"));
  spin();
  scroll->ensureWidgetVisible(focused);
  const int at = scroll->verticalScrollBar()->value();
  ASSERT_GT(at, 0);
  host->activateWindow();
  focused->setFocus();

  // The conditions that both a further page and a fresh read have to leave alone, with the name of
  // the step for the failure message.
  const auto unchanged = [&](const char* after) {
    EXPECT_EQ(tileOf("r000"), first) << after;
    EXPECT_EQ(tileOf("r030"), focused) << after;
    EXPECT_EQ(QApplication::focusWidget(), focused.data()) << after;
    EXPECT_EQ(pool->selected(), (QSet<QString>{"r002", "r030"})) << after;
    EXPECT_TRUE(focused->isSelected()) << after;
    EXPECT_EQ(scroll->verticalScrollBar()->value(), at) << after;
  };
  find<QPushButton>("kb_file_records_more")->click();
  spin();
  ASSERT_EQ(pool->records().size(), 80);
  unchanged("a further page");

  // The page asks again (a new token): the skeleton stands in while it reads, then the same rows.
  gateway->pool[1].fileName = QStringLiteral("renamed.pdf");
  // Any token other than the one in force starts a reload. It goes back to the first page, which
  // is why 50 and not 80 records are listed afterwards.
  pool->setRefreshToken(7);
  spin();
  ASSERT_EQ(pool->records().size(), 50);
  unchanged("a fresh read");
  // The kept tile has to take over the new data; keeping the widget must not keep the old name.
  EXPECT_EQ(tileOf("r001")->findChild<core::widgets::ElidedText*>("kb_file_record_name")->text(), "renamed.pdf");

  // A record that went takes its tile with it; another search starts a new selection.
  gateway->pool.removeAt(2);
  // Index 2 was r002, one of the two selected records. Its id has to leave the selection as well,
  // or a later deletion would name a record that is no longer listed.
  find<QToolButton>("kb_file_records_refresh")->click();
  spin();
  EXPECT_EQ(pool->selected(), QSet<QString>{"r030"});
  spin();
  EXPECT_FALSE(tileOf("r002"));
  // A changed filter reads a different list, so the selection is dropped even where a selected
  // record would still match.
  pool->setFilter(KBFileReferenceFilter::referenced);
  spin();
  EXPECT_TRUE(pool->selected().isEmpty());
}

// The fake clock lets the test stop one millisecond short of the pause, which real time could not
// do reliably.
TEST_F(FileViews, SearchWaitsForAPauseAndAppliesTrimmedTextOnce) {
  gateway->pool = records(5);
  auto* pool = put(new KBFileRecordsWidget);
  auto* search = find<QLineEdit>("kb_file_records_search");
  const auto calls = [&] { return gateway->calls.size(); };
  ASSERT_EQ(calls(), 1);

  QTest::keyClicks(search, "r");
  // The second key comes 200 ms into the pause and has to start it again. A timer that was not
  // restarted would fire 150 ms later, within the 349 ms that follow.
  clock.advance(std::chrono::milliseconds(200));
  QTest::keyClicks(search, "0");
  clock.advance(std::chrono::milliseconds(349));
  EXPECT_EQ(calls(), 1);
  clock.advance(std::chrono::milliseconds(1));
  spin();
  EXPECT_EQ(calls(), 2);
  EXPECT_EQ(pool->appliedQuery(), "r0");

  // A trailing space trims to the applied query: no load.
  search->setFocus();
  // The field now holds "r0 " while the applied query is "r0". Trimmed they are equal, so the
  // pause ends without a request.
  QTest::keyClicks(search, " ");
  clock.advance(std::chrono::milliseconds(400));
  spin();
  EXPECT_EQ(calls(), 2);

  // Enter before the pause applies at once; the timer does not load again.
  QTest::keyClicks(search, "01");
  QTest::keyClick(search, Qt::Key_Return);
  spin();
  EXPECT_EQ(calls(), 3);
  // Trimming affects the ends alone; the space typed earlier is now inside the text and stays.
  EXPECT_EQ(gateway->calls.last().query, "r0 01");
  // Goes past the end of the pause that typing had started, to show that Enter left no second load
  // behind.
  clock.advance(std::chrono::milliseconds(400));
  spin();
  EXPECT_EQ(calls(), 3);
  EXPECT_TRUE(search->hasFocus()) << "typing goes on after the reload";
}

TEST_F(FileViews, ClearButtonShowsWithTextAndResetsTheQuery) {
  gateway->pool = records(5);
  auto* pool = put(new KBFileRecordsWidget);
  auto* search = find<QLineEdit>("kb_file_records_search");
  auto* clear = find<QToolButton>("kb_file_records_clear");
  ASSERT_NE(clear, nullptr);
  EXPECT_FALSE(clear->isVisible());
  QTest::keyClicks(search, "r001");
  // Enter applies the text at once, which spares the test the pause.
  QTest::keyClick(search, Qt::Key_Return);
  spin();
  EXPECT_TRUE(clear->isVisible());
  EXPECT_EQ(pool->records().size(), 1);

  // Deleted by hand: hidden at once, the applied query goes when the pause ends.
  search->selectAll();
  QTest::keyClick(search, Qt::Key_Backspace);
  EXPECT_FALSE(clear->isVisible());
  // The button follows the text in the field, the list follows the applied query; between the key
  // and the end of the pause the two differ.
  EXPECT_EQ(pool->appliedQuery(), "r001");
  clock.advance(std::chrono::milliseconds(350));
  spin();
  EXPECT_EQ(pool->appliedQuery(), "");
  EXPECT_EQ(pool->records().size(), 5);

  QTest::keyClicks(search, "r002");
  // Counted after typing and before clearing, so the one request that follows belongs to the
  // button. It is made although the applied query is already empty, because "r002" was still
  // waiting for its pause.
  const auto before = gateway->calls.size();
  clear->click();
  spin();
  EXPECT_TRUE(search->text().isEmpty());
  EXPECT_EQ(gateway->calls.size(), before + 1);
  EXPECT_EQ(gateway->calls.last().query, "");
  clock.advance(std::chrono::milliseconds(400));
  spin();
  EXPECT_EQ(gateway->calls.size(), before + 1) << "the pending search was cancelled";
}

TEST_F(FileViews, FilterReloadsOnlyOnChangeAndTheBadgeTellsUse) {
  // r001 has no path and no knowledge base using it, r002 is used by three and r003 by one, which
  // covers both filters and the two forms of the second line.
  gateway->pool = {record(1, 0, {}), record(2, 3), record(3, 1)};
  gateway->pool[0].mimeType = QStringLiteral("text/markdown");
  auto* pool = put(new KBFileRecordsWidget);
  find<QPushButton>("kb_file_records_filter_all")->click();
  spin();
  EXPECT_EQ(gateway->calls.size(), 1) << "the filter in force again does nothing";
  find<QPushButton>("knowledge_file_pool_orphaned_filter")->click();
  spin();
  ASSERT_EQ(gateway->calls.size(), 2);
  // The filter goes to the gateway with the request; the records are not filtered in the widget,
  // which may hold just one page of them.
  EXPECT_EQ(gateway->calls.last().filter, KBFileReferenceFilter::orphaned);
  ASSERT_EQ(pool->records().size(), 1);
  auto* orphan = find(QStringLiteral("knowledge_file_pool_record_r001"));
  ASSERT_NE(orphan, nullptr);
  EXPECT_FALSE(orphan->findChild<QLabel*>("kb_file_record_reference")->property("referenced").toBool());
  EXPECT_EQ(orphan->findChild<core::widgets::ElidedText*>("kb_file_record_path")->text(), "Markdown 文档")
      << "without a path the kind of file shows, never the media type";

  find<QPushButton>("kb_file_records_filter_referenced")->click();
  spin();
  auto* used = find(QStringLiteral("knowledge_file_pool_record_r002"));
  ASSERT_NE(used, nullptr);
  auto* badge = used->findChild<QLabel*>("kb_file_record_reference");
  EXPECT_TRUE(badge->property("referenced").toBool());
  EXPECT_TRUE(badge->text().contains("3"));
  EXPECT_EQ(used->findChild<core::widgets::ElidedText*>("kb_file_record_path")->text(), "/docs/r002.pdf");
}

// The two breakpoints are independent: at 899 and 700 the toolbar is stacked while records keep
// their wide form, and at 420 both change.
TEST_F(FileViews, ToolbarStacksBelowTheMediumBreakpointAndRecordsBelowTheCompactOne) {
  gateway->pool = records(3);
  auto* pool = put(new KBFileRecordsWidget);
  auto* search = find<QLineEdit>("kb_file_records_search");
  auto* filters = find("kb_file_records_filter_scroll");
  auto* controls = find("kb_file_records_controls_scroll");
  auto* tile = find<KBFileRecordTile>(QStringLiteral("knowledge_file_pool_record_r001"));
  ASSERT_NE(tile, nullptr);
  struct Case {
    int width;
    bool stacked;
    bool compactTile;
  };
  // 900 and 899 lie on the two sides of the medium breakpoint. The final 1100 checks that the wide
  // layout is restored after the narrow ones, with the same widgets.
  for (const Case c : {Case{1100, false, false}, Case{900, false, false}, Case{899, true, false}, Case{700, true, false},
                       Case{420, true, true}, Case{1100, false, false}}) {
    resizeTo(c.width);
    EXPECT_EQ(pool->isStackedToolbar(), c.stacked) << c.width;
    const int searchY = search->mapTo(pool, QPoint()).y();
    if (c.stacked) {
      EXPECT_GT(filters->mapTo(pool, QPoint()).y(), searchY) << c.width;
      EXPECT_GT(controls->mapTo(pool, QPoint()).y(), filters->mapTo(pool, QPoint()).y()) << c.width;
      EXPECT_GE(search->width(), pool->width() - 2) << c.width;
    } else {
      // Beside the other controls the field has a fixed width; stacked it takes the full width of
      // the pool.
      EXPECT_EQ(search->width(), 320) << c.width;
      EXPECT_NEAR(filters->mapTo(pool, QPoint()).y(), searchY, 8) << c.width;
      // The controls at the right edge.
      EXPECT_NEAR(controls->mapTo(pool, QPoint()).x() + controls->width(), pool->width(), 2) << c.width;
    }
    EXPECT_EQ(tile->isCompactLayout(), c.compactTile) << c.width;
    const auto* name = tile->findChild<QWidget*>("kb_file_record_name");
    const int nameBottom = name->mapTo(tile, QPoint()).y() + name->height();
    if (c.compactTile) {
      // In the compact form the badge sits below the name with the size to its right; in the wide
      // form the badge shares the line of the name.
      EXPECT_GT(tile->referenceBadge()->mapTo(tile, QPoint()).y(), nameBottom) << c.width;
      EXPECT_GT(tile->sizeBox()->mapTo(tile, QPoint()).x(), tile->referenceBadge()->mapTo(tile, QPoint()).x()) << c.width;
    } else {
      EXPECT_LT(tile->referenceBadge()->mapTo(tile, QPoint()).y(), nameBottom) << c.width;
    }
  }
}

// Selection decides whether deleting is possible, and a running load blocks the controls whose use
// would start another or change the selection.
TEST_F(FileViews, PoolSelectionAndToolbarFollowBusyState) {
  gateway->pool = records(4);
  auto* pool = put(new KBFileRecordsWidget);
  auto* all = find<QCheckBox>("kb_file_records_select_all");
  auto* remove = find<QPushButton>("knowledge_file_pool_delete");
  EXPECT_FALSE(remove->isEnabled());
  // A tap anywhere on the record toggles it.
  QTest::mouseClick(find(QStringLiteral("knowledge_file_pool_record_r002")), Qt::LeftButton);
  spin();
  EXPECT_EQ(pool->selected(), QSet<QString>{"r002"});
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_TRUE(find<QLabel>("kb_file_records_count")->text().contains("1"));
  all->click();
  spin();
  EXPECT_EQ(pool->selected().size(), 4);
  EXPECT_TRUE(all->isChecked());
  // With everything visible selected, the same box clears the selection.
  all->click();
  spin();
  EXPECT_TRUE(pool->selected().isEmpty());

  // A load of more blocks the controls that start loads.
  gateway->pool = records(60);
  // The larger pool has to be read first: its 60 records leave a second page, without which there
  // is no button for more.
  find<QToolButton>("kb_file_records_refresh")->click();
  spin();
  // Set after the refresh has finished, so that it is the further page that waits and the busy
  // state can be looked at.
  gateway->hold = std::make_shared<core::async::Completer<void>>();
  find<QPushButton>("kb_file_records_more")->click();
  spin();
  EXPECT_TRUE(pool->isBusy());
  EXPECT_NE(find("kb_file_records_loading_more"), nullptr);
  EXPECT_FALSE(find<QLineEdit>("kb_file_records_search")->isEnabled());
  EXPECT_FALSE(find<QToolButton>("kb_file_records_refresh")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("knowledge_file_pool_orphaned_filter")->isEnabled());
  EXPECT_FALSE(all->isEnabled());
  auto hold = std::exchange(gateway->hold, nullptr);
  hold->complete();
  spin();
  EXPECT_EQ(pool->records().size(), 60);
  EXPECT_TRUE(find<QLineEdit>("kb_file_records_search")->isEnabled());
}

// Two loads overlap and the older one answers last. Its answer must be dropped, since it belongs
// to a list that has been started again since.
TEST_F(FileViews, AResetDropsTheAnswerOfTheLoadItSuperseded) {
  gateway->pool = records(3);
  auto* pool = put(new KBFileRecordsWidget);
  gateway->hold = std::make_shared<core::async::Completer<void>>();
  // Keeps the older load's completer at hand after the member is cleared, so the test can choose
  // when that load answers.
  auto first = gateway->hold;
  pool->setRefreshToken(1);
  spin();
  // From here listings answer at once, so the second load overtakes the first.
  gateway->hold = nullptr;
  gateway->pool = records(2);
  pool->setRefreshToken(2);
  spin();
  EXPECT_EQ(pool->records().size(), 2);
  // The older listing now answers with the two records of the present pool. Appended to the list
  // they would make four.
  first->complete();
  spin();
  EXPECT_EQ(pool->records().size(), 2) << "the older answer is not appended";
}

// Covers a cancelled, a failed and a partly successful deletion on the same selection, which has
// to survive the first two.
TEST_F(FileViews, DeletionConfirmsTwiceReportsTheAgentsCountAndReloads) {
  gateway->pool = records(5);
  auto* pool = put(new KBFileRecordsWidget);
  // Selected out of list order on purpose, so that the order of the request further down can be
  // told from the order of the rows.
  for (const char* id : {"r003", "r000", "r001"}) pool->toggle(QString::fromLatin1(id));
  spin();
  auto* remove = find<QPushButton>("knowledge_file_pool_delete");

  // Cancelled at the second step: nothing deleted, the three stay selected.
  remove->click();
  ASSERT_TRUE(confirm("knowledge_file_pool_delete_first_confirm"));
  ASSERT_NE(anywhere<QPushButton>("knowledge_file_pool_delete_second_confirm"), nullptr);
  closeDialogs();
  EXPECT_TRUE(gateway->deleted.isEmpty());
  EXPECT_EQ(pool->selected().size(), 3);

  // A failure keeps the records and the selection and says why.
  gateway->failDelete = std::make_exception_ptr(std::runtime_error("busy"));
  remove->click();
  ASSERT_TRUE(confirm("knowledge_file_pool_delete_first_confirm"));
  ASSERT_TRUE(confirm("knowledge_file_pool_delete_second_confirm"));
  // A failed deletion shows in the feedback, not in place of the list, so the records stay in view
  // for another try.
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(pool->selected().size(), 3);
  EXPECT_EQ(pool->records().size(), 5);
  EXPECT_FALSE(pool->isBusy());

  // The node agent removes two of three: its count shows, the pool reloads without a selection.
  gateway->failDelete = nullptr;
  gateway->deletedAnswer = 2;
  // The hold concerns listings and not the deletion, so the deletion goes through and the reload
  // after it is what waits.
  gateway->hold = std::make_shared<core::async::Completer<void>>();
  const auto loadsBefore = gateway->calls.size();
  remove->click();
  ASSERT_TRUE(confirm("knowledge_file_pool_delete_first_confirm"));
  ASSERT_TRUE(confirm("knowledge_file_pool_delete_second_confirm"));
  // The failed attempt was noted too, so this is the second request; the cancelled one did not
  // reach the gateway.
  ASSERT_EQ(gateway->deleted.size(), 2);
  EXPECT_EQ(gateway->deleted.last(), (QList<QString>{"r003", "r000", "r001"}));
  EXPECT_EQ(gateway->calls.size(), loadsBefore + 1);
  // The deletion counts as running until the reload has answered; released earlier, the controls
  // could act on records that are already gone.
  EXPECT_TRUE(pool->isBusy()) << "still deleting until the reload is in";
  auto hold = std::exchange(gateway->hold, nullptr);
  hold->complete();
  spin();
  EXPECT_FALSE(pool->isBusy());
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
  // The message gives the agent's count of 2, not the 3 that were selected.
  EXPECT_TRUE(lastFeedback()->message.contains(QString::fromUtf8("删除 2 条"))) << lastFeedback()->message.toStdString();
  EXPECT_TRUE(pool->selected().isEmpty());
  // The fake removed all three ids whatever it reported: 5 - 3 = 2.
  EXPECT_EQ(pool->records().size(), 2);
}

// ---- Renders ----

std::vector<KBFile> galleryFiles() {
  // One file for each stored status, with the texts that strain the layout: seven labels, of which
  // two end up in the overflow chip, and a name too long for its row.
  KBFile pending = fileNamed("quarterly-plan", FileProcessingStatus::pending);
  pending.fileName = QStringLiteral("Quarterly plan 2026.docx");
  pending.mimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  pending.labels = {"finance", "planning", "q3", "board", "draft", "internal", "2026"};
  // Weighted 30 to 70 this gives 0.24 + 0.315 = 0.555, so the bar is a little more than half full.
  KBFile running = processing("handbook", 0.8, 0.45);
  running.fileName = QStringLiteral("Employee handbook.pdf");
  running.fileSize = 3'400'000;
  KBFile done = fileNamed("notes");
  done.fileName = QStringLiteral("Meeting notes.md");
  done.mimeType = QStringLiteral("text/markdown");
  done.processingSummary.chunksDone = done.processingSummary.chunksTotal = 24;
  KBFile failed = fileNamed("scan", FileProcessingStatus::failed);
  failed.fileName = QStringLiteral("Scanned contract with a rather long name that has to be cut.png");
  failed.mimeType = QStringLiteral("image/png");
  failed.errorMessage = QStringLiteral("Text recognition found no readable page");
  return {pending, running, done, failed};
}

// Saves pictures of the list, the pool and the pool's error state for each look at two widths. It
// checks no values and does without the fixture, so real time passes here.
TEST(FileViewsRender, ListAndPoolAtCompactAndWideWidths) {
  for (const auto& look : deskui_testing::renderLooks()) {
    QLocale::setDefault(look.locale);
    // 460 lies below the compact breakpoint of 600 and 1100 above the medium one of 900, so the
    // two renders show both forms of tile and toolbar.
    for (const int width : {460, 1100}) {
      const QString size = width < 600 ? QStringLiteral("compact") : QStringLiteral("wide");
      auto pool = std::make_shared<PoolGateway>();
      pool->pool = {record(1, 2), record(2, 0, {}), record(3, 1), record(4, 5)};
      pool->pool[0].fileName = QStringLiteral("Product roadmap.pdf");
      pool->pool[1].fileName = QStringLiteral("Old export.csv");
      pool->pool[1].mimeType = QStringLiteral("text/csv");
      pool->pool[3].fileName = QStringLiteral("Brand guidelines with every colour and typeface.pdf");
      pool->pool[2].fileName = QStringLiteral("Support playbook.docx");
      // Together with the four above this makes 59 records, more than the first page of 50, so the
      // pool has a further page to offer.
      for (int i = 5; i < 60; ++i) {
        pool->pool.append(record(i, 1));
        pool->pool.last().fileName = QStringLiteral("Weekly report %1.pdf").arg(i);
      }
      // Declared outside the two blocks below, so each panel with its widgets is destroyed before
      // the container they are attached to.
      core::state::ProviderContainer scope({
          core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
          kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<KBFileGateway>(pool)),
      });
      {
        deskui_testing::RenderPanel host;
        core::theme::ThemeScope::set(&host, look.theme);
        core::state::attachScope(host, scope);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(16, 16, 16, 16);
        auto* list = new KBFileListWidget("kb", {});
        column->addWidget(list);
        host.resize(width, 720);
        host.show();
        FileListResult files;
        for (const auto& f : galleryFiles()) files.files.append(f);
        IngestBatchProgress progress;
        // Names the id of the pending file, so the render shows a live state at 20 percent in
        // place of the stored waiting one.
        progress.activeFiles = {ActiveFileStatus{"quarterly-plan", "", IngestStatus::scanning, {}, {}, 20}};
        list->setData(files, progress, look.table);
        list->setSelectionMode(true);
        list->toggle("handbook");
        // More rounds than usual, so that layout and the work it posts have settled before the
        // picture is taken.
        spin(10);
        deskui_testing::saveRender(host, nullptr, QStringLiteral(KNOWLEDGE_BASE_RENDER_DIR),
                                   QStringLiteral("kb_file_list_%1_%2").arg(size, look.suffix), look.rules);
      }
      {
        deskui_testing::RenderPanel host;
        core::theme::ThemeScope::set(&host, look.theme);
        core::state::attachScope(host, scope);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(16, 16, 16, 16);
        auto* records = new KBFileRecordsWidget;
        column->addWidget(records);
        host.resize(width, 720);
        host.show();
        spin(10);
        records->toggle("r001");
        auto* search = host.findChild<QLineEdit*>("kb_file_records_search");
        search->setText(QStringLiteral("r0"));
        // The selection tint fades in.
        QTest::qWait(260);
        spin(10);
        deskui_testing::saveRender(host, nullptr, QStringLiteral(KNOWLEDGE_BASE_RENDER_DIR),
                                   QStringLiteral("kb_file_pool_%1_%2").arg(size, look.suffix), look.rules);
        // Set after the pool has been rendered, so that the listing started by the refresh click
        // below is the one that fails and brings up the error state.
        pool->failNext = std::make_exception_ptr(std::runtime_error("disk gone"));
        search->clear();
        host.findChild<QToolButton*>("kb_file_records_refresh")->click();
        spin(10);
        deskui_testing::saveRender(host, nullptr, QStringLiteral(KNOWLEDGE_BASE_RENDER_DIR),
                                   QStringLiteral("kb_file_pool_error_%1_%2").arg(size, look.suffix), look.rules);
      }
    }
  }
  // The default locale belongs to the whole process, so it is set back to the C locale and the
  // last look does not affect tests that run afterwards.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::knowledge_base

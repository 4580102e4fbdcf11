// The single-file tool page driven as a user drives it: a scripted file dialog, an operation the
// test completes when it wants, and what the page shows at each step.

#include "features/tools/document/presentation/pages/single_file_tool_page.h"

#include "core/async/completer.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/reduced_motion.h"
#include "features/tools/document/presentation/widgets/document_drop_zone.h"
#include "features/tools/document/presentation/widgets/process_result_card.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "testing/render_gallery.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace features::document_tools {
namespace {

using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;

// Each run waits for its own completer, which the test completes (or fails) later.
struct ScriptedOperation {
  // A call is held by shared_ptr because two sides need it: the test, to finish it later, and the
  // suspended coroutine in start(), which waits on its completer.
  struct Call {
    QString input;
    QString output;
    std::function<void(double)> progress;
    core::async::Completer<SingleFileToolResult> done;
  };
  // In start order, so calls[0] is the earliest run and back() the latest. Entries stay after they
  // finish, which lets a test complete an abandoned run long after a newer one began.
  std::deque<std::shared_ptr<Call>> calls;

  // The returned callable keeps a raw pointer to this object, so the operation has to outlive
  // every page given it.
  SingleFileProcess process() {
    return [this](QString input, QString output) { return start(std::move(input), std::move(output), {}); };
  }
  SingleFileProcessWithProgress withProgress() {
    return [this](QString input, QString output, std::function<void(double)> progress) {
      return start(std::move(input), std::move(output), std::move(progress));
    };
  }
  // Both callables end here. The parameters are taken by value because a coroutine that suspends
  // would otherwise be left with references to the caller's temporaries.
  QCoro::Task<SingleFileToolResult> start(QString input, QString output, std::function<void(double)> progress) {
    auto call = std::make_shared<Call>();
    call->input = input;
    call->output = output;
    call->progress = std::move(progress);
    // Recorded before the wait below, so a test can read the paths and the progress callback while
    // the run is still open.
    calls.push_back(call);
    // Suspends until the test calls complete() or completeError(); the second makes this line
    // throw into the page's own await. The local pointer keeps the call alive meanwhile.
    co_return co_await call->done.wait();
  }
};

// Gives each test a shown window, a real input file in a temporary folder, and a provider
// container whose file dialogs are scripted. Tests mount a page, queue dialog answers, start runs
// through the page and finish them through the operation, letting the event loop turn between
// steps.
class SingleFileToolPageTest : public ::testing::Test {
 protected:
  SingleFileToolPageTest() {
    // The provider holds an optional event, so empty states are skipped and notices keeps the real
    // ones in order.
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
    // Attached before mount() puts a page in the window, so that the page finds this container,
    // and with it the scripted dialogs, from its parent.
    core::state::attachScope(window, root);
    column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.resize(1000, 760);
    // The second dot matters: the stem is "report.final", so a proposal that cut at the first dot
    // would lose ".final".
    input = QDir(dir.path()).filePath(QStringLiteral("report.final.pdf"));
    QFile f(input);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1536, 'x'));
  }

  // The page belongs to the window, which deletes it at the end unless a test has deleted it
  // first. The layout has no margins, so the page is as wide as the window, and the layout checks
  // rely on that.
  SingleFileToolPage* mount(SingleFileToolSpec spec) {
    auto* page = new SingleFileToolPage(std::move(spec), &window);
    column->addWidget(page);
    window.show();
    deskui_testing::runEvents(4);
    return page;
  }
  // The padding is deliberate input: a label of three spaces has to count as no label, and " txt "
  // has to end up as the plain extension "txt" in the proposed name.
  SingleFileToolSpec pdfSpec() {
    return {.title = QStringLiteral("PDF 压缩"),
            .description = QStringLiteral("优化 PDF 结构"),
            .icon = QStringLiteral("compress"),
            .acceptedExtensions = {QStringLiteral("pdf")},
            .actionLabel = QStringLiteral("   "),
            .outputExtension = QStringLiteral(" txt "),
            .onProcess = operation.process()};
  }
  // The answer is queued before pickFile(), since the scripted dialog replies from that queue. The
  // events afterwards let the page take in the path.
  void choose(SingleFileToolPage* page, const QString& path) {
    dialogs->openAnswers.append(QStringList{path});
    page->pickFile();
    deskui_testing::runEvents(2);
  }
  // Looked up by object name at each use, so a test holds no pointer that could go stale when the
  // page changes.
  ProcessResultCard* card(SingleFileToolPage* page) {
    return page->findChild<ProcessResultCard*>(QStringLiteral("video_full_result_card"));
  }
  QPushButton* button(SingleFileToolPage* page) {
    return page->findChild<QPushButton*>(QStringLiteral("video_full_process_button"));
  }

  QTemporaryDir dir;
  QString input;
  // Declared before window and therefore destroyed after it: the page in the window holds
  // callables that point back here.
  ScriptedOperation operation;
  // Shared with the override in root below, so answers a test adds here are the ones the page
  // receives. It has to be declared before root, whose initializer reads it.
  std::shared_ptr<testing::ScriptedFileDialogs> dialogs = std::make_shared<testing::ScriptedFileDialogs>();
  core::state::ProviderContainer root{
      {documentFileDialogsProvider.overrideWithValue(std::shared_ptr<DocumentFileDialogs>(dialogs))}};
  QWidget window;
  QVBoxLayout* column = nullptr;
  core::state::ProviderSubscription notices_;
  std::vector<AppFeedbackEvent> notices;
};

// Follows two runs on one page: the first is cancelled and ends late, the second completes. The
// page must show the second run's result and ignore the first's.
TEST_F(SingleFileToolPageTest, RunsProposeAFreeNameAndOnlyTheLatestRunReachesThePage) {
  auto* page = mount(pdfSpec());
  EXPECT_EQ(dialogs->asked.size(), 0u);
  choose(page, input);
  ASSERT_EQ(dialogs->asked.size(), 1u);
  EXPECT_EQ(dialogs->asked[0].extensions, QStringList{QStringLiteral("pdf")});
  EXPECT_EQ(page->processLabel(), QStringLiteral("开始处理"));  // a blank action label
  // The proposed name is free: an existing file of that name is never handed over.
  QFile taken(QDir(dir.path()).filePath(QStringLiteral("report.final_output.txt")));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  // Traced: stem "report.final", suffix "_output", extension "txt" gives report.final_output.txt,
  // which now exists, so "_1" is added.
  EXPECT_EQ(page->proposedPath(), QDir(dir.path()).filePath(QStringLiteral("report.final_output_1.txt")));

  (void)page->process();
  deskui_testing::runEvents(2);
  ASSERT_EQ(operation.calls.size(), 1u);
  EXPECT_EQ(operation.calls[0]->input, input);
  EXPECT_EQ(page->status(), ProcessStatus::processing);
  EXPECT_EQ(page->processLabel(), QStringLiteral("正在处理..."));
  EXPECT_FALSE(button(page)->isEnabled());
  (void)page->process();  // refused while waiting
  // Still one call: a second start during a run has to be dropped, not queued, or two runs could
  // write at the same time.
  EXPECT_EQ(operation.calls.size(), 1u);

  // Cancelling ends the page's wait and not the operation: calls[0] is still open afterwards,
  // which is why the notice below warns that the work may go on.
  page->cancelProcessing();
  deskui_testing::runEvents(2);
  EXPECT_EQ(page->status(), ProcessStatus::idle);
  EXPECT_FALSE(page->isProcessing());
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(notices.back().message, QStringLiteral("已取消等待，后台处理可能仍会继续"));

  (void)page->process();
  deskui_testing::runEvents(2);
  ASSERT_EQ(operation.calls.size(), 2u);
  // The abandoned run ends late: nothing of it shows.
  operation.calls[0]->done.complete({.success = true, .outputPath = operation.calls[0]->output});
  deskui_testing::runEvents(2);
  // The status belongs to the second run here. If the first run's success got through, the page
  // would read as completed with the wrong path while calls[1] is still open.
  EXPECT_EQ(page->status(), ProcessStatus::processing);
  EXPECT_FALSE(page->outputPath().has_value());
  EXPECT_TRUE(page->isProcessing());

  // The page reports the path the operation returns, so the test hands back the one it was given,
  // as a real operation would after writing there.
  const QString written = operation.calls[1]->output;
  operation.calls[1]->done.complete({.success = true, .outputPath = written});
  deskui_testing::runEvents(2);
  EXPECT_EQ(page->status(), ProcessStatus::completed);
  EXPECT_EQ(page->outputPath(), written);
  // The message carries the bare file name, while outputPath() keeps the full path.
  EXPECT_EQ(page->statusMessage(), QStringLiteral("处理完成！已保存到 report.final_output_1.txt"));
  EXPECT_FALSE(page->isProcessing());
  ASSERT_NE(card(page), nullptr);
  EXPECT_TRUE(card(page)->isVisible());
  EXPECT_TRUE(card(page)->openFileButton()->isVisibleTo(card(page)));
  EXPECT_TRUE(card(page)->openFolderButton()->isVisibleTo(card(page)));

  // Closing the card is what takes a completed page back to idle; the status and the card have to
  // change together.
  card(page)->closeButton()->click();
  deskui_testing::runEvents(2);
  EXPECT_EQ(page->status(), ProcessStatus::idle);
  EXPECT_FALSE(card(page)->isVisible());
}

// Runs three kinds of failure in turn on the same page, so each run after the first also starts
// from a failed state with its card still showing.
TEST_F(SingleFileToolPageTest, FailuresThrowsAndProgressShowSafely) {
  auto spec = pdfSpec();
  // Leaves the variant with progress as the single operation the page can run.
  spec.onProcess = {};
  spec.onProcessWithProgress = operation.withProgress();
  auto* page = mount(std::move(spec));
  choose(page, input);

  // An empty message marks the case whose exact wording isn't fixed; the loop then checks just the
  // prefix and that the raw error text is absent.
  struct Case {
    const char* name;
    std::function<void(ScriptedOperation::Call&)> end;
    QString message;
  };
  // A blank reason must fall back to a generic text, a real reason is shown as it is, and a thrown
  // gRPC status must be translated. The first two also report an output path, which a failure must
  // not turn into something to open.
  const Case cases[] = {
      {"no reason", [](auto& c) { c.done.complete({.success = false, .outputPath = c.output, .errorMessage = QStringLiteral("  ")}); },
       QStringLiteral("处理失败: 未知错误")},
      {"reason", [](auto& c) { c.done.complete({.success = false, .outputPath = c.output, .errorMessage = QStringLiteral("磁盘已满")}); },
       QStringLiteral("处理失败: 磁盘已满")},
      {"thrown", [](auto& c) { c.done.completeError(std::make_exception_ptr(core::services::GrpcStatusError(grpc::Status(grpc::StatusCode::UNAVAILABLE, "raw socket text")))); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)page->process();
    deskui_testing::runEvents(2);
    auto& call = *operation.calls.back();
    // Reports outside 0 to 1 are clamped: 1.7 becomes 1.0 and -0.2 becomes 0.0. The second report
    // also shows that progress may move backwards.
    call.progress(1.7);
    EXPECT_DOUBLE_EQ(page->progress(), 1.0);
    call.progress(-0.2);
    EXPECT_DOUBLE_EQ(page->progress(), 0.0);
    c.end(call);
    deskui_testing::runEvents(2);
    EXPECT_EQ(page->status(), ProcessStatus::failed);
    EXPECT_FALSE(page->isProcessing());
    ASSERT_TRUE(page->statusMessage().has_value());
    if (!c.message.isEmpty()) {
      EXPECT_EQ(*page->statusMessage(), c.message);
    } else {
      EXPECT_TRUE(page->statusMessage()->startsWith(QStringLiteral("处理失败: ")));
      // Transport details carried by the exception must not reach the user.
      EXPECT_FALSE(page->statusMessage()->contains(QStringLiteral("raw socket text")));
    }
    // A failed run offers nothing to open.
    EXPECT_FALSE(card(page)->openFileButton()->isVisibleTo(card(page)));
    EXPECT_FALSE(card(page)->openFolderButton()->isVisibleTo(card(page)));
  }
}

// Covers where a result is proposed and which reported paths may be opened, on a page whose layout
// also depends on having a file and on its width.
TEST_F(SingleFileToolPageTest, OutputFolderLayoutsAndReportedPathsOutsideTheFolders) {
  auto spec = pdfSpec();
  // With no output extension the proposal takes the input's own, so the names below end in ".pdf".
  spec.outputExtension.reset();
  spec.optionsBuilder = [](QWidget* parent, const QString&) { return new QLabel(QStringLiteral("options"), parent); };
  auto* page = mount(std::move(spec));
  EXPECT_EQ(page->currentLayout(), SingleFileToolPage::Layout::singleColumn);  // no file yet
  choose(page, input);
  EXPECT_EQ(page->currentLayout(), SingleFileToolPage::Layout::twoColumnWide);
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("single_file_tool_side_panel"))->width(), 300);
  // 1000 pixels gave the wide arrangement and 800 has to give the narrow one, still in two
  // columns.
  window.resize(800, 760);
  deskui_testing::runEvents(3);
  EXPECT_EQ(page->currentLayout(), SingleFileToolPage::Layout::twoColumnNarrow);

  const QString chosen = QDir(dir.path()).filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  dialogs->folderAnswers.append(chosen);
  page->pickOutputDir();
  deskui_testing::runEvents(2);
  // The chosen folder replaces the input's. It is empty, so the name needs no number.
  EXPECT_EQ(page->proposedPath(), QDir(chosen).filePath(QStringLiteral("report.final_output.pdf")));

  // A reported path outside the chosen and the input's folder is shown, never opened.
  (void)page->process();
  deskui_testing::runEvents(2);
  // The run itself succeeded, so the status is still completed; what the page withholds is the
  // button that would open this path.
  operation.calls.back()->done.complete({.success = true, .outputPath = QStringLiteral("/etc/../etc/passwd")});
  deskui_testing::runEvents(2);
  EXPECT_EQ(page->status(), ProcessStatus::completed);
  EXPECT_FALSE(page->outputPathOpenable());
  EXPECT_FALSE(card(page)->openFileButton()->isVisibleTo(card(page)));
  (void)page->process();
  deskui_testing::runEvents(2);
  // Resolves to report_x.pdf beside the input, one level above the chosen folder. The test creates
  // no such file, so the answer rests on where the path points and not on the file being there.
  operation.calls.back()->done.complete({.success = true, .outputPath = chosen + QStringLiteral("/../report_x.pdf")});
  deskui_testing::runEvents(2);
  EXPECT_TRUE(page->outputPathOpenable());  // the input's own folder

  // Forgetting the file forgets the folder (after the fade-out): the next file proposes beside itself.
  page->clearFile();
  // The path is still set right after clearFile() because it is dropped when the fade-out ends;
  // settle() below waits for that.
  EXPECT_TRUE(page->selectedFilePath().has_value());
  deskui_testing::settle([&] { return !page->selectedFilePath().has_value(); });
  EXPECT_EQ(page->currentLayout(), SingleFileToolPage::Layout::singleColumn);
  EXPECT_FALSE(page->outputDir().has_value());
  choose(page, input);
  EXPECT_EQ(page->proposedPath(), QDir(dir.path()).filePath(QStringLiteral("report.final_output.pdf")));

  // Closing the page while a run waits: the late result touches nothing.
  (void)page->process();
  deskui_testing::runEvents(2);
  // Copied so the run can be finished after the page is gone.
  auto pending = operation.calls.back();
  delete page;
  // Resumes work whose page is deleted. There is nothing left to expect; the check is that this
  // and the events after it run without touching freed memory.
  pending->done.complete({.success = true, .outputPath = pending->output});
  deskui_testing::runEvents(2);
}

// Presses the drop zone as a screen reader would, then narrows the window and checks that the same
// buttons are still there with the focus unmoved.
TEST_F(SingleFileToolPageTest, TheDropZoneIsPressedThroughTheTreeAndANewArrangementKeepsTheFocus) {
  auto spec = pdfSpec();
  spec.optionsBuilder = [](QWidget* parent, const QString&) { return new QLabel(QStringLiteral("options"), parent); };
  auto* page = mount(std::move(spec));
  auto* zone = page->findChild<DocumentDropZone*>(QStringLiteral("video_full_pick_file"));
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->focusPolicy() & Qt::TabFocus);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(zone);
  // A fatal check, because the lines below call through both pointers.
  ASSERT_TRUE(iface && iface->actionInterface());
  EXPECT_EQ(iface->role(), QAccessible::Button);
  // Queued first, since the press opens the dialog.
  dialogs->openAnswers.append(QStringList{input});
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  deskui_testing::runEvents(3);
  ASSERT_EQ(page->selectedFilePath(), input);
  ASSERT_EQ(page->currentLayout(), SingleFileToolPage::Layout::twoColumnWide);

  // QPointer turns null when its widget is deleted, so the check after the resize tells moved
  // buttons from rebuilt ones.
  QPointer<QPushButton> start = button(page);
  QPointer<QPushButton> folder = page->findChild<QPushButton*>(QStringLiteral("video_full_pick_output_dir"));
  ASSERT_TRUE(start && folder);
  folder->setFocus();
  window.resize(800, 760);
  deskui_testing::runEvents(3);
  EXPECT_EQ(page->currentLayout(), SingleFileToolPage::Layout::twoColumnNarrow);
  EXPECT_TRUE(start && folder);
  // Moving a widget to another parent or hiding it on the way drops its focus, so a new
  // arrangement has to keep or restore it.
  EXPECT_TRUE(folder->hasFocus());
  EXPECT_TRUE(start->isVisibleTo(page));
}

// Checks the fade both ways, a choice that interrupts a fade-out, and the same steps with motion
// reduced.
TEST_F(SingleFileToolPageTest, TheChosenFileFadesInAndOutAtOnceUnderReducedMotion) {
  auto* page = mount(pdfSpec());
  choose(page, input);
  EXPECT_LT(page->contentOpacity(), 1.0);  // fading in
  deskui_testing::settle([&] { return page->contentOpacity() >= 1.0; });
  // At full opacity no graphics effect may stay on the button.
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("video_full_process_button"))->graphicsEffect(), nullptr);
  // A file chosen again during the fade-out stays.
  page->clearFile();
  choose(page, input);
  // If the interrupted fade-out still ran its ending, the path would be gone by now.
  deskui_testing::settle([&] { return page->contentOpacity() >= 1.0; });
  EXPECT_TRUE(page->selectedFilePath().has_value());

  core::theme::setReducedMotion(true);
  page->clearFile();
  EXPECT_FALSE(page->selectedFilePath().has_value());  // no fade: forgotten at once
  choose(page, input);
  // No settle() here: choose() alone has to reach full opacity.
  EXPECT_EQ(page->contentOpacity(), 1.0);
  // The setting lives outside the page, so it is put back for the tests that follow. The checks
  // above are non-fatal, so a failed one still gets here.
  core::theme::setReducedMotion(false);
}

// Drops as the platform delivers them: local files, in order.
void dropOnZone(DocumentDropZone* zone, const QStringList& paths) {
  // Both events below point at this object, so it has to live until the drop has been handled.
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // event() is protected in QWidget and public in QObject; going through the base makes the call
  // legal, and virtual dispatch still reaches the zone.
  static_cast<QObject*>(zone)->event(&enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  static_cast<QObject*>(zone)->event(&drop);
}

// Needs no page: the zone is built directly, fed drag events, and watched through its signal and
// its public state.
TEST(DocumentDropZone, FiltersDropsNamesItsChipsAndGrowsUnderADrag) {
  QWidget host;
  auto* zone = new DocumentDropZone(QStringLiteral("zone"), QStringLiteral("upload"), {QStringLiteral("pdf"), QStringLiteral("docx")},
                                    &host);
  zone->setTexts(QStringLiteral("Pick"), QStringLiteral("Drop here"));
  // One pixel under the switch to large sizes; 900 further down is the first width that has them.
  zone->resize(899, 300);
  host.show();
  deskui_testing::runEvents(2);
  ASSERT_EQ(zone->extensionChips()->chips().size(), 2);
  EXPECT_EQ(zone->extensionChips()->chips()[1]->text(), QStringLiteral("DOCX"));
  EXPECT_TRUE(zone->accessibleDescription().contains(QStringLiteral("PDF, DOCX")));
  EXPECT_FALSE(zone->usesLargeSizes());
  zone->resize(900, 300);
  deskui_testing::runEvents(2);
  EXPECT_TRUE(zone->usesLargeSizes());

  QSignalSpy dropped(zone, &DocumentDropZone::filesDropped);
  // Matching ignores case, so a.PDF passes, and the survivors keep their order and spelling.
  dropOnZone(zone, {QStringLiteral("/d/a.PDF"), QStringLiteral("/d/b.txt"), QStringLiteral("/d/c.docx")});
  ASSERT_EQ(dropped.size(), 1);
  EXPECT_EQ(dropped[0][0].toStringList(), (QStringList{QStringLiteral("/d/a.PDF"), QStringLiteral("/d/c.docx")}));
  // The dot in "/d.pdf/noext" is in the folder's name, so the file has no extension and is
  // refused.
  dropOnZone(zone, {QStringLiteral("/d/b.txt"), QStringLiteral("/d.pdf/noext")});
  EXPECT_EQ(dropped.size(), 1);  // nothing passed: no call, the highlight ends all the same
  EXPECT_FALSE(zone->isDragging());

  core::theme::setReducedMotion(true);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/a.pdf"))});
  // An enter with no drop after it, so the zone stays in its dragging state while the scale is
  // read.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  static_cast<QObject*>(zone)->event(&enter);
  EXPECT_TRUE(zone->isDragging());
  EXPECT_DOUBLE_EQ(zone->scale(), 1.02);  // at once
  QDragLeaveEvent leave;
  static_cast<QObject*>(zone)->event(&leave);
  EXPECT_DOUBLE_EQ(zone->scale(), 1.0);
  core::theme::setReducedMotion(false);

  // An empty extension list means no filter: even a file without an extension passes, and there
  // are no chips to show.
  auto* any = new DocumentDropZone(QStringLiteral("any"), QStringLiteral("upload"), {}, &host);
  EXPECT_TRUE(any->extensionChips()->isHidden());
  QSignalSpy all(any, &DocumentDropZone::filesDropped);
  dropOnZone(any, {QStringLiteral("/d/noext"), QStringLiteral("/d/b.txt")});
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0][0].toStringList().size(), 2);
}

// Checks both sides of the width at which the card rearranges, then a failed result.
TEST(DocumentResultCard, ActionsStandBelowTheMessageUnder600) {
  QWidget host;
  auto* card = new ProcessResultCard(&host);
  card->setResult(true, QStringLiteral("Done"), QStringLiteral("Saved"), [] {}, [] {});
  host.show();
  // 599 is the last width with the buttons below the message, 600 the first with them beside it.
  for (const auto& [width, below] : {std::pair{599, true}, std::pair{600, false}}) {
    card->resize(width, 160);
    deskui_testing::runEvents(2);
    // Mapped into the card's coordinates, because positions relative to different parents could
    // not be compared.
    const int messageBottom = card->messageLabel()->mapTo(card, QPoint(0, card->messageLabel()->height())).y();
    EXPECT_EQ(card->openFileButton()->mapTo(card, QPoint(0, 0)).y() >= messageBottom, below) << width;
  }
  // The same card is reused, so buttons shown for the earlier success have to be hidden again,
  // while closing stays possible.
  card->setResult(false, QStringLiteral("Failed"), {}, {}, {});
  EXPECT_TRUE(card->openFileButton()->isHidden());
  EXPECT_TRUE(card->openFolderButton()->isHidden());
  EXPECT_FALSE(card->closeButton()->isHidden());
}

}  // namespace
}  // namespace features::document_tools

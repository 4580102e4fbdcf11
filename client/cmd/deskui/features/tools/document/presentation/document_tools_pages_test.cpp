// The document tool pages driven as a user drives them: files come from scripted dialogs, the
// outputs are judged by qpdf, pdfinfo and the page marks, and the messages by the app feedback.

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/file/local_failure.h"
#include "core/reader/outside_reader.h"
#include "core/state/consumer.h"
#include "core/theme/reduced_motion.h"
#include "core/widgets/app_snack_bar_host.h"
#include "features/tools/document/presentation/pages/document_stats/document_stats_page.h"
#include "features/tools/document/presentation/pages/file_hash/file_hash_page.h"
#include "features/tools/document/presentation/pages/images_to_pdf_page.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"
#include "features/tools/document/presentation/pages/pdf_extract_page.h"
#include "features/tools/document/presentation/pages/pdf_merge_page.h"
#include "features/tools/document/presentation/pages/pdf_page_tools.h"
#include "features/tools/document/presentation/pages/pdf_split_page.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/presentation/pages/text_diff_page.h"
#include "features/tools/document/presentation/pages/text_transform_page.h"
#include "features/tools/document/presentation/widgets/page_thumbnail_grid.h"
#include "features/tools/document/presentation/widgets/pdf_page_previews.h"
#include "features/tools/document/services/document_stats_service.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"
#include "testing/cut_pictures.h"
#include "testing/render_gallery.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "testing/named_pipe_probe.h"

#include "core/widgets/outside_markdown.h"
#include "testing/large_markdown.h"
#include "testing/loop_stall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

namespace features::document_tools {
namespace {

using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class DocumentPagesTest : public ::testing::Test {
 protected:
  DocumentPagesTest() {
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
    core::state::attachScope(window, root);
    column = new QVBoxLayout(&window);
    window.resize(1180, 780);
  }

  template <class Page, class... Args>
  Page* mount(Args&&... args) {
    auto* page = new Page(std::forward<Args>(args)..., &window);
    column->addWidget(page);
    window.show();
    deskui_testing::runEvents(4);
    return page;
  }

  QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
  QString numberedPdf(const QString& name, int pages) {
    const QString p = path(name);
    testing::writeNumberedPdf(p, pages);
    return p;
  }
  [[nodiscard]] std::optional<AppFeedbackEvent> last() const {
    return notices.empty() ? std::nullopt : std::optional<AppFeedbackEvent>(notices.back());
  }

  QTemporaryDir dir;
  std::shared_ptr<testing::ScriptedFileDialogs> dialogs = std::make_shared<testing::ScriptedFileDialogs>();
  core::state::ProviderContainer root{
      {documentFileDialogsProvider.overrideWithValue(std::shared_ptr<DocumentFileDialogs>(dialogs))}};
  QWidget window;
  QVBoxLayout* column = nullptr;
  core::state::ProviderSubscription notices_;
  std::vector<AppFeedbackEvent> notices;
};

// The extract page's own range reader, on a 10-page file unless the row says otherwise.
TEST(ExtractRangeReader, SelectsTheValidPartAndReportsAtMostTwoMessages) {
  const ExtractRangeMessages m{QStringLiteral("\"{value}\" NaN"), QStringLiteral("below1"), QStringLiteral("out {page}/{max}"),
                               QStringLiteral("\"{range}\" bad"),  QStringLiteral("\"{range}\" reversed"),
                               QStringLiteral("no file")};
  struct Case {
    const char* text;
    int pages;
    QList<int> selected;
    std::optional<QString> error;
  };
  const QString sep = QStringLiteral("；");
  const Case cases[] = {
      {"3, 1-2, 2", 5, {3, 1, 2}, std::nullopt},
      {"0-3", 10, {1, 2, 3}, QStringLiteral("below1")},
      {"8-15", 10, {8, 9, 10}, QStringLiteral("out 15/10")},
      {"5-3", 10, {}, QStringLiteral("\"5-3\" reversed")},
      {"1-2-3", 10, {}, QStringLiteral("\"1-2-3\" bad")},
      {"-3", 10, {}, QStringLiteral("\"-3\" bad")},
      {"4-", 10, {}, QStringLiteral("\"4-\" bad")},
      {"a", 10, {}, QStringLiteral("\"a\" NaN")},
      {"11, 12", 10, {}, QStringLiteral("out 11/10") + sep + QStringLiteral("out 12/10")},
      {"11, 11", 10, {}, QStringLiteral("out 11/10")},
      {"x, y, z", 10, {}, QStringLiteral("\"x\" NaN") + sep + QStringLiteral("\"y\" NaN")},
      {"  ", 10, {}, std::nullopt},
      {" , ,7 ,", 10, {7}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parseExtractRange(QString::fromUtf8(c.text), c.pages, m);
    EXPECT_EQ(parsed.pages, c.selected) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
  EXPECT_EQ(pageRangeText({8, 1, 2, 3, 5, 7}), QStringLiteral("1-3, 5, 7-8"));
  EXPECT_EQ(pageRangeText({4}), QStringLiteral("4"));
}

TEST_F(DocumentPagesTest, ExtractWritesTheChosenPagesAndRefusesAnInvalidRange) {
  auto* page = mount<PDFExtractPage>();
  auto load = page->loadFile(numberedPdf(QStringLiteral("book.pdf"), 10));
  deskui_testing::settle([page] { return page->pageCount() == 10; });

  page->rangeField()->setText(QStringLiteral("0-3"));
  EXPECT_EQ(page->selectedPages(), (QList<int>{1, 2, 3}));
  auto refused = page->startExtract();
  deskui_testing::settle([page] { return page->result().has_value(); });
  ASSERT_TRUE(page->result());
  EXPECT_FALSE(page->result()->success);
  EXPECT_TRUE(dialogs->asked.isEmpty()) << "an invalid range asks for no output file";

  // Cancelling the save dialog leaves the page as it was.
  page->rangeField()->setText(QStringLiteral("7, 2, 5-6"));
  auto cancelled = page->startExtract();
  deskui_testing::runEvents(4);
  EXPECT_FALSE(page->outputPath());
  EXPECT_EQ(dialogs->asked.size(), 1);

  dialogs->saveAnswers = {path(QStringLiteral("out"))};
  auto run = page->startExtract();
  deskui_testing::settle([page] { return page->result() && page->result()->success; });
  ASSERT_TRUE(page->result() && page->result()->success) << page->result()->message.value_or(QString()).toStdString();
  const QString written = path(QStringLiteral("out.pdf"));
  EXPECT_EQ(page->result()->outputPath, written);
  EXPECT_TRUE(testing::qpdfChecks(written));
  EXPECT_EQ(testing::pageMarks(written), (QList<int>{2, 5, 6, 7})) << "pages in document order";

  // A second run with the same choice never replaces the first file.
  const QByteArray first = readAll(written);
  page->rangeField()->setText(QStringLiteral("1"));
  auto again = page->startExtract();
  deskui_testing::settle([page, written] { return page->result() && page->result()->outputPath != written; });
  EXPECT_EQ(readAll(written), first);
  ASSERT_TRUE(page->result()->outputPath);
  EXPECT_EQ(testing::qpdfPageCount(*page->result()->outputPath), 1);
}

TEST_F(DocumentPagesTest, MergeTakesRangesInListOrderAndNeverReplacesAnOutput) {
  auto* page = mount<PDFMergePage>();
  const QString a = numberedPdf(QStringLiteral("a.pdf"), 3);
  const QString b = numberedPdf(QStringLiteral("b.pdf"), 5);
  writeBytes(path(QStringLiteral("notes.txt")), "not a pdf");
  dialogs->openAnswers = {{b, a}};
  auto picked = page->selectFiles();
  deskui_testing::settle([page] { return page->files().size() == 2; });
  ASSERT_EQ(page->files().size(), 2);
  EXPECT_EQ(page->totalPages(), 8);
  page->reorder(1, 0);  // a before b
  page->setPageRange(page->files().at(1).id, QStringLiteral("4-5, 1"));
  page->setPageRange(page->files().at(0).id, QStringLiteral("   "));
  EXPECT_FALSE(page->files().at(0).pageRange) << "a blank range is all pages";

  // No folder yet: the picker opens; cancelling it starts nothing and says nothing.
  auto cancelled = page->startMerge();
  deskui_testing::runEvents(4);
  EXPECT_FALSE(page->outputDirectory());
  EXPECT_FALSE(page->isProcessing());
  EXPECT_TRUE(notices.empty());

  const QString out = path(QStringLiteral("out"));
  QDir().mkpath(out);
  dialogs->folderAnswers = {out};
  page->outputName()->setText(QStringLiteral("a/b/report.txt"));
  auto merge = page->startMerge();
  deskui_testing::settle([this] { return !notices.empty(); });
  ASSERT_TRUE(last() && last()->severity == AppFeedbackSeverity::success) << last()->message.toStdString();
  const QString report = QDir(out).filePath(QStringLiteral("report.pdf"));
  EXPECT_EQ(testing::pageMarks(report), (QList<int>{1, 2, 3, 1, 4, 5})) << "a range list is read sorted and distinct";
  EXPECT_TRUE(testing::qpdfChecks(report));

  const QByteArray first = readAll(report);
  auto second = page->startMerge();
  deskui_testing::settle([this] { return notices.size() == 2; });
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(readAll(report), first);
  const QStringList outputs = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
  ASSERT_EQ(outputs.size(), 2) << outputs.join(QLatin1Char(' ')).toStdString();
  const QString freeName = outputs.at(0) == QStringLiteral("report.pdf") ? outputs.at(1) : outputs.at(0);
  EXPECT_TRUE(last()->message.contains(freeName)) << last()->message.toStdString();

  // A listed file that the merge cannot take says what is wrong with it, on its card and at once,
  // and the merge does not start while the list holds it: it names them all and writes nothing.
  testing::writeEncryptedPdf(path(QStringLiteral("locked.pdf")), 2, QStringLiteral("secret"));
  testing::writeEmptyPdf(path(QStringLiteral("zero.pdf")));
  struct Case {
    const char* file;
    QString says;
  };
  const Case cases[] = {{"notes.txt", QStringLiteral("notes.txt 已损坏或不是有效的 PDF 文件")},
                        {"locked.pdf", QStringLiteral("locked.pdf 已加密，请先解密后再处理")},
                        {"zero.pdf", QStringLiteral("zero.pdf 没有页面")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto before = notices.size();
    auto added = page->addFilesFromPaths({path(QString::fromLatin1(c.file))});
    deskui_testing::settle([this, before] { return notices.size() > before; });
    ASSERT_GT(notices.size(), before);
    EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
    EXPECT_EQ(last()->message, c.says);
    ASSERT_TRUE(page->files().last().problem);
    deskui_testing::runEvents(2);
    const auto cards = page->findChildren<QLabel*>(QStringLiteral("merge_pdf_facts"));
    EXPECT_TRUE(std::any_of(cards.cbegin(), cards.cend(), [&c](const QLabel* l) { return l->text().endsWith(c.says); }));
  }
  const auto before = notices.size();
  auto refused = page->startMerge();
  deskui_testing::runEvents(4);
  ASSERT_EQ(notices.size(), before + 1);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  for (const auto& c : cases) EXPECT_TRUE(last()->message.contains(c.says)) << last()->message.toStdString();
  EXPECT_FALSE(page->isProcessing());
  EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 2);

  // A file locked after it was listed fails the running merge: named, as the user's own file's
  // failure (nothing changed, no diagnostic id), writing nothing.
  while (page->files().size() > 2) page->removeFile(page->files().last().id);
  testing::writeEncryptedPdf(b, 5, QStringLiteral("secret"));
  const auto running = notices.size();
  auto failing = page->startMerge();
  deskui_testing::settle([this, running] { return notices.size() > running; });
  ASSERT_GT(notices.size(), running);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(last()->message.contains(QStringLiteral("b.pdf 已加密"))) << last()->message.toStdString();
  EXPECT_FALSE(last()->diagnosticId);
  ASSERT_TRUE(last()->errorGuidance);
  EXPECT_EQ(last()->errorGuidance->dataState, core::feedback::AppFeedbackDataState::unchanged);
  EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 2);
}

// A file whose page 3 is a missing object is listed with the four pages it holds, its lost page
// named at once; merged, the count is of the pages written and the lost one is named again.
TEST_F(DocumentPagesTest, MergeCountsTheRealPagesOfADamagedFileAndNamesWhatItLeftOut) {
  auto* page = mount<PDFMergePage>();
  const QString bad = path(QStringLiteral("bad.pdf"));
  testing::writeDamagedPdf(bad, 5, 3, testing::PdfDamage::missingKid);
  const QString ok = numberedPdf(QStringLiteral("ok.pdf"), 3);
  auto added = page->addFilesFromPaths({bad, ok});
  deskui_testing::settle([page] { return page->files().size() == 2; });
  ASSERT_EQ(page->files().size(), 2);
  EXPECT_EQ(page->files().at(0).pageCount, 4);
  EXPECT_FALSE(page->files().at(0).problem);
  EXPECT_EQ(page->totalPages(), 7);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.front().severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(notices.front().message, QStringLiteral("bad.pdf：第 3 页无法读取"));

  const QString out = path(QStringLiteral("out"));
  QDir().mkpath(out);
  dialogs->folderAnswers = {out};
  const auto before = notices.size();
  auto merge = page->startMerge();
  deskui_testing::settle([this, before] { return notices.size() > before; });
  ASSERT_GT(notices.size(), before);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(last()->message, QStringLiteral("合并完成，共 7 页：merged.pdf；bad.pdf 第 3 页无法读取"));
  EXPECT_EQ(testing::qpdfJsonPageDictionaries(QDir(out).filePath(QStringLiteral("merged.pdf"))), 7);
}

TEST_F(DocumentPagesTest, MergeRowsAreReachedByKeyboardAndMovedWithoutNewCards) {
  auto* page = mount<PDFMergePage>();
  dialogs->openAnswers = {{numberedPdf(QStringLiteral("a.pdf"), 1), numberedPdf(QStringLiteral("b.pdf"), 2)}};
  auto picked = page->selectFiles();
  deskui_testing::settle([page] { return page->files().size() == 2; });
  ASSERT_EQ(page->files().size(), 2);
  deskui_testing::runEvents(2);
  const QString first = QString::number(page->files().at(0).id);
  const QString second = QString::number(page->files().at(1).id);
  for (const char* control : {"merge_pdf_move_", "merge_pdf_range_", "merge_pdf_preview_", "merge_pdf_delete_"}) {
    SCOPED_TRACE(control);
    auto* button = page->findChild<QAbstractButton*>(QString::fromLatin1(control) + first);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(iface && iface->actionInterface());
    EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
  }

  // Alt+Down on the focused row moves it below the next; its card and the focus stay.
  QPointer<QAbstractButton> handle = page->findChild<QAbstractButton*>(QStringLiteral("merge_pdf_move_") + first);
  page->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page->window()));
  handle->setFocus();
  QTest::keyClick(handle, Qt::Key_Down, Qt::AltModifier);
  deskui_testing::runEvents(3);
  ASSERT_EQ(page->files().at(0).id, second.toULongLong());
  EXPECT_TRUE(handle && handle->hasFocus());
  QTest::keyClick(handle, Qt::Key_Down, Qt::AltModifier);  // already last: stays
  QTest::keyClick(handle, Qt::Key_Up, Qt::AltModifier);
  deskui_testing::runEvents(3);
  EXPECT_EQ(page->files().at(0).id, first.toULongLong());
  EXPECT_TRUE(handle && handle->hasFocus());

  // The delete button pressed through the accessibility tree removes its file.
  auto* remove = page->findChild<QAbstractButton*>(QStringLiteral("merge_pdf_delete_") + second);
  QAccessible::queryAccessibleInterface(remove)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  deskui_testing::runEvents(3);
  ASSERT_EQ(page->files().size(), 1);
  EXPECT_EQ(page->files().at(0).id, first.toULongLong());
}

TEST_F(DocumentPagesTest, SplitEstimatesAndWritesItsPartsOrShowsTheEngineFailure) {
  auto* page = mount<PDFSplitPage>();
  auto load = page->loadFile(numberedPdf(QStringLiteral("long.pdf"), 10));
  deskui_testing::settle([page] { return page->pageCount() == 10 && !page->isLoadingThumbnails(); });
  const PdfPagePreviews* previews = page->findChild<PageThumbnailGrid*>(QStringLiteral("split_pdf_pages"))->previews();
  EXPECT_EQ(previews->count(), 10);
  EXPECT_EQ(testing::numberedMark(previews->image(1)), 1);
  EXPECT_EQ(page->calculateOutputFileCount(), 10) << "one page per file by default";
  page->setPagesPerFile(3);
  EXPECT_EQ(page->calculateOutputFileCount(), 4);
  page->setCustomPagesText(QStringLiteral("0"));
  page->setCustomPagesText(QStringLiteral("2.5"));
  EXPECT_EQ(page->calculateOutputFileCount(), 4) << "a custom text that is no whole number above 0 changes nothing";

  const QString out = path(QStringLiteral("parts"));
  QDir().mkpath(out);
  page->setOutputFolder(out);
  auto split = page->startSplit();
  deskui_testing::settle([page] { return page->result().has_value(); });
  ASSERT_TRUE(page->result() && page->result()->success) << page->result()->message.value_or(QString()).toStdString();
  QList<int> counts;
  QDir parts(page->result()->outputDir.value_or(out));
  for (const QString& name : parts.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
    counts.append(testing::qpdfPageCount(parts.filePath(name)));
  }
  EXPECT_EQ(counts, (QList<int>{3, 3, 3, 1}));

  page->setSplitMode(SplitMode::byRange);
  page->setRangeText(QStringLiteral(" , "));
  EXPECT_EQ(page->calculateOutputFileCount(), 0);
  auto empty = page->startSplit();
  deskui_testing::settle([page] { return page->result() && !page->result()->success; });
  ASSERT_TRUE(page->result());
  EXPECT_FALSE(page->result()->success);
  EXPECT_FALSE(page->result()->outputDir) << "a failed split offers no folder";
}

// A range that holds no page of the file is said once, in the result banner, with the file's page
// count and what to type instead, before the user is asked for an output folder.
// The page previews of a file dropped on split or extract: the file of one page that claims 999,999
// shows its one page at once, as both pages count it.
TEST_F(DocumentPagesTest, SplitAndExtractPreviewThePagesTheTreeHolds) {
  const QString claimed = path(QStringLiteral("claimed.pdf"));
  writeBytes(claimed, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                      "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 999999 >>\nendobj\n"
                      "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n"
                      "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
  const auto shown = [](QWidget* page, const char* grid) {
    const PageThumbnailGrid* view = page->findChild<PageThumbnailGrid*>(QString::fromLatin1(grid));
    return std::pair{view->model()->rowCount(), view->previews()};
  };
  auto* split = mount<PDFSplitPage>();
  auto splitLoad = split->loadFile(claimed);
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return split->pageCount() > 0 && !split->isLoadingThumbnails(); }).reached);
  auto* extract = mount<PDFExtractPage>();
  auto extractLoad = extract->loadFile(claimed);
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return extract->pageCount() > 0 && !extract->isLoadingThumbnails(); }).reached);
  for (const auto& [tiles, previews] : {shown(split, "split_pdf_pages"), shown(extract, "extract_pdf_pages_pages")}) {
    EXPECT_EQ(tiles, 1);
    EXPECT_EQ(previews->count(), 1);
    EXPECT_EQ(previews->image(1).size(), QSize(150, 150));
  }
  EXPECT_EQ(split->pageCount(), 1);
  EXPECT_EQ(extract->pageCount(), 1);
}

// A file whose page 3 is a missing object keeps its page numbers on split and extract: each counts
// its five pages as its grid does, page 3 named at once and on its tile, and page 5 is the page the
// user gets when picking 5.
TEST_F(DocumentPagesTest, SplitAndExtractNumberTheLeavesOfADamagedFile) {
  const QString bad = path(QStringLiteral("bad.pdf"));
  testing::writeDamagedPdf(bad, 5, 3, testing::PdfDamage::missingKid);
  const auto grid = [](QWidget* page, const char* name) { return page->findChild<PageThumbnailGrid*>(QString::fromLatin1(name)); };

  auto* split = mount<PDFSplitPage>();
  const PageThumbnailGrid* splitGrid = grid(split, "split_pdf_pages");
  auto splitLoad = split->loadFile(bad);
  // Until the tile of page 3 shows its word: a loaded machine lays the tiles out late.
  deskui_testing::settle([split, splitGrid] {
    return split->pageCount() > 0 && !split->isLoadingThumbnails() && splitGrid->previews()->word(3).has_value();
  });
  EXPECT_EQ(split->pageCount(), 5);
  EXPECT_EQ(splitGrid->previews()->count(), 5);
  EXPECT_EQ(splitGrid->model()->rowCount(), 5);
  EXPECT_EQ(splitGrid->previews()->word(3), QStringLiteral("此页无法读取"));
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(notices.back().message, QStringLiteral("bad.pdf：第 3 页无法读取"));
  // A file a page, none for the page that cannot be read; a part it shares with others is written.
  EXPECT_EQ(split->calculateOutputFileCount(), 4);
  split->setPagesPerFile(2);
  EXPECT_EQ(split->calculateOutputFileCount(), 3);
  split->setSplitMode(SplitMode::eachPage);
  EXPECT_EQ(split->calculateOutputFileCount(), 4);
  const QString parts = path(QStringLiteral("parts"));
  QDir().mkpath(parts);
  split->setOutputFolder(parts);
  split->setSplitMode(SplitMode::byRange);
  split->setRangeText(QStringLiteral("5"));
  auto splitRun = split->startSplit();
  deskui_testing::settle([split] { return split->result().has_value(); });
  ASSERT_TRUE(split->result() && split->result()->success) << split->result()->message.value_or(QString()).toStdString();
  EXPECT_EQ(QDir(parts).entryList(QDir::Files), QStringList{QStringLiteral("bad_5-5.pdf")});
  EXPECT_EQ(testing::pageMarks(QDir(parts).filePath(QStringLiteral("bad_5-5.pdf"))), QList<int>{5});

  auto* extract = mount<PDFExtractPage>();
  auto extractLoad = extract->loadFile(bad);
  deskui_testing::settle([extract] { return extract->pageCount() > 0 && !extract->isLoadingThumbnails(); });
  EXPECT_EQ(extract->pageCount(), 5);
  EXPECT_EQ(grid(extract, "extract_pdf_pages_pages")->previews()->count(), 5);
  extract->rangeField()->setText(QStringLiteral("4-5"));
  EXPECT_EQ(extract->selectedPages(), (QList<int>{4, 5}));
  dialogs->saveAnswers = {path(QStringLiteral("picked"))};
  auto extractRun = extract->startExtract();
  deskui_testing::settle([extract] { return extract->result().has_value(); });
  ASSERT_TRUE(extract->result() && extract->result()->success) << extract->result()->message.value_or(QString()).toStdString();
  EXPECT_EQ(testing::pageMarks(path(QStringLiteral("picked.pdf"))), (QList<int>{4, 5}));
}

// A 50,000-page PDF scrolled end to end, as a scroll bar dragged through it: the grid lays out no
// tile whole and holds no widget per page, the previews hold a bounded set of pictures near the
// view, the pages in view show their own pictures wherever the view stops, and a page scrolled
// back to after it was let go is read again. The window is never held meanwhile.
TEST_F(DocumentPagesTest, ALongPdfPreviewsThePagesNearTheViewAndReadsAgainWhatScrollsBack) {
  constexpr int kPages = 50000;
  const QString many = path(QStringLiteral("many.pdf"));
  testing::writeBinaryMarkedPdf(many, kPages);
  auto* page = mount<PDFSplitPage>();
  auto* grid = page->findChild<PageThumbnailGrid*>(QStringLiteral("split_pdf_pages"));
  const PdfPagePreviews* previews = grid->previews();
  auto load = page->loadFile(many);
  const auto opened = deskui_testing::longestStallUntil([] {}, [&] { return page->pageCount() == kPages && !page->isLoadingThumbnails(); },
                                                         180000);
  ASSERT_TRUE(opened.reached);
  EXPECT_LT(opened.longestMs, deskui_testing::kWindowHeldMs);
  EXPECT_EQ(grid->model()->rowCount(), kPages);
  EXPECT_LT(grid->findChildren<QWidget*>().size(), 20);
  QScrollBar* bar = grid->verticalScrollBar();
  // The pages in view once they show what they have: each its own mark, none left waiting.
  const auto settledView = [&]() -> std::optional<std::pair<int, int>> {
    const auto stall = deskui_testing::longestStallUntil([] {}, [&] {
      const auto inView = grid->pagesInView();
      return inView && previews->waiting() == 0 && previews->image(inView->second).width() == 150;
    });
    EXPECT_LT(stall.longestMs, deskui_testing::kWindowHeldMs);
    if (!stall.reached) return std::nullopt;
    const auto inView = grid->pagesInView();
    for (int n = inView->first; n <= inView->second; ++n) EXPECT_EQ(testing::binaryMark(previews->image(n)), n) << n;
    return inView;
  };
  const auto firstView = settledView();
  ASSERT_TRUE(firstView);
  EXPECT_EQ(firstView->first, 1);
  int mostKept = previews->kept();
  for (int stop = 1; stop <= 10; ++stop) {
    // Dragged a stretch, a turn of the loop at each step, then left still.
    const int target = bar->maximum() * stop / 10;
    for (int at = bar->value(); at < target; at += (target - bar->value()) / 8 + 1) {
      bar->setValue(at);
      deskui_testing::runEvents(1, 0);
      mostKept = std::max(mostKept, previews->kept());
    }
    bar->setValue(target);
    const auto view = settledView();
    ASSERT_TRUE(view) << stop;
    mostKept = std::max(mostKept, previews->kept());
  }
  EXPECT_EQ(grid->pagesInView()->second, kPages);
  EXPECT_LE(mostKept, previews->bounds().mostKept);
  // Back at the top, its pages long let go are read again.
  EXPECT_TRUE(previews->image(1).isNull());
  bar->setValue(0);
  const auto back = settledView();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first, 1);
}

// A reader killed under the previews: the page asked of it next says 读取中断 on its tile and the
// pages after it are drawn by a new reader; once three readers were lost, the pages left say they
// were given up. No tile waits for ever.
TEST_F(DocumentPagesTest, APreviewFromAKilledReaderSaysSoOnItsTile) {
  const QString input = path(QStringLiteral("marked.pdf"));
  testing::writeBinaryMarkedPdf(input, 400);
  auto* page = mount<PDFExtractPage>();
  auto* grid = page->findChild<PageThumbnailGrid*>(QStringLiteral("extract_pdf_pages_pages"));
  const PdfPagePreviews* previews = grid->previews();
  auto load = page->loadFile(input);
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return page->pageCount() == 400 && !page->isLoadingThumbnails(); }).reached);
  // What each tile in view shows, once none waits and no page is being read.
  const auto tiles = [&] {
    EXPECT_TRUE(deskui_testing::longestStallUntil([] {}, [&] {
      return grid->pagesInView() && previews->waiting() == 0 && !previews->isReading();
    }).reached);
    QStringList out;
    const auto inView = grid->pagesInView();
    for (int n = inView->first; n <= inView->second; ++n) {
      const QString word = grid->model()->data(grid->model()->index(n - 1, 0), Qt::ToolTipRole).toString();
      out << (word.isEmpty() ? QString::number(testing::binaryMark(previews->image(n))) : word);
    }
    return std::pair{inView->first, out};
  };
  (void)tiles();
  for (int step = 1; step <= 4; ++step) {
    if (step < 4) {
      const std::vector<qint64> readers = core::reader::ReaderPool::shared().readingPids(core::reader::ReaderKind::pdf);
      ASSERT_EQ(readers.size(), 1u) << step;
      ASSERT_EQ(::kill(pid_t(readers.front()), SIGKILL), 0);
    }
    // Pages not drawn yet come into view.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() * step / 4);
    const auto [first, shown] = tiles();
    QStringList expected;
    for (int n = first; n < first + shown.size(); ++n) {
      expected << (n == first && step < 4 ? QStringLiteral("读取中断")
                   : step < 3             ? QString::number(n)
                                          : QStringLiteral("读取进程多次中断，其余页面未渲染"));
    }
    EXPECT_EQ(shown.join(u'|').toStdString(), expected.join(u'|').toStdString()) << step;
  }
}

TEST_F(DocumentPagesTest, SplitSaysARangeWithoutPagesOnceBeforeAskingForAFolder) {
  auto* page = mount<PDFSplitPage>();
  testing::await(page->loadFile(numberedPdf(QStringLiteral("three.pdf"), 3)));
  ASSERT_EQ(page->pageCount(), 3);
  page->setSplitMode(SplitMode::byRange);
  const struct {
    const char* range;
    QStringList says;
  } cases[] = {
      {"7-9", {QStringLiteral("7-9"), QStringLiteral("3 页"), QStringLiteral("1 到 3")}},
      {"9-7, 12", {QStringLiteral("9-7, 12"), QStringLiteral("3 页")}},
      {" , ", {QStringLiteral("1-5, 8, 10-15")}},
      {"abc", {QStringLiteral("1-5, 8, 10-15")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    page->setRangeText(QString::fromUtf8(c.range));
    testing::await(page->startSplit());
    ASSERT_TRUE(page->result());
    EXPECT_FALSE(page->result()->success);
    for (const auto& part : c.says) {
      EXPECT_TRUE(page->result()->message.value_or(QString()).contains(part)) << page->result()->message->toStdString();
    }
    EXPECT_TRUE(dialogs->asked.isEmpty()) << "asked for a folder";
    EXPECT_TRUE(notices.empty()) << notices.back().message.toStdString();
  }
  // A range with one page of the file goes on to the folder (a cancel here).
  page->setRangeText(QStringLiteral("2-9"));
  testing::await(page->startSplit());
  ASSERT_EQ(dialogs->asked.size(), 1);
  EXPECT_EQ(dialogs->asked.first().kind, "folder");
}

// A split's result banner is its one confirmation: no bar repeats it. A bar shown meanwhile stands
// clear of the start button and of the banner, in the room of a 1280 × 850 and of a 1000 × 660 window.
TEST_F(DocumentPagesTest, SplitReportCoversNeitherTheStartButtonNorTheResultBanner) {
  core::theme::setReducedMotion(true);
  core::widgets::AppSnackBarHost host(&window);
  auto* page = mount<PDFSplitPage>();
  testing::await(page->loadFile(numberedPdf(QStringLiteral("ten.pdf"), 10)));
  const QString out = path(QStringLiteral("parts"));
  QDir().mkpath(out);
  page->setOutputFolder(out);
  auto* start = page->findChild<QWidget*>(core::debug::MCPDebugKeys::documentToolAction(QStringLiteral("split_pdf"), QStringLiteral("start")));
  auto* banner = page->findChild<QWidget*>(QStringLiteral("process_result_card"));
  ASSERT_NE(start, nullptr);
  ASSERT_NE(banner, nullptr);
  const auto at = [this](const QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
  for (const auto& room : deskui_testing::kShellRooms) {
    SCOPED_TRACE(room.name);
    window.resize(room.page);
    auto split = page->startSplit();
    deskui_testing::settle([page] { return page->result().has_value(); });
    ASSERT_TRUE(page->result() && page->result()->success);
    EXPECT_FALSE(last().has_value()) << last()->message.toStdString();
    EXPECT_EQ(host.current(), nullptr);
    host.enqueue(core::widgets::AppSnackBar::success(&window, QStringLiteral("已复制到剪贴板"),
                                                     {.action = core::widgets::SnackBarAction{QStringLiteral("打开文件夹"), [] {}}}));
    deskui_testing::runEvents(4);
    ASSERT_NE(host.current(), nullptr);
    const QRect bar = at(host.current());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(bar.intersects(at(start))) << "start button";
    EXPECT_FALSE(bar.intersects(banner->visibleRegion().boundingRect().translated(banner->mapTo(&window, QPoint(0, 0)))))
        << "result banner";
    host.clear();
  }
  core::theme::setReducedMotion(false);
}

// A later pick supersedes a load still reading its file, and a reselect every such load: the
// page never ends on a file the user no longer chose.
// The pages-per-file chips and the custom field fit the side panel: nothing is cut.
TEST_F(DocumentPagesTest, SplitCountChipsFitTheirCard) {
  auto* page = mount<PDFSplitPage>();
  testing::await(page->loadFile(numberedPdf(QStringLiteral("ten.pdf"), 10)));
  page->setPagesPerFile(10);
  deskui_testing::runEvents(4);
  auto* custom = page->findChild<QLineEdit*>(QStringLiteral("split_pdf_custom_pages"));
  ASSERT_NE(custom, nullptr);
  const QWidget* card = custom->parentWidget()->parentWidget();
  for (const int n : {1, 5, 10}) {
    auto* chip = page->findChild<QPushButton*>(QStringLiteral("split_pdf_pages_") + QString::number(n));
    ASSERT_NE(chip, nullptr);
    EXPECT_GE(chip->width(), chip->sizeHint().width()) << n << " is not cut";
    EXPECT_LE(chip->mapTo(card, QPoint(chip->width(), 0)).x(), card->width()) << n;
    EXPECT_EQ(chip->isChecked(), n == 10);
  }
  EXPECT_LE(custom->mapTo(card, QPoint(custom->width(), 0)).x(), card->width()) << "the custom field stays inside its card";
}

TEST_F(DocumentPagesTest, SplitAndExtractEndOnTheLastChoiceOfFile) {
  const QString slow = numberedPdf(QStringLiteral("slow.pdf"), 300);
  const QString chosen = numberedPdf(QStringLiteral("chosen.pdf"), 2);
  const auto check = [&](auto* page) {
    auto first = page->loadFile(slow);
    auto second = page->loadFile(chosen);
    testing::await(std::move(second));
    testing::await(std::move(first));
    EXPECT_EQ(page->filePath(), chosen);
    EXPECT_EQ(page->pageCount(), 2);
    auto cleared = page->loadFile(slow);
    page->clearFile();
    testing::await(std::move(cleared));
    deskui_testing::runEvents(4);
    EXPECT_FALSE(page->filePath()) << "a reselect drops the load it interrupted";
    EXPECT_EQ(page->pageCount(), 0);
  };
  check(mount<PDFSplitPage>());
  check(mount<PDFExtractPage>());
}

// A local failure says its plain cause and file on every page, never the service's general failure.
TEST_F(DocumentPagesTest, LocalFailuresNameTheirPlainCauseOnEveryPage) {
  using core::file::LocalFailureCause;
  const QString readOnly = testing::unwritableFolder(dir.path());
  const QString plainPdf = numberedPdf(QStringLiteral("plain.pdf"), 2);
  const auto expectPlain = [](const QString& shown, const QString& cause) {
    EXPECT_TRUE(shown.contains(cause)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("VT-2000"))) << shown.toStdString();
  };
  const auto lastMessage = [this](std::size_t before) {
    deskui_testing::settle([this, before] { return notices.size() > before; });
    return notices.size() > before ? notices.back().message : QString();
  };
  const QString notWritable = QStringLiteral("无法写入文件夹");
  const QString writableStep = QStringLiteral("下一步：选择一个可以写入的文件夹后重试。");

  // The single-file tools check before the node agent is asked: a name over 255 bytes, an unreadable input.
  auto* tool = mount<SingleFileToolPage>(SingleFileToolSpec{
      .title = QStringLiteral("PDF 压缩"),
      .icon = QStringLiteral("compress"),
      .acceptedExtensions = {QStringLiteral("pdf")},
      .outputExtension = QStringLiteral("pdf"),
      .onProcess = [](QString, QString output) -> QCoro::Task<SingleFileToolResult> {
        co_return SingleFileToolResult{.success = true, .outputPath = output};
      }});
  const QString longInput = path(QString(250, QLatin1Char('n')) + QStringLiteral(".pdf"));
  QFile::copy(plainPdf, longInput);
  tool->selectFile(longInput);
  testing::await(tool->process());
  ASSERT_TRUE(tool->statusMessage());
  expectPlain(*tool->statusMessage(), QStringLiteral("文件名过长"));
  tool->selectFile(path(QStringLiteral("folder.pdf")));
  QDir().mkpath(path(QStringLiteral("folder.pdf")));
  testing::await(tool->process());
  expectPlain(*tool->statusMessage(), QStringLiteral("不是普通文件（文件夹"));
  if (!readOnly.isEmpty()) {
    tool->selectFile(plainPdf);
    dialogs->folderAnswers = {readOnly};
    tool->pickOutputDir();
    testing::await(tool->process());
    expectPlain(*tool->statusMessage(), notWritable);
    EXPECT_TRUE(tool->statusMessage()->contains(writableStep)) << tool->statusMessage()->toStdString();
    // The failure was about that folder: another one chosen, its line goes.
    dialogs->folderAnswers = {dir.path()};
    tool->pickOutputDir();
    EXPECT_FALSE(tool->statusMessage()) << tool->statusMessage()->toStdString();
  }

  // Text readers: a missing file, and a folder where a file was expected.
  auto* diff = mount<TextDiffPage>();
  auto before = notices.size();
  dialogs->openAnswers = {{path(QStringLiteral("gone.txt"))}};
  diff->loadFile(0);
  expectPlain(lastMessage(before), QStringLiteral("文件不存在"));
  auto* stats = mount<DocumentStatsPage>();
  before = notices.size();
  dialogs->openAnswers = {{path(QStringLiteral("folder.pdf"))}};
  stats->loadFile();
  expectPlain(lastMessage(before), QStringLiteral("不是普通文件（文件夹"));

  if (readOnly.isEmpty()) return;
  // Writers into a folder that takes no file: the Markdown editor, the transform, split and merge.
  auto* editor = mount<MarkdownEditorPage>();
  before = notices.size();
  dialogs->saveAnswers = {QDir(readOnly).filePath(QStringLiteral("notes.md"))};
  EXPECT_FALSE(testing::await(editor->saveAs()));
  expectPlain(lastMessage(before), notWritable);
  // Its next step is the cause's own, not the general "按提示处理后再试一次".
  ASSERT_TRUE(notices.back().errorGuidance);
  const QStringList steps = core::feedback::errorGuidanceLines(*notices.back().errorGuidance, std::nullopt);
  EXPECT_TRUE(steps.contains(QStringLiteral("下一步：选择一个可以写入的文件夹后重试。"))) << steps.join('|').toStdString();
  auto* transform = mount<TextTransformPage>(TextTransformTab::caseConvert);
  transform->input()->setPlainText(QStringLiteral("abc"));
  deskui_testing::settle([transform] { return !transform->output()->toPlainText().isEmpty(); });
  before = notices.size();
  dialogs->saveAnswers = {QDir(readOnly).filePath(QStringLiteral("out.txt"))};
  transform->saveFile();
  expectPlain(lastMessage(before), notWritable);
  auto* split = mount<PDFSplitPage>();
  testing::await(split->loadFile(plainPdf));
  split->setOutputFolder(readOnly);
  before = notices.size();
  testing::await(split->startSplit());
  ASSERT_TRUE(split->result() && split->result()->message);
  expectPlain(*split->result()->message, notWritable);
  // Said once, in the banner with its own next step: no bar repeats it.
  EXPECT_TRUE(split->result()->message->contains(writableStep)) << split->result()->message->toStdString();
  EXPECT_EQ(notices.size(), before);
  auto* extract = mount<PDFExtractPage>();
  testing::await(extract->loadFile(plainPdf));
  extract->quickSelect(PDFExtractPage::Quick::all);
  dialogs->saveAnswers = {QDir(readOnly).filePath(QStringLiteral("pages.pdf"))};
  before = notices.size();
  testing::await(extract->startExtract());
  ASSERT_TRUE(extract->result() && extract->result()->message);
  expectPlain(*extract->result()->message, notWritable);
  EXPECT_TRUE(extract->result()->message->contains(writableStep)) << extract->result()->message->toStdString();
  EXPECT_EQ(notices.size(), before);
  auto* merge = mount<PDFMergePage>();
  testing::await(merge->addFilesFromPaths({plainPdf}));
  dialogs->folderAnswers = {readOnly};
  before = notices.size();
  testing::await(merge->startMerge());
  expectPlain(lastMessage(before), notWritable);
}

// A pick these pages cannot read says why: a pipe is never opened (its read would wait for a
// writer), and the Markdown editor names a file over its size.
TEST_F(DocumentPagesTest, APickThatIsNoReadableFileSaysWhy) {
  const QString pipePdf = path(QStringLiteral("pipe.pdf"));
  const QString pipeMd = path(QStringLiteral("pipe.md"));
  for (const QString& pipe : {pipePdf, pipeMd}) ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString big = path(QStringLiteral("big.md"));
  writeBytes(big, {});
  ASSERT_TRUE(QFile::resize(big, 500LL * 1024 * 1024));  // sparse: its size alone refuses it
  const auto said = [this](std::size_t before) {
    deskui_testing::settle([this, before] { return notices.size() > before; });
    return notices.size() > before ? notices.back().message : QString();
  };
  const QString notRegular = QStringLiteral("不是普通文件（文件夹、管道、设备或套接字），无法读取：");

  auto* merge = mount<PDFMergePage>();
  auto before = notices.size();
  dialogs->openAnswers = {{pipePdf}};
  testing::await(merge->selectFiles());
  EXPECT_TRUE(said(before).contains(notRegular + pipePdf)) << notices.back().message.toStdString();

  auto* editor = mount<MarkdownEditorPage>();
  const QString sample = editor->editor()->toPlainText();
  for (const auto& [picked, cause] : {std::pair{pipeMd, notRegular + pipeMd}, std::pair{big, QStringLiteral("文件过大：") + big}}) {
    before = notices.size();
    dialogs->openAnswers = {{picked}};
    editor->openFile();
    const QString message = said(before);
    EXPECT_TRUE(message.contains(cause)) << message.toStdString();
    ASSERT_TRUE(notices.back().errorGuidance && notices.back().errorGuidance->localNextStep);
    EXPECT_EQ(*notices.back().errorGuidance->localNextStep, core::feedback::LocalNextStep::chooseAnotherFile);
    EXPECT_EQ(editor->editor()->toPlainText(), sample);
  }
}

// Merge and images to PDF name the next step of their cause for a folder that takes no file, as
// the other tools do, not the general "按提示处理后再试一次".
TEST_F(DocumentPagesTest, MergeAndImagesToPdfNameTheStepOfTheirCause) {
  const QString readOnly = testing::unwritableFolder(dir.path());
  if (readOnly.isEmpty()) GTEST_SKIP() << "no folder here refuses new files";
  const QString pdf = numberedPdf(QStringLiteral("plain.pdf"), 2);
  const QString png = path(QStringLiteral("a.png"));
  testing::writeImage(png, 300, 200, "PNG");
  const auto stepOfLast = [this](std::size_t before) -> std::optional<core::feedback::LocalNextStep> {
    deskui_testing::settle([this, before] { return notices.size() > before; });
    if (notices.size() <= before || !notices.back().errorGuidance) return std::nullopt;
    return notices.back().errorGuidance->localNextStep;
  };
  auto* merge = mount<PDFMergePage>();
  testing::await(merge->addFilesFromPaths({pdf}));
  dialogs->folderAnswers = {readOnly};
  auto before = notices.size();
  testing::await(merge->startMerge());
  EXPECT_EQ(stepOfLast(before), core::feedback::LocalNextStep::chooseWritableFolder) << notices.back().message.toStdString();

  auto* images = mount<ImagesToPdfPage>();
  images->addFiles({png});
  deskui_testing::settle([images] { return !images->imageFiles().isEmpty(); });
  dialogs->folderAnswers = {readOnly};
  before = notices.size();
  testing::await(images->startConvert());
  EXPECT_EQ(stepOfLast(before), core::feedback::LocalNextStep::chooseWritableFolder) << notices.back().message.toStdString();
}

TEST_F(DocumentPagesTest, ImagesToPdfSkipsWhatIsNoImageAndWritesAFreeName) {
  auto* page = mount<ImagesToPdfPage>();
  const QString a = path(QStringLiteral("A.PNG"));
  const QString b = path(QStringLiteral("B.JpEg"));
  testing::writeImage(a, 300, 200, "PNG");
  testing::writeImage(b, 200, 300, "JPEG", Qt::red);
  writeBytes(path(QStringLiteral("b.txt")), "text");
  QDir().mkpath(path(QStringLiteral("c.jpg")));
  page->addFiles({a, path(QStringLiteral("b.txt")), path(QStringLiteral("c.jpg")), b, a});
  EXPECT_EQ(page->imageFiles().size(), 3);
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(last()->message.contains(QLatin1Char('2'))) << last()->message.toStdString();

  const QString out = path(QStringLiteral("pdfs"));
  QDir().mkpath(out);
  writeBytes(QDir(out).filePath(QStringLiteral("images.pdf")), "already here");
  dialogs->folderAnswers = {out};
  page->outputName()->setText(QString());
  page->setPageSize(PdfImagePageSize::letter);
  const auto before = notices.size();
  auto run = page->startConvert();
  deskui_testing::settle([this, before] { return notices.size() > before; });
  ASSERT_TRUE(last() && last()->severity == AppFeedbackSeverity::success) << last()->message.toStdString();
  EXPECT_TRUE(last()->message.contains(QStringLiteral("images_1.pdf"))) << last()->message.toStdString();
  EXPECT_EQ(readAll(QDir(out).filePath(QStringLiteral("images.pdf"))), QByteArray("already here"));
  const QString written = QDir(out).filePath(QStringLiteral("images_1.pdf"));
  EXPECT_TRUE(testing::qpdfChecks(written));
  EXPECT_EQ(testing::pdfinfoPageSizes(written), QStringList(3, QStringLiteral("612 x 792")));
}

// A picture cut short (no end marker, or one added after the cut) is marked in the list when it
// is added, and no PDF is made while the list holds it: never a page with a grey block.
// A photo of 256 megapixels is taken and made a page; one beyond the cap is named as too large,
// with its size and the cap, as soon as it is added.
TEST_F(DocumentPagesTest, ImagesToPdfTakesALargePhotoAndNamesOneBeyondTheCap) {
  auto* page = mount<ImagesToPdfPage>();
  const QString large = path(QStringLiteral("large.jpg"));
  const QString huge = path(QStringLiteral("huge.jpg"));
  writeBytes(large, testing::flatGreyJpeg(16000, 16000));
  writeBytes(huge, testing::flatGreyJpeg(20000, 16000));
  const QString out = path(QStringLiteral("pdfs"));
  QDir().mkpath(out);
  dialogs->folderAnswers = {out};

  page->addFiles({large, huge});
  deskui_testing::settle([page] { return !page->isInspecting(); });
  ASSERT_EQ(page->imageFiles().size(), 2);
  EXPECT_FALSE(page->problemOf(page->imageFiles().at(0)));
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(last()->message.contains(QString::fromUtf8("图片过大（20000×16000），最多支持 300 百万像素：huge.jpg")))
      << last()->message.toStdString();
  EXPECT_FALSE(last()->message.contains(QStringLiteral("large.jpg"))) << last()->message.toStdString();

  page->removeFile(page->imageFiles().at(1).id);
  const auto before = notices.size();
  auto run = page->startConvert();
  deskui_testing::settle([this, before] { return notices.size() > before; });
  ASSERT_GT(notices.size(), before);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::success) << last()->message.toStdString();
  EXPECT_EQ(testing::qpdfPageCount(QDir(out).filePath(QStringLiteral("images.pdf"))), 1);
}

TEST_F(DocumentPagesTest, ImagesToPdfRefusesAPictureCutShort) {
  auto* page = mount<ImagesToPdfPage>();
  const QByteArray jpeg = deskui_testing::encodedPicture(deskui_testing::noisePicture(160, 120), "JPEG");
  const QString whole = path(QStringLiteral("whole.jpg"));
  const QString cut = path(QStringLiteral("cut.jpg"));
  const QString closed = path(QStringLiteral("closed.jpg"));
  writeBytes(whole, jpeg);
  writeBytes(cut, deskui_testing::cutShort(jpeg));
  writeBytes(closed, deskui_testing::cutShort(jpeg, true));
  const QString out = path(QStringLiteral("pdfs"));
  QDir().mkpath(out);
  dialogs->folderAnswers = {out};

  page->addFiles({whole, cut, closed});
  deskui_testing::settle([page] { return !page->isInspecting(); });
  ASSERT_EQ(page->imageFiles().size(), 3);
  EXPECT_FALSE(page->problemOf(page->imageFiles().at(0)));
  for (int i : {1, 2}) {
    const auto problem = page->problemOf(page->imageFiles().at(i));
    ASSERT_TRUE(problem) << i;
    EXPECT_EQ(problem->cause, core::file::LocalFailureCause::pictureIncomplete);
  }
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(last()->message.contains(QStringLiteral("cut.jpg")) && last()->message.contains(QStringLiteral("closed.jpg")))
      << last()->message.toStdString();
  deskui_testing::runEvents(2);
  const auto facts = page->findChildren<QLabel*>(QStringLiteral("images_to_pdf_facts"));
  EXPECT_EQ(std::count_if(facts.cbegin(), facts.cend(), [](const QLabel* l) { return l->text().contains(QStringLiteral("图片数据不完整")); }),
            2);

  const auto before = notices.size();
  auto refused = page->startConvert();
  deskui_testing::runEvents(4);
  ASSERT_EQ(notices.size(), before + 1);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(last()->message.contains(QStringLiteral("closed.jpg"))) << last()->message.toStdString();
  EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());

  // Cut after it was listed: the run itself refuses it, as the user's own file's failure.
  page->removeFile(page->imageFiles().at(2).id);
  page->removeFile(page->imageFiles().at(1).id);
  writeBytes(whole, deskui_testing::cutShort(jpeg, true));
  const auto running = notices.size();
  auto failing = page->startConvert();
  deskui_testing::settle([this, running] { return notices.size() > running; });
  ASSERT_GT(notices.size(), running);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(last()->message.contains(QStringLiteral("whole.jpg"))) << last()->message.toStdString();
  EXPECT_FALSE(last()->diagnosticId);
  EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

TEST_F(DocumentPagesTest, TextTransformSavesBesideAnExistingFile) {
  auto* page = mount<TextTransformPage>(TextTransformTab::caseConvert);
  page->input()->setPlainText(QStringLiteral("hello world"));
  deskui_testing::settle([page] { return !page->output()->toPlainText().isEmpty(); });
  EXPECT_EQ(page->output()->toPlainText(), QStringLiteral("HELLO WORLD"));
  const QString existing = path(QStringLiteral("transformed.txt"));
  writeBytes(existing, "keep me");
  dialogs->saveAnswers = {existing};
  page->saveFile();
  deskui_testing::settle([this] { return !notices.empty(); });
  ASSERT_TRUE(last() && last()->severity == AppFeedbackSeverity::success) << last()->message.toStdString();
  EXPECT_TRUE(last()->message.contains(QStringLiteral("transformed_1.txt"))) << last()->message.toStdString();
  EXPECT_EQ(readAll(existing), QByteArray("keep me"));
  EXPECT_EQ(readAll(path(QStringLiteral("transformed_1.txt"))), QByteArray("HELLO WORLD"));

  page->input()->clear();
  deskui_testing::runEvents(4);
  EXPECT_TRUE(page->output()->toPlainText().isEmpty()) << "emptying the input empties the output";
}

TEST_F(DocumentPagesTest, TextDiffNeedsBothTextsAndCountsTheirLines) {
  auto* page = mount<TextDiffPage>();
  page->editor(0)->setPlainText(QStringLiteral("a\nb"));
  page->compare();
  deskui_testing::runEvents(4);
  EXPECT_FALSE(page->result());
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::info);
  EXPECT_EQ(page->editor(0)->toPlainText(), QStringLiteral("a\nb"));

  page->editor(1)->setPlainText(QStringLiteral("a\nb"));
  page->compare();
  deskui_testing::settle([page] { return page->result().has_value(); });
  ASSERT_TRUE(page->result());
  EXPECT_DOUBLE_EQ(page->result()->similarity, 1.0);
  EXPECT_EQ(page->result()->unchangedLines, 2);
  EXPECT_EQ(page->result()->addedLines + page->result()->removedLines + page->result()->modifiedLines, 0);
}

// Longer than the panels: each side's rows, where they stand as it scrolls, the other side
// following, the keyboard and what a screen reader meets.
TEST_F(DocumentPagesTest, TextDiffShowsEachSideLineByLine) {
  auto* page = mount<TextDiffPage>();
  QStringList left;
  for (int i = 1; i <= 300; ++i) left << QStringLiteral("line %1").arg(i);
  QStringList right = left;
  right[149] = QStringLiteral("changed");
  right << QStringLiteral("added");
  page->editor(0)->setPlainText(left.join(u'\n'));
  page->editor(1)->setPlainText(right.join(u'\n'));
  page->compare();
  deskui_testing::settle([page] { return page->result().has_value(); });
  deskui_testing::runEvents(4);
  DiffLinesView* views[] = {page->diffView(0), page->diffView(1)};
  ASSERT_TRUE(views[0]->isVisible());
  const auto rowOf = [&views](int side, int row) { return static_cast<const DiffLinesModel*>(views[side]->model())->row(row); };
  const std::tuple<int, int, qint64, DiffType, QString> rows[] = {
      {0, 0, 1, DiffType::same, "line 1"},        {0, 149, 150, DiffType::modified, "line 150"},
      {1, 149, 150, DiffType::modified, "changed"}, {0, 299, 300, DiffType::same, "line 300"},
      {1, 300, 301, DiffType::added, "added"},
  };
  for (const auto& [side, row, number, type, text] : rows) {
    const DiffLineRow shown = rowOf(side, row);
    EXPECT_EQ(shown.number, number) << side << " " << row;
    EXPECT_EQ(shown.type, type) << side << " " << row;
    EXPECT_EQ(shown.text, text) << side << " " << row;
  }
  EXPECT_EQ(views[0]->model()->rowCount(), 300);
  EXPECT_EQ(views[1]->model()->rowCount(), 301);

  QScrollBar* bars[] = {views[0]->verticalScrollBar(), views[1]->verticalScrollBar()};
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(bars[side]->maximum(), views[side]->model()->rowCount() * DiffLinesView::kRowHeight - views[side]->viewport()->height());
  }
  bars[0]->setValue(bars[0]->maximum());
  EXPECT_EQ(bars[1]->value(), bars[0]->value()) << "the longer side follows by pixels";
  const QPoint bottom(4, views[0]->viewport()->height() - 1);
  EXPECT_EQ(views[0]->indexAt(bottom).row(), 299);
  EXPECT_EQ(views[0]->visualRect(views[0]->indexAt(bottom)).bottom(), bottom.y());

  views[1]->setFocus();
  QTest::keyClick(views[1], Qt::Key_End);
  EXPECT_EQ(bars[1]->value(), bars[1]->maximum());
  EXPECT_EQ(views[1]->indexAt(QPoint(4, views[1]->viewport()->height() - 1)).row(), 300);
  QTest::keyClick(views[1], Qt::Key_Home);
  EXPECT_EQ(bars[1]->value(), 0);
  EXPECT_EQ(bars[0]->value(), 0);

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(views[1]);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->childCount(), 301);
  QAccessibleInterface* item = list->child(149);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->role(), QAccessible::ListItem);
  EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("150 changed"));
  EXPECT_EQ(list->indexOfChild(item), 149);
  EXPECT_TRUE(item->state().offscreen) << "scrolled back to the top";
  EXPECT_FALSE(list->child(0)->state().offscreen);

  QTest::keyClick(views[1], Qt::Key_PageDown);
  EXPECT_GT(views[1]->currentIndex().row(), 0);
  EXPECT_EQ(views[1]->visualRect(views[1]->currentIndex()).bottom(), views[1]->viewport()->height() - 1)
      << "scrolled just far enough to show it";
}

// A large file goes into its editor a slice per turn, the panel saying how far it is; it takes no
// keystroke and no comparison until it is all there. The comparison then takes the text as loaded,
// and after an edit reads it back from the editor.
TEST_F(DocumentPagesTest, TextDiffOpensALargeFileASliceAtATime) {
  auto* page = mount<TextDiffPage>();
  QString text;
  for (int i = 0; i < 40000; ++i) text += QStringLiteral("line %1 of a long log\n").arg(i);
  writeBytes(path(QStringLiteral("long.log")), text.toUtf8());
  auto* label = page->findChild<QLabel*>(QStringLiteral("text_diff_left_loading"));
  auto* compareButton = page->findChild<QToolButton*>(QStringLiteral("text_diff_compare"));
  ASSERT_TRUE(label && compareButton);
  struct Seen {
    int characters;
    bool readOnly;
    bool loading;
    bool labelShown;
    QString labelText;
    bool compareEnabled;
  };
  std::vector<Seen> seen;
  QObject::connect(page->editor(0), &QPlainTextEdit::textChanged, page, [&] {
    seen.push_back({page->editor(0)->document()->characterCount(), page->editor(0)->isReadOnly(), page->isLoading(0),
                    label->isVisibleTo(page), label->text(), compareButton->isEnabled()});
  });
  page->editor(1)->setPlainText(text);
  dialogs->openAnswers = {{path(QStringLiteral("long.log"))}};
  page->loadFile(0);
  EXPECT_TRUE(page->isLoading(0));
  EXPECT_TRUE(page->editor(0)->isReadOnly());
  deskui_testing::settle([page] { return !page->isLoading(0); });
  ASSERT_GT(seen.size(), 3u) << "put in a slice at a time";
  EXPECT_LT(seen.front().characters, seen.back().characters);
  EXPECT_TRUE(std::all_of(seen.cbegin(), seen.cend(), [](const Seen& s) { return s.readOnly && s.loading; }));
  EXPECT_TRUE(seen.back().labelShown);
  EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^正在载入 long\\.log\\.\\.\\. [1-9][0-9]?%$")).match(seen.back().labelText).hasMatch())
      << seen.back().labelText.toStdString();
  EXPECT_FALSE(seen.back().compareEnabled);
  deskui_testing::runEvents(2);
  EXPECT_FALSE(label->isVisibleTo(page));
  EXPECT_FALSE(page->editor(0)->isReadOnly());
  EXPECT_EQ(page->editor(0)->toPlainText(), text);

  page->compare();
  deskui_testing::settle([page] { return page->result().has_value(); });
  ASSERT_TRUE(page->result());
  EXPECT_DOUBLE_EQ(page->result()->similarity, 1.0);

  page->editor(0)->moveCursor(QTextCursor::End);
  page->editor(0)->insertPlainText(QStringLiteral("one more line"));
  deskui_testing::runEvents(2);
  page->compare();
  deskui_testing::settle([page] { return page->result().has_value() && !page->isComparing(); });
  ASSERT_TRUE(page->result());
  EXPECT_LT(page->result()->similarity, 1.0);
  EXPECT_EQ(page->result()->unchangedLines, 40000);
}

// A file compares as the editor shows it: every line break the editor knows is one line feed.
TEST_F(DocumentPagesTest, TextDiffComparesALoadedFileAsItsEditorShowsIt) {
  auto* page = mount<TextDiffPage>();
  page->editor(1)->setPlainText(QStringLiteral("a\nb\nc"));
  const QString breaks[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"), QString(QChar::ParagraphSeparator)};
  for (const QString& lineBreak : breaks) {
    SCOPED_TRACE(lineBreak.toUtf8().toHex().toStdString());
    const QString file = path(QStringLiteral("breaks.txt"));
    writeBytes(file, (QStringLiteral("a") + lineBreak + QStringLiteral("b") + lineBreak + QStringLiteral("c")).toUtf8());
    dialogs->openAnswers = {{file}};
    page->loadFile(0);
    deskui_testing::settle([page] { return !page->isLoading(0); });
    EXPECT_EQ(page->editor(0)->toPlainText(), QStringLiteral("a\nb\nc"));
    page->compare();
    deskui_testing::settle([page] { return page->result().has_value(); });
    ASSERT_TRUE(page->result());
    EXPECT_EQ(page->result()->unchangedLines, 3);
    EXPECT_DOUBLE_EQ(page->result()->similarity, 1.0);
  }
}

TEST_F(DocumentPagesTest, TextDiffDropsAComparisonOfTextsEditedWhileItRan) {
  auto* page = mount<TextDiffPage>();
  page->editor(0)->setPlainText(QStringLiteral("a\nb\nc"));
  page->editor(1)->setPlainText(QStringLiteral("a\nb\nc"));
  page->compare();
  ASSERT_TRUE(page->isComparing());
  page->editor(1)->setPlainText(QStringLiteral("x\ny"));  // before the answer comes back
  deskui_testing::settle([page] { return !page->isComparing(); });
  EXPECT_FALSE(page->result()) << "the old texts' diff is not shown";
  EXPECT_EQ(page->editor(1)->toPlainText(), QStringLiteral("x\ny"));

  page->compare();
  deskui_testing::settle([page] { return page->result().has_value(); });
  ASSERT_TRUE(page->result());
  EXPECT_EQ(page->result()->unchangedLines, 0);
  EXPECT_EQ(page->result()->modifiedLines, 2);
}

TEST_F(DocumentPagesTest, StatisticsFollowTheLatestTextAndKeepItOnAnUnreadableFile) {
  auto* page = mount<DocumentStatsPage>();
  // Edits while an analysis runs: the statistics end on the last text, never on an earlier one.
  QString text;
  for (int i = 0; i < 6; ++i) {
    text += QStringLiteral("第%1段。Some words here.\n\n").arg(i);
    page->input()->setPlainText(text);
    deskui_testing::runEvents(1, 0);
  }
  deskui_testing::settle([page, &text] {
    return !page->isAnalyzing() && page->stats() && page->stats()->totalCharacters == text.size();
  });
  ASSERT_TRUE(page->stats());
  EXPECT_EQ(page->stats()->totalCharacters, text.size());
  EXPECT_EQ(page->stats()->paragraphCount, 6);
  // Typing on: the word chips that stay are the same widgets, and the field keeps the focus.
  deskui_testing::settle([page] { return page->words().has_value(); });
  const auto chipsByWord = [page] {
    QHash<QString, QWidget*> chips;
    for (auto* chip : page->findChildren<QWidget*>(QStringLiteral("document_stats_word"))) {
      if (chip->isVisibleTo(page)) chips.insert(chip->accessibleName().section(QLatin1Char(' '), 0, 0), chip);
    }
    return chips;
  };
  const auto before = chipsByWord();
  ASSERT_FALSE(before.isEmpty());
  page->input()->setFocus();
  text += QStringLiteral("More words here.\n");
  page->input()->setPlainText(text);
  deskui_testing::settle([page, &text] { return !page->isAnalyzing() && page->stats()->totalCharacters == text.size(); });
  deskui_testing::runEvents(3);
  EXPECT_TRUE(page->input()->hasFocus());
  const auto after = chipsByWord();
  int kept = 0;
  for (auto it = after.cbegin(); it != after.cend(); ++it) {
    if (!before.contains(it.key())) continue;
    EXPECT_EQ(before.value(it.key()), it.value()) << it.key().toStdString();
    ++kept;
  }
  EXPECT_GT(kept, 0);

  const QString latin1 = path(QStringLiteral("latin1.txt"));
  writeBytes(latin1, QByteArray("caf\xe9 cr\xe8me"));
  dialogs->openAnswers = {{latin1}};
  page->loadFile();
  deskui_testing::settle([this] { return !notices.empty(); });
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  EXPECT_EQ(page->input()->toPlainText(), text);
  EXPECT_EQ(page->stats()->totalCharacters, text.size());
}

// Two files picked at once, or one picked and the field cleared: only the newest pick's text lands.
TEST_F(DocumentPagesTest, StatisticsTakeOnlyTheNewestPickedFile) {
  auto* page = mount<DocumentStatsPage>();
  const QString a = path(QStringLiteral("a.txt"));
  const QString b = path(QStringLiteral("b.txt"));
  writeBytes(a, QByteArray(200000, 'a'));  // the longer read
  writeBytes(b, QByteArray("bee"));
  dialogs->openAnswers = {{a}, {b}};
  page->loadFile();
  page->loadFile();
  deskui_testing::settle([page] { return page->input()->toPlainText() == QStringLiteral("bee"); });
  deskui_testing::runEvents(20);
  EXPECT_EQ(page->input()->toPlainText(), QStringLiteral("bee"));

  dialogs->openAnswers = {{b}};
  page->clear();
  page->loadFile();
  page->clear();
  deskui_testing::runEventsFor(300);  // long past the read of three bytes
  EXPECT_TRUE(page->input()->toPlainText().isEmpty());
}

TEST_F(DocumentPagesTest, FileHashShowsTheDigestsAndVerifiesAPastedValue) {
  auto* page = mount<FileHashPage>();
  const QString file = path(QStringLiteral("data.bin"));
  QByteArray bytes(300000, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31) ^ (i >> 7));
  writeBytes(file, bytes);
  dialogs->openAnswers = {{file}};
  page->selectFile();
  deskui_testing::settle([page] { return page->result().has_value(); });
  ASSERT_TRUE(page->result());
  EXPECT_EQ(page->result()->sha256, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
  auto* verify = page->findChild<QPlainTextEdit*>(QStringLiteral("file_hash_verify_input"));
  ASSERT_NE(verify, nullptr);
  verify->setPlainText(QStringLiteral("  ") + page->result()->md5.toUpper() + QStringLiteral("\n"));
  EXPECT_EQ(page->verdict(), FileHashPage::Verdict::matched);
  verify->setPlainText(page->result()->md5.left(31));
  EXPECT_EQ(page->verdict(), FileHashPage::Verdict::notMatched);
  auto* shown = page->findChild<QPlainTextEdit*>(QStringLiteral("file_hash_value_3"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->toPlainText(), page->result()->sha512);

  // Cancelling a long run: no digests of the new file, no error, and the page is free again.
  const QString big = path(QStringLiteral("big.bin"));
  {
    QFile sparse(big);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(2LL * 1024 * 1024 * 1024));
  }
  dialogs->openAnswers = {{big}};
  const auto beforeCancel = notices.size();
  page->selectFile();
  EXPECT_TRUE(page->isCalculating());
  EXPECT_FALSE(page->result()) << "a new file drops the digests of the last one";
  deskui_testing::runEventsFor(150);
  page->cancelCalculation();
  deskui_testing::settle([page] { return !page->isCalculating(); });
  EXPECT_FALSE(page->isCalculating());
  EXPECT_FALSE(page->result());
  EXPECT_EQ(notices.size(), beforeCancel);

  // A file that went away: an error, and the page leaves the old digests for no stale ones.
  dialogs->openAnswers = {{path(QStringLiteral("gone.bin"))}};
  const auto before = notices.size();
  page->selectFile();
  deskui_testing::settle([this, before] { return notices.size() > before; });
  ASSERT_GT(notices.size(), before);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  EXPECT_FALSE(page->isCalculating());
}

// Nothing an open file's image names is opened while the preview lays out and paints, in any form.
TEST_F(DocumentPagesTest, MarkdownPreviewOpensNothingAnImageNames) {
  deskui_testing::NamedPipeProbe probe;
  ASSERT_TRUE(probe.valid());
  auto* page = mount<MarkdownEditorPage>();
  page->editor()->setPlainText(probe.markdown());
  QTextBrowser* preview = page->preview();
  deskui_testing::settle([preview] { return preview->toPlainText().contains(QStringLiteral("shot 0")); });
  preview->resize(480, 640);
  EXPECT_FALSE(deskui_testing::NamedPipeProbe::showsRed(preview->grab().toImage()));
  EXPECT_EQ(probe.opens(), 0);
  EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("shot 7")));
}

TEST_F(DocumentPagesTest, MarkdownPreviewReadsNoHtmlLoadsNothingAndFollowsNoLink) {
  auto* page = mount<MarkdownEditorPage>();
  page->editor()->setPlainText(
      QStringLiteral("# Title\n\n<script>alert(1)</script>\n\n<img src=\"file:///etc/passwd\" onerror=\"x()\">\n\n"
                     "<b>bold</b>\n\n[web](https://example.com/a) [js](javascript:alert(1)) [local](file:///etc/hosts)\n\n"
                     "![pic](file:///etc/hostname)\n"));
  QTextBrowser* preview = page->preview();
  deskui_testing::settle([preview] { return preview->toPlainText().contains(QStringLiteral("Title")); });
  const QString html = preview->toHtml();
  EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
  EXPECT_FALSE(html.contains(QStringLiteral("<img src=\"file:///etc/passwd"))) << "raw HTML is never an element";
  EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
  EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("<script>alert(1)</script>"))) << "raw HTML shows as the text it is";
  // Nothing is fetched for the document, neither images nor style sheets.
  const QUrl image(QStringLiteral("file:///etc/hostname"));
  EXPECT_EQ(qvariant_cast<QImage>(preview->loadResource(QTextDocument::ImageResource, image)),
            core::widgets::outsideImagePlaceholder());
  EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("pic")));
  EXPECT_FALSE(preview->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("https://example.com/a.css"))).isValid());
  EXPECT_FALSE(preview->openLinks());
  EXPECT_FALSE(preview->openExternalLinks());

  // A link is never followed: neither a click on it nor the keyboard reaches it.
  int followed = 0;
  QObject::connect(preview, &QTextBrowser::anchorClicked, preview, [&followed] { ++followed; });
  const QTextCursor found = preview->document()->find(QStringLiteral("web"));
  ASSERT_FALSE(found.isNull());
  QTextCursor at(preview->document());
  at.setPosition(found.selectionStart() + 1);
  const QPoint point = preview->cursorRect(at).center();
  ASSERT_EQ(preview->anchorAt(point), QStringLiteral("https://example.com/a")) << "the click lands on the link";
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, point, preview->viewport()->mapToGlobal(point), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(preview->viewport(), &click);
  }
  preview->setFocus();
  for (const int key : {Qt::Key_Tab, Qt::Key_Return}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(preview, &press);
  }
  deskui_testing::runEvents(2);
  EXPECT_EQ(followed, 0);
}

// The preview is built beside the editor, the newest text wins over a build still running, and a
// text that no preview could show in time gets a notice instead, the editor usable all along.
TEST_F(DocumentPagesTest, MarkdownPreviewIsBuiltAsideSupersededByEditsAndBounded) {
  auto* page = mount<MarkdownEditorPage>();
  QTextBrowser* preview = page->preview();
  deskui_testing::settle([page] { return !page->isPreviewBuilding() && !page->preview()->toPlainText().isEmpty(); });
  auto* notice = page->findChild<QLabel*>(QStringLiteral("markdown_editor_preview_notice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->isVisibleTo(page));

  QString big;
  while (big.size() < 5 * 1024 * 1024) big += QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n- item\n");
  page->editor()->setPlainText(big);
  deskui_testing::settle([page] { return page->previewRefusal().has_value(); });
  EXPECT_EQ(page->previewRefusal(), core::widgets::OutsideMarkdownRefusal::tooLarge);
  EXPECT_FALSE(page->isPreviewBuilding()) << "a 5 MB text is refused before any build";
  EXPECT_TRUE(notice->isVisibleTo(page));
  EXPECT_FALSE(notice->text().isEmpty());
  page->editor()->moveCursor(QTextCursor::End);
  page->editor()->insertPlainText(QStringLiteral("still typing"));
  EXPECT_TRUE(page->editor()->toPlainText().endsWith(QStringLiteral("still typing")));

  // A small text nested 5,000 deep (quotes, or lists opened on one line) is refused for its depth,
  // and says so; a small table of too many cells is too large.
  const struct {
    QString text;
    core::widgets::OutsideMarkdownRefusal refusal;
  } refused[] = {
      {QString(5000, QLatin1Char('>')) + QStringLiteral(" deep\n"), core::widgets::OutsideMarkdownRefusal::tooDeep},
      {QStringLiteral("- ").repeated(2500) + QStringLiteral("deep\n"), core::widgets::OutsideMarkdownRefusal::tooDeep},
      {QStringLiteral("> - ").repeated(13) + QStringLiteral("deep\n"), core::widgets::OutsideMarkdownRefusal::tooDeep},
      {QStringLiteral("|a").repeated(200) + QStringLiteral("|\n") + QStringLiteral("|-").repeated(200) + QStringLiteral("|\n") +
           QStringLiteral("|x\n").repeated(300),
       core::widgets::OutsideMarkdownRefusal::tooLarge},
  };
  for (const auto& r : refused) {
    page->editor()->setPlainText(QStringLiteral("# Fits\n"));
    deskui_testing::settle([page] { return !page->previewRefusal() && !page->isPreviewBuilding(); });
    page->editor()->setPlainText(r.text);
    deskui_testing::settle([page] { return page->previewRefusal() && !page->isPreviewBuilding(); });
    EXPECT_EQ(page->previewRefusal(), r.refusal) << r.text.left(20).toStdString();
    deskui_testing::runEvents(2);
    EXPECT_EQ(notice->text().contains(QStringLiteral("太深")), r.refusal == core::widgets::OutsideMarkdownRefusal::tooDeep)
        << notice->text().toStdString();
  }
  // Within the bounds: a rule of markers, and quotes and lists a few levels deep.
  for (const QString& text : {QStringLiteral("- ").repeated(40) + QStringLiteral("\n"),
                              QStringLiteral("> - ").repeated(12) + QStringLiteral("fine\n")}) {
    EXPECT_FALSE(core::widgets::outsideMarkdownRefusal(text)) << text.left(20).toStdString();
  }

  // An edit while a build runs: that build is dropped and the newest text shown. (A long table
  // within the bounds keeps the first build busy for a while.)
  page->editor()->setPlainText(QStringLiteral("# First\n\n| a | b |\n|---|---|\n") + QStringLiteral("| 1 | 2 |\n").repeated(700));
  for (int i = 0; i < 200 && !page->isPreviewBuilding(); ++i) QApplication::processEvents();
  ASSERT_TRUE(page->isPreviewBuilding()) << "the build runs beside the editor";
  page->editor()->setPlainText(QStringLiteral("# Second\n"));
  deskui_testing::settle([page, preview] {
    return !page->isPreviewBuilding() && preview->toPlainText().contains(QStringLiteral("Second"));
  });
  EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("Second")));
  EXPECT_FALSE(preview->toPlainText().contains(QStringLiteral("First")));
  EXPECT_FALSE(page->previewRefusal());
  EXPECT_FALSE(notice->isVisibleTo(page));
}

// The preview of a text past the limits (each of these is refused, as before) and of the largest
// within them never holds the window while it is read beside the editor and shown: a long table
// is laid out in pieces, a long paragraph in parts. (The editor taking in the text is its own.)
TEST_F(DocumentPagesTest, MarkdownPreviewOfLargeTextsNeverHoldsTheWindow) {
  auto* page = mount<MarkdownEditorPage>();
  deskui_testing::settle([page] { return !page->isPreviewBuilding(); });
  std::vector<deskui_testing::LargeMarkdown> inputs = deskui_testing::largeMarkdownTexts();
  const auto& within = deskui_testing::largestWithinLimits();
  inputs.insert(inputs.end(), within.begin(), within.end());
  for (const auto& input : inputs) {
    const QString text = input.make();
    page->editor()->setPlainText(text);
    const auto stall = deskui_testing::longestStallUntil([] {}, [&] {
      return !page->isPreviewBuilding() && (page->previewRefusal() || page->preview()->markdown().size() == text.size());
    });
    ASSERT_TRUE(stall.reached) << input.name;
    EXPECT_LT(stall.longestMs, deskui_testing::kWindowHeldMs) << input.name;
    const bool withinLimits = !core::widgets::outsideMarkdownRefusal(text);
    EXPECT_EQ(page->previewRefusal().has_value(), !withinLimits) << input.name;
    if (withinLimits) EXPECT_TRUE(page->preview()->toPlainText().contains(deskui_testing::kLargeMarkdownEnd)) << input.name;
  }
}

// A file with a run of thousands of characters without a space wraps anywhere (a search for a word
// boundary held the window for seconds), prose at its words; either way the editor holds the file's
// text exactly, unmodified, and saves it.
TEST_F(DocumentPagesTest, MarkdownEditorOpensLongFilesAsTheyAre) {
  auto* page = mount<MarkdownEditorPage>();
  deskui_testing::settle([page] { return !page->isPreviewBuilding(); });
  const struct {
    const char* name;
    QString text;
    QTextOption::WrapMode wrap;
  } cases[] = {
      {"short.md", QStringLiteral("# Short\n\nwords and *more* words\n"), QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"prose.md", QStringLiteral("A paragraph of plain words.\n\n").repeated(3000), QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"nested.md", deskui_testing::markdownNestedEmphasis(180'000), QTextOption::WrapAnywhere},
      {"short_again.md", QStringLiteral("back to words\n"), QTextOption::WrapAtWordBoundaryOrAnywhere},
  };
  for (const auto& c : cases) {
    const QString file = path(QString::fromLatin1(c.name));
    writeBytes(file, c.text.toUtf8());
    dialogs->openAnswers = {{file}};
    page->openFile();
    deskui_testing::settle([&] { return page->currentPath() == file && !page->isLoading(); });
    ASSERT_EQ(page->currentPath(), file) << c.name;
    EXPECT_EQ(page->text(), c.text) << c.name;
    EXPECT_EQ(page->editor()->wordWrapMode(), c.wrap) << c.name;
    EXPECT_EQ(page->editor()->document()->defaultTextOption().wrapMode(), c.wrap) << c.name;
    EXPECT_FALSE(page->isModified()) << c.name;
  }
  page->editor()->moveCursor(QTextCursor::End);
  page->editor()->insertPlainText(QStringLiteral(" typed"));
  EXPECT_TRUE(page->isModified());
  EXPECT_TRUE(testing::await(page->saveFile()));
  EXPECT_EQ(readAll(path(QStringLiteral("short_again.md"))), QByteArray("back to words\n typed"));
}

// A file of many lines goes into the editor a piece a turn (each line is a block to lay out, and
// all at once held the window for a fifth of a second): read-only and unsaveable until all of it is
// in, then exactly the file, unmodified, with no load to undo; another document replaces a load.
TEST_F(DocumentPagesTest, MarkdownEditorPutsAFileOfManyLinesInAPieceATurn) {
  auto* page = mount<MarkdownEditorPage>();
  deskui_testing::settle([page] { return !page->isPreviewBuilding(); });
  const QString sample = page->editor()->toPlainText();
  const QString text = QStringLiteral("|\r\n").repeated(40'000) + QStringLiteral("last");
  const QString file = path(QStringLiteral("lines.md"));
  writeBytes(file, text.toUtf8());
  auto* save = page->findChild<QToolButton*>(QStringLiteral("markdown_editor_save"));
  ASSERT_NE(save, nullptr);
  int pieces = 0;
  int blocks = page->editor()->document()->blockCount();
  int mostAdded = 0;
  bool heldWhileLoading = true;
  const auto watch = QObject::connect(page->editor(), &QPlainTextEdit::blockCountChanged, page, [&](int count) {
    mostAdded = std::max(mostAdded, count - std::exchange(blocks, count));
    if (page->isLoading() && ++pieces > 1) heldWhileLoading &= page->editor()->isReadOnly() && !save->isEnabled();
  });
  dialogs->openAnswers = {{file}};
  page->openFile();
  deskui_testing::settle([&] { return page->currentPath() == file && !page->isLoading(); });
  QObject::disconnect(watch);
  EXPECT_GT(pieces, 10);
  EXPECT_LE(mostAdded, core::widgets::OutsideMarkdownBrowser::kPlainLinesAddedAtOnce);
  EXPECT_TRUE(heldWhileLoading);
  EXPECT_FALSE(page->editor()->isReadOnly());
  EXPECT_EQ(page->editor()->toPlainText(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_FALSE(page->isModified());
  EXPECT_FALSE(page->editor()->document()->isUndoAvailable());
  deskui_testing::settle([page] { return page->preview()->toPlainText().contains(QStringLiteral("last")); });

  // A new document while a file still goes in takes its place whole.
  int seen = 0;
  QObject::connect(page->editor(), &QPlainTextEdit::blockCountChanged, page, [&] {
    if (page->isLoading() && ++seen == 3) QTimer::singleShot(0, page, [page] { page->newFile(); });
  });
  dialogs->openAnswers = {{file}};
  page->openFile();
  deskui_testing::settle([&] { return seen >= 3 && !page->isLoading() && !page->currentPath(); });
  EXPECT_EQ(page->editor()->toPlainText(), sample);
  EXPECT_FALSE(page->editor()->isReadOnly());
  EXPECT_FALSE(page->isModified());
}

TEST_F(DocumentPagesTest, MarkdownSaveDialogsStartBesideTheDocumentOrInTheDocumentsFolder) {
  auto* page = mount<MarkdownEditorPage>();
  deskui_testing::runEventsFor(200);
  EXPECT_FALSE(testing::await(page->saveAs()));  // cancelled
  ASSERT_EQ(dialogs->asked.size(), 1);
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  EXPECT_EQ(dialogs->asked.back().initialFolder, documents);
  EXPECT_NE(dialogs->asked.back().initialFolder, QDir::currentPath());

  writeBytes(path(QStringLiteral("notes.md")), "# Notes");
  dialogs->openAnswers = {{path(QStringLiteral("notes.md"))}};
  page->openFile();
  deskui_testing::settle([page] { return page->currentPath().has_value(); });
  EXPECT_FALSE(testing::await(page->saveAs()));
  EXPECT_EQ(QDir(dialogs->asked.back().initialFolder), QDir(dir.path())) << "beside the opened file";
}

TEST_F(DocumentPagesTest, MarkdownEditorAsksBeforeDroppingChangesAndSavesUnderFreeNames) {
  auto* page = mount<MarkdownEditorPage>();
  deskui_testing::runEventsFor(200);
  const QString sample = page->editor()->toPlainText();
  EXPECT_FALSE(page->isModified());

  std::vector<MarkdownEditorPage::UnsavedChoice> answers;
  int asked = 0;
  page->setUnsavedChoiceForTesting([&] {
    ++asked;
    const auto choice = answers.front();
    answers.erase(answers.begin());
    return choice;
  });
  page->editor()->moveCursor(QTextCursor::End);
  page->editor()->insertPlainText(QStringLiteral("my notes"));
  EXPECT_TRUE(page->isModified());

  answers = {MarkdownEditorPage::UnsavedChoice::cancel};
  page->newFile();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(page->editor()->toPlainText().endsWith(QStringLiteral("my notes"))) << "cancel keeps the text";

  // Save without a path opens the save dialog; cancelling it keeps the document as it is.
  answers = {MarkdownEditorPage::UnsavedChoice::save};
  page->newFile();
  deskui_testing::runEvents(4);
  EXPECT_TRUE(page->isModified());
  EXPECT_TRUE(page->editor()->toPlainText().endsWith(QStringLiteral("my notes")));

  answers = {MarkdownEditorPage::UnsavedChoice::discard};
  page->newFile();
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->editor()->toPlainText(), sample);
  EXPECT_FALSE(page->isModified());
  EXPECT_FALSE(page->currentPath());

  // Save As never replaces a file: notes.md exists, so notes_1.md is written; notes.txt gains .md.
  writeBytes(path(QStringLiteral("notes.md")), "old");
  page->editor()->setPlainText(QStringLiteral("# New"));
  dialogs->saveAnswers = {path(QStringLiteral("notes.md"))};
  EXPECT_TRUE(testing::await(page->saveAs()));
  EXPECT_EQ(readAll(path(QStringLiteral("notes.md"))), QByteArray("old"));
  EXPECT_EQ(page->currentPath(), path(QStringLiteral("notes_1.md")));
  EXPECT_EQ(readAll(path(QStringLiteral("notes_1.md"))), QByteArray("# New"));
  EXPECT_FALSE(page->isModified());
  dialogs->saveAnswers = {path(QStringLiteral("notes.txt"))};
  EXPECT_TRUE(testing::await(page->saveAs()));
  EXPECT_EQ(page->currentPath(), path(QStringLiteral("notes.txt.md")));

  // Opening a file that is not UTF-8 says so and leaves the editor as it was.
  const QString latin1 = path(QStringLiteral("latin1.md"));
  writeBytes(latin1, QByteArray("caf\xe9"));
  dialogs->openAnswers = {{latin1}};
  const auto before = notices.size();
  page->openFile();
  deskui_testing::settle([this, before] { return notices.size() > before; });
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  EXPECT_EQ(page->editor()->toPlainText(), QStringLiteral("# New"));
  EXPECT_EQ(page->currentPath(), path(QStringLiteral("notes.txt.md")));

  // Save of a document opened from notes.txt writes it in place, extension unchanged.
  writeBytes(path(QStringLiteral("plain.txt")), "line");
  dialogs->openAnswers = {{path(QStringLiteral("plain.txt"))}};
  page->openFile();
  deskui_testing::settle([page] { return page->editor()->toPlainText() == QStringLiteral("line"); });
  page->editor()->appendPlainText(QStringLiteral("more"));
  EXPECT_TRUE(testing::await(page->saveFile()));
  EXPECT_EQ(readAll(path(QStringLiteral("plain.txt"))), QByteArray("line\nmore"));
  EXPECT_EQ(asked, 3) << "opening over saved text asks nothing";
}

}  // namespace
}  // namespace features::document_tools

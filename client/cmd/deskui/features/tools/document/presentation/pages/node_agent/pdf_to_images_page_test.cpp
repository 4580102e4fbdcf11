// The PDF to images page: the page selection it accepts, and runs against the fake node agent.

#include "features/tools/document/presentation/pages/node_agent/pdf_to_images_page.h"

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "testing/render_gallery.h"
#include "testing/scripted_node_agent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

// A refused selection becomes the single pair {-1, -1}. A blank one is accepted and gives an empty
// list, so the two results stay apart in the comparisons below.
QList<std::pair<int, int>> pageRangesOf(const QString& text) {
  QList<std::pair<int, int>> out;
  const auto parsed = parsePdfImagePages(text);
  if (!parsed) return {{-1, -1}};
  for (const auto& r : *parsed) out.append({r.start, r.end});
  return out;
}

// The accepted list keeps the order typed: it is neither sorted nor merged. A blank selection is
// valid and has no ranges, which the run test below uses for the whole document.
TEST(PdfImagePages, SelectionsParseInOrderOrNotAtAll) {
  using Ranges = QList<std::pair<int, int>>;
  EXPECT_EQ(pageRangesOf("   "), Ranges{});
  // Spaces around numbers and dashes are ignored, and both ends of a range are included: "1 - 3"
  // gives {1, 3}, and the lone page 5 gives {5, 5}.
  EXPECT_EQ(pageRangesOf(" 1 - 3 , 5"), (Ranges{{1, 3}, {5, 5}}));
  EXPECT_EQ(pageRangesOf("7-7"), pageRangesOf("7"));
  EXPECT_EQ(pageRangesOf("3, 1-2, 2"), (Ranges{{3, 3}, {1, 2}, {2, 2}}));  // overlaps pass
  // One bad part refuses the whole selection: "1,,2" does not come back as pages 1 and 2. Pages
  // count from 1, so "0" fails, and the last entry is larger than a 32-bit int can hold, so it has
  // to be refused rather than wrapped into some other page.
  for (const char* bad : {"0", "3-1", "1-2-3", "-3", "1,,2", "1,", "a", "2-x", "99999999999"}) {
    EXPECT_FALSE(parsePdfImagePages(QString::fromLatin1(bad)).has_value()) << bad;
  }
}

// Adds nothing to the base fixture, which supplies startAgent(), the agent and the connector used
// below; the separate name gives these tests a suite of their own.
class PdfToImagesRunTest : public deskui_testing::ScriptedNodeAgentTest {};

// The texts of the labels in the result's failure box, joined by "|".
QString failureBoxText(QWidget* page) {
  QStringList texts;
  // The search goes through nested children and ignores visibility, so text is returned even while
  // the box is hidden. That is why the tests check isVisibleTo() apart from the text. The box must
  // exist in the page, shown or not.
  for (const QLabel* label : page->findChild<QWidget*>(QStringLiteral("pdf_to_images_failure"))->findChildren<QLabel*>()) {
    texts << label->text();
  }
  return texts.join(QLatin1Char('|'));
}

// A PDF of three pages, as the fake node agent counts them.
void writeThreePages(const QString& path) {
  // ASSERT_TRUE returns from the function it stands in, which must therefore return void; a
  // failure ends this helper and not the calling test. The file is flushed and closed when it goes
  // out of scope, so callers can read it at once.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
             "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >> endobj\n"
             "3 0 obj << /Type /Page >> endobj\n4 0 obj << /Type /Page >> endobj\n5 0 obj << /Type /Page >> endobj\n"
             "trailer << /Root 1 0 R >>\n%%EOF\n");
}

// A run that wrote no image is not a success, whatever the node agent answers: the fake's own
// document service refuses pages past the document's end as a node agent does, and an answer of
// success without a file reads as nothing done.
TEST_F(PdfToImagesRunTest, ARunThatWroteNoImageIsNoSuccess) {
  const QString method = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/PDFToImages");
  // The two kinds of rule differ in what reaches the disk: "live" leaves the answer to the fake's
  // document service, so images are really written, while noFiles is a fixed answer that claims
  // success and names no file.
  const QJsonObject live{{"live", "document"}};
  const QJsonObject noFiles{{"response", QJsonObject{{"success", true}, {"outputFiles", QJsonArray{}}}}};
  struct Case {
    const char* name;
    QJsonObject rule;
    const char* pages;
    int images;  // written; 0: no success
    bool beyond = false;  // pages the PDF does not have: said once, with its count, nothing sent
  };
  // One page out of range refuses the whole run: "2-5" writes nothing although pages 2 and 3
  // exist, and "1, 4" does not fall back to page 1. Within the three pages, "2-3" gives two images
  // and the blank selection gives three.
  const Case cases[] = {
      {"pages past the end", live, "7-9", 0, true},
      {"a range that reaches past the end", live, "2-5", 0, true},
      {"one page past the end among good ones", live, "1, 4", 0, true},
      {"success without a file", noFiles, "", 0},
      {"the whole document", live, "", 3},
      {"pages inside it", live, "2-3", 2},
  };
  // Each case builds its own container, window, page and temporary folder, so notices, images and
  // a failure box from one case cannot satisfy the checks of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startAgent({{method, QJsonArray{c.rule}}});
    core::state::ProviderContainer root;
    std::vector<core::feedback::AppFeedbackEvent> notices;
    // Declared after notices, so it is destroyed before the vector its callback writes to.
    auto subscription = root.listen(core::feedback::appFeedbackProvider,
                                    [&notices](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                      if (e) notices.push_back(*e);
                                    });
    QWidget window;
    core::state::attachScope(window, root);
    auto* column = new QVBoxLayout(&window);
    DocumentAdvancedGrpcService gateway(*connector);
    // The window is the parent and deletes the page when it goes out of scope at the end of the
    // case.
    auto* page = new PdfToImagesPage(gateway, &window);
    column->addWidget(page);
    window.show();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    writeThreePages(pdf);
    page->setInput(pdf);
    page->setOutputFolder(dir.filePath(QStringLiteral("images")));
    page->setPageSelection(QString::fromLatin1(c.pages));
    core::async::blockingWait(page->convert());
    // Lets queued updates reach the widgets before their visibility and text are read.
    deskui_testing::runEvents(2);

    EXPECT_EQ(page->outputFiles().size(), c.images);
    // The folder is counted as well as the page's own list, so an answer that names files without
    // writing them would not pass. The test never creates "images"; a folder that does not exist
    // lists as empty, which matches an expected count of 0.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("images"))).entryList(QDir::Files).size(), c.images);
    const bool succeeded = std::any_of(notices.begin(), notices.end(), [](const auto& n) {
      return n.severity == core::feedback::AppFeedbackSeverity::success;
    });
    EXPECT_EQ(succeeded, c.images > 0);
    // Such a selection is turned down before any request goes out. The reason stands in the
    // failure box alone, with the PDF's page count and without a "VT-" code, and no notice repeats
    // it.
    if (c.beyond) {
      EXPECT_TRUE(notices.empty());
      EXPECT_TRUE(agent.requests(method).empty());
      EXPECT_TRUE(failureBoxText(page).contains(QStringLiteral("共有 3 页"))) << failureBoxText(page).toStdString();
      EXPECT_FALSE(failureBoxText(page).contains(QStringLiteral("VT-"))) << failureBoxText(page).toStdString();
    } else {
      // Every other case must post some notice, of success or not.
      ASSERT_FALSE(notices.empty());
    }
    // The checks from here on describe a run without images, so the successful cases stop at this
    // point.
    if (c.images > 0) continue;
    // The guard is needed because the cases past the end leave notices empty, and back() on an
    // empty vector is undefined. The refused text is the success message with a count of 0.
    if (!notices.empty()) EXPECT_NE(notices.back().message, QStringLiteral("PDF 转图片完成，共 0 张"));
    // isVisibleTo(page) asks whether the widget would show if the page did, so the answer does not
    // depend on the state of the window itself.
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("pdf_to_images_failure"))->isVisibleTo(page));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("pdf_to_images_empty"))->isVisibleTo(page));
    EXPECT_TRUE(failureBoxText(page).contains(QStringLiteral("report.pdf"))) << failureBoxText(page).toStdString();
    EXPECT_FALSE(page->isConverting());
  }
}

TEST_F(PdfToImagesRunTest, ARunSendsTheSettingsAndListsTheImages) {
  const QString method = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/PDFToImages");
  // The answer is fixed and its /out paths need not exist: this test looks at what the page sends
  // and how it lists the paths it gets back.
  startAgent({{method, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true},
                                                                       {"outputFiles", QJsonArray{"/out/a_1.jpg", "/out/a_2.jpg"}}}}}}}});
  core::state::ProviderContainer root;
  std::vector<core::feedback::AppFeedbackEvent> notices;
  auto subscription = root.listen(core::feedback::appFeedbackProvider,
                                  [&notices](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                    if (e) notices.push_back(*e);
                                  });
  QWidget window;
  core::state::attachScope(window, root);
  auto* column = new QVBoxLayout(&window);
  DocumentAdvancedGrpcService gateway(*connector);
  auto* page = new PdfToImagesPage(gateway, &window);
  column->addWidget(page);
  window.show();
  deskui_testing::runEvents(3);

  QTemporaryDir dir;
  // Makes the parent folders, then a file holding only a PDF header, and returns its full path.
  // EXPECT is used because ASSERT cannot stand in a lambda that returns a value.
  const auto made = [&dir](const QString& relative) {
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    return path;
  };
  const QString a = made(QStringLiteral("docs/a.pdf"));
  const QString b = made(QStringLiteral("other/b.pdf"));
  const QString out = dir.filePath(QStringLiteral("out"));
  core::async::blockingWait(page->convert());  // nothing chosen: a warning, nothing sent
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().message, QStringLiteral("请先选择 PDF 文件"));
  page->setInput(a);
  EXPECT_EQ(page->outputFolder(), dir.filePath(QStringLiteral("docs")));  // the first PDF's folder
  // The second PDF lies in "other" while the folder was taken from "docs", so this tells a kept
  // folder from one derived again for each input.
  page->setInput(b);
  EXPECT_EQ(page->outputFolder(), dir.filePath(QStringLiteral("docs")));  // kept
  page->setOutputFolder(out);
  // The same selection the parser test refuses. It adds exactly one warning to the earlier one,
  // hence two notices in all, and the agent has still received nothing.
  page->setPageSelection("1,,2");
  core::async::blockingWait(page->convert());
  EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::warning);
  EXPECT_EQ(notices.size(), 2u);
  EXPECT_TRUE(agent.requests(method).empty());

  // The resolution is not set in this test; the default of 150 read here is the "dpi" expected in
  // the request.
  EXPECT_EQ(page->resolution(), 150);
  page->setFormat("jpg");
  // Replaces the refused selection, so the same page can run without being built again.
  page->setPageSelection("2-3");
  core::async::blockingWait(page->convert());
  // The whole body is compared, so an extra or missing field fails too. Only b is sent, since
  // choosing it replaced a, and "2-3" travels as one start and end pair.
  const QJsonObject body = agent.requests(method).back().value("body").toObject();
  EXPECT_EQ(body, (QJsonObject{{"inputFile", b}, {"outputDir", out}, {"format", "jpg"}, {"dpi", 150},
                               {"pages", QJsonArray{QJsonObject{{"start", 2}, {"end", 3}}}}}));
  EXPECT_EQ(page->outputFiles(), (QStringList{"/out/a_1.jpg", "/out/a_2.jpg"}));
  deskui_testing::runEvents(2);
  auto* outputs = page->findChild<QListView*>(QStringLiteral("pdf_to_images_outputs"));
  ASSERT_NE(outputs, nullptr);
  EXPECT_TRUE(outputs->isVisibleTo(page));
  ASSERT_EQ(outputs->model()->rowCount(), 2);
  // Row 1 is the second image. Its accessible text is the file name followed by the full path.
  EXPECT_EQ(outputs->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("a_2.jpg, /out/a_2.jpg"));
  EXPECT_EQ(notices.back().message, QStringLiteral("PDF 转图片完成，共 2 张"));
  EXPECT_FALSE(page->isConverting());
}

// The node agent lost while it renders: the failure and what the run was on stay on the page in
// place of the empty result, after the bar that said so has gone; once the node agent is back the
// connection failure gives way to a run of unknown outcome and a way to run it again.
TEST_F(PdfToImagesRunTest, ARunCutOffByTheNodeAgentsLossIsOfferedAgainOnceItIsBack) {
  const QString method = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/PDFToImages");
  const QJsonObject done{{"response", QJsonObject{{"success", true}, {"outputFiles", QJsonArray{"/out/a_1.png"}}}}};
  QJsonObject held = done;
  // The answer is held back for a minute, so the run is still waiting when the agent is stopped.
  // The test does not sit through the delay, because the lost connection ends the call.
  held.insert("delayMs", 60'000);
  startAgent({{method, QJsonArray{held}}});
  // Hands the page the fixture's connector, so it follows the very connection that this test cuts
  // and restores.
  core::state::ProviderContainer root(
      {core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())});
  QWidget window;
  core::state::attachScope(window, root);
  auto* column = new QVBoxLayout(&window);
  DocumentAdvancedGrpcService gateway(*connector);
  auto* page = new PdfToImagesPage(gateway, &window);
  column->addWidget(page);
  window.resize(1100, 800);
  window.show();
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("Annual report.pdf"));
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n");
  file.close();
  page->setInput(pdf);

  // The task is kept instead of awaited, so the test can act while the run is open. Waiting for
  // the request first makes sure that the agent is lost during the run and not before it was sent.
  auto run = page->convert();
  ASSERT_TRUE(agent.waitForRequests(method, 1));
  agent.stop();
  core::async::blockingWait(std::move(run));
  ASSERT_TRUE(page->lastFailure());
  EXPECT_EQ(page->lastFailure()->input, pdf);
  deskui_testing::runEventsFor(200);
  auto* failure = page->findChild<QWidget*>(QStringLiteral("pdf_to_images_failure"));
  auto* empty = page->findChild<QWidget*>(QStringLiteral("pdf_to_images_empty"));
  ASSERT_NE(failure, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(failure->isVisibleTo(page));
  EXPECT_FALSE(empty->isVisibleTo(page));
  QString shown = failureBoxText(page);
  EXPECT_TRUE(shown.contains(QStringLiteral("PDF 转图片失败"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("VT-4001"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Annual report.pdf"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(dir.path())) << shown.toStdString();
  // Finds the button by its text and skips hidden ones, so null means that no rerun is on offer.
  // The cast gives both returns the same type, which a lambda without a declared return type
  // needs.
  const auto runAgain = [page] {
    for (auto* button : page->findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("重新运行") && button->isVisibleTo(page)) return button;
    }
    return static_cast<QPushButton*>(nullptr);
  };
  EXPECT_EQ(runAgain(), nullptr) << "offered again while the node agent is still gone";

  // The restarted agent reports itself as serving and answers the method without the delay, so the
  // second run can finish.
  const QJsonObject scenario{{"machineId", "m"},
                             {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                             {"methods", QJsonObject{{method, QJsonArray{done}}}}};
  ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
  ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
  deskui_testing::runEventsFor(200);
  shown = failureBoxText(page);
  // Only the connection code goes away. The file name has to stay, since the box still tells which
  // run was cut off.
  EXPECT_FALSE(shown.contains(QStringLiteral("VT-4001"))) << "the connection failure outlived the connection: " << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("已中断"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Annual report.pdf"))) << shown.toStdString();
  ASSERT_NE(runAgain(), nullptr);

  // Run again: the run starts clean and lists what it made.
  runAgain()->click();
  // Both conditions are needed: isConverting() alone could be false before the run has begun,
  // while a filled list shows that it ended with a result.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return !page->isConverting() && !page->outputFiles().isEmpty(); }, 5000));
  EXPECT_FALSE(page->lastFailure());
  EXPECT_EQ(page->outputFiles(), QStringList{"/out/a_1.png"});
  deskui_testing::runEvents(2);
  EXPECT_FALSE(failure->isVisibleTo(page));
}

// The loss reaches the page after the connector had connected to the node agent anew (here: the
// node agent answers the run with a lost connection while it is up): the run is offered again at
// once, not at some later reconnection.
TEST_F(PdfToImagesRunTest, ALossCaughtOnceTheNodeAgentIsBackIsOfferedAgainAtOnce) {
  const QString method = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/PDFToImages");
  // The first rule answers a single call with UNAVAILABLE and the second answers the call after
  // it. The agent stays up throughout, so no later reconnection is there to bring the button.
  startAgent({{method, QJsonArray{QJsonObject{{"times", 1}, {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "gone"}}}},
                                  QJsonObject{{"response", QJsonObject{{"success", true}, {"outputFiles", QJsonArray{"/out/a_1.png"}}}}}}}});
  core::state::ProviderContainer root(
      {core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())});
  QWidget window;
  core::state::attachScope(window, root);
  auto* column = new QVBoxLayout(&window);
  DocumentAdvancedGrpcService gateway(*connector);
  auto* page = new PdfToImagesPage(gateway, &window);
  column->addWidget(page);
  window.resize(1100, 800);
  window.show();
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n");
  file.close();
  page->setInput(pdf);

  core::async::blockingWait(page->convert());
  ASSERT_TRUE(page->lastFailure());
  const auto runAgain = [page] {
    for (auto* button : page->findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("重新运行") && button->isVisibleTo(page)) return button;
    }
    return static_cast<QPushButton*>(nullptr);
  };
  // The button may need a few turns of the event loop to appear, so the test polls for up to three
  // seconds and prints the box's text if it never does.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return runAgain() != nullptr; }, 3000))
      << failureBoxText(page).toStdString();
  runAgain()->click();
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return !page->isConverting() && !page->outputFiles().isEmpty(); }, 5000));
  EXPECT_FALSE(page->lastFailure());
}

}  // namespace
}  // namespace features::document_tools

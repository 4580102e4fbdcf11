// Every document page that awaits a call is closed while the call is held; when the call then
// ends in a failure, nothing of the page is touched and no message reaches the user. (A touch of
// the closed page is a use after free, which the sanitizer run reports.)

#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/tools/document/presentation/pages/document_stats/document_stats_page.h"
#include "features/tools/document/presentation/pages/file_hash/file_hash_page.h"
#include "features/tools/document/presentation/pages/hub/document_tool_table.h"
#include "features/tools/document/presentation/pages/images_to_pdf_page.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_space_signature_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_to_images_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_watermark_page.h"
#include "features/tools/document/presentation/pages/pdf_extract_page.h"
#include "features/tools/document/presentation/pages/pdf_merge_page.h"
#include "features/tools/document/presentation/pages/pdf_split_page.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/presentation/pages/text_diff_page.h"
#include "features/tools/document/presentation/pages/text_transform_page.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"
#include "testing/render_gallery.h"
#include "testing/scripted_node_agent.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace features::document_tools {
namespace {

const QString kPdfService = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/");

class DocumentPageLifetimeTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  DocumentPageLifetimeTest() {
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
      if (e) ++notices;
    });
    core::state::attachScope(window, root);
    column = new QVBoxLayout(&window);
    window.resize(1180, 780);
    window.show();
    input = dir.filePath(QStringLiteral("report.pdf"));
    testing::writeNumberedPdf(input, 3);
  }

  template <class Page>
  Page* place(Page* page) {
    page->setParent(&window);
    column->addWidget(page);
    page->show();
    deskui_testing::runEvents(3);
    return page;
  }
  // Closes the page while its call is held, then lets the call end: nothing may follow.
  void closeWhileHeld(QWidget* page, QCoro::Task<> call, const std::function<bool()>& held = {}) {
    if (held) deskui_testing::settle(held);
    const int before = notices;
    QPointer<QWidget> gone(page);
    delete page;
    ASSERT_FALSE(gone);
    core::async::blockingWait(std::move(call), std::chrono::seconds(30));
    deskui_testing::runEventsFor(200);
    EXPECT_EQ(notices, before) << "a closed page posts nothing";
  }
  // For pages whose call runs on by itself: closed at once, before the call can end.
  void closeBeforeItEnds(QWidget* page) {
    const int before = notices;
    delete page;
    deskui_testing::runEventsFor(600);
    EXPECT_EQ(notices, before) << "a closed page posts nothing";
  }
  QString file(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  QTemporaryDir dir;
  QString input;
  std::shared_ptr<testing::ScriptedFileDialogs> dialogs = std::make_shared<testing::ScriptedFileDialogs>();
  core::state::ProviderContainer root{
      {documentFileDialogsProvider.overrideWithValue(std::shared_ptr<DocumentFileDialogs>(dialogs))}};
  QWidget window;
  QVBoxLayout* column = nullptr;
  core::state::ProviderSubscription notices_;
  int notices = 0;
};

TEST_F(DocumentPageLifetimeTest, NodeAgentPagesClosedWhileTheirCallIsHeld) {
  // Every call is held for a while and then fails in transport.
  const QJsonObject heldFailure{{"delayMs", 500}, {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "gone"}}}};
  const QJsonObject heldStream{{"stream", QJsonArray{QJsonObject{{"delayMs", 500}, {"message", QJsonObject{{"progress", 0.5}}}}}},
                               {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "gone"}}}};
  QJsonObject methods;
  for (const char* method : {"CompressPDF", "PDFToImages", "AddPDFWatermark", "VerifyPDFSignature", "SignPDF"}) {
    methods.insert(kPdfService + QString::fromLatin1(method), QJsonArray{heldFailure});
  }
  methods.insert(kPdfService + QStringLiteral("StreamPDFOCR"), QJsonArray{heldStream});
  startAgent(methods);
  DocumentAdvancedGrpcService gateway(*connector);
  const auto asked = [this](const char* method) {
    return [this, method] { return !agent.requests(kPdfService + QString::fromLatin1(method)).empty(); };
  };

  for (const char* tool : {"compress_pdf", "pdf_ocr"}) {
    SCOPED_TRACE(tool);
    auto* page = qobject_cast<SingleFileToolPage*>(
        buildDocumentToolPage(&window, QString::fromLatin1(tool), {.documents = &gateway, .spaceId = QStringLiteral("team")}));
    ASSERT_NE(page, nullptr);
    place(page);
    page->selectFile(input);
    closeWhileHeld(page, page->process(), asked(tool == std::string("pdf_ocr") ? "StreamPDFOCR" : "CompressPDF"));
  }
  {
    auto* page = place(qobject_cast<SingleFileToolPage*>(
        buildPdfSpaceSignaturePage(&window, gateway, std::make_shared<DocumentSpace>(QStringLiteral("team"), QStringLiteral("研发组")))));
    page->selectFile(input);
    closeWhileHeld(page, page->process(), asked("SignPDF"));
  }
  {
    auto* page = place(new PdfToImagesPage(gateway));
    page->setInput(input);
    closeWhileHeld(page, page->convert(), asked("PDFToImages"));
  }
  {
    auto* page = place(new PdfWatermarkPage(gateway));
    page->setInput(input);
    closeWhileHeld(page, page->process(), asked("AddPDFWatermark"));
  }
  {
    auto* page = place(new PdfSpaceSignatureVerifyPage(gateway, std::make_shared<DocumentSpace>(QStringLiteral("team"), QString())));
    page->setFile(input);
    closeWhileHeld(page, page->verify(), asked("VerifyPDFSignature"));
  }
}

TEST_F(DocumentPageLifetimeTest, LocalPagesClosedWhileTheEngineWorks) {
  const QString readOnly = testing::unwritableFolder(dir.path());
  const QString outputs = dir.filePath(QStringLiteral("out"));
  QDir().mkpath(outputs);
  // The merge, split and extract read a file that is gone by the time they run.
  const QString vanishing = dir.filePath(QStringLiteral("vanishing.pdf"));
  testing::writeNumberedPdf(vanishing, 4);
  {
    auto* page = place(new PDFMergePage);
    core::async::blockingWait(page->addFilesFromPaths({vanishing, input}));
    QFile::remove(vanishing);
    dialogs->folderAnswers = {outputs};
    closeWhileHeld(page, page->startMerge());
  }
  testing::writeNumberedPdf(vanishing, 4);
  {
    auto* page = place(new PDFSplitPage);
    core::async::blockingWait(page->loadFile(vanishing));
    page->setOutputFolder(outputs);
    QFile::remove(vanishing);
    closeWhileHeld(page, page->startSplit());
  }
  testing::writeNumberedPdf(vanishing, 4);
  {
    auto* page = place(new PDFExtractPage);
    core::async::blockingWait(page->loadFile(vanishing));
    page->rangeField()->setText(QStringLiteral("1-2"));
    dialogs->saveAnswers = {QDir(outputs).filePath(QStringLiteral("picked.pdf"))};
    QFile::remove(vanishing);
    closeWhileHeld(page, page->startExtract());
  }
  {
    auto* page = place(new ImagesToPdfPage);
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    testing::writeImage(photo, 40, 30, "PNG");
    page->addFiles({photo});
    QFile::remove(photo);
    dialogs->folderAnswers = {outputs};
    closeWhileHeld(page, page->startConvert());
  }
  {
    // A save into a folder that takes no file, and a preview still building.
    auto* page = place(new MarkdownEditorPage);
    page->editor()->setPlainText(QStringLiteral("# Title\n\n").repeated(2000));
    deskui_testing::runEvents(1, 0);
    dialogs->saveAnswers = {QDir(readOnly.isEmpty() ? outputs : readOnly).filePath(QStringLiteral("notes.md"))};
    closeWhileHeld(page, [](QCoro::Task<bool> save) -> QCoro::Task<> { (void)co_await std::move(save); }(page->saveAs()));
  }
  {
    // Texts that differ too much to compare (the same two lines, twice as many on the left): the
    // comparison fails on its worker.
    auto* page = place(new TextDiffPage);
    page->editor(0)->setPlainText(QStringLiteral("a\nb\n").repeated(70000));
    page->editor(1)->setPlainText(QStringLiteral("b\na\n").repeated(35000));
    page->compare();
    closeBeforeItEnds(page);
  }
  // Files that cannot be read: the statistics, the transform, the diff and the hash.
  const QString missing = dir.filePath(QStringLiteral("missing.txt"));
  {
    auto* page = place(new DocumentStatsPage);
    dialogs->openAnswers = {{missing}};
    page->loadFile();
    closeBeforeItEnds(page);
  }
  {
    auto* page = place(new TextTransformPage(TextTransformTab::caseConvert));
    dialogs->openAnswers = {{missing}};
    page->loadFile();
    closeBeforeItEnds(page);
  }
  {
    auto* page = place(new TextDiffPage);
    dialogs->openAnswers = {{missing}};
    page->loadFile(0);
    closeBeforeItEnds(page);
  }
  {
    auto* page = place(new FileHashPage);
    dialogs->openAnswers = {{missing}};
    page->selectFile();
    closeBeforeItEnds(page);
  }
}

}  // namespace
}  // namespace features::document_tools

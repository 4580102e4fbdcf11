// Renders the document tools catalogue and the single-file tools offscreen (before a run, during a
// recognition, after a run and after a failure), in Simplified Chinese and English, light and
// dark, to PNG files under the build tree (document_tools_renders/), and checks what a screen
// reader meets.

#include "core/async/completer.h"
#include "features/document_tools/presentation/document_tools_page.h"
#include "features/document_tools/presentation/pages/full/document_tools_full/document_tool_table.h"
#include "features/document_tools/presentation/pages/full/document_tools_full_page.h"
#include "features/document_tools/presentation/pages/full/pdf_to_images_page.h"
#include "features/document_tools/presentation/pages/full/pdf_watermark_page.h"
#include "features/document_tools/presentation/pages/single_file_tool_page.h"
#include "features/document_tools/services/document_advanced_grpc_service.h"
#include "features/document_tools/testing/document_page_fixtures.h"
#include "testing/accessibility_walk.h"
#include "testing/render_gallery.h"
#include "testing/scoped_render_host.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace features::document_tools {
namespace {

using deskui_testing::RenderLook;
using CatalogHost = deskui_testing::ScopedRenderHost<deskui_testing::RenderPanel>;

// Each test gets its own temporary folder, sample files and provider root. A picture is made in
// three steps: build a host for one look, put a page in it with place() or tool(), then call
// save(), which writes the PNG and checks the same widgets for accessibility.
class DocumentCatalogRender : public ::testing::Test {
 protected:
  // The folder is checked first because the sample files are written into it; a failed ASSERT here
  // also keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    files = testing::writeGalleryFiles(dir.path());
  }

  // Shows the page at a fixed height of 820 and lets the events run, so that layout has happened
  // before a caller takes a picture.
  void place(CatalogHost& host, QWidget* page, int width = 1180) {
    host.column->addWidget(page);
    host.host.resize(width, 820);
    host.host.show();
    deskui_testing::runEvents(4);
  }
  // The tool's page from the table, its operation replaced by the render's own.
  SingleFileToolPage* tool(CatalogHost& host, const char* id, const std::function<void(SingleFileToolSpec&)>& adjust) {
    // The page from the table serves only as the source of its spec. It is deleted when this
    // function returns, so the spec is copied out of it and the page that is shown is a second
    // one. The id must belong to a tool whose page is a SingleFileToolPage, since the cast is
    // dereferenced directly.
    std::unique_ptr<QWidget> built(buildDocumentToolPage(&host.host, QString::fromLatin1(id), {}));
    auto spec = qobject_cast<SingleFileToolPage*>(built.get())->spec();
    adjust(spec);
    auto* page = new SingleFileToolPage(std::move(spec), &host.host);
    place(host, page);
    return page;
  }
  // fixedTexts lists labels that may stay the same in each language; problems about exactly these
  // texts are not counted.
  void save(CatalogHost& host, const QString& name, const RenderLook& look, const QStringList& fixedTexts = {}) {
    const QString file = name + QLatin1Char('_') + look.suffix;
    // The accessibility option is off here because the walk below does that check, with the
    // exemptions applied.
    deskui_testing::saveRender(host.host, nullptr, QStringLiteral(DOCUMENT_TOOLS_RENDER_DIR), file, look.rules,
                               {.colours = 24, .accessibility = false});
    QStringList problems = deskui_testing::accessibilityProblems(&host.host, look.rules);
    // A problem is dropped only when it ends with the whole text in quotes: with "PNG" listed, a
    // report ending in "PNG" goes, while one ending in "PNG image" stays.
    problems.removeIf([&fixedTexts](const QString& problem) {
      return std::any_of(fixedTexts.cbegin(), fixedTexts.cend(), [&problem](const QString& text) {
        return problem.endsWith(QLatin1Char('"') + text + QLatin1Char('"'));
      });
    });
    EXPECT_TRUE(problems.isEmpty()) << file.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
  }

  QTemporaryDir dir;
  testing::GalleryFiles files;
  // Declared before root, whose initialiser reads it; members are initialised in the order of
  // their declaration.
  std::shared_ptr<testing::ScriptedFileDialogs> dialogs = std::make_shared<testing::ScriptedFileDialogs>();
  // Pages that ask the provider for file dialogs get the scripted ones. The cast to the base
  // pointer gives the override the provider's own value type.
  core::state::ProviderContainer root{
      {documentFileDialogsProvider.overrideWithValue(std::shared_ptr<DocumentFileDialogs>(dialogs))}};
};

TEST_F(DocumentCatalogRender, CatalogueAndSingleFileToolsInEveryLook) {
  // Nothing completes this, so an operation waiting on it stays pending. The recognition step
  // captures it by reference, so it stands outside the blocks and outlives their hosts and pages.
  core::async::Completer<SingleFileToolResult> never;
  for (const auto& look : deskui_testing::renderLooks()) {
    // Set before any host of this look is built, so that its widgets start out with the look's
    // locale.
    QLocale::setDefault(look.locale);
    {
      CatalogHost host(root, look, 0);
      place(host, new DocumentToolsPage(&host.host));
      save(host, QStringLiteral("catalogue"), look);
      host.host.findChild<QLineEdit*>(QStringLiteral("document.tool_search"))->setText(QStringLiteral("pdf"));
      deskui_testing::runEvents(4);
      save(host, QStringLiteral("catalogue_search_pdf"), look);
    }
    {
      CatalogHost host(root, look, 0);
      // The replacement reports success and returns the proposed output path without writing a
      // file, so the finished state does not depend on a service.
      auto* page = tool(host, "compress_pdf", [](SingleFileToolSpec& spec) {
        spec.onProcess = [](QString, QString output) -> QCoro::Task<SingleFileToolResult> {
          co_return SingleFileToolResult{.success = true, .outputPath = output};
        };
      });
      save(host, QStringLiteral("single_file_empty"), look);
      page->selectFile(files.reportPdf);
      deskui_testing::runEvents(4);
      save(host, QStringLiteral("single_file_chosen"), look);
      // The task is kept in a variable while settle() runs events until the page reports
      // completion; the picture is taken only after that.
      auto run = page->process();
      deskui_testing::settle([page] { return page->status() == ProcessStatus::completed; });
      save(host, QStringLiteral("single_file_done"), look);
    }
    {
      CatalogHost host(root, look, 0);
      // The same steps as above with a refused result, which brings the page to its failed state.
      auto* page = tool(host, "encrypt_pdf", [](SingleFileToolSpec& spec) {
        spec.onProcess = [](QString, QString output) -> QCoro::Task<SingleFileToolResult> {
          co_return SingleFileToolResult{.success = false, .outputPath = output, .errorMessage = QStringLiteral("请填写用户密码")};
        };
      });
      page->selectFile(files.reportPdf);
      auto run = page->process();
      deskui_testing::settle([page] { return page->status() == ProcessStatus::failed; });
      // The error message is fixed Chinese text, so in the English look it follows an English
      // lead. That mixed label is exempt from the language check.
      save(host, QStringLiteral("single_file_failed"), look, {QStringLiteral("Processing failed: 请填写用户密码")});
    }
    {
      CatalogHost host(root, look, 0);
      auto* page = tool(host, "pdf_ocr", [&never](SingleFileToolSpec& spec) {
        spec.onProcessWithProgress = [&never](QString, QString, std::function<void(double)> progress)
            -> QCoro::Task<SingleFileToolResult> {
          // Progress is reported once before the wait, so the page stays at 42% for the picture.
          progress(0.42);
          co_return co_await never.wait();
        };
      });
      page->selectFile(files.reportPdf);
      auto run = page->process();
      // A fixed number of event rounds, since this run reaches no final status that settle() could
      // wait for.
      deskui_testing::runEvents(6);
      // "PDF OCR" and "VLM" are the same in every language.
      save(host, QStringLiteral("pdf_ocr_running"), look, {QStringLiteral("PDF OCR"), QStringLiteral("VLM")});
      // The run would not end by itself, so it is cancelled while its page and host still exist.
      page->cancelProcessing();
    }
    {
      CatalogHost host(root, look, 0);
      auto* page = new PdfToImagesPage(DocumentAdvancedGrpcService::instance(), &host.host);
      place(host, page);
      page->setInput(files.reportPdf);
      // A range and a single page together, so the picture shows both forms in the field.
      page->setPageSelection(QStringLiteral("1-3, 5"));
      deskui_testing::runEvents(4);
      // "PNG", "JPG" and "150 DPI" are the same in every language.
      save(host, QStringLiteral("pdf_to_images"), look, {QStringLiteral("PNG"), QStringLiteral("JPG"), QStringLiteral("150 DPI")});
    }
    {
      // One page gives two pictures here, first without and then with an input file.
      CatalogHost host(root, look, 0);
      auto* page = new PdfWatermarkPage(DocumentAdvancedGrpcService::instance(), &host.host);
      place(host, page);
      save(host, QStringLiteral("pdf_watermark_empty"), look, {QStringLiteral("CONFIDENTIAL")});
      page->setInput(files.reportPdf);
      deskui_testing::runEvents(4);
      save(host, QStringLiteral("pdf_watermark"), look, {QStringLiteral("CONFIDENTIAL")});
    }
  }
  // The default locale belongs to the whole process; without this, tests that run later would
  // inherit the last look's locale.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::document_tools

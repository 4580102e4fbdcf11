// Renders the document tools catalogue and the single-file tools offscreen (before a run, during a
// recognition, after a run and after a failure), in Simplified Chinese and English, light and
// dark, to PNG files under the build tree (document_tools_renders/), and checks what a screen
// reader meets.

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "features/tools/document/presentation/document_tools_page.h"
#include "features/tools/document/presentation/pages/hub/document_tool_table.h"
#include "features/tools/document/presentation/pages/hub/document_tools_full_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_space_signature_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_to_images_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_watermark_page.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "testing/accessibility_walk.h"
#include "testing/card_text_checks.h"
#include "testing/render_gallery.h"
#include "testing/scoped_render_host.h"
#include "testing/scripted_node_agent.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace features::document_tools {
namespace {

using deskui_testing::RenderLook;
using CatalogHost = deskui_testing::ScopedRenderHost<deskui_testing::RenderPanel>;

class DocumentCatalogRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    files = testing::writeGalleryFiles(dir.path());
  }

  void place(CatalogHost& host, QWidget* page) {
    host.column->addWidget(page);
    host.host.resize(size);
    host.host.show();
    deskui_testing::runEvents(4);
  }
  // The tool's page from the table, its operation replaced by the render's own.
  SingleFileToolPage* tool(CatalogHost& host, const char* id, const std::function<void(SingleFileToolSpec&)>& adjust) {
    std::unique_ptr<QWidget> built(buildDocumentToolPage(&host.host, QString::fromLatin1(id), {}));
    auto spec = qobject_cast<SingleFileToolPage*>(built.get())->spec();
    adjust(spec);
    auto* page = new SingleFileToolPage(std::move(spec), &host.host);
    place(host, page);
    return page;
  }
  void save(CatalogHost& host, const QString& name, const RenderLook& look, const QStringList& fixedTexts = {}) {
    const QString file = name + suffix + QLatin1Char('_') + look.suffix;
    deskui_testing::saveRender(host.host, nullptr, QStringLiteral(DOCUMENT_TOOLS_RENDER_DIR), file, look.rules,
                               {.colours = 24, .accessibility = false, .snackBar = true});
    QStringList problems = deskui_testing::accessibilityProblems(&host.host, look.rules);
    problems.removeIf([&fixedTexts](const QString& problem) {
      return std::any_of(fixedTexts.cbegin(), fixedTexts.cend(), [&problem](const QString& text) {
        return problem.endsWith(QLatin1Char('"') + text + QLatin1Char('"'));
      });
    });
    EXPECT_TRUE(problems.isEmpty()) << file.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
  }

  QTemporaryDir dir;
  testing::GalleryFiles files;
  // The content area of a 1280 × 850 window beside the sidebar, then of the smallest, 1000 × 660.
  QSize size{1024, 764};
  QString suffix;
  std::shared_ptr<testing::ScriptedFileDialogs> dialogs = std::make_shared<testing::ScriptedFileDialogs>();
  core::state::ProviderContainer root{
      {documentFileDialogsProvider.overrideWithValue(std::shared_ptr<DocumentFileDialogs>(dialogs))}};
};

const std::pair<QSize, const char*> kCatalogSizes[] = {{QSize(1024, 764), ""}, {QSize(744, 574), "_small"}};

TEST_F(DocumentCatalogRender, CatalogueAndSingleFileToolsInEveryLook) {
  core::async::Completer<SingleFileToolResult> never;
  for (const auto& [windowSize, windowSuffix] : kCatalogSizes) {
    for (const auto& look : deskui_testing::renderLooks()) {
      size = windowSize;
      suffix = QString::fromLatin1(windowSuffix);
      QLocale::setDefault(look.locale);
      {
        CatalogHost host(root, look, 0);
        place(host, new DocumentToolsPage(&host.host));
        save(host, QStringLiteral("catalogue"), look);
        const QStringList cut = deskui_testing::cutCardTexts(&host.host);
        EXPECT_TRUE(cut.isEmpty()) << (suffix + look.suffix).toStdString() << "\n" << cut.join(QLatin1Char('\n')).toStdString();
        host.host.findChild<QLineEdit*>(QStringLiteral("document.tool_search"))->setText(QStringLiteral("pdf"));
        deskui_testing::runEvents(4);
        save(host, QStringLiteral("catalogue_search_pdf"), look);
      }
      {
        CatalogHost host(root, look, 0);
        auto* page = tool(host, "compress_pdf", [](SingleFileToolSpec& spec) {
          spec.onProcess = [](QString, QString output) -> QCoro::Task<SingleFileToolResult> {
            co_return SingleFileToolResult{.success = true, .outputPath = output};
          };
        });
        save(host, QStringLiteral("single_file_empty"), look);
        page->selectFile(files.reportPdf);
        deskui_testing::settle([page] { return page->contentOpacity() >= 1; });
        save(host, QStringLiteral("single_file_chosen"), look);
        auto run = page->process();
        deskui_testing::settle([page] { return page->status() == ProcessStatus::completed; });
        save(host, QStringLiteral("single_file_done"), look);
      }
      {
        CatalogHost host(root, look, 0);
        auto* page = tool(host, "encrypt_pdf", [](SingleFileToolSpec& spec) {
          spec.onProcess = [](QString, QString output) -> QCoro::Task<SingleFileToolResult> {
            co_return SingleFileToolResult{.success = false, .outputPath = output, .errorMessage = QStringLiteral("请填写用户密码")};
          };
        });
        page->selectFile(files.reportPdf);
        auto run = page->process();
        deskui_testing::settle([page] { return page->status() == ProcessStatus::failed && page->contentOpacity() >= 1; });
        save(host, QStringLiteral("single_file_failed"), look, {QStringLiteral("Processing failed: 请填写用户密码")});
      }
      {
        CatalogHost host(root, look, 0);
        auto* page = tool(host, "pdf_ocr", [&never](SingleFileToolSpec& spec) {
          spec.onProcessWithProgress = core::async::bindFrame(
              [](auto* never, QString, QString,
                 std::function<void(double)> progress) -> QCoro::Task<SingleFileToolResult> {
                progress(0.42);
                co_return co_await never->wait();
              },
              &never);
        });
        page->selectFile(files.reportPdf);
        auto run = page->process();
        deskui_testing::settle([page] { return page->contentOpacity() >= 1; });
        // "PDF OCR" and "VLM" are the same in every language.
        save(host, QStringLiteral("pdf_ocr_running"), look, {QStringLiteral("PDF OCR"), QStringLiteral("VLM")});
        page->cancelProcessing();
      }
      {
        CatalogHost host(root, look, 0);
        auto* page = new PdfToImagesPage(DocumentAdvancedGrpcService::instance(), &host.host);
        place(host, page);
        page->setInput(files.reportPdf);
        page->setPageSelection(QStringLiteral("1-3, 5"));
        deskui_testing::runEvents(4);
        // "PNG", "JPG" and "150 DPI" are the same in every language.
        save(host, QStringLiteral("pdf_to_images"), look, {QStringLiteral("PNG"), QStringLiteral("JPG"), QStringLiteral("150 DPI")});
        // Pages the PDF does not have: said once, in the results, with its page count.
        page->setOutputFolder(files.outputFolder);
        page->setPageSelection(QStringLiteral("20-22"));
        core::async::blockingWait(page->convert());
        deskui_testing::runEvents(4);
        save(host, QStringLiteral("pdf_to_images_beyond"), look, {QStringLiteral("PNG"), QStringLiteral("JPG"), QStringLiteral("150 DPI")});
      }
      {
        CatalogHost host(root, look, 0);
        auto* page = new PdfWatermarkPage(DocumentAdvancedGrpcService::instance(), &host.host);
        place(host, page);
        save(host, QStringLiteral("pdf_watermark_empty"), look, {QStringLiteral("CONFIDENTIAL")});
        page->setInput(files.reportPdf);
        deskui_testing::runEvents(4);
        save(host, QStringLiteral("pdf_watermark"), look, {QStringLiteral("CONFIDENTIAL")});
      }
    }
  }
  QLocale::setDefault(QLocale::c());
}

// The space signature pages on the fake node agent: signing with a file chosen, and checking a
// file whose signatures the space's CA trusts.
class DocumentSignatureRender : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  QTemporaryDir dir;
  std::shared_ptr<testing::ScriptedFileDialogs> dialogs = std::make_shared<testing::ScriptedFileDialogs>();
  core::state::ProviderContainer root{
      {documentFileDialogsProvider.overrideWithValue(std::shared_ptr<DocumentFileDialogs>(dialogs))}};
};

TEST_F(DocumentSignatureRender, SigningAndVerificationInEveryLook) {
  ASSERT_TRUE(dir.isValid());
  const auto files = testing::writeGalleryFiles(dir.path());
  const QJsonObject signature{{"signerName", QStringLiteral("Research")}, {"valid", true}, {"cryptographicValid", true},
                              {"trustedSpaceCertificate", true}, {"signingTime", "2024-05-18T09:41:00Z"},
                              {"issuer", "Space CA"}};
  startAgent({{"/vantrel.facade.document.PDFAdvancedService/VerifyPDFSignature",
               QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"valid", true}, {"signatureCount", 1},
                                                               {"signatures", QJsonArray{signature}}}}}}}});
  DocumentAdvancedGrpcService gateway(*connector);
  for (const auto& [windowSize, windowSuffix] : kCatalogSizes) {
    for (const auto& look : deskui_testing::renderLooks()) {
      QLocale::setDefault(look.locale);
      const QString suffix = QString::fromLatin1(windowSuffix);
      const QSize size = windowSize;
      const auto save = [&look, suffix](QWidget& host, const QString& name) {
        deskui_testing::saveRender(host, nullptr, QStringLiteral(DOCUMENT_TOOLS_RENDER_DIR),
                                   name + suffix + QLatin1Char('_') + look.suffix, look.rules, {.colours = 24, .snackBar = true});
      };
      {
        CatalogHost host(root, look, 0);
        auto* page = qobject_cast<SingleFileToolPage*>(
            buildPdfSpaceSignaturePage(&host.host, gateway, std::make_shared<DocumentSpace>(QStringLiteral("space-team"), QStringLiteral("Research"))));
        ASSERT_NE(page, nullptr);
        host.column->addWidget(page);
        host.host.resize(size);
        host.host.show();
        page->selectFile(files.reportPdf);
        deskui_testing::settle([page] { return page->contentOpacity() >= 1; });
        save(host.host, QStringLiteral("pdf_space_sign"));
      }
      {
        CatalogHost host(root, look, 0);
        auto* page = new PdfSpaceSignatureVerifyPage(
            gateway, std::make_shared<DocumentSpace>(QStringLiteral("space-team"), QStringLiteral("Research")), &host.host);
        host.column->addWidget(page);
        host.host.resize(size);
        host.host.show();
        deskui_testing::runEvents(4);
        save(host.host, QStringLiteral("pdf_space_verify_empty"));
        page->setFile(files.reportPdf);
        core::async::blockingWait(page->verify());
        deskui_testing::runEvents(4);
        ASSERT_TRUE(page->verdictValid());
        save(host.host, QStringLiteral("pdf_space_verify_valid"));
      }
    }
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::document_tools

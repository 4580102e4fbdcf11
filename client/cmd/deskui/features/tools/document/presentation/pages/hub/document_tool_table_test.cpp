// The tool table: every catalogue id opens a page, and the single-file tools send what the node
// agent needs and read its answers (recorded by the fake node agent).

#include "features/tools/document/presentation/pages/hub/document_tool_table.h"

#include "core/async/wait.h"
#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"
#include "features/tools/document/presentation/pages/hub/document_tools_catalog.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/presentation/pages/text_transform_page.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "testing/scripted_node_agent.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace features::document_tools {
namespace {

// Builds the full method path under which the fake agent scripts and records a call. The service
// argument carries its package part, so "document.PDFAdvancedService" and "CompressPDF" give
// "/vantrel.facade.document.PDFAdvancedService/CompressPDF".
QString tableMethod(const char* service, const char* method) {
  return QStringLiteral("/vantrel.facade.%1/%2").arg(QString::fromLatin1(service), QString::fromLatin1(method));
}

// The pages are built with empty services, so both gateways are null here. Building a page
// therefore must not call through them; that has to wait until a file is processed.
TEST(DocumentToolTableTest, EveryCatalogueToolOpensAndOtherIdsDoNot) {
  const QStringList later;  // pages still to come, for which the catalogue warns
  for (const auto& section : documentToolCatalog()) {
    for (const auto& card : section.cards) {
      SCOPED_TRACE(card.toolId.toStdString());
      std::unique_ptr<QWidget> page(buildDocumentToolPage(nullptr, card.toolId, {}));
      // Checks both directions: an unlisted tool must open, and a listed one must not. Once a
      // listed tool gets its page, this fails until the id is taken off the list.
      EXPECT_EQ(page != nullptr, !later.contains(card.toolId));
      // The lookup answers without building, so it could drift from the builders; this ties the
      // two together card by card.
      EXPECT_EQ(documentToolKnown(card.toolId), page != nullptr);
    }
  }
  // "PDF_OCR" differs from the catalogue's "pdf_ocr" in case alone, so a lookup that folded case
  // would fail here.
  for (const QString& id : {QStringLiteral("Merge_PDF"), QStringLiteral("PDF_OCR"), QStringLiteral(""), QStringLiteral("nope")}) {
    EXPECT_EQ(buildDocumentToolPage(nullptr, id, {}), nullptr);
    EXPECT_FALSE(documentToolKnown(id));
  }
  // The case tab twice; the other tabs by their ids.
  for (const auto& [id, tab] : std::initializer_list<std::pair<const char*, TextTransformTab>>{
           {"text_transform", TextTransformTab::caseConvert}, {"case_convert", TextTransformTab::caseConvert},
           {"pinyin_convert", TextTransformTab::pinyin}, {"width_convert", TextTransformTab::width}}) {
    std::unique_ptr<QWidget> page(buildDocumentTool(nullptr, QString::fromLatin1(id), {}));
    auto* transform = qobject_cast<TextTransformPage*>(page.get());
    // A fatal check, because the next line dereferences the cast result.
    ASSERT_NE(transform, nullptr) << id;
    EXPECT_EQ(transform->currentTab(), static_cast<int>(tab)) << id;
  }
  // The any-file tools take every extension; the options panels belong to these tools only.
  QStringList withOptions;
  for (const auto& section : documentToolCatalog()) {
    for (const auto& card : section.cards) {
      std::unique_ptr<QWidget> page(buildDocumentToolPage(nullptr, card.toolId, {}));
      // The cast gives null for dedicated pages, which have no spec to look at and are skipped.
      if (auto* tool = qobject_cast<SingleFileToolPage*>(page.get())) {
        if (tool->spec().optionsBuilder) withOptions.append(card.toolId);
        if (QStringList{"doc_info", "extract_text", "doc_preview"}.contains(card.toolId)) {
          EXPECT_TRUE(tool->spec().acceptedExtensions.isEmpty()) << card.toolId.toStdString();
        }
      }
    }
  }
  // List equality includes order, and the ids were gathered in catalogue order. Moving one of
  // these cards, or giving another tool an options panel, means updating this list.
  EXPECT_EQ(withOptions, (QStringList{"pdf_ocr", "rotate_pdf", "encrypt_pdf", "decrypt_pdf", "sign_pdf_space"}));
}

// Drives a single-file tool through its page's spec, without showing the page: the table builds it
// with gateways connected to the scripted agent, and the test then checks both the result and the
// recorded request.
class DocumentToolOperationsTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // Builds a new page per call, so no option state carries over from one run to the next.
  SingleFileToolResult run(const char* toolId, const QString& input, const QString& output) {
    std::unique_ptr<QWidget> page(buildDocumentToolPage(nullptr, QString::fromLatin1(toolId), services()));
    auto* tool = qobject_cast<SingleFileToolPage*>(page.get());
    EXPECT_NE(tool, nullptr) << toolId;
    // ASSERT_NE cannot be used in a function that returns a value, so the null case is left by
    // hand with a default result.
    if (tool == nullptr) return {};
    // The page has to stay alive while the operation runs. Blocking here ensures that, since the
    // page is destroyed after the result has been obtained.
    return core::async::blockingWait(tool->spec().onProcess(input, output));
  }
  DocumentToolServices services() {
    // Created on first use because connector is dereferenced here; the tests call startAgent
    // before their first run. Testing docs alone is enough, as both gateways are set together.
    if (!docs) {
      docs = std::make_unique<DocumentAdvancedGrpcService>(*connector);
      conversions = std::make_unique<convert_tools::ConvertAdvancedGrpcService>(*connector);
    }
    return {.documents = docs.get(), .conversions = conversions.get()};
  }
  // Needs at least one recorded call of the method, since back() requires an element.
  QJsonObject lastBody(const QString& method) { return agent.requests(method).back().value("body").toObject(); }

  // The fixture owns the gateways; services() hands out plain pointers to them, valid until the
  // test ends.
  std::unique_ptr<DocumentAdvancedGrpcService> docs;
  std::unique_ptr<convert_tools::ConvertAdvancedGrpcService> conversions;
  QTemporaryDir dir;
};

TEST_F(DocumentToolOperationsTest, ConversionsSendTheirPathsAndAnswersComeBackAsResults) {
  const QString convertDocument = tableMethod("convert.ConvertDocumentService", "ConvertDocument");
  const QString wordToMarkdown = tableMethod("document.OfficeConvertService", "WordToMarkdown");
  const QString excelToCsv = tableMethod("document.OfficeConvertService", "ExcelToCSV");
  const QString compress = tableMethod("document.PDFAdvancedService", "CompressPDF");
  startAgent({
      {convertDocument, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"outputFile", "/d/a_output.html"}}}}}},
      {wordToMarkdown, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", false}}}}}},
      {excelToCsv, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"outputFile", "/d/s_output.csv"}}}}}},
      {compress, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"outputFile", "/d/p_output.pdf"}}}}}},
  });
  const auto html = run("word_to_html", "/d/a.docx", "/d/a_output.html");
  EXPECT_TRUE(html.success);
  EXPECT_EQ(html.outputPath, "/d/a_output.html");
  // Compares the whole body, so an additional field would fail as well. The preview below uses the
  // same method and is told apart by its targetFormat.
  EXPECT_EQ(lastBody(convertDocument),
            (QJsonObject{{"inputFile", "/d/a.docx"}, {"outputFile", "/d/a_output.html"}, {"targetFormat", "html"}}));
  (void)run("doc_preview", "/d/a.docx", "/d/a_output.pdf");
  EXPECT_EQ(lastBody(convertDocument).value("targetFormat"), "pdf");

  const auto refused = run("word_to_markdown", "/d/a.docx", "/d/a_output.md");
  EXPECT_FALSE(refused.success);
  EXPECT_FALSE(refused.errorMessage.has_value());  // the page shows its unknown-error text

  EXPECT_TRUE(run("excel_to_csv", "/d/s.xlsx", "/d/s_output.csv").success);
  EXPECT_EQ(lastBody(excelToCsv), (QJsonObject{{"inputFile", "/d/s.xlsx"}, {"outputFile", "/d/s_output.csv"}}));
  EXPECT_TRUE(run("compress_pdf", "/d/p.pdf", "/d/p_output.pdf").success);
  // The run passes no quality, so 80 is the value the tool supplies itself.
  EXPECT_EQ(lastBody(compress).value("quality").toInt(), 80);
}

TEST_F(DocumentToolOperationsTest, TextToolsWriteFreeNamesAndImageToolsReportTheFolder) {
  const QString extractText = tableMethod("document.DocumentGeneralService", "ExtractText");
  const QString info = tableMethod("document.DocumentGeneralService", "GetDocumentInfo");
  const QString images = tableMethod("document.OfficeConvertService", "ExtractWordImages");
  const QString wordText = tableMethod("document.OfficeConvertService", "ExtractWordText");
  // Answers follow the proto JSON form: a 64-bit size is a string and an enum is given by name.
  // ExtractText has one scripted answer for two runs, so the agent must serve it again.
  startAgent({
      {extractText, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"text", "第一段\nsecond"}}}}}},
      {info, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true},
                                                             {"info", QJsonObject{{"fileName", "a.pdf"},
                                                                                  {"filePath", "/d/a.pdf"},
                                                                                  {"fileSize", "2048"},
                                                                                  {"documentType", "DOCUMENT_TYPE_PDF"},
                                                                                  {"pageCount", 2}}}}}}}},
      {images, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}}}}}},
      {wordText, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", false}}}}}},
  });
  const QString input = QDir(dir.path()).filePath("a.pdf");
  const QString proposed = QDir(dir.path()).filePath("a_output.txt");
  const auto first = run("extract_text", input, proposed);
  // Same proposed name as before: a_output.txt now exists, so the text goes to a_output_1.txt
  // instead of overwriting it.
  const auto second = run("extract_text", input, proposed);
  EXPECT_TRUE(first.success);
  EXPECT_EQ(first.outputPath, proposed);
  EXPECT_EQ(second.outputPath, QDir(dir.path()).filePath("a_output_1.txt"));
  QFile written(first.outputPath);
  // Opened without the Text flag, so line endings are compared exactly as stored on disk.
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("第一段\nsecond"));
  // The output path is not sent: the agent returns the text and the client writes the file.
  EXPECT_EQ(lastBody(extractText), (QJsonObject{{"filePath", input}}));

  const auto facts = run("doc_info", input, proposed);
  // The proposed name is already taken by the first extraction, so the report is opened through
  // the path in the result.
  QFile report(facts.outputPath);
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  // 2048 bytes / 1024 gives "2.0 KB". The path shown comes from the agent's answer, not from the
  // input passed to run, and there is no newline after the last line.
  EXPECT_EQ(QString::fromUtf8(report.readAll()),
            QStringLiteral("文件名称: a.pdf\n文件路径: /d/a.pdf\n文件类型: PDF\n文件大小: 2.0 KB\n页数: 2"));

  // No images: the result is the output folder, which is what the node agent was given.
  const auto none = run("extract_word_images", QDir(dir.path()).filePath("w.docx"), QDir(dir.path()).filePath("w_output.png"));
  EXPECT_TRUE(none.success);
  // The proposed w_output.png serves just to find the folder; its file name is dropped.
  EXPECT_EQ(none.outputPath, dir.path());
  EXPECT_EQ(lastBody(images).value("outputDir"), dir.path());

  const auto failed = run("extract_word_text", QDir(dir.path()).filePath("w.docx"), QDir(dir.path()).filePath("w_output.txt"));
  EXPECT_FALSE(failed.success);
  // Unlike word_to_markdown above, this tool supplies its own text when the agent refuses without
  // a message.
  EXPECT_EQ(failed.errorMessage, QStringLiteral("提取 Word 文本失败"));
  // A refused extraction must not leave an empty output file behind.
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("w_output.txt")));
}

}  // namespace
}  // namespace features::document_tools

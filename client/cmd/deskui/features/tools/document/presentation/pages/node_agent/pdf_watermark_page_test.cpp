// The watermark page against the fake node agent: the watermark it sends, a free output name,
// and a reported path outside the folders that is shown but never opened.

#include "features/tools/document/presentation/pages/node_agent/pdf_watermark_page.h"

#include "core/async/wait.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "testing/scripted_node_agent.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

// Adds nothing to the scripted agent fixture; it gives these tests a suite name of their own.
class PdfWatermarkRunTest : public deskui_testing::ScriptedNodeAgentTest {};

TEST_F(PdfWatermarkRunTest, SendsTheTextWatermarkToAFreeNameAndOpensOnlyInsideTheFolders) {
  const QString method = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/AddPDFWatermark");
  QTemporaryDir dir;
  // Two dots in the name show that just the last extension is dropped: scan.final.pdf becomes
  // scan.final_watermark.pdf, not scan_watermark.pdf.
  const QString input = QDir(dir.path()).filePath("scan.final.pdf");
  const QString taken = QDir(dir.path()).filePath("scan.final_watermark.pdf");
  // Both files stay empty, since the test needs them only to exist: one as input, one to occupy
  // the first proposed name.
  for (const QString& p : {input, taken}) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The first reply is limited to one call, so the next run falls through to the second, whose
  // path lies outside the input's folder. The blank-text run sends nothing and so uses up neither.
  startAgent({{method, QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", true},
                                                                                    {"outputFile", QDir(dir.path()).filePath("scan.final_watermark_1.pdf")}}}},
                                  QJsonObject{{"response", QJsonObject{{"success", true}, {"outputFile", "/etc/passwd"}}}}}}});
  // The page keeps a reference to the gateway, so the gateway is declared first and outlives it.
  DocumentAdvancedGrpcService gateway(*connector);
  PdfWatermarkPage page(gateway);
  page.setInput(input);
  page.setWatermarkText("   ");
  core::async::blockingWait(page.process());  // blank text: nothing sent
  EXPECT_TRUE(agent.requests(method).empty());

  // The surrounding spaces must be gone from the text that is sent.
  page.setWatermarkText("  内部资料 ");
  page.setFontSize(48);
  page.setRotation(-45);
  page.setPosition(WatermarkPlace::bottomRight);
  core::async::blockingWait(page.process());
  const QJsonObject body = agent.requests(method).back().value("body").toObject();
  EXPECT_EQ(body.value("inputFile"), input);
  // The name beside the input is taken: the next free one is proposed.
  EXPECT_EQ(body.value("outputFile"), QDir(dir.path()).filePath("scan.final_watermark_1.pdf"));
  const QJsonObject mark = body.value("watermark").toObject();
  EXPECT_EQ(mark.value("type"), "WATERMARK_TYPE_TEXT");
  EXPECT_EQ(mark.value("text"), QStringLiteral("内部资料"));
  EXPECT_EQ(mark.value("fontSize").toInt(), 48);
  EXPECT_EQ(mark.value("fontColor"), "#808080");
  EXPECT_DOUBLE_EQ(mark.value("rotation").toDouble(), -45);
  EXPECT_EQ(mark.value("position"), "WATERMARK_POSITION_BOTTOM_RIGHT");
  // The test sets no opacity, so this is the page's default of 0.3.
  EXPECT_NEAR(mark.value("opacity").toDouble(), 0.3, 1e-6);
  EXPECT_FALSE(page.isProcessing());
  EXPECT_TRUE(page.resultOpenable());

  // The same input again, now answered with the path outside: it is still reported, but cannot be
  // opened.
  core::async::blockingWait(page.process());
  EXPECT_EQ(page.resultPath(), "/etc/passwd");
  EXPECT_FALSE(page.resultOpenable());
}

}  // namespace
}  // namespace features::document_tools

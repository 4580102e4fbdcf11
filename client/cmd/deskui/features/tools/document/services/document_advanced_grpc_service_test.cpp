/*
 * Runs the document gateway against a scripted node agent and checks what travels in both
 * directions. A test gives startAgent a JSON script keyed by method path, calls the service, then
 * reads back the requests the agent recorded and the log lines captured meanwhile. Together the
 * tests cover request fields and deadlines, refusals as opposed to transport failures, a missing
 * channel, the OCR stream and the signature verdict.
 */
#include "features/tools/document/services/document_advanced_grpc_service.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "testing/scripted_node_agent.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace features::document_tools {
namespace {

using core::connection::testing::LogCapture;
using core::connection::testing::spinUntil;

// The service paths are written out again here, so a changed path in the gateway fails these tests
// instead of changing both sides at once.
const QString kPdf = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/");
const QString kOffice = QStringLiteral("/vantrel.facade.document.OfficeConvertService/");
const QString kGeneral = QStringLiteral("/vantrel.facade.document.DocumentGeneralService/");

class DocumentGatewayTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // A fatal assertion in the base method returns only from that method. The wrapper stops this one
  // too, before the connector is dereferenced, and the service comes second because it needs that
  // connector.
  void startAgent(const QJsonObject& methods) {
    ASSERT_NO_FATAL_FAILURE(ScriptedNodeAgentTest::startAgent(methods));
    service = std::make_unique<DocumentAdvancedGrpcService>(*connector);
  }
  // Gives an empty object when the agent saw no such call, so the caller's comparisons fail
  // without reading past the end of an empty list.
  [[nodiscard]] QJsonObject lastRequest(const QString& method) const {
    const auto all = agent.requests(method);
    return all.empty() ? QJsonObject{} : all.back();
  }
  // Picks lines by the logger's tag, so output of the connector or the agent does not count as the
  // gateway's.
  [[nodiscard]] QStringList gatewayLines(const LogCapture& log) const { return log.containing("DocAdvancedService"); }

  std::unique_ptr<DocumentAdvancedGrpcService> service;
};

// The wire carries the timeout rounded up to a coarser unit (1810 s for 1800 s).
double deadlineCeilingMs(int seconds) { return seconds * 1010.0 + 2000; }

// A bare success is enough, since the test that uses it looks at the request and not at the
// answer.
QJsonArray succeeds() { return QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}}}}}; }

// One row of the operation table: the call to make, the exact JSON body it must produce and its
// deadline.
struct OperationCase {
  QString method;
  std::function<void(DocumentAdvancedGrpcService&)> run;
  QJsonObject body;
  int deadlineSeconds;
};

PdfPageRange pageRange(int start, int end) { return {.start = start, .end = end}; }

// Calls each unary operation and compares the whole recorded body, so a missing field, a wrong
// constant and an unexpected extra field all fail.
TEST_F(DocumentGatewayTest, EveryOperationSendsItsFieldsAndConstantsWithItsOwnDeadline) {
  using S = DocumentAdvancedGrpcService;
  // Generic because the operations return different answer types; the answer is dropped, and a
  // failed call throws out of the test.
  const auto wait = [](auto task) { (void)core::async::blockingWait(std::move(task)); };
  // The opacity of 0.5 is exact in binary, so it survives the way from float to JSON double and
  // can be compared for equality; a value such as 0.3 would not.
  const PdfTextWatermark watermark{.text = "机密",
                                   .fontSize = 36,
                                   .fontColor = "#808080",
                                   .opacity = 0.5f,
                                   .rotation = -45,
                                   .position = WatermarkPlace::tile};
  // Shared by the plain conversions, even where the extensions do not suit the method: the gateway
  // forwards paths without looking at them.
  const QJsonObject inOut{{"inputFile", "/d/in.docx"}, {"outputFile", "/d/out.pdf"}};
  // The lambdas capture wait and the watermark by reference, so the table must stay within this
  // test. Fields with an empty value are missing from the JSON form, which is why the EncryptPDF
  // row passes an empty owner password and expects no ownerPassword.
  const std::vector<OperationCase> cases = {
      {kPdf + "EncryptPDF", [&](S& s) { wait(s.encryptPDF("/d/a.pdf", "/d/a_output.pdf", "open", "")); },
       {{"inputFile", "/d/a.pdf"}, {"outputFile", "/d/a_output.pdf"}, {"userPassword", "open"}}, 600},
      {kPdf + "DecryptPDF", [&](S& s) { wait(s.decryptPDF("/d/a.pdf", "/d/b.pdf", "pw")); },
       {{"inputFile", "/d/a.pdf"}, {"outputFile", "/d/b.pdf"}, {"password", "pw"}}, 600},
      {kPdf + "CompressPDF", [&](S& s) { wait(s.compressPDF("/d/a.pdf", "/d/c.pdf")); },
       {{"inputFile", "/d/a.pdf"}, {"outputFile", "/d/c.pdf"}, {"quality", 80}}, 600},
      {kPdf + "PDFToImages",
       [&](S& s) { wait(s.pdfToImages("/d/a.pdf", "/d/img", "png", 150, {pageRange(3, 5), pageRange(1, 1)})); },
       {{"inputFile", "/d/a.pdf"}, {"outputDir", "/d/img"}, {"format", "png"}, {"dpi", 150},
        {"pages", QJsonArray{QJsonObject{{"start", 3}, {"end", 5}}, QJsonObject{{"start", 1}, {"end", 1}}}}},
       1800},
      // No ranges asks for every page: no pages entry at all.
      {kPdf + "PDFToImages", [&](S& s) { wait(s.pdfToImages("/d/a.pdf", "/d/img", "jpg", 300, {})); },
       {{"inputFile", "/d/a.pdf"}, {"outputDir", "/d/img"}, {"format", "jpg"}, {"dpi", 300}}, 1800},
      {kPdf + "AddPDFWatermark", [&](S& s) { wait(s.addPDFWatermark("/d/a.pdf", "/d/w.pdf", watermark)); },
       {{"inputFile", "/d/a.pdf"},
        {"outputFile", "/d/w.pdf"},
        {"watermark", QJsonObject{{"type", "WATERMARK_TYPE_TEXT"}, {"text", "机密"}, {"fontSize", 36},
                                  {"fontColor", "#808080"}, {"opacity", 0.5}, {"rotation", -45},
                                  {"position", "WATERMARK_POSITION_TILE"}}}},
       600},
      // The space certificate signs; no certificate bytes or password travel.
      {kPdf + "SignPDF",
       [&](S& s) { wait(s.signPDFWithSpaceCertificate("/d/a.pdf", "/d/s.pdf", "team", "审批", "上海", "Li", "li@x")); },
       {{"inputFile", "/d/a.pdf"}, {"outputFile", "/d/s.pdf"}, {"spaceId", "team"}, {"reason", "审批"},
        {"location", "上海"}, {"signerName", "Li"}, {"contactInfo", "li@x"},
        {"signatureSource", "PDF_SIGNATURE_SOURCE_SPACE_CERT"}},
       600},
      {kPdf + "VerifyPDFSignature", [&](S& s) { wait(s.verifyPDFSignature("/d/s.pdf", "public")); },
       {{"inputFile", "/d/s.pdf"}, {"spaceId", "public"}}, 300},
      {kGeneral + "ExtractText", [&](S& s) { wait(s.extractText("/d/a.rtf")); }, {{"filePath", "/d/a.rtf"}}, 600},
      {kGeneral + "GetDocumentInfo", [&](S& s) { wait(s.getDocumentInfo("/d/a.rtf")); }, {{"filePath", "/d/a.rtf"}},
       300},
      {kGeneral + "MarkdownToWord", [&](S& s) { wait(s.markdownToWord("/d/in.docx", "/d/out.pdf")); }, inOut, 1800},
      {kGeneral + "MarkdownToPDF", [&](S& s) { wait(s.markdownToPDF("/d/in.docx", "/d/out.pdf")); }, inOut, 1800},
      {kOffice + "PPTToImages", [&](S& s) { wait(s.pptToImages("/d/p.pptx", "/d/slides", "jpg")); },
       {{"inputFile", "/d/p.pptx"}, {"outputDir", "/d/slides"}, {"format", "jpg"}}, 1800},
      {kOffice + "PPTToPDF", [&](S& s) { wait(s.pptToPDF("/d/in.docx", "/d/out.pdf")); }, inOut, 1800},
      // The sheet name is the empty text, so the JSON form carries none.
      {kOffice + "ExcelToCSV", [&](S& s) { wait(s.excelToCSV("/d/in.docx", "/d/out.pdf")); }, inOut, 1800},
      {kOffice + "ExcelToPDF", [&](S& s) { wait(s.excelToPDF("/d/in.docx", "/d/out.pdf")); }, inOut, 1800},
      {kOffice + "ExtractWordImages", [&](S& s) { wait(s.extractWordImages("/d/w.docx", "/d/imgs")); },
       {{"inputFile", "/d/w.docx"}, {"outputDir", "/d/imgs"}}, 600},
      {kOffice + "ExtractWordText", [&](S& s) { wait(s.extractWordText("/d/w.docx")); }, {{"inputFile", "/d/w.docx"}},
       600},
      {kOffice + "WordToMarkdown", [&](S& s) { wait(s.wordToMarkdown("/d/in.docx", "/d/out.pdf")); }, inOut, 600},
      {kOffice + "WordToPDF", [&](S& s) { wait(s.wordToPDF("/d/in.docx", "/d/out.pdf")); }, inOut, 1800},
  };
  QJsonObject methods;
  // PDFToImages appears in two rows but is one key, so the second insert replaces the first with
  // the same script, which then answers both calls.
  for (const auto& c : cases) methods.insert(c.method, succeeds());
  startAgent(methods);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method.toStdString());
    c.run(*service);
    // Read straight after the call: for PDFToImages the last request belongs to this row only
    // until the next row runs.
    const auto request = lastRequest(c.method);
    EXPECT_EQ(request.value("body").toObject(), c.body);
    // A missing deadline reads as -1 and fails the lower bound below.
    const double deadlineMs = request.value("deadlineMs").toDouble(-1);
    EXPECT_LE(deadlineMs, deadlineCeilingMs(c.deadlineSeconds));
    // For 600 s the accepted range is above 540000 and up to 608000 ms; for 300 s it is 240000 to
    // 305000, and for 1800 s 1740000 to 1820000. The ranges do not overlap, so a call with another
    // operation's deadline fails.
    EXPECT_GT(deadlineMs, (c.deadlineSeconds - 60) * 1000.0);
  }
}

// Separates two kinds of failure: an answer with success false is returned to the caller, while a
// failed gRPC status is logged and thrown.
TEST_F(DocumentGatewayTest, RefusalsComeBackUnloggedAndTransportFailuresAreLoggedPubliclyAndThrownOn) {
  // The first CompressPDF reply is limited to one use, so the second call falls through to the
  // refusal that has no error.
  startAgent({
      {kPdf + "CompressPDF",
       QJsonArray{QJsonObject{{"times", 1},
                              {"response", QJsonObject{{"success", false},
                                                       {"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"},
                                                                             {"message", "raw node text"}}}}}},
                  QJsonObject{{"response", QJsonObject{{"success", false}}}}}},
      {kGeneral + "GetDocumentInfo",
       QJsonArray{QJsonObject{{"error", QJsonObject{{"code", "DEADLINE_EXCEEDED"}, {"message", "slow"}}}}}},
      {kPdf + "EncryptPDF",
       QJsonArray{QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "down"}}}}}},
  });
  // Capturing starts after the agent is up, so startup lines stay out of it.
  LogCapture log;
  const auto refused = core::async::blockingWait(service->compressPDF("/d/a.pdf", "/d/b.pdf"));
  EXPECT_FALSE(refused.success);
  vantrel::client::common::Error notFound;
  notFound.set_code(vantrel::client::common::ERROR_CODE_NOT_FOUND);
  // The expected text is made from the error code alone. Equality therefore also shows that "raw
  // node text" did not get through.
  EXPECT_EQ(refused.errorMessage, core::services::safePublicMessage(notFound));
  // A refusal without an error decodes with the message absent: the caller falls back to its own text.
  const auto bare = core::async::blockingWait(service->compressPDF("/d/a.pdf", "/d/b.pdf"));
  EXPECT_FALSE(bare.success);
  EXPECT_FALSE(bare.errorMessage.has_value());
  // Checked after both refusals and before the first transport failure, which does log.
  EXPECT_TRUE(gatewayLines(log).isEmpty());

  // Written as try and catch because the code of the exception is examined; the failure line
  // catches the case where nothing is thrown.
  try {
    (void)core::async::blockingWait(service->getDocumentInfo("/d/a.pdf"));
    ADD_FAILURE() << "a deadline failure must be thrown";
  } catch (const core::services::GrpcStatusError& error) {
    EXPECT_EQ(error.code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  }
  const auto infoLines = gatewayLines(log).join('\n');
  // The line must hold the operation's own prefix and the public code, but not "slow", the raw
  // message from the agent.
  EXPECT_TRUE(infoLines.contains("获取文档信息失败: ")) << infoLines.toStdString();
  EXPECT_TRUE(infoLines.contains("VT-4003")) << infoLines.toStdString();
  EXPECT_FALSE(infoLines.contains("slow"));

  // Passwords never reach the log, not even on a failing call.
  EXPECT_THROW((void)core::async::blockingWait(service->encryptPDF("/d/a.pdf", "/d/b.pdf", "s3cret-open", "s3cret-own")),
               core::services::GrpcStatusError);
  // Searches all captured lines and not just the gateway's. Both passwords start with "s3cret", so
  // one search covers the two.
  const auto all = log.lines().join('\n');
  EXPECT_TRUE(gatewayLines(log).join('\n').contains("PDF 加密失败: "));
  EXPECT_FALSE(all.contains("s3cret"));
}

// Shows that the service looks up the channel at each call: the same object fails before its
// connector is initialized and works afterwards.
TEST_F(DocumentGatewayTest, WithoutAChannelNothingIsSentAndTheChannelIsTakenOnceItExists) {
  startAgent({{kPdf + "CompressPDF", succeeds()}});
  // A second connector on the data directory of the running agent, left uninitialized. The agent
  // could answer, so the failures below come from the missing channel alone.
  core::connection::NodeAgentConnector later(core::connection::nodeAgentFilesIn(agent.dataDir()));
  DocumentAdvancedGrpcService early(later);
  LogCapture log;
  try {
    (void)core::async::blockingWait(early.compressPDF("/d/a.pdf", "/d/b.pdf"));
    ADD_FAILURE() << "no channel must fail";
  } catch (const core::services::StateError& error) {
    EXPECT_EQ(error.message(), "NodeAgentConnector 未初始化，请先调用 initialize()");
  }
  // The stream call throws at once and not through onFinished, so empty handlers are enough here.
  EXPECT_THROW((void)early.streamPdfOCR("/d/a.pdf", PDFOCRReader::plugin, "public", "", {}),
               core::services::StateError);
  // Decryption is included because it passes a wipe function and so takes the other branch for a
  // missing channel.
  EXPECT_THROW((void)core::async::blockingWait(early.decryptPDF("/d/a.pdf", "/d/b.pdf", "pw")),
               core::services::StateError);
  EXPECT_TRUE(gatewayLines(log).isEmpty());
  // The agent is running and would have recorded a request, so an empty list means that none was
  // sent.
  EXPECT_TRUE(agent.requests(kPdf + "CompressPDF").empty());

  core::async::blockingWait(later.initialize());
  EXPECT_TRUE(core::async::blockingWait(early.compressPDF("/d/a.pdf", "/d/b.pdf")).success);
  // Exactly one request: the call that failed earlier was not queued and sent after the connection
  // came up.
  EXPECT_EQ(agent.requests(kPdf + "CompressPDF").size(), 1u);
}

// Collects what a stream delivers. The handlers hold a pointer to this object, so it must stay in
// place and outlive the stream.
struct OcrRun {
  std::vector<PdfOcrEvent> events;
  // Empty until onFinished runs, which keeps "not finished" distinct from OK.
  std::optional<int> finished;
  PdfOcrHandlers handlers() {
    return {.onEvent = [this](PdfOcrEvent e) { events.push_back(std::move(e)); },
            .onFinished = [this](std::optional<core::services::GrpcStatusError> failure) {
              // No failure is stored as OK, so the tests can compare a single status code.
              finished = failure ? failure->code() : grpc::StatusCode::OK;
            }};
  }
};

// Adds the type to the given fields and wraps them as one message of a scripted stream.
QJsonObject ocrEvent(const char* type, QJsonObject fields = {}) {
  fields.insert("type", type);
  return QJsonObject{{"message", fields}};
}

// Covers both ends of a stream: one that the agent completes and one that the holder cancels.
TEST_F(DocumentGatewayTest, OcrStreamAsksForChineseWithFixedTuningAndDeliversEventsAsSent) {
  // Deliberately irregular: page 1 comes before page 0, one progress value exceeds 1 and one event
  // has no type. The gateway must neither sort, clamp nor drop any of them.
  const QJsonArray events{
      ocrEvent("PDF_OCR_EVENT_TYPE_STARTED"),
      ocrEvent("PDF_OCR_EVENT_TYPE_PAGE_COMPLETED", {{"pageIndex", 1}, {"pageText", "二"}, {"progress", 1.7}}),
      ocrEvent("PDF_OCR_EVENT_TYPE_PAGE_COMPLETED", {{"pageIndex", 0}, {"pageText", "一"}}),
      QJsonObject{{"message", QJsonObject{{"progress", 0.5}}}},
      ocrEvent("PDF_OCR_EVENT_TYPE_COMPLETED", {{"text", ""}}),
  };
  // The first entry answers only requests for space "team" and runs to its end. Other requests get
  // the second, which sends one event and then holds the stream open.
  startAgent({{kPdf + "StreamPDFOCR",
               QJsonArray{QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"spaceId", "team"}}}}}, {"stream", events}},
                          QJsonObject{{"stream", QJsonArray{ocrEvent("PDF_OCR_EVENT_TYPE_STARTED")}}, {"hold", true}}}}});
  LogCapture log;
  OcrRun run;
  const auto stream = service->streamPdfOCR("/d/scan.pdf", PDFOCRReader::vlm, "team", "prov-1", run.handlers());
  // The events arrive through the event loop, so the test has to keep it turning until the final
  // status is in.
  ASSERT_TRUE(spinUntil([&] { return run.finished.has_value(); }));
  EXPECT_EQ(*run.finished, grpc::StatusCode::OK);
  // Asserted rather than expected, because the lines below index into the list.
  ASSERT_EQ(run.events.size(), 5u);
  EXPECT_EQ(run.events[1].pageIndex, 1);
  EXPECT_DOUBLE_EQ(run.events[1].progress, 1.7);  // forwarded as sent; the tool clamps
  EXPECT_EQ(run.events[2].pageText, "一");
  EXPECT_EQ(run.events[3].type, PdfOcrEventType::unspecified);  // unset reads as 0
  const auto request = lastRequest(kPdf + "StreamPDFOCR");
  // An exact comparison: the concurrency and the shard size are 0 and so are missing from the JSON
  // form.
  EXPECT_EQ(request.value("body").toObject(),
            (QJsonObject{{"inputFile", "/d/scan.pdf"}, {"language", "zh"}, {"mode", "PDF_OCR_MODE_VLM"},
                         {"spaceId", "team"}, {"vlmProviderId", "prov-1"}}));
  const double deadlineMs = request.value("deadlineMs").toDouble(-1);
  // The same lower bound as for the unary calls: 1800 s less 60 s.
  EXPECT_GT(deadlineMs, 1740 * 1000.0);
  EXPECT_LE(deadlineMs, deadlineCeilingMs(1800));

  // A stream that stays open ends when the holder cancels it; nothing is logged for it.
  OcrRun held;
  auto open = service->streamPdfOCR("/d/scan.pdf", PDFOCRReader::plugin, "public", "", held.handlers());
  // Waiting for the first event proves that the stream was open before it is cancelled.
  ASSERT_TRUE(spinUntil([&] { return held.events.size() == 1; }));
  open->cancel();
  ASSERT_TRUE(spinUntil([&] { return open->isFinished(); }));
  // Runs callbacks that are still queued, so an event delivered after the cancel would show up in
  // the count below.
  core::async::drainEvents();
  EXPECT_EQ(held.events.size(), 1u);
  EXPECT_EQ(lastRequest(kPdf + "StreamPDFOCR").value("body").toObject().value("mode"), "PDF_OCR_MODE_PLUGIN");
  EXPECT_TRUE(gatewayLines(log).isEmpty());
}

TEST_F(DocumentGatewayTest, VerificationKeepsThePerSignatureTextApartFromTheCommonError) {
  // The parts contradict each other on purpose: the call failed, the document is marked valid and
  // its one signature is not. A gateway that derived one from another would be noticed.
  const QJsonObject answer{
      {"success", false},
      {"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}}},
      {"valid", true},
      {"signatureCount", 1},
      {"signatures", QJsonArray{QJsonObject{{"valid", false}, {"signerName", "Li"}, {"error", "digest mismatch"},
                                            {"fingerprintSha256", "ab:cd"}}}}};
  startAgent({{kPdf + "VerifyPDFSignature", QJsonArray{QJsonObject{{"response", answer}}}}});
  const auto response = core::async::blockingWait(service->verifyPDFSignature("/d/s.pdf", "public"));
  EXPECT_FALSE(response.success);
  EXPECT_TRUE(response.valid);  // returned as it arrived: the page decides, not the gateway
  ASSERT_EQ(response.signatures.size(), 1);
  // The text of the signature is kept word for word, while the message of the whole answer below
  // is derived from its error code.
  EXPECT_EQ(response.signatures[0].error, "digest mismatch");
  vantrel::client::common::Error notFound;
  notFound.set_code(vantrel::client::common::ERROR_CODE_NOT_FOUND);
  EXPECT_EQ(response.errorMessage, core::services::safePublicMessage(notFound));
}

}  // namespace
}  // namespace features::document_tools

/*
 * Checks the recognition at two levels. The plain tests call the request, format and JSON
 * functions directly. The fixture tests run a real ImageOcrService against a fake node agent whose
 * answers are scripted as JSON, then read back the requests it recorded. Between them they cover
 * the mapping of fields, the separate kinds of failure and a change of port while the service
 * lives on.
 */
#include "features/tools/image/services/image_ocr_service.h"

#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "core/services/public_failure.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "vantrel/facade/image/ocr.pb.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

using core::connection::testing::ConnectedFakeNodeAgent;
namespace ocrpb = vantrel::facade::image;

// The same path is the key of the scripted answers below; requests() uses it to find the recorded
// calls.
const QString kOcrMethod = QStringLiteral("/vantrel.facade.image.OCRService/OCRRecognize");

TEST(ImageOcrRequest, FormatsEnginesAndLanguages) {
  // Upper-case extensions must match as well. The last four paths have no usable extension: an
  // unlisted one, none at all, a leading dot only, and a dot that belongs to the directory.
  const std::pair<const char*, int> formats[] = {
      {"/p/photo.JPG", ocrpb::IMAGE_FORMAT_JPEG}, {"/p/photo.jpeg", ocrpb::IMAGE_FORMAT_JPEG},
      {"/p/scan.TIF", ocrpb::IMAGE_FORMAT_TIFF},  {"/p/a.tiff", ocrpb::IMAGE_FORMAT_TIFF},
      {"/p/a.webp", ocrpb::IMAGE_FORMAT_WEBP},    {"/p/a.png", ocrpb::IMAGE_FORMAT_PNG},
      {"/p/a.gif", ocrpb::IMAGE_FORMAT_GIF},      {"/p/a.bmp", ocrpb::IMAGE_FORMAT_BMP},
      {"/p/image.heic", ocrpb::IMAGE_FORMAT_UNSPECIFIED}, {"/p/noext", ocrpb::IMAGE_FORMAT_UNSPECIFIED},
      {"/p/.png", ocrpb::IMAGE_FORMAT_UNSPECIFIED},        {"/p.d/file", ocrpb::IMAGE_FORMAT_UNSPECIFIED},
  };
  for (const auto& [path, format] : formats) EXPECT_EQ(imageOcrFormatFromExtension(path), format) << path;

  // "Paddle_server" differs from the known name only by its capital and must fall back to AUTO, as
  // the empty name does.
  const std::pair<const char*, ocrpb::OCREngineType> engines[] = {
      {"paddle_server", ocrpb::OCR_ENGINE_TYPE_PADDLE_SERVER}, {"paddle_mobile", ocrpb::OCR_ENGINE_TYPE_PADDLE_MOBILE},
      {"Paddle_server", ocrpb::OCR_ENGINE_TYPE_AUTO},          {"auto", ocrpb::OCR_ENGINE_TYPE_AUTO},
      {"", ocrpb::OCR_ENGINE_TYPE_AUTO}};
  for (const auto& [engine, type] : engines) {
    // Only the engine is named here; the other options keep the defaults of ImageOcrOptions.
    EXPECT_EQ(buildImageOcrRecognizeRequest("/p/a.png", {.engine = engine}).options().engine_type(), type) << engine;
  }
  // Each flag is set against its default, except layout analysis, which stays at false to show
  // that the table flag doesn't switch it on.
  const auto request = buildImageOcrRecognizeRequest(
      "/p/dir/scan.png", {.languages = {"en", "zh"}, .detectOrientation = false, .enableTableRecognition = true});
  EXPECT_EQ(request.file_path(), "/p/dir/scan.png");
  EXPECT_EQ(request.filename(), "scan.png");
  // The picture goes by path alone; its bytes must not be in the request.
  EXPECT_TRUE(request.image_data().empty());
  EXPECT_FALSE(request.return_bounding_boxes());
  EXPECT_EQ(request.options().languages(), "en,zh");
  EXPECT_DOUBLE_EQ(request.options().confidence_threshold(), 0.5);
  EXPECT_FALSE(request.options().detect_orientation());
  EXPECT_TRUE(request.options().enable_table_recognition());
  EXPECT_FALSE(request.options().enable_layout_analysis());
  // An empty language list stays empty and isn't replaced by the default zh and en.
  EXPECT_EQ(buildImageOcrRecognizeRequest("/a.png", {.languages = {}}).options().languages(), "");
}

TEST(ImageOcrResult, JsonKeepsItsKeyOrder) {
  // The quote inside the text shows that the hand-written JSON escapes its values.
  const ImageOcrResult result{.text = "a\"b", .totalChars = 3, .confidence = 0.75, .processingTimeMs = 1234,
                              .lines = {"a\"b"}, .engineName = "自动选择"};
  const QByteArray json = result.toJsonBytes();
  const QStringList keys = {"\"text\"", "\"totalChars\"", "\"confidence\"", "\"processingTimeMs\"", "\"engineName\"",
                            "\"lines\""};
  // Starts below every valid index. A missing key gives -1, which is never greater than the last
  // position, so absence fails the check just as wrong order does.
  qsizetype at = -1;
  for (const QString& key : keys) {
    const qsizetype next = QString::fromUtf8(json).indexOf(key);
    EXPECT_GT(next, at) << key.toStdString();
    at = next;
  }
  const QJsonObject parsed = QJsonDocument::fromJson(json).object();
  // Comparing parsed objects ignores the order of keys, so this proves equal content while the
  // loop above proves the order.
  EXPECT_EQ(parsed, result.toJson());
  EXPECT_EQ(parsed.value("lines").toArray(), QJsonArray({"a\"b"}));
}

// Gives each test its own temporary directory, removed with the fixture, because recognizeFile
// insists on a file that exists.
class ImageOcrServiceTest : public ::testing::Test {
 protected:
  // The content needn't be a picture: the service tests only that the file is there and never
  // opens it.
  QString image(const QString& name) { return itt::writeFile(dir_.filePath(name), "pixels"); }
  QTemporaryDir dir_;
};

TEST_F(ImageOcrServiceTest, SendsThePathAndReadsTheAnswer) {
  // processingTimeMs is quoted because the JSON form of protobuf writes 64-bit integers as
  // strings. The bounding box on the first line shows that extra data in an answer does no harm.
  ConnectedFakeNodeAgent c(QStringLiteral(R"(
    "/vantrel.facade.image.OCRService/OCRRecognize": [{"response": {
        "error": {"code": "ERROR_CODE_SUCCESS"}, "fullText": "发票\nTotal 42", "totalChars": 10,
        "avgConfidence": 0.93, "engineUsed": "OCR_ENGINE_TYPE_PADDLE_SERVER", "processingTimeMs": "1234",
        "lines": [{"lineIndex": 0, "text": "发票", "boundingBox": [1, 2, 3, 4]}, {"lineIndex": 1, "text": "Total 42"}]}}])"));
  ImageOcrService service(*c.connector);
  const QString path = image("receipt.JPG");
  const ImageOcrResult result = core::async::blockingWait(
      service.recognizeFile(path, {.engine = "paddle_server", .languages = {"en", "zh"}, .enableLayoutAnalysis = true}));
  EXPECT_EQ(result.text, QString::fromUtf8("发票\nTotal 42"));
  EXPECT_EQ(result.lines, QStringList({QString::fromUtf8("发票"), "Total 42"}));
  EXPECT_EQ(result.totalChars, 10);
  EXPECT_DOUBLE_EQ(result.confidence, 0.93);
  EXPECT_EQ(result.processingTimeMs, 1234);
  EXPECT_EQ(result.engineName, QString::fromUtf8("PaddleOCR 服务器版"));

  const auto requests = c.agent.requests(kOcrMethod);
  ASSERT_EQ(requests.size(), 1U);
  const QJsonObject body = requests.back().value("body").toObject();
  EXPECT_EQ(body.value("filePath").toString(), path);
  // The file name keeps its case; only the extension is lower-cased, and just for choosing the
  // format.
  EXPECT_EQ(body.value("filename").toString(), "receipt.JPG");
  EXPECT_EQ(body.value("format").toString(), "IMAGE_FORMAT_JPEG");
  EXPECT_FALSE(body.contains("imageData"));
  const QJsonObject options = body.value("options").toObject();
  EXPECT_EQ(options.value("engineType").toString(), "OCR_ENGINE_TYPE_PADDLE_SERVER");
  EXPECT_EQ(options.value("languages").toString(), "en,zh");
  EXPECT_TRUE(options.value("enableLayoutAnalysis").toBool());
  EXPECT_DOUBLE_EQ(options.value("confidenceThreshold").toDouble(), 0.5);
  // The agent sees what is left of the 120 seconds, so the check allows 2000 ms for time spent on
  // the way.
  EXPECT_NEAR(requests.back().value("deadlineMs").toDouble(), 120000, 2000);
}

TEST_F(ImageOcrServiceTest, EmptyAnswersAreSuccessesAndFailuresKeepTheirForms) {
  // The answers are used in order: the first two serve one call each, and the last, without a
  // count, serves the call after them. The three calls below depend on that order.
  ConnectedFakeNodeAgent c(QStringLiteral(R"(
    "/vantrel.facade.image.OCRService/OCRRecognize": [
        {"times": 1, "response": {}},
        {"times": 1, "response": {"error": {"code": "ERROR_CODE_NOT_FOUND", "message": "engine crashed at /secret"}}},
        {"error": {"code": "UNAVAILABLE", "message": "down"}}])"));
  ImageOcrService service(*c.connector);
  const QString path = image("blank.png");
  // An answer with no fields set counts as a success with nothing found, as for a blank picture.
  const ImageOcrResult empty = core::async::blockingWait(service.recognizeFile(path, {}));
  EXPECT_TRUE(empty.text.isEmpty());
  EXPECT_TRUE(empty.lines.isEmpty());
  EXPECT_EQ(empty.engineName, QString::fromUtf8("未知引擎"));
  // Here the transport succeeds and the error sits inside the answer; the next call fails in the
  // transport itself. The two must stay different exception types.
  EXPECT_THROW(core::async::blockingWait(service.recognizeFile(path, {})), core::services::CommonPublicFailure);
  EXPECT_THROW(core::async::blockingWait(service.recognizeFile(path, {})), core::services::GrpcPublicFailure);

  // A file deleted after it was chosen fails at once; nothing is sent.
  const auto sent = c.agent.requests(kOcrMethod).size();
  // This path is never written, which to the service looks the same as a deleted file.
  const QString gone = dir_.filePath("gone.png");
  try {
    (void)core::async::blockingWait(service.recognizeFile(gone, {}));
    ADD_FAILURE() << "no failure";
  } catch (const ImageToolError& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8("图片文件不存在: ") + gone);
  }
  // An unchanged count proves that the check runs before anything is sent.
  EXPECT_EQ(c.agent.requests(kOcrMethod).size(), sent);
}


// One service object is used before and after the move, since a fresh one would also pass with a
// stub stored at construction.
TEST_F(ImageOcrServiceTest, FollowsTheNodeAgentToItsNewPort) {
  const QString answer = QStringLiteral(R"([{"response": {"error": {"code": "ERROR_CODE_SUCCESS"}, "fullText": "moved"}}])");
  ConnectedFakeNodeAgent c(QStringLiteral("\"/vantrel.facade.image.OCRService/OCRRecognize\": ") + answer);
  ImageOcrService service(*c.connector);
  const QString path = image("moved.png");
  EXPECT_EQ(core::async::blockingWait(service.recognizeFile(path, {})).text, "moved");
  const int newPort = core::connection::testing::FakeNodeAgentProcess::closedPort();
  // The reloaded script changes the port but keeps the same answer, so only the connection can
  // make the second call fail.
  ASSERT_TRUE(c.agent.reload(QStringLiteral(R"({"machineId": "m", "port": %1, "health": {"status": "SERVICE_STATUS_SERVING"},
                                               "methods": {"/vantrel.facade.image.OCRService/OCRRecognize": %2}})")
                                 .arg(newPort)
                                 .arg(answer)));
  // The connector must have taken up the new port before the second call, which then gets its
  // channel from it.
  ASSERT_TRUE(core::async::blockingWait(c.connector->reconnect()));
  // The second call goes to the new port: a stub kept from the first call would fail for good.
  EXPECT_EQ(core::async::blockingWait(service.recognizeFile(path, {})).text, "moved");
  // The agent's record spans the reload: one call before the move and one after it.
  EXPECT_EQ(c.agent.requests(kOcrMethod).size(), 2U);
}

}  // namespace
}  // namespace features::image_tools

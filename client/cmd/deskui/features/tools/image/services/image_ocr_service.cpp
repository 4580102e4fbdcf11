/*
 * Sends the path of a picture to the node agent over gRPC and turns the answer into an
 * ImageOcrResult. recognizeFile checks that the file exists, builds the request, makes one unary
 * call and then tests the transport status before the error inside the answer. The free functions
 * around it do the mapping in both directions without a connection, so they can be tested alone.
 * The page reaches this code through the recognizer returned at the end, which calls the shared
 * service.
 */
#include "features/tools/image/services/image_ocr_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "vantrel/facade/image/ocr.pb.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace features::image_tools {

namespace {

namespace ocrpb = vantrel::facade::image;

// Ties the gRPC path to its request and response types, so a call through it can't mix messages.
// The path must match the service and method names the server registers.
constexpr core::connection::UnaryMethod<ocrpb::OCRRecognizeRequest, ocrpb::OCRRecognizeResponse> kOcrRecognize{
    "/vantrel.facade.image.OCRService/OCRRecognize"};

}  // namespace

QJsonObject ImageOcrResult::toJson() const {
  return {{"text", text},
          {"totalChars", totalChars},
          {"confidence", confidence},
          {"processingTimeMs", processingTimeMs},
          {"engineName", engineName},
          {"lines", QJsonArray::fromStringList(lines)}};
}

// The keys are typed out here a second time, so a field added to toJson must be added here too.
QByteArray ImageOcrResult::toJsonBytes() const {
  // Written by hand so the keys keep their documented order.
  const auto value = [](const QJsonValue& v) {
    // QJsonDocument takes only an array or object at its top, so a single value is wrapped and
    // then unwrapped: a"b becomes ["a\"b"], and cutting one character at each end leaves "a\"b",
    // quoted and escaped.
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
  };
  QByteArray out = "{\n";
  out += "  \"text\": " + value(text) + ",\n";
  out += "  \"totalChars\": " + value(totalChars) + ",\n";
  out += "  \"confidence\": " + value(confidence) + ",\n";
  out += "  \"processingTimeMs\": " + value(processingTimeMs) + ",\n";
  out += "  \"engineName\": " + value(engineName) + ",\n";
  out += "  \"lines\": " + QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact) + "\n";
  out += "}\n";
  return out;
}

// Looks at the file name alone, so a dot in a directory doesn't count: /p.d/file has no extension.
int imageOcrFormatFromExtension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  // A dot at position 0 marks a hidden file, not an extension, so ".png" ends as UNSPECIFIED.
  const QString ext = dot > 0 ? name.mid(dot).toLower() : QString();
  if (ext == u".jpg" || ext == u".jpeg") return ocrpb::IMAGE_FORMAT_JPEG;
  if (ext == u".png") return ocrpb::IMAGE_FORMAT_PNG;
  if (ext == u".webp") return ocrpb::IMAGE_FORMAT_WEBP;
  if (ext == u".gif") return ocrpb::IMAGE_FORMAT_GIF;
  if (ext == u".bmp") return ocrpb::IMAGE_FORMAT_BMP;
  if (ext == u".tif" || ext == u".tiff") return ocrpb::IMAGE_FORMAT_TIFF;
  return ocrpb::IMAGE_FORMAT_UNSPECIFIED;
}

// An answer that names no known engine, such as an empty one, falls to the default text.
QString imageOcrEngineName(int engineUsed) {
  switch (engineUsed) {
    case ocrpb::OCR_ENGINE_TYPE_PADDLE_SERVER: return QStringLiteral("PaddleOCR 服务器版");
    case ocrpb::OCR_ENGINE_TYPE_PADDLE_MOBILE: return QStringLiteral("PaddleOCR 移动版");
    case ocrpb::OCR_ENGINE_TYPE_AUTO: return QStringLiteral("自动选择");
    default: return QStringLiteral("未知引擎");
  }
}

ocrpb::OCRRecognizeRequest buildImageOcrRecognizeRequest(const QString& imagePath, const ImageOcrOptions& options) {
  ocrpb::OCRRecognizeRequest request;
  request.set_file_path(imagePath.toStdString());
  request.set_filename(QFileInfo(imagePath).fileName().toStdString());
  request.set_format(static_cast<ocrpb::ImageFormat>(imageOcrFormatFromExtension(imagePath)));
  auto* o = request.mutable_options();
  // The names are compared exactly, case included. An unknown or empty engine name isn't refused
  // but sent as AUTO.
  if (options.engine == u"paddle_server") o->set_engine_type(ocrpb::OCR_ENGINE_TYPE_PADDLE_SERVER);
  else if (options.engine == u"paddle_mobile") o->set_engine_type(ocrpb::OCR_ENGINE_TYPE_PADDLE_MOBILE);
  else o->set_engine_type(ocrpb::OCR_ENGINE_TYPE_AUTO);
  // The languages travel as one string in the given order: {"en", "zh"} gives "en,zh", an empty
  // list gives "".
  o->set_languages(options.languages.join(',').toStdString());
  o->set_enable_layout_analysis(options.enableLayoutAnalysis);
  o->set_enable_table_recognition(options.enableTableRecognition);
  o->set_confidence_threshold(kImageOcrConfidenceThreshold);
  o->set_detect_orientation(options.detectOrientation);
  request.set_return_bounding_boxes(false);
  return request;
}

ImageOcrResult imageOcrResultFrom(const ocrpb::OCRRecognizeResponse& response) {
  ImageOcrResult result;
  result.text = QString::fromStdString(response.full_text());
  result.totalChars = response.total_chars();
  result.confidence = response.avg_confidence();
  result.processingTimeMs = response.processing_time_ms();
  for (const auto& line : response.lines()) result.lines.append(QString::fromStdString(line.text()));
  result.engineName = imageOcrEngineName(response.engine_used());
  return result;
}

ImageOcrService::ImageOcrService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("ImageOcrService"), connector) {}

ImageOcrService& ImageOcrService::instance() {
  static ImageOcrService service(core::connection::NodeAgentConnector::instance());
  return service;
}

// The arguments are taken by value because the coroutine still needs them after it suspends, when
// a caller's temporaries may be gone.
QCoro::Task<ImageOcrResult> ImageOcrService::recognizeFile(QString imagePath, ImageOcrOptions options) const {
  if (!QFileInfo(imagePath).isFile()) {
    throw ImageToolError(ImageToolErrorKind::fileSystem, QStringLiteral("图片文件不存在: ") + imagePath, imagePath);
  }
  auto request = buildImageOcrRecognizeRequest(imagePath, options);
  // Taken per call: a stub kept from the first call would stay on a channel the connector replaced.
  const auto stub = client();
  // The deadline of 120 seconds goes out as 120000 milliseconds.
  auto result = co_await stub.unary(kOcrRecognize, std::move(request), createCallOptions(std::chrono::milliseconds(kImageOcrDeadline)));
  // The response means something only once the transport succeeded, so the status comes first.
  if (!result.ok()) throw handleGrpcError(result.status);
  if (core::services::hasFailure(result.response)) throw handleCommonError(&result.response.error());
  co_return imageOcrResultFrom(result.response);
}

ImageOcrRecognizer nodeAgentImageOcrRecognizer() {
  // Captures nothing and looks up the service at each call, so making the recognizer doesn't yet
  // create the service or its connector.
  return [](QString path, ImageOcrOptions options) {
    return ImageOcrService::instance().recognizeFile(std::move(path), std::move(options));
  };
}

}  // namespace features::image_tools

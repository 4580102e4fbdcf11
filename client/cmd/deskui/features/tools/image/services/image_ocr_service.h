#pragma once

// Text recognition of one picture by the node agent. The request names the file by path (the
// node agent reads it itself); the answer becomes an ImageOcrResult. Every call takes the
// connector's current channel, so a node agent that moved port is followed.

#include "core/services/base_grpc_service.h"
#include "features/tools/image/services/image_ocr_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace vantrel::facade::image {
class OCRRecognizeRequest;
class OCRRecognizeResponse;
}  // namespace vantrel::facade::image

namespace features::image_tools {

inline constexpr std::chrono::seconds kImageOcrDeadline{120};

[[nodiscard]] vantrel::facade::image::OCRRecognizeRequest buildImageOcrRecognizeRequest(const QString& imagePath,
                                                                                       const ImageOcrOptions& options);
// The ImageFormat value (as its number) of a path's lower-cased extension.
[[nodiscard]] int imageOcrFormatFromExtension(const QString& path);
// "PaddleOCR 服务器版", "PaddleOCR 移动版", "自动选择", else "未知引擎".
[[nodiscard]] QString imageOcrEngineName(int engineUsed);
[[nodiscard]] ImageOcrResult imageOcrResultFrom(const vantrel::facade::image::OCRRecognizeResponse& response);

class ImageOcrService final : public core::services::BaseGrpcService {
 public:
  explicit ImageOcrService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static ImageOcrService& instance();

  // Fails with ImageToolError "图片文件不存在: <path>" (nothing sent), the connector's state error
  // without a channel, GrpcPublicFailure for transport failures and CommonPublicFailure for an
  // answer whose error reports a failure.
  [[nodiscard]] QCoro::Task<ImageOcrResult> recognizeFile(QString imagePath, ImageOcrOptions options) const;
};

}  // namespace features::image_tools

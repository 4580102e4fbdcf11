#pragma once

// One image conversion: the local decoder and encoders (PNG, JPG, BMP, GIF and our own TIFF
// writer), the node agent's route for WebP, and the coordinator that picks the route by the
// capability policy. Nothing overwrites an existing file; failures come back as results.

#include "features/tools/convert/domain/convert_capability_policy.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <functional>

namespace features::convert_tools {

class ConvertAdvancedGrpcService;
struct ConvertServices;

// One uncompressed, chunky, 8-bit RGB strip, little-endian: exactly W × H × 3 + 140 bytes.
[[nodiscard]] QByteArray encodeCompatibleTiff(const QImage& image);

class ImageConvertService final {
 public:
  [[nodiscard]] static ImageConvertService& instance();

  // Reads, decodes by content, encodes and writes on a worker thread; the result arrives on the
  // caller's thread.
  QCoro::Task<ImageConvertResult> convert(QString inputPath, bool lossless, QString outputPath, int quality,
                                          ImageOutputFormat format) const;
  // The same work on the calling thread.
  [[nodiscard]] static ImageConvertResult convertNow(const QString& inputPath, bool lossless, const QString& outputPath,
                                                     int quality, ImageOutputFormat format);
};

class GrpcAdvancedImageConvertExecutor final {
 public:
  // The gateway and the channel test of the services given (the process-wide ones when absent).
  explicit GrpcAdvancedImageConvertExecutor(const ConvertServices& services);

  [[nodiscard]] bool isAvailable() const;
  // Transport failures are not caught here.
  QCoro::Task<AdvancedImageConvertResult> convertImage(QString inputPath, QString outputPath, int quality,
                                                       QString targetFormat) const;

 private:
  std::function<bool()> available_;
  ConvertAdvancedGrpcService* gateway_;
};

class ImageConvertCoordinator final {
 public:
  ImageConvertCoordinator(ConvertCapabilityPolicy policy, GrpcAdvancedImageConvertExecutor executor);

  QCoro::Task<ImageConvertResult> convert(QString inputPath, bool lossless, QString outputPath, int quality,
                                          QString targetFormat) const;

 private:
  QCoro::Task<ImageConvertResult> convertWithNodeAgent(QString inputPath, QString outputPath, int quality,
                                                       QString targetFormat) const;

  ConvertCapabilityPolicy policy_;
  GrpcAdvancedImageConvertExecutor executor_;
};

}  // namespace features::convert_tools

#include "features/tools/image/services/optimization/image_metadata_remove_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/analysis/exif_reader.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/optimization/gif_metadata.h"
#include "features/tools/image/services/transform/image_rotate_service.h"

namespace features::image_tools {

ImageMetadataRemoveResult ImageMetadataRemoveResult::failure(const QString& message) {
  ImageMetadataRemoveResult result;
  result.errorMessage = message;
  return result;
}

const ImageMetadataRemoveService& ImageMetadataRemoveService::instance() {
  static const ImageMetadataRemoveService service;
  return service;
}

QImage ImageMetadataRemoveService::applyOrientation(const QImage& image, int orientation) {
  using R = ImageRotateService;
  switch (orientation) {
    case 2:
      return R::mirrored(image, true, false);
    case 3:
      return R::rotated(image, 180);
    case 4:
      return R::mirrored(image, false, true);
    case 5:
      return R::mirrored(R::rotated(image, 90), true, false);
    case 6:
      return R::rotated(image, 90);
    case 7:
      return R::mirrored(R::rotated(image, 270), true, false);
    case 8:
      return R::rotated(image, 270);
    default:
      return image;
  }
}

QCoro::Task<ImageMetadataRemoveResult> ImageMetadataRemoveService::remove(ImageMetadataRemoveRequest request) const {
  co_return co_await core::async::runOnWorker(
      [request = std::move(request)] { return instance().removeNow(request); });
}

ImageMetadataRemoveResult ImageMetadataRemoveService::removeNow(const ImageMetadataRemoveRequest& request) const {
  try {
    if (!imageInputExists(request.inputPath)) {
      return imageToolFailedResult<ImageMetadataRemoveResult>(inputMissingError(request.inputPath));
    }
    const QByteArray bytes = readImageFile(request.inputPath);
    const QString extension = pathExtension(request.inputPath).toLower();
    const ImageHeader header = readImageHeader(bytes, request.inputPath);
    // The decoder never turns pixels by the EXIF orientation, so the tag needs no removal before
    // decoding: the stored pixels are what it gives, for every format alike.
    QImage image = decodeImageBytes(bytes, request.inputPath);
    if (header.format == "gif") {
      // Re-encoding would keep one frame of an animation; its blocks are copied instead.
      const QByteArray stripped = gifWithoutMetadata(bytes, request.inputPath);
      const QString name =
          core::file::LiteOutputFileTarget::fileNameFromInput(request.inputPath, request.suffix, QStringLiteral(".gif"));
      ImageMetadataRemoveResult result;
      result.success = true;
      result.outputPath = core::file::SafeOutputFile::writeBytes(joinPath(request.outputDir, name), stripped);
      result.width = image.width();
      result.height = image.height();
      return result;
    }
    if (request.keepOrientation) {
      if (const auto orientation = ExifReader::orientation(bytes)) {
        image = applyOrientation(image, *orientation);
      }
    }
    const bool png = extension == QLatin1String(".png") || extension == QLatin1String(".webp");
    const bool jpegName = extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg");
    // Any other input is written as JPEG and named so, not with an extension that lies about it.
    const QString outputExtension = png ? QStringLiteral(".png") : jpegName ? extension : QStringLiteral(".jpg");
    const QString name =
        core::file::LiteOutputFileTarget::fileNameFromInput(request.inputPath, request.suffix, outputExtension);
    // Fresh pixels only: neither encoder writes EXIF, text chunks or a colour profile.
    const QByteArray encoded = png ? encodePng(image, 6, PngRowFilter::paeth) : encodeJpeg(image, request.quality);
    const QString written = core::file::SafeOutputFile::writeBytes(joinPath(request.outputDir, name), encoded);
    ImageMetadataRemoveResult result;
    result.success = true;
    result.outputPath = written;
    result.width = image.width();
    result.height = image.height();
    result.firstFrameOnly = header.animated();
    return result;
  } catch (...) {
    // Own texts as they are; a library's or the file system's text (which may hold a path) never.
    return imageToolFailedResult<ImageMetadataRemoveResult>(std::current_exception());
  }
}

}  // namespace features::image_tools

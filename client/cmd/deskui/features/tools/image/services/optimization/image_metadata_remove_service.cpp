#include "features/tools/image/services/optimization/image_metadata_remove_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/analysis/exif_reader.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/image_row_output.h"
#include "features/tools/image/services/image_input_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/optimization/gif_metadata.h"
#include "features/tools/image/services/transform/image_rotate_service.h"

#include <algorithm>

namespace features::image_tools {

namespace {

// How much of the start of a file is read for its orientation: EXIF sits before the pixels.
constexpr qint64 kOrientationBytes = qint64(64) << 20;

}  // namespace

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
    const QString extension = pathExtension(request.inputPath).toLower();
    const core::file::PictureSource source = openImageFile(request.inputPath);
    // The header, the completeness check and the rows' reader: the picture is never held whole in
    // App, its rows go out as they are encoded.
    ImageInputRows input(source, request.inputPath);
    const ImageHeader header = input.header();
    if (header.format == "gif") {
      // Re-encoding would keep one frame of an animation; its blocks are copied instead.
      const QByteArray stripped = gifWithoutMetadata(source.whole(), request.inputPath);
      source.requireUnchanged();
      const QString name =
          core::file::LiteOutputFileTarget::fileNameFromInput(request.inputPath, request.suffix, QStringLiteral(".gif"));
      ImageMetadataRemoveResult result;
      result.success = true;
      result.outputPath = core::file::SafeOutputFile::writeBytes(joinPath(request.outputDir, name), stripped);
      result.width = header.size.width();
      result.height = header.size.height();
      return result;
    }
    // The decoder never turns pixels by the EXIF orientation, so the tag needs no removal before
    // decoding: the stored pixels are what it gives, for every format alike.
    ImageTurn turn;
    if (request.keepOrientation) {
      // Metadata sits near the start of a file: a large one is asked only its first bytes.
      const QByteArray head = source.read(0, std::min<qint64>(source.size(), kOrientationBytes));
      if (const auto orientation = ExifReader::orientation(head)) {
        turn = ImageTurn::ofOrientation(*orientation);
      }
    }
    const QSize size = turn.turnedSize(input.size());
    const bool png = extension == QLatin1String(".png") || extension == QLatin1String(".webp");
    const bool jpegName = extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg");
    // Any other input is written as JPEG and named so, not with an extension that lies about it.
    const QString outputExtension = png ? QStringLiteral(".png") : jpegName ? extension : QStringLiteral(".jpg");
    const QString name =
        core::file::LiteOutputFileTarget::fileNameFromInput(request.inputPath, request.suffix, outputExtension);
    // Fresh pixels only: neither encoder writes EXIF, text chunks or a colour profile.
    const ImageRowOutput output = png ? ImageRowOutput{.format = ImageRowFormat::png, .pngLevel = 6, .pngFilter = PngRowFilter::paeth}
                                      : ImageRowOutput{.format = ImageRowFormat::jpeg, .quality = request.quality};
    const QString written = core::file::SafeOutputFile::writeWith(joinPath(request.outputDir, name), [&](QIODevice& file) {
      (void)writeImageRows(file, output, size, input.alpha(), turnedRowsPass(input, turn));
    });
    ImageMetadataRemoveResult result;
    result.success = true;
    result.outputPath = written;
    result.width = size.width();
    result.height = size.height();
    result.firstFrameOnly = header.animated();
    return result;
  } catch (...) {
    // Own texts as they are; a library's or the file system's text (which may hold a path) never.
    return imageToolFailedResult<ImageMetadataRemoveResult>(std::current_exception());
  }
}

}  // namespace features::image_tools

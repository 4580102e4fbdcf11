/*
 * Turns a picture source into a full image, a stream of rows or a thumbnail, and the shared
 * reader's refusals into ConvertImageError. Full decodes and thumbnails both go through
 * convertRead(), while openConvertRows() checks the source first and opens the stream with the
 * format and canvas that check found. The error's key(), fallback() and args() choose by the same
 * kind and memory state, so that a text always meets the placeholders it names. The thumbnail
 * functions catch what is thrown and hand it on as an exception_ptr, which convertImageErrorOf()
 * can unpack.
 */
#include "features/tools/convert/services/convert_image_reading.h"

#include "core/file/local_failure.h"
#include "core/file/picture_cap.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace features::convert_tools {

namespace {

// The centred part with the cover's proportions, scaled to it: no intermediate larger than the
// picture, however thin it is.
QImage convertCoverOf(const QImage& image, QSize cover) {
  // Both sides of cover must be above zero, as they are divided by. For a 900 × 300 picture and a
  // 64 × 64 cover, the picture is the wider one, so the part is 300 × 300 starting at x = 300,
  // then scaled to 64 × 64.
  if (image.size() == cover) return image;
  const double aspect = static_cast<double>(cover.width()) / cover.height();
  QRect part = image.rect();
  if (static_cast<double>(image.width()) / image.height() > aspect) {
    // A very thin picture can round to 0 here, and an empty part would make copy() return no
    // usable image, so at least one pixel is kept.
    const int width = std::max(1, static_cast<int>(std::lround(image.height() * aspect)));
    part = QRect((image.width() - width) / 2, 0, width, image.height());
  } else {
    const int height = std::max(1, static_cast<int>(std::lround(image.width() / aspect)));
    part = QRect(0, (image.height() - height) / 2, image.width(), height);
  }
  // The part already has the cover's proportions up to rounding. Ignoring the ratio makes the
  // result exactly the cover's size rather than a pixel short.
  return image.copy(part).scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// what() gets a fixed English text without the path; the text with its details comes from
// message().
ConvertImageError::ConvertImageError(Kind kind, QString path, QSize size)
    : std::runtime_error(kind == Kind::damaged       ? "damaged picture"
                         : kind == Kind::incomplete  ? "picture cut short"
                         : kind == Kind::interrupted ? "picture's reader ended first"
                                                     : "picture over the pixel cap"),
      kind_(kind), path_(std::move(path)), size_(size) {}

ConvertImageError ConvertImageError::damaged(const QString& path) { return {Kind::damaged, path, {}}; }

ConvertImageError ConvertImageError::incomplete(const QString& path) { return {Kind::incomplete, path, {}}; }

ConvertImageError ConvertImageError::interrupted(const QString& path) { return {Kind::interrupted, path, {}}; }

// The memory need is what later tells the two tooLarge texts apart: refused for memory, or over
// the pixel cap.
ConvertImageError ConvertImageError::tooLarge(const QString& path, QSize size, const core::file::PictureMemoryNeed& memory) {
  ConvertImageError error{Kind::tooLarge, path, size};
  error.memory_ = memory;
  return error;
}

QString ConvertImageError::key() const {
  switch (kind_) {
    case Kind::damaged:
      return QStringLiteral("convert_tools.service.image_damaged");
    case Kind::incomplete:
      return QStringLiteral("convert_tools.service.image_incomplete");
    case Kind::interrupted:
      return QStringLiteral("convert_tools.service.image_read_interrupted");
    case Kind::tooLarge:
      break;
  }
  // Only tooLarge gets here. The choice must match those in fallback() and args(), or a text would
  // be filled with the other text's limit.
  return memory_.refused() ? QStringLiteral("convert_tools.service.image_needs_memory")
                           : QStringLiteral("convert_tools.service.image_too_large");
}

QString ConvertImageError::fallback() const {
  switch (kind_) {
    case Kind::damaged:
      return QString::fromUtf8("图片已损坏或不是图片文件：{file}");
    case Kind::incomplete:
      return QString::fromUtf8("图片数据不完整，文件被截断或没有完整保存：{file}");
    case Kind::interrupted:
      return QString::fromUtf8("图片读取中断：{file}");
    case Kind::tooLarge:
      break;
  }
  if (memory_.refused()) return QString::fromUtf8("图片过大（{width}×{height}）：解码需要约 {needed} MB 内存，超过 {limit} MB 的上限：{file}");
  return QString::fromUtf8("图片过大（{width}×{height}），最多支持 {limit} 百万像素：{file}");
}

core::i18n::I18nArgs ConvertImageError::args() const {
  core::i18n::I18nArgs args{{QStringLiteral("file"), QFileInfo(path_).fileName()}};
  if (kind_ == Kind::tooLarge) {
    args.emplace_back(QStringLiteral("width"), size_.width());
    args.emplace_back(QStringLiteral("height"), size_.height());
    if (memory_.refused()) {
      // The need is rounded up to whole MB and the limit down, so a need just past the limit never
      // reads as equal to it: 500 MB and one byte shows as 501 against 500.
      args.emplace_back(QStringLiteral("needed"), (memory_.needed + (qint64(1) << 20) - 1) >> 20);
      args.emplace_back(QStringLiteral("limit"), memory_.bound >> 20);
    } else {
      args.emplace_back(QStringLiteral("limit"), kMaxConvertImagePixels / 1'000'000);
    }
  }
  return args;
}

QString ConvertImageError::message() const { return core::i18n::fillPlaceholders(fallback(), args()); }

// Rethrowing is how the type inside an exception_ptr is found. A null pointer must be turned away
// first, since rethrowing it is undefined behaviour.
std::optional<ConvertImageError> convertImageErrorOf(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const ConvertImageError& e) {
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

// The raster formats the conversion pages take (a WebP is converted by the node agent, but its
// thumbnail and its check are made here), read by content; anything else, an SVG above all (it
// can name files), is no picture to them.
const QByteArrayList kConvertFormats{"png", "jpeg", "bmp", "gif", "tiff", "webp"};

// The first frame by the one checked decode (a format the engine decodes, a header its library
// reads within the cap, the picture all there), its refusals as the conversion names them.
QImage convertRead(const core::file::PictureSource& source, const QString& path, QSize cover) {
  // An empty cover asks for the full picture without autoTransform. With a cover,
  // KeepAspectRatioByExpanding asks for a size that reaches the cover on both sides, such as 192 ×
  // 64 from 900 × 300 for 64 × 64, which leaves convertCoverOf() enough to cut from.
  core::file::CheckedPicture read = core::file::decodeCheckedPicture(source, {.limits = {.formats = kConvertFormats},
                                                                              .fitInside = cover,
                                                                              .fit = Qt::KeepAspectRatioByExpanding,
                                                                              .autoTransform = !cover.isEmpty(),
                                                                              .keepGrey = false});
  // No refusal takes the same way out as undecodable; the null test after the switch then decides.
  switch (read.check.refusal.value_or(core::file::PictureRefusal::undecodable)) {
    case core::file::PictureRefusal::notPicture:
      throw ConvertImageError::damaged(path);
    case core::file::PictureRefusal::incomplete:
      throw ConvertImageError::incomplete(path);
    case core::file::PictureRefusal::tooLarge:
      throw ConvertImageError::tooLarge(path, read.check.canvas, read.check.memory);
    case core::file::PictureRefusal::interrupted:
      throw ConvertImageError::interrupted(path);
    case core::file::PictureRefusal::undecodable:
      break;
  }
  if (read.image.isNull()) throw ConvertImageError::damaged(path);
  return std::move(read.image);
}

}  // namespace

QImage decodeConvertImage(const core::file::PictureSource& source, const QString& path) { return convertRead(source, path, {}); }

// Refusals are raised here, before a stream exists, so a caller that gets a stream knows the
// header passed the check.
std::unique_ptr<image_tools::ImageRowStream> openConvertRows(const core::file::PictureSource& source, const QString& path) {
  const core::file::PictureCheck check = core::file::checkPicture(source, {.formats = kConvertFormats});
  if (check.refusal) {
    switch (*check.refusal) {
      case core::file::PictureRefusal::incomplete:
        throw ConvertImageError::incomplete(path);
      case core::file::PictureRefusal::tooLarge:
        throw ConvertImageError::tooLarge(path, check.canvas, check.memory);
      case core::file::PictureRefusal::interrupted:
        throw ConvertImageError::interrupted(path);
      case core::file::PictureRefusal::notPicture:
      // Both of these leave the switch and are raised as damaged below.
      case core::file::PictureRefusal::undecodable:
        break;
    }
    throw ConvertImageError::damaged(path);
  }
  try {
    // Opening can still fail after a passed check, so its errors get the same names as the
    // check's. The specific handlers stand ahead of ImageToolError, which stands for damaged;
    // other exception types pass through unchanged.
    return image_tools::ImageRowStream::openChecked(source, check.format, check.canvas, path);
  } catch (const image_tools::ImageTooLargeError& e) {
    throw ConvertImageError::tooLarge(path, e.size(), e.memory());
  } catch (const image_tools::ImageReadInterruptedError&) {
    throw ConvertImageError::interrupted(path);
  } catch (const image_tools::ImageToolError&) {
    throw ConvertImageError::damaged(path);
  }
}

// error must not be null, unlike in convertImageErrorOf(). Whatever is not an interrupted read
// counts as damaged, whatever its type.
ConvertImageError convertRowsError(const std::exception_ptr& error, const QString& path) {
  try {
    std::rethrow_exception(error);
  } catch (const image_tools::ImageReadInterruptedError&) {
    return ConvertImageError::interrupted(path);
  } catch (...) {
    return ConvertImageError::damaged(path);
  }
}

// Drops the reason; a null image is the only sign of failure.
QImage loadConvertThumbnail(const QString& path, QSize cover) { return checkedConvertThumbnail(path, cover).image; }

ConvertThumbnailOutcome checkedConvertThumbnail(const QString& path, QSize cover) {
  using core::file::LocalFailureCause;
  try {
    // Thrown inside the try on purpose: a missing file becomes the outcome's problem like any
    // other failure, and is told apart before an open is attempted.
    if (!image_tools::imageInputExists(path)) throw core::file::LocalFileError(LocalFailureCause::fileNotFound, path, QStringLiteral("no file"));
    const QImage reduced = convertRead(core::file::PictureSource::openFile(path), path, cover);
    // The decoded picture only has to reach the cover, so the cut to its exact size happens here.
    // problem stays null on success.
    return {convertCoverOf(reduced, cover), {}};
  } catch (...) {
    // No cover: the tile shows its placeholder; the conversion reads the file itself.
    return {{}, std::current_exception()};
  }
}

}  // namespace features::convert_tools

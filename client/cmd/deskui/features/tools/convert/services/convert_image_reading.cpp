#include "features/tools/convert/services/convert_image_reading.h"

#include "core/file/local_failure.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_data.h"
#include "core/file/png_rows.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace features::convert_tools {

namespace {

// The reader reports a GIF's first frame; the picture is as large as its logical screen.
QSize convertHeaderSize(QImageReader& reader, const QByteArray& head, const QString& path) {
  if (!reader.canRead()) throw ConvertImageError::damaged(path);
  QSize size = reader.size();
  if (size.isValid() && reader.format() == "gif" && head.size() >= 10) {
    const int width = static_cast<uchar>(head[6]) | (static_cast<uchar>(head[7]) << 8);
    const int height = static_cast<uchar>(head[8]) | (static_cast<uchar>(head[9]) << 8);
    size = size.expandedTo(QSize(width, height));
  }
  if (!size.isValid() || size.isEmpty()) throw ConvertImageError::damaged(path);
  return size;
}

void refuseOverConvertCap(QSize size, const QString& path) {
  if (static_cast<qint64>(size.width()) * size.height() > kMaxConvertImagePixels) {
    throw ConvertImageError::tooLarge(path, size);
  }
}

// The centred part with the cover's proportions, scaled to it: no intermediate larger than the
// picture, however thin it is.
QImage convertCoverOf(const QImage& image, QSize cover) {
  if (image.size() == cover) return image;
  const double aspect = static_cast<double>(cover.width()) / cover.height();
  QRect part = image.rect();
  if (static_cast<double>(image.width()) / image.height() > aspect) {
    const int width = std::max(1, static_cast<int>(std::lround(image.height() * aspect)));
    part = QRect((image.width() - width) / 2, 0, width, image.height());
  } else {
    const int height = std::max(1, static_cast<int>(std::lround(image.width() / aspect)));
    part = QRect(0, (image.height() - height) / 2, image.width(), height);
  }
  return image.copy(part).scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

ConvertImageError::ConvertImageError(Kind kind, QString path, QSize size)
    : std::runtime_error(kind == Kind::damaged      ? "damaged picture"
                         : kind == Kind::incomplete ? "picture cut short"
                                                    : "picture over the pixel cap"),
      kind_(kind), path_(std::move(path)), size_(size) {}

ConvertImageError ConvertImageError::damaged(const QString& path) { return {Kind::damaged, path, {}}; }

ConvertImageError ConvertImageError::incomplete(const QString& path) { return {Kind::incomplete, path, {}}; }

ConvertImageError ConvertImageError::tooLarge(const QString& path, QSize size) { return {Kind::tooLarge, path, size}; }

QString ConvertImageError::key() const {
  switch (kind_) {
    case Kind::damaged:
      return QStringLiteral("convert_tools.service.image_damaged");
    case Kind::incomplete:
      return QStringLiteral("convert_tools.service.image_incomplete");
    case Kind::tooLarge:
      break;
  }
  return QStringLiteral("convert_tools.service.image_too_large");
}

QString ConvertImageError::fallback() const {
  switch (kind_) {
    case Kind::damaged:
      return QString::fromUtf8("图片已损坏或不是图片文件：{file}");
    case Kind::incomplete:
      return QString::fromUtf8("图片数据不完整，文件被截断或没有完整保存：{file}");
    case Kind::tooLarge:
      break;
  }
  return QString::fromUtf8("图片过大（{width}×{height}），最多支持 {limit} 百万像素：{file}");
}

core::i18n::I18nArgs ConvertImageError::args() const {
  core::i18n::I18nArgs args{{QStringLiteral("file"), QFileInfo(path_).fileName()}};
  if (kind_ == Kind::tooLarge) {
    args.emplace_back(QStringLiteral("width"), size_.width());
    args.emplace_back(QStringLiteral("height"), size_.height());
    args.emplace_back(QStringLiteral("limit"), kMaxConvertImagePixels / 1'000'000);
  }
  return args;
}

QString ConvertImageError::message() const { return core::i18n::fillPlaceholders(fallback(), args()); }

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

QSize convertCanvas(const QByteArray& bytes);

// The whole bytes after the header was found within the cap: what the device holds beyond it is
// read only for a picture that may be decoded.
QByteArray convertCheckedBytes(QIODevice& device, const QString& path) {
  const qint64 start = device.pos();
  const QByteArray head = device.peek(16);
  try {
    QImageReader reader;
    reader.setDecideFormatFromContent(true);
    reader.setDevice(&device);
    refuseOverConvertCap(convertHeaderSize(reader, head, path), path);
  } catch (const ConvertImageError& e) {
    // A header cut off (a TIFF's directory often comes last) is a picture cut short, not damage.
    if (e.kind() == ConvertImageError::Kind::damaged && !core::file::pictureFormatOf(head).isEmpty() &&
        device.seek(start) && !core::file::pictureDataIsWhole(device.readAll())) {
      throw ConvertImageError::incomplete(path);
    }
    throw;
  }
  if (!device.seek(start)) throw ConvertImageError::damaged(path);
  QByteArray bytes = device.readAll();
  if (!core::file::pictureDataIsWhole(bytes)) throw ConvertImageError::incomplete(path);
  // Every frame of a GIF counts, not only the screen and the first.
  refuseOverConvertCap(convertCanvas(bytes), path);
  return bytes;
}

// What a decode of the checked bytes may allocate: within the cap, checked above.
QSize convertCanvas(const QByteArray& bytes) { return core::file::pictureCanvasSize(bytes).value_or(QSize()); }

}  // namespace

QImage decodeConvertImage(QIODevice& device, const QString& path) {
  const QByteArray bytes = convertCheckedBytes(device, path);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader;
  reader.setDecideFormatFromContent(true);
  reader.setDevice(&buffer);
  const core::file::PictureDecodeAllowance allowance(convertCanvas(bytes).expandedTo(reader.size()));
  QImage image;
  if (!reader.read(&image) || image.isNull()) throw ConvertImageError::damaged(path);
  return image;
}

QImage loadConvertThumbnail(const QString& path, QSize cover) { return checkedConvertThumbnail(path, cover).image; }

ConvertThumbnailOutcome checkedConvertThumbnail(const QString& path, QSize cover) {
  using core::file::LocalFailureCause;
  try {
    const QFileInfo info(path);
    if (!info.exists()) throw core::file::LocalFileError(LocalFailureCause::fileNotFound, path, QStringLiteral("no file"));
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
      throw core::file::LocalFileError(LocalFailureCause::fileNotReadable, path, QStringLiteral("not readable"));
    }
    const QByteArray bytes = convertCheckedBytes(file, path);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray head = buffer.peek(16);
    QImageReader reader;
    reader.setDecideFormatFromContent(true);
    reader.setDevice(&buffer);
    reader.setAutoTransform(true);
    const QSize size = convertHeaderSize(reader, head, path);
    refuseOverConvertCap(size, path);
    const core::file::PictureDecodeAllowance allowance(convertCanvas(bytes).expandedTo(size));
    // The header's size is the stored one; a quarter turn swaps the cover it must fill.
    const bool quarterTurn = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize stored = quarterTurn ? cover.transposed() : cover;
    if (reader.format() == "png" && !quarterTurn) {
      // Reduced as its rows arrive: the toolkit decodes a PNG whole before it scales it.
      const QImage reduced = core::file::decodePngImage(bytes, true, stored, Qt::KeepAspectRatioByExpanding);
      if (reduced.isNull()) throw ConvertImageError::damaged(path);
      return {convertCoverOf(reduced, cover), {}};
    }
    const QSize scaled = size.scaled(stored, Qt::KeepAspectRatioByExpanding);
    if (scaled.width() < size.width() && scaled.height() < size.height()) reader.setScaledSize(scaled);
    QImage image;
    if (!reader.read(&image) || image.isNull()) throw ConvertImageError::damaged(path);
    return {convertCoverOf(image, cover), {}};
  } catch (...) {
    // No cover: the tile shows its placeholder; the conversion reads the file itself.
    return {{}, std::current_exception()};
  }
}

}  // namespace features::convert_tools

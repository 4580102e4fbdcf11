// The image codes module: exiv2, qrencode and ZXing behind its table, the only symbol App looks up
// in it.

#include "features/tools/image/services/image_codes_module_abi.h"

#include <ZXing/ReadBarcode.h>
#include <qrencode.h>

#include <cerrno>
#include <memory>
#include <mutex>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace features::image_tools::image_codes_module {

namespace {

// Mutes exiv2's process-wide log once. The functions that open a picture call this first, and
// call_once keeps two workers from setting the level at the same time.
void quietExiv2() {
  static std::once_flag once;
  std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Caps the numbers copied from one tag, whose count comes from the file: a tag of 5000 shorts
// yields 256 values. The printable text is not cut by it.
constexpr long kExifValuesKept = 256;

// Gives every type a text, but numbers only to rationals and integers; any other type leaves both
// lists empty.
ExifTag exifTagOf(const Exiv2::Exifdatum& datum, const Exiv2::ExifData& data) {
  ExifTag tag;
  const auto type = datum.typeId();
  try {
    // Text tags as written ("S", not exiv2's "South": the GPS sign reads the letter); the others
    // in exiv2's interpreted form ("1/100 s", "F2.8").
    const std::string text = type == Exiv2::asciiString ? datum.toString() : datum.print(&data);
    // ASCII tags may carry their terminating NUL, which trimmed() does not count as space, so it
    // is removed first.
    tag.printable = QString::fromStdString(text).remove(QChar(0)).trimmed();
  } catch (...) {
    // The interpreted form can throw on a malformed value; the plain form then stands in. An
    // exception from this second try leaves the function.
    tag.printable = QString::fromStdString(datum.toString()).trimmed();
  }
  const long count = std::min(datum.count(), kExifValuesKept);
  if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
    for (long i = 0; i < count; ++i) {
      const Exiv2::Rational r = datum.toRational(i);
      // Kept as a pair and not divided, so a zero denominator reaches the caller as stored.
      tag.rationals.append({r.first, r.second});
    }
  } else if (type == Exiv2::unsignedByte || type == Exiv2::unsignedShort || type == Exiv2::unsignedLong ||
             type == Exiv2::signedByte || type == Exiv2::signedShort || type == Exiv2::signedLong) {
    for (long i = 0; i < count; ++i) {
      tag.values.append(static_cast<qint64>(datum.toLong(i)));
    }
  }
  return tag;
}

QList<RawExifTag> tagsOf(Exiv2::Image& image) {
  // Must come before exifData(), which holds nothing of the file until the metadata is read.
  image.readMetadata();
  const Exiv2::ExifData& data = image.exifData();
  QList<RawExifTag> out;
  for (const auto& datum : data) {
    out.append({QString::fromStdString(datum.key()), exifTagOf(datum, data)});
  }
  return out;
}

QList<RawExifTag> readExif(const QString& path) {
  quietExiv2();
  auto image = Exiv2::ImageFactory::open(path.toStdString());
  return tagsOf(*image);
}

QList<RawExifTag> readExifBytes(const QByteArray& bytes) {
  quietExiv2();
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), static_cast<long>(bytes.size()));
  return tagsOf(*image);
}

std::optional<int> exifOrientation(const QByteArray& bytes) {
  quietExiv2();
  try {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                           static_cast<long>(bytes.size()));
    image->readMetadata();
    const Exiv2::ExifData& data = image->exifData();
    const auto found = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // A tag can be present with no elements, so the count is checked before element 0 is read.
    if (found == data.end() || found->count() < 1) {
      return std::nullopt;
    }
    return static_cast<int>(found->toLong(0));
  } catch (...) {
    // Unreadable EXIF: no orientation to apply, the pixels as stored.
    return std::nullopt;
  }
}

// Any letter other than L, Q or H, a lowercase one included, gets level M.
QRecLevel qrEncoderLevel(char level) {
  switch (level) {
    case 'L':
      return QR_ECLEVEL_L;
    case 'Q':
      return QR_ECLEVEL_Q;
    case 'H':
      return QR_ECLEVEL_H;
    default:
      return QR_ECLEVEL_M;
  }
}

QrEncodeOutcome encodeQr(const QByteArray& utf8, char level, QrSymbol& symbol) {
  // qrencode returns null for every failure and tells the cause through errno. A stale ERANGE from
  // earlier work would otherwise turn another failure into tooLong.
  errno = 0;
  // Version 0 lets qrencode pick the smallest symbol that fits. The pointer frees the symbol on
  // each return path.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(utf8.constData(), 0, qrEncoderLevel(level), QR_MODE_8, 1), &QRcode_free);
  if (!code) {
    return errno == ERANGE ? QrEncodeOutcome::tooLong : QrEncodeOutcome::failed;
  }
  symbol.width = code->width;
  // A deep copy, because the symbol's own data is freed on return. A symbol 21 modules wide gives
  // 21 × 21 = 441 bytes.
  symbol.modules = QByteArray(reinterpret_cast<const char*>(code->data),
                              static_cast<qsizetype>(code->width) * static_cast<qsizetype>(code->width));
  return QrEncodeOutcome::encoded;
}

std::optional<QString> readQr(const unsigned char* pixels, int width, int height, int bytesPerLine, bool grey) {
  // The view copies nothing: the pixels must stay valid until ReadBarcode returns. bytesPerLine
  // carries any padding at the end of a row.
  const ZXing::ImageView view(pixels, width, height, grey ? ZXing::ImageFormat::Lum : ZXing::ImageFormat::BGRX,
                              bytesPerLine);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) {
    return std::nullopt;
  }
  return QString::fromStdWString(result.text());
}

}  // namespace

}  // namespace features::image_tools::image_codes_module

#pragma clang diagnostic pop

// Typed as the loader calls it: a call through another function type is undefined.
extern "C" __attribute__((visibility("default"))) const void* corvane_image_codes_module() {
  namespace icm = features::image_tools::image_codes_module;
  // Static, so the returned pointer outlives the call.
  static const icm::ImageCodesModuleTable table{
      .abiVersion = icm::kImageCodesModuleAbiVersion,
      .readExif = &icm::readExif,
      .readExifBytes = &icm::readExifBytes,
      .exifOrientation = &icm::exifOrientation,
      .encodeQr = &icm::encodeQr,
      .readQr = &icm::readQr,
  };
  return &table;
}

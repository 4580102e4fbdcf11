#include "features/tools/image/services/encoding/image_file_size_padding.h"

#include "features/tools/image/services/image_tool_errors.h"

#include <QList>

#include <zlib.h>

namespace features::image_tools {

namespace {

[[noreturn]] void paddingUnsupported(const QString& extension) {
  throw ImageToolError(ImageToolErrorKind::unsupported, QStringLiteral("当前图片格式不支持最小体积填充: ") + extension);
}

[[noreturn]] void paddingFormatError(const char* message) {
  throw ImageToolError(ImageToolErrorKind::format, QString::fromUtf8(message));
}

void appendUint32BigEndian(QByteArray& out, quint32 value) {
  out.append(static_cast<char>((value >> 24) & 0xff));
  out.append(static_cast<char>((value >> 16) & 0xff));
  out.append(static_cast<char>((value >> 8) & 0xff));
  out.append(static_cast<char>(value & 0xff));
}

quint32 readUint32BigEndian(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return (quint32{p[0]} << 24) | (quint32{p[1]} << 16) | (quint32{p[2]} << 8) | quint32{p[3]};
}

qint64 markerLength() { return ImageFileSizePadding::marker().size(); }

QByteArray padJpeg(const QByteArray& bytes, qint64 missing) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xff || static_cast<unsigned char>(bytes[1]) != 0xd8) {
    paddingFormatError("无效的 JPEG 文件");
  }
  const QList<qint64> sizes = ImageFileSizePadding::jpegSegmentSizes(std::max(missing, markerLength() + 4));
  QByteArray out;
  out.reserve(bytes.size() + static_cast<qsizetype>(std::max(missing, markerLength() + 4)));
  out.append(bytes.left(2));
  for (qsizetype i = 0; i < sizes.size(); ++i) {
    const qint64 size = sizes[i];
    const qint64 least = i == 0 ? markerLength() + 4 : 4;
    if (size < least || size > 65537) {
      throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("无法构造 JPEG 填充段"));
    }
    const qint64 length = size - 2;
    out.append(static_cast<char>(0xff));
    out.append(static_cast<char>(0xef));
    out.append(static_cast<char>((length >> 8) & 0xff));
    out.append(static_cast<char>(length & 0xff));
    qint64 zeros = size - 4;
    if (i == 0) {
      out.append(ImageFileSizePadding::marker());
      zeros -= markerLength();
    }
    out.append(QByteArray(static_cast<qsizetype>(zeros), '\0'));
  }
  out.append(bytes.mid(2));
  return out;
}

qsizetype findPngIend(const QByteArray& bytes) {
  qsizetype offset = 8;
  while (offset + 12 <= bytes.size()) {
    const quint32 length = readUint32BigEndian(bytes, offset);
    for (int i = 4; i < 8; ++i) {
      if (static_cast<unsigned char>(bytes[offset + i]) > 0x7f) {
        paddingFormatError("无效的 PNG 文件");
      }
    }
    if (bytes.mid(offset + 4, 4) == QByteArrayLiteral("IEND")) {
      return offset;
    }
    offset += static_cast<qsizetype>(length) + 12;
  }
  paddingFormatError("PNG 文件缺少 IEND 块");
}

QByteArray padPng(const QByteArray& bytes, qint64 missing) {
  static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.size() < 8 || !bytes.startsWith(signature)) {
    paddingFormatError("无效的 PNG 文件");
  }
  const qsizetype iend = findPngIend(bytes);
  const qint64 dataLength = missing < markerLength() + 12 ? markerLength() : missing - 12;
  QByteArray data = ImageFileSizePadding::marker();
  data.append(QByteArray(static_cast<qsizetype>(dataLength - markerLength()), '\0'));
  const QByteArray type("vtPd");
  QByteArray out;
  out.reserve(bytes.size() + data.size() + 12);
  out.append(bytes.left(iend));
  appendUint32BigEndian(out, static_cast<quint32>(dataLength));
  out.append(type);
  out.append(data);
  appendUint32BigEndian(out, ImageFileSizePadding::pngCrc(type, data));
  out.append(bytes.mid(iend));
  return out;
}

QByteArray padGif(const QByteArray& bytes, qint64 missing) {
  if (bytes.size() < 7 || !bytes.startsWith("GIF") || static_cast<unsigned char>(bytes.back()) != 0x3b) {
    paddingFormatError("无效的 GIF 文件");
  }
  const qint64 payloadLength = ImageFileSizePadding::gifPayloadLength(missing);
  QByteArray payload = ImageFileSizePadding::marker();
  payload.append(QByteArray(static_cast<qsizetype>(payloadLength - markerLength()), '\0'));
  QByteArray out;
  out.reserve(bytes.size() + payload.size() + payload.size() / 255 + 4);
  out.append(bytes.left(bytes.size() - 1));
  out.append(static_cast<char>(0x21));
  out.append(static_cast<char>(0xfe));
  for (qsizetype at = 0; at < payload.size(); at += 255) {
    const qsizetype length = std::min<qsizetype>(255, payload.size() - at);
    out.append(static_cast<char>(length));
    out.append(payload.mid(at, length));
  }
  out.append('\0');
  out.append(static_cast<char>(0x3b));
  return out;
}

QByteArray padBmp(const QByteArray& bytes, qint64 missing) {
  if (bytes.size() < 14 || !bytes.startsWith("BM")) {
    paddingFormatError("无效的 BMP 文件");
  }
  const qint64 added = std::max(missing, markerLength());
  const qint64 total = bytes.size() + added;
  QByteArray out = bytes;
  out.append(ImageFileSizePadding::marker());
  out.append(QByteArray(static_cast<qsizetype>(added - markerLength()), '\0'));
  const auto size = static_cast<quint32>(total);
  out[2] = static_cast<char>(size & 0xff);
  out[3] = static_cast<char>((size >> 8) & 0xff);
  out[4] = static_cast<char>((size >> 16) & 0xff);
  out[5] = static_cast<char>((size >> 24) & 0xff);
  return out;
}

}  // namespace

const QByteArray& ImageFileSizePadding::marker() {
  static const QByteArray bytes = [] {
    QByteArray b("vantrel:size-padding:v1");
    b.append('\0');
    return b;
  }();
  return bytes;
}

qint64 ImageFileSizePadding::minimumAddedBytes(const QString& extension) {
  const QString ext = extension.toLower();
  const qint64 l = markerLength();
  if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
    return l + 4;
  }
  if (ext == QLatin1String(".png")) {
    return l + 12;
  }
  if (ext == QLatin1String(".gif")) {
    return l + (l + 254) / 255 + 3;
  }
  if (ext == QLatin1String(".bmp")) {
    return l;
  }
  paddingUnsupported(extension);
}

QList<qint64> ImageFileSizePadding::jpegSegmentSizes(qint64 missing) {
  QList<qint64> sizes;
  qint64 remaining = missing;
  while (remaining > 0) {
    qint64 take = std::min<qint64>(remaining, 65537);
    const qint64 left = remaining - take;
    if (left >= 1 && left <= 3) {
      take = remaining - 4;
    }
    sizes.append(take);
    remaining -= take;
  }
  return sizes;
}

qint64 ImageFileSizePadding::gifPayloadLength(qint64 missing) {
  const qint64 l = markerLength();
  const auto total = [](qint64 p) { return p + (p + 254) / 255 + 3; };
  qint64 low = l;
  qint64 high = std::max(l, missing);
  while (low < high) {
    const qint64 mid = low + (high - low) / 2;
    if (total(mid) < missing) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

quint32 ImageFileSizePadding::pngCrc(const QByteArray& type, const QByteArray& data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(type.constData()), static_cast<uInt>(type.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size()));
  return static_cast<quint32>(crc & 0xffffffffUL);
}

QByteArray ImageFileSizePadding::pad(const QByteArray& bytes, const QString& extension, qint64 minimumSize) {
  if (bytes.size() >= minimumSize) {
    return bytes;
  }
  const qint64 missing = minimumSize - bytes.size();
  const QString ext = extension.toLower();
  if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
    return padJpeg(bytes, missing);
  }
  if (ext == QLatin1String(".png")) {
    return padPng(bytes, missing);
  }
  if (ext == QLatin1String(".gif")) {
    return padGif(bytes, missing);
  }
  if (ext == QLatin1String(".bmp")) {
    return padBmp(bytes, missing);
  }
  paddingUnsupported(extension);
}

}  // namespace features::image_tools

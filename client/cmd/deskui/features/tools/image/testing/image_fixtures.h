#pragma once

// Small pictures and files for the image tools' tests, and the independent checkers (pngcheck,
// gifsicle, jpeginfo, exiftool, identify) run when they are installed.

#include "testing/cut_pictures.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace itt {

// A picture whose every pixel differs: red = x × 16, green = y × 16, blue = 200, alpha given.
inline QImage gradientImage(int width, int height, bool alpha = false, int alphaValue = 255) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgba((x * 16) & 0xff, (y * 16) & 0xff, 200, alpha ? alphaValue : 255));
    }
  }
  return image;
}

// Pixels with no pattern a lossless encoder could use (the same every time).
inline QImage noiseImage(int width, int height) { return deskui_testing::noisePicture(width, height, 12345); }

inline QImage filledImage(int width, int height, QRgb color, bool alpha = false) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  image.fill(alpha ? color : (color | 0xff000000u));
  return image;
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return {};
  }
  file.write(bytes);
  return path;
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves through the toolkit (format by suffix) and answers the path.
inline QString saveImage(const QImage& image, const QString& path, int quality = 95) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return image.save(path, nullptr, quality) ? path : QString();
}

// A PNG whose header claims width × height with only the start of its pixel data.
inline QByteArray pngHeaderOnly(quint32 width, quint32 height) {
  const auto be32 = [](quint32 value) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) {
      out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    }
    return out;
  };
  const auto chunk = [&be32](const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    quint32 crc = 0xffffffffu;
    for (const char c : typed) {
      crc ^= static_cast<unsigned char>(c);
      for (int k = 0; k < 8; ++k) {
        crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
      }
    }
    return be32(static_cast<quint32>(data.size())) + typed + be32(~crc);
  };
  // 8 bits, RGBA, deflate, adaptive filters, no interlace.
  return QByteArray::fromHex("89504e470d0a1a0a") +
         chunk("IHDR", be32(width) + be32(height) + QByteArray::fromHex("0806000000")) +
         chunk("IDAT", QByteArray::fromHex("789c")) + chunk("IEND", {});
}

// An animation of `frames` copies of a one-frame GIF's picture (0.2 s each, looping), with a
// comment and an XMP block beside the loop count.
inline QByteArray animatedGifOf(const QByteArray& oneFrame, int frames) {
  const auto packed = static_cast<unsigned char>(oneFrame[10]);
  const int table = (packed & 0x80) != 0 ? 3 * (1 << ((packed & 7) + 1)) : 0;
  const int prefix = 13 + table;
  const QByteArray image = oneFrame.mid(prefix, oneFrame.size() - prefix - 1);
  QByteArray out = oneFrame.left(prefix);
  out += QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" + QByteArray::fromHex("03010000") + QByteArray(1, '\0');
  out += QByteArray::fromHex("21fe") + char(12) + "where i live" + QByteArray(1, '\0');
  out += QByteArray::fromHex("21ff0b") + "XMP DataXMP" + char(5) + "<x:x>" + QByteArray(1, '\0');
  for (int i = 0; i < frames; ++i) {
    out += QByteArray::fromHex("21f90400140000") + QByteArray(1, '\0');
    out += image;
  }
  out += char(0x3B);
  return out;
}

struct ToolRun {
  int exitCode = -1;
  QString output;
};

// Runs an installed checker; none when it is missing.
inline std::optional<ToolRun> runChecker(const QString& program, const QStringList& arguments) {
  const QString executable = QStandardPaths::findExecutable(program);
  if (executable.isEmpty()) {
    return std::nullopt;
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(executable, arguments);
  if (!process.waitForFinished(30000)) {
    process.kill();
    return ToolRun{-1, QStringLiteral("timed out")};
  }
  return ToolRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                 QString::fromUtf8(process.readAll())};
}

}  // namespace itt

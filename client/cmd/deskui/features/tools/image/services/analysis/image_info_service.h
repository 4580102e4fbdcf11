#pragma once

// File and pixel facts of one picture with their display texts, the pixel facts as the picture's
// header says it decodes at its stored depth. Raises ImageToolError: file system "图片文件不存在: "
// + path, format "无法解析图片: " + path.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

namespace features::image_tools {

struct ImageFileInfo final {
  QString fileName;
  QString filePath;
  QString fileSize;      // "1023 B", "1.00 KB", "2.38 MB"
  QString modifiedTime;  // "2024-3-05 07:08:09"-style, local time, year unpadded
  QString format;        // extension without its dot, upper case
  int width = 0;
  int height = 0;
  QString dimensions;   // "1920 × 1080"
  QString aspectRatio;  // "16:9"
  QString totalPixels;  // "2.07 MP (2,073,600)" or "999,999"
  int bitsPerChannel = 8;
  int numChannels = 3;
  bool hasAlpha = false;
};

class ImageInfoService final {
 public:
  [[nodiscard]] static const ImageInfoService& instance();

  [[nodiscard]] QCoro::Task<ImageFileInfo> inspect(QString path) const;
  [[nodiscard]] ImageFileInfo inspectNow(const QString& path) const;

  [[nodiscard]] static QString formatFileSize(qint64 bytes);
  [[nodiscard]] static QString formatNumber(qint64 value);
  [[nodiscard]] static QString formatPixelCount(qint64 pixels);
  [[nodiscard]] static QString formatDateTime(const QDateTime& localTime);
  [[nodiscard]] static qint64 gcd(qint64 a, qint64 b);
};

}  // namespace features::image_tools

#pragma once

// Small pictures and files for the image tools' tests, and the independent checkers (pngcheck,
// gifsicle, jpeginfo, exiftool, identify) run when they are installed.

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

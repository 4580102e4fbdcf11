// Writes the demo run's sample pictures into a folder, so that every image tool can be tried at
// once: photos to resize, crop, rotate and retouch, a series of one size for the batch
// watermark, frames for a GIF, a badge and a caption strip for the overlay, pictures of several
// sizes to stitch, and a photo that carries EXIF tags. Everything is drawn here; no outside file.
//
//   QT_QPA_PLATFORM=offscreen make_demo_samples OUT_DIR

#include "features/tools/image/services/code/image_qrcode_render_service.h"
#include "features/tools/image/testing/exif_writer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

// A landscape at a time of day (0 morning … 1 dusk): sky, sun, two rows of hills, a lake.
QImage demoLandscape(int width, int height, double time, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height * 0.7);
  sky.setColorAt(0, QColor::fromHsvF(0.58 - time * 0.05, 0.55 + time * 0.2, 0.95 - time * 0.35));
  sky.setColorAt(1, QColor::fromHsvF(0.08, 0.35 + time * 0.3, 0.98 - time * 0.1));
  painter.fillRect(image.rect(), sky);
  const QPointF sun(width * (0.2 + 0.6 * time), height * (0.22 + 0.25 * time));
  QRadialGradient glow(sun, height * 0.18);
  glow.setColorAt(0, QColor(255, 236, 150));
  glow.setColorAt(0.45, QColor(255, 214, 110, 230));
  glow.setColorAt(1, QColor(255, 214, 110, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(sun, height * 0.18, height * 0.18);
  const struct {
    double base;
    double amplitude;
    QColor color;
  } rows[] = {{0.58, 0.05, QColor(0x5b, 0x8c, 0x6a)}, {0.68, 0.06, QColor(0x2f, 0x6b, 0x3c)}};
  for (const auto& row : rows) {
    QPainterPath hills;
    hills.moveTo(0, height);
    for (int x = 0; x <= width; x += 6) {
      hills.lineTo(x, height * row.base + std::sin((x + seed * 37) / (width / 5.0)) * height * row.amplitude);
    }
    hills.lineTo(width, height);
    painter.fillPath(hills, row.color);
  }
  QLinearGradient lake(0, height * 0.8, 0, height);
  lake.setColorAt(0, QColor(0x3d, 0x7f, 0xb8));
  lake.setColorAt(1, QColor(0x1f, 0x4e, 0x7a));
  painter.fillRect(QRectF(0, height * 0.82, width, height * 0.18), lake);
  return image;
}

// A round badge with a check mark on a transparent ground.
QImage demoBadge(int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xe5, 0x39, 0x35, 235));
  painter.setPen(QPen(Qt::white, side / 18.0));
  painter.drawEllipse(QRectF(side * 0.06, side * 0.06, side * 0.88, side * 0.88));
  QPainterPath check;
  check.moveTo(side * 0.3, side * 0.52);
  check.lineTo(side * 0.45, side * 0.67);
  check.lineTo(side * 0.72, side * 0.36);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, side / 11.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(check);
  return image;
}

// One frame of a ball bouncing across a tiled floor.
QImage demoFrame(int index, int count) {
  QImage image(480, 320, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(image.rect(), QColor(0xf4, 0xf1, 0xea));
  for (int x = 0; x < 480; x += 40) {
    painter.fillRect(QRectF(x, 260, 20, 60), QColor(0xe0, 0xd8, 0xc8));
  }
  const double t = static_cast<double>(index) / count;
  const double x = 40 + t * 400;
  const double y = 250 - std::abs(std::sin(t * M_PI * 2)) * 180;
  painter.setBrush(QColor::fromHsvF(std::fmod(0.55 + t * 0.5, 1.0), 0.7, 0.9));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(x, y - 18), 24, 24);
  painter.setBrush(QColor(0, 0, 0, 40));
  painter.drawEllipse(QPointF(x, 262), 22 - (250 - y) / 20, 5);
  return image;
}

bool demoSave(const QImage& image, const QString& path, int quality = -1) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!image.save(path, nullptr, quality)) {
    std::fprintf(stderr, "make_demo_samples: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

// The build runs it on the offscreen platform (see the CMake step).
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_samples OUT_DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  bool ok = true;
  ok &= demoSave(demoLandscape(1600, 1067, 0.15, 1), out.filePath("lake-morning.jpg"), 88);
  ok &= demoSave(demoLandscape(900, 1200, 0.55, 2), out.filePath("hillside-portrait.jpg"), 88);
  ok &= demoSave(demoLandscape(960, 540, 0.9, 3), out.filePath("dusk-wide.png"));
  // One size for the batch watermark.
  for (int i = 0; i < 4; ++i) {
    ok &= demoSave(demoLandscape(1200, 800, 0.1 + i * 0.25, 10 + i),
                   out.filePath(QStringLiteral("series/shot-%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'))), 85);
  }
  // Several sizes to stitch.
  const QSize stitchSizes[] = {{800, 600}, {640, 640}, {900, 500}};
  for (int i = 0; i < 3; ++i) {
    ok &= demoSave(demoLandscape(stitchSizes[i].width(), stitchSizes[i].height(), 0.3 * i, 20 + i),
                   out.filePath(QStringLiteral("stitch/part-%1.jpg").arg(i + 1)), 85);
  }
  for (int i = 0; i < 12; ++i) {
    ok &= demoSave(demoFrame(i, 12), out.filePath(QStringLiteral("frames/frame-%1.png").arg(i + 1, 2, 10, QLatin1Char('0'))));
  }
  ok &= demoSave(demoBadge(256), out.filePath("overlay/badge.png"));
  QImage strip(1200, 120, QImage::Format_ARGB32);
  strip.fill(QColor(0x20, 0x28, 0x30, 170));
  ok &= demoSave(strip, out.filePath("overlay/caption-strip.png"));
  // A camera photo for the EXIF viewer and the metadata removal.
  const QString camera = out.filePath("camera-photo.jpg");
  ok &= demoSave(demoLandscape(1024, 768, 0.4, 30), camera, 88);
  ok &= itt::writeExifTags(camera, {{"Exif.Image.Make", QStringLiteral("Corvane")},
                                    {"Exif.Image.Model", QStringLiteral("Demo Camera")},
                                    {"Exif.Photo.DateTimeOriginal", QStringLiteral("2024:05:18 09:41:00")},
                                    {"Exif.Photo.FNumber", QStringLiteral("28/10")},
                                    {"Exif.Photo.ExposureTime", QStringLiteral("1/250")},
                                    {"Exif.Photo.ISOSpeedRatings", QStringLiteral("200")},
                                    {"Exif.GPSInfo.GPSLatitudeRef", QStringLiteral("N")},
                                    {"Exif.GPSInfo.GPSLatitude", QStringLiteral("31/1 14/1 2400/100")},
                                    {"Exif.GPSInfo.GPSLongitudeRef", QStringLiteral("E")},
                                    {"Exif.GPSInfo.GPSLongitude", QStringLiteral("121/1 28/1 1200/100")}});
  // A code to read back on the QR code page.
  const QByteArray qr = features::image_tools::ImageQrcodeRenderService::instance().renderBytesNow(
      {.content = QStringLiteral("https://example.com/corvane"), .size = 360});
  QFile qrFile(out.filePath("qr-example.png"));
  ok &= !qr.isEmpty() && qrFile.open(QIODevice::WriteOnly) && qrFile.write(qr) == qr.size();
  return ok ? 0 : 1;
}

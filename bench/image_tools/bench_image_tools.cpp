// The image services on a 24-megapixel photo beside vips.
//
//   bench_image_tools                 the comparison table and the event-loop lag
//   bench_image_tools --lag           the event-loop lag only
//   bench_image_tools --op OP IN OUT  one operation of ours (the table runs it as its own process)
//
// Each row runs our operation and vips's as fresh processes in turn, five times each after a
// warm-up, and prints the medians of wall time and peak resident memory (wait4) with the median
// ratio ours / vips. The lag is the longest gap of a 5 ms timer on the Qt event loop while our
// asynchronous services process the same photo. The completeness check every picture passes is
// timed beside a plain decode of the same bytes, baseline and progressive.

#include "common/process_measure.h"
#include "core/async/frame.h"
#include "core/file/picture_data.h"
#include "core/async/wait.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_compress_service.h"
#include "features/tools/image/services/image_effect_service.h"
#include "features/tools/image/services/image_resize_service.h"
#include "image_tools/side_by_side.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

extern char** environ;

namespace {

namespace it = features::image_tools;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like picture: smooth gradients with fine texture, so codecs and filters do real work.
QImage benchPhoto() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  quint32 noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>((noise >> 24) & 31) - 16;
      row[x] = qRgb(std::clamp(x * 255 / kWidth + n, 0, 255), std::clamp(y * 255 / kHeight + n, 0, 255),
                    std::clamp(128 + ((x / 40 + y / 40) % 2) * 60 + n, 0, 255));
    }
  }
  return image;
}

int runOurOperation(const QString& op, const QString& input, const QString& output) {
  if (op == QLatin1String("photo")) {
    QFile file(output);
    return file.open(QIODevice::WriteOnly) && file.write(it::encodeJpeg(benchPhoto(), 90)) > 0 ? 0 : 1;
  }
  if (op == QLatin1String("resize")) {
    return it::ImageResizeService::instance()
                   .resizeNow({.inputPath = input, .width = 1920, .height = 1280, .quality = 85, .outputPath = output})
                   .success
               ? 0
               : 1;
  }
  if (op == QLatin1String("compress")) {
    return it::ImageCompressService::instance().compressNow({.inputPath = input, .quality = 75, .outputPath = output}).success
               ? 0
               : 1;
  }
  if (op == QLatin1String("effects")) {
    return it::ImageEffectService::instance()
                   .applyEffectsNow({.inputPath = input, .outputPath = output, .brightness = 10, .contrast = 20,
                                     .saturation = 15, .filterType = it::FilterType::sepia})
                   .success
               ? 0
               : 1;
  }
  if (op == QLatin1String("blur")) {
    return it::ImageEffectService::instance()
                   .applyEffectsNow({.inputPath = input, .outputPath = output, .blurAmount = 50})
                   .success
               ? 0
               : 1;
  }
  return 2;
}

// Median milliseconds of five runs.
double medianMs(const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer timer;
    timer.start();
    work();
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

void printCompletenessCheck(const QString& photo) {
  QFile file(photo);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray baseline = file.readAll();
  QByteArray progressive;
  {
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    writer.write(QImage::fromData(baseline, "JPEG"));
  }
  for (const auto& [name, bytes] : {std::pair{"baseline", baseline}, std::pair{"progressive", progressive}}) {
    const double check = medianMs([&bytes] { (void)core::file::pictureDataIsWhole(bytes); });
    const double decode = medianMs([&bytes] { (void)QImage::fromData(bytes, "JPEG"); });
    std::printf("completeness check, %s JPEG: %.0f ms (a decode of it: %.0f ms)\n", name, check, decode);
  }
  // A PNG's image data is inflated to its end into a small buffer: the check costs about the
  // inflate of a decode, without its memory.
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage::fromData(baseline, "JPEG").save(&buffer, "PNG");
  }
  const double check = medianMs([&png] { (void)core::file::pictureDataIsWhole(png); });
  const double decode = medianMs([&png] { (void)QImage::fromData(png, "PNG"); });
  std::printf("completeness check, PNG: %.0f ms (a decode of it: %.0f ms)\n", check, decode);
}

using corvane_bench::maxLoopLag;
using corvane_bench::runMeasured;

struct Row {
  const char* name;
  QString op;
  std::function<QStringList(const QString&, const QString&)> vips;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && QByteArray(argv[1]) == "--op") {
    QCoreApplication app(argc, argv);
    return runOurOperation(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
  }
  // Linux hands a process's peak memory on across exec: the launcher stays small (the photo is
  // made by a child of its own) and says what it holds, the floor of every peak below.
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString photo = dir.filePath("photo.jpg");
  const QString self = QCoreApplication::applicationFilePath();
  if (runMeasured({self, "--op", "photo", "-", photo}).exitCode != 0) {
    std::fprintf(stderr, "cannot make the photo\n");
    return 2;
  }
  rusage own{};
  getrusage(RUSAGE_SELF, &own);
  const double floorMb = static_cast<double>(own.ru_maxrss) / 1024.0;
  const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
  // vips takes its colour matrix from a file.
  const QString sepia = dir.filePath("sepia.mat");
  {
    QFile file(sepia);
    file.open(QIODevice::WriteOnly);
    file.write("3 3\n0.393 0.769 0.189\n0.349 0.686 0.168\n0.272 0.534 0.131\n");
  }
  const QList<Row> rows{
      {"resize 6000x4000 -> 1920x1280 (bilinear)", "resize",
       [](const QString& in, const QString& out) {
         return QStringList{"resize", in, out + "[Q=85]", QString::number(1920.0 / kWidth), "--kernel", "linear"};
       }},
      {"compress (JPEG q75)", "compress",
       [](const QString& in, const QString& out) { return QStringList{"copy", in, out + "[Q=75]"}; }},
      {"effects (colour + sepia)", "effects",
       [&sepia](const QString& in, const QString& out) { return QStringList{"recomb", in, out + "[Q=90]", sepia}; }},
      {"gaussian blur r10", "blur",
       [](const QString& in, const QString& out) { return QStringList{"gaussblur", in, out + "[Q=90]", "6.67"}; }},
  };
  const bool lagOnly = argc == 2 && QByteArray(argv[1]) == "--lag";
  if (!lagOnly) {
    constexpr int kRuns = 5;
    std::printf("24-megapixel JPEG (%dx%d): ours beside vips, %d fresh processes each in turn, medians "
                "(launcher floor %.0f MB)\n",
                kWidth, kHeight, kRuns, floorMb);
    corvane_bench::printSideBySideHeader("vips ms");
    int n = 0;
    for (const Row& row : rows) {
      const QString ours = dir.filePath(QStringLiteral("ours_%1.jpg").arg(n));
      const QString vipsOut = dir.filePath(QStringLiteral("vips_%1.jpg").arg(n));
      ++n;
      const QStringList theirs = vips.isEmpty() ? QStringList{} : QStringList{vips} + row.vips(photo, vipsOut);
      corvane_bench::printSideBySide(row.name,
                                     corvane_bench::runSideBySide({self, "--op", row.op, photo, ours}, theirs, kRuns));
      std::fflush(stdout);
    }
    printCompletenessCheck(photo);
  }
  std::fflush(stdout);

  // The same work through the asynchronous services: the loop keeps turning.
  const QString lagOut = dir.filePath("lag");
  const double resizeLag = maxLoopLag(core::async::bindFrame(
      [](auto* lagOut, auto* photo) -> QCoro::Task<> {
        (void)co_await it::ImageResizeService::instance().resize(
            {.inputPath = *photo, .width = 1920, .height = 1280, .outputPath = *lagOut + "_resize.jpg"});
      },
      &lagOut, &photo));
  const double blurLag = maxLoopLag(core::async::bindFrame(
      [](auto* lagOut, auto* photo) -> QCoro::Task<> {
        (void)co_await it::ImageEffectService::instance().applyEffects(
            {.inputPath = *photo, .outputPath = *lagOut + "_blur.jpg", .blurAmount = 50});
      },
      &lagOut, &photo));
  // The same timer on an idle loop: what the machine's own load adds (a shared machine's builds).
  const double idleLag = maxLoopLag([]() -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::seconds(3)); });
  std::printf("event-loop lag while processing (target below 50 ms): resize %.0f ms, blur %.0f ms; idle loop %.0f ms\n",
              resizeLag, blurLag, idleLag);
  return resizeLag < 50 && blurLag < 50 ? 0 : 1;
}

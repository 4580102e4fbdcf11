// The GIF writer and the stitcher beside ImageMagick and vips.
//
//   bench_image_composition                 the comparison table and the event-loop lag
//   bench_image_composition --op OP IN OUT  one operation of ours (the table runs it as its own process)
//
// The GIF row runs each program once as a fresh process and reports its wall time, peak resident
// memory (wait4) and output size; the stitch row runs ours and vips in turn a few times and prints
// the medians and their ratio. The lag is the longest gap of a 5 ms timer on the Qt event loop
// while our asynchronous calls do the same work.

#include "common/process_measure.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "features/tools/image/presentation/pages/image_gif/gif_actions.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_stitch_service.h"
#include "image_tools/side_by_side.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

extern char** environ;

namespace {

namespace it = features::image_tools;

// The row labels in main spell these sizes and counts out as text, so a change here has to be made
// there too. The stitched grid is 5 photos across and 4 down, 10000x7500 pixels.
constexpr int kGifFrames = 60;
constexpr int kGifSide = 1000;  // 1 megapixel
constexpr int kPhotos = 20;
constexpr int kPhotoWidth = 2000;
constexpr int kPhotoHeight = 1500;

// Smooth gradients with fine texture that move from picture to picture.
QImage compositionBenchPicture(int width, int height, int seed) {
  // RGB32 takes four bytes a pixel, which is what lets a scan line be written as QRgb values.
  QImage image(width, height, QImage::Format_RGB32);
  // The noise depends on the seed alone, so each run makes the same pictures and its figures can
  // be set beside earlier ones.
  quint32 noise = 12345u + static_cast<quint32>(seed);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      // Four bits of the noise, 0 to 15, become an offset of -8 to 7.
      const int n = static_cast<int>((noise >> 24) & 15) - 8;
      // The seed shifts the red gradient by 17 pixels and the blue tiles by 9, so neighbouring
      // frames differ nearly everywhere. Red wraps round: at width 1000, x = 990 and seed 2 give
      // 1024 * 255 / 1000 = 261, which becomes 5. The clamp keeps the noise from leaving a byte at
      // the dark and bright ends.
      row[x] = qRgb(std::clamp((x + seed * 17) * 255 / width % 256 + n, 0, 255),
                    std::clamp(y * 255 / height + n, 0, 255),
                    std::clamp(128 + (((x + seed * 9) / 50 + y / 50) % 2) * 60 + n, 0, 255));
    }
  }
  return image;
}

// Only builds names, such as frame_07.png or photo_07.jpg, and touches no disk. The process that
// makes the inputs and those that read them each call it, so they agree on names and order without
// passing a list.
QStringList compositionBenchFiles(const QString& folder, const QString& prefix, int count) {
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    paths << QDir(folder).filePath(QStringLiteral("%1_%2.%3").arg(prefix).arg(i, 2, 10, QLatin1Char('0')).arg(
                 prefix == QLatin1String("frame") ? "png" : "jpg"));
  }
  return paths;
}

// The work of one child process; the result is its exit code: 0 for success, 1 for a failed
// operation, 2 for an unknown one. "make" takes no input and treats the output as a folder.
int runCompositionOperation(const QString& op, const QString& input, const QString& output) {
  if (op == QLatin1String("make")) {
    QDir().mkpath(output);
    const QStringList frames = compositionBenchFiles(output, "frame", kGifFrames);
    for (int i = 0; i < kGifFrames; ++i) {
      QFile file(frames[i]);
      // One picture is held at a time. An encoder that returns no bytes counts as a failure too,
      // since the write then gives 0.
      if (!file.open(QIODevice::WriteOnly) || file.write(it::encodePng(compositionBenchPicture(kGifSide, kGifSide, i), 1)) <= 0) {
        return 1;
      }
    }
    const QStringList photos = compositionBenchFiles(output, "photo", kPhotos);
    for (int i = 0; i < kPhotos; ++i) {
      QFile file(photos[i]);
      if (!file.open(QIODevice::WriteOnly) ||
          file.write(it::encodeJpeg(compositionBenchPicture(kPhotoWidth, kPhotoHeight, i), 90)) <= 0) {
        return 1;
      }
    }
    return 0;
  }
  if (op == QLatin1String("gif")) {
    QList<it::GifFrame> frames;
    for (const QString& path : compositionBenchFiles(input, "frame", kGifFrames)) {
      frames << it::GifFrame{.path = path, .name = QFileInfo(path).fileName(), .delay = 100};
    }
    // The service takes a folder and a base name, not a path, so ours.gif goes in as "ours". The
    // table reads the size at the full path, so the two have to name the same file.
    const QString written = it::GifActions::createGifNow({.encodingFailedMessage = "GIF 编码失败",
                                                          .outputBaseName = QFileInfo(output).completeBaseName(),
                                                          .frames = frames,
                                                          .outputFolder = QFileInfo(output).absolutePath()});
    return written.isEmpty() ? 1 : 0;
  }
  // Five columns, as vips gets with --across 5, so both lay out the same grid.
  if (op == QLatin1String("stitch")) {
    return it::ImageStitchService::instance()
                   .stitchByPathsNow({.imagePaths = compositionBenchFiles(input, "photo", kPhotos),
                                      .outputPath = output,
                                      .direction = it::StitchDirection::grid,
                                      .gridColumns = 5})
                   .success
               ? 0
               : 1;
  }
  return 2;
}

// A default Measured stands for a program that was not found. The size is read from disk only
// after exit code 0, and an output that is not there shows as 0.0 MB.
void printCompositionCell(const corvane_bench::Measured& m, const QString& output) {
  if (!m.ran) {
    std::printf(" %28s |", "not installed");
  } else if (m.exitCode != 0) {
    std::printf(" %21s (%4d) |", "failed", m.exitCode);
  } else {
    std::printf(" %7.0f ms %5.0f MB %6.1f MB |", m.wallMs, m.peakMb,
                static_cast<double>(QFileInfo(output).size()) / (1024.0 * 1024.0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the table: main starts this same program with --op for each of its own
  // operations, and a child that missed this branch would start the whole comparison again.
  if (argc == 5 && QByteArray(argv[1]) == "--op") {
    QCoreApplication app(argc, argv);
    return runCompositionOperation(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                   QString::fromLocal8Bit(argv[4]));
  }
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString inputs = dir.filePath("in");
  const QString self = QCoreApplication::applicationFilePath();
  // A child makes the inputs so that the launcher stays small. Linux carries peak memory across
  // exec, and a single photo takes 12 MB uncompressed, which would raise the floor of the peaks
  // measured below.
  if (corvane_bench::runMeasured({self, "--op", "make", "-", inputs}).exitCode != 0) {
    std::fprintf(stderr, "cannot make the inputs\n");
    return 2;
  }
  // Empty when the program is not on the PATH; the rows below test for that.
  const QString magick = QStandardPaths::findExecutable(QStringLiteral("convert"));
  const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
  const QStringList frames = compositionBenchFiles(inputs, "frame", kGifFrames);
  const QStringList photos = compositionBenchFiles(inputs, "photo", kPhotos);

  std::printf("one fresh process per run: wall time, peak memory, output size\n");
  std::printf("%-48s | %28s | %28s |\n", "operation", "Corvane", "other");
  {
    const QString ours = dir.filePath("ours.gif");
    const QString theirs = dir.filePath("magick.gif");
    std::printf("%-48s |", "GIF 60 frames of 1000x1000 (convert)");
    printCompositionCell(corvane_bench::runMeasured({self, "--op", "gif", inputs, ours}), ours);
    // convert counts its delay in hundredths of a second, so 10 is 100 ms a frame, and a loop
    // count of 0 repeats for ever. The order of the arguments is the order of the frames.
    printCompositionCell(magick.isEmpty() ? corvane_bench::Measured{}
                                          : corvane_bench::runMeasured(QStringList{magick, "-delay", "10", "-loop", "0"} +
                                                                   frames + QStringList{theirs}),
                         theirs);
    std::printf("\n");
  }
  {
    // Ours and vips in turn, a few times each: the ratio of the medians is what the row claims.
    constexpr int kRuns = 3;
    const QString ours = dir.filePath("ours_stitch.jpg");
    const QString theirs = dir.filePath("vips_stitch.jpg");
    std::printf("\nstitch beside vips arrayjoin, %d fresh processes each in turn, medians\n", kRuns);
    corvane_bench::printSideBySideHeader("vips ms");
    // arrayjoin takes its inputs as one argument split at spaces, so the folder's path must hold
    // none. The [Q=90] after the output name is the JPEG quality, not part of the file name.
    corvane_bench::printSideBySide(
        "stitch 20 photos of 2000x1500, 5 across",
        corvane_bench::runSideBySide(
            {self, "--op", "stitch", inputs, ours},
            vips.isEmpty() ? QStringList{}
                           : QStringList{vips, "arrayjoin", photos.join(' '), theirs + "[Q=90]", "--across", "5"},
            kRuns));
  }
  std::fflush(stdout);

  // From here the work runs inside this process, on its own event loop. It comes after the process
  // rows because the memory it takes would otherwise count towards their peaks.
  QList<it::GifFrame> gifFrames;
  for (const QString& path : frames) gifFrames << it::GifFrame{.path = path, .name = QFileInfo(path).fileName(), .delay = 100};
  // The lambda captures nothing: captures live in the lambda object and can be gone when the
  // coroutine resumes, while parameters taken by value are kept in its frame.
  const double gifLag =
      corvane_bench::maxLoopLag(core::async::bindFrame(
                                    [](QList<it::GifFrame> gifFrames, QString folder) -> QCoro::Task<> {
                                      (void)co_await it::GifActions::createGif({.encodingFailedMessage = "GIF 编码失败",
                                                                                .outputBaseName = "lag",
                                                                                .frames = gifFrames,
                                                                                .outputFolder = folder});
                                    },
                                    gifFrames, dir.path()),
                                std::chrono::minutes(10));
  // Writes to a name of its own, so the output of the process row stays as it was.
  const double stitchLag = corvane_bench::maxLoopLag(
      core::async::bindFrame(
          [](QStringList photos, QString output) -> QCoro::Task<> {
            (void)co_await it::ImageStitchService::instance().stitchByPaths(
                {.imagePaths = photos, .outputPath = output, .direction = it::StitchDirection::grid, .gridColumns = 5});
          },
          photos, dir.filePath("lag_stitch.jpg")),
      std::chrono::minutes(10));
  // Three seconds with no work give the gap the machine itself causes. It is printed for
  // comparison and does not affect the exit code.
  const double idleLag = corvane_bench::maxLoopLag([]() -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::seconds(3)); }, std::chrono::minutes(10));
  std::printf("event-loop lag while processing (target below 50 ms): GIF %.0f ms, stitch %.0f ms; idle loop %.0f ms\n",
              gifLag, stitchLag, idleLag);
  // Only the two lags decide the exit code; a failed or absent program in the table does not. The
  // unrounded value is compared, so 49.6 passes though it prints as 50.
  return gifLag < 50 && stitchLag < 50 ? 0 : 1;
}

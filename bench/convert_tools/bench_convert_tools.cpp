// The conversion tools' local work at the scale of a user's folders.
//
//   bench_convert_tools                      both tables
//   bench_convert_tools --images N           batch image conversion of N photos only (default 500)
//   bench_convert_tools --detect N           format detection of N files only (default 100000)
//   bench_convert_tools --convert IN OUT     ours: every JPEG of IN to PNG in OUT, one after another
//                                            (the table runs it as a fresh process)
//
// The image table runs ours and `mogrify -format png` each once as a fresh process and reports
// wall time and peak resident memory (wait4); then the same batch through the asynchronous
// coordinator in this process, with the longest gap of a 5 ms timer on the Qt event loop. The
// detection table reads the first 16 bytes of every file with our service (on the calling thread,
// and one file after another through the worker as the page does) beside one `file --mime-type`
// process over the same list.

#include "common/process_measure.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "features/tools/convert/data/services/convert_services.h"
#include "features/tools/convert/services/format_detection_service.h"
#include "features/tools/convert/services/image_convert_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QCoro/QCoroTimer>


#include <cstdio>
#include <functional>
#include <vector>

namespace {

namespace ct = features::convert_tools;
using corvane_bench::Measured;
using corvane_bench::runMeasured;

// The test of ran comes first because exitCode, wallMs and peakMb mean something only for a
// process that started. imageTable hands in a default Measured when mogrify is not found, and
// convertFolder's return value of 1 arrives here as a failed cell.
void printCell(const Measured& m) {
  if (!m.ran) {
    std::printf(" %22s |", "not installed");
  } else if (m.exitCode != 0) {
    std::printf(" %15s (%4d) |", "failed", m.exitCode);
  } else {
    std::printf(" %9.0f ms %7.0f MB |", m.wallMs, m.peakMb);
  }
}

// Photo-like pictures (sky, hill, sun, fine grain) of 1600 x 1200, each a little different.
void writePhotos(const QString& folder, int count) {
  QDir().mkpath(folder);
  // A fixed, nonzero seed gives the same photos on each run. The xorshift steps below would stay
  // at zero forever if they started there. The state carries on from one photo to the next, so the
  // grain differs between them.
  quint32 noise = 2463534242u;
  for (int i = 0; i < count; ++i) {
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 1200);
    // The hue moves by 37 degrees per photo and wraps at 360: photo 10 gets 370 % 360 = 10. As 37
    // and 360 share no factor, a sky colour comes back only after 360 photos.
    sky.setColorAt(0, QColor::fromHsv((i * 37) % 360, 80, 250));
    sky.setColorAt(1, QColor::fromHsv((i * 37 + 50) % 360, 150, 190));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((i * 37 + 120) % 360, 140, 110));
    p.drawEllipse(QPoint(500 + (i % 7) * 60, 1250), 900, 520);
    p.setBrush(QColor(255, 220, 120));
    p.drawEllipse(QPoint(1200, 260), 90, 90);
    // The painter has to let go of the image before the loop below writes its pixels directly
    // through scanLine.
    p.end();
    // Grain goes on every second row and every third column, about a sixth of the pixels.
    for (int y = 0; y < image.height(); y += 2) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); x += 3) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // The low four bits give 0 to 15, so n runs from -8 to 7. The same n is added to all three
        // channels, which shifts brightness rather than colour, and the clamp stops a channel of
        // 250 + 7 at 255 instead of letting it spill over.
        const int n = static_cast<int>(noise & 15) - 8;
        const QRgb c = row[x];
        row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255));
      }
    }
    // The number is padded to four digits, so photo 7 becomes IMG_0007.jpg and the name order of
    // jpegsIn is also the number order up to 9999.
    image.save(QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), "JPEG", 88);
  }
}

QStringList jpegsIn(const QString& folder) {
  QStringList out;
  for (const QString& name : QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name)) out.append(QDir(folder).filePath(name));
  return out;
}

// This is the whole work of the child process that imageTable measures. It stops at the first
// photo that fails, and an empty folder counts as success. The output folder is made by the
// caller, not here.
int convertFolder(const QString& in, const QString& out) {
  for (const QString& path : jpegsIn(in)) {
    const auto result = ct::ImageConvertService::convertNow(path, false, QDir(out).filePath(QFileInfo(path).completeBaseName() + ".png"),
                                                            85, ct::ImageOutputFormat::png);
    if (!result.success) return 1;
  }
  return 0;
}

// The photos are written once and then converted by three routes, each with its own output folder
// so that no route meets another's files. The path in self is this very executable, started again
// with --convert.
void imageTable(const QString& self, QTemporaryDir& dir, int count) {
  const QString photos = dir.filePath("photos");
  std::printf("writing %d photos of 1600x1200 (JPEG q88)...\n", count);
  // Flushed so that the notice shows before the long work, even when stdout is a pipe and fully
  // buffered.
  std::fflush(stdout);
  writePhotos(photos, count);
  const QString mogrify = QStandardPaths::findExecutable(QStringLiteral("mogrify"));
  std::printf("batch image conversion, %d JPEG photos to PNG, one after another, one fresh process each\n", count);
  std::printf("%-30s | %22s | %22s |\n", "", "Corvane", "ImageMagick mogrify");
  std::printf("%-30s |", "wall time, peak memory");
  const QString ours = dir.filePath("ours");
  QDir().mkpath(ours);
  // Run in a child so that the peak memory leaves out what this process used to draw the photos.
  // The program and its three arguments make the argc of 4 that main checks for.
  printCell(runMeasured({self, "--convert", photos, ours}));
  const QString theirs = dir.filePath("magick");
  QDir().mkpath(theirs);
  QStringList args{mogrify, "-path", theirs, "-format", "png", "-quality", "60"};
  for (const QString& path : jpegsIn(photos)) args.append(path);
  // The argument list has an empty program name when mogrify is missing, so it must not be run in
  // that case.
  printCell(mogrify.isEmpty() ? Measured{} : runMeasured(args));
  std::printf("\n");
  std::fflush(stdout);
  // The page's path: the coordinator, each file decoded and encoded on a worker, awaited in turn.
  const auto coordinator = ct::ImageConvertCoordinator(ct::ConvertCapabilityPolicy::forFlavor(),
                                                       ct::GrpcAdvancedImageConvertExecutor(ct::ConvertServices{}));
  const QString async = dir.filePath("async");
  QElapsedTimer wall;
  wall.start();
  // The lambda captures nothing and takes pointers, because a coroutine's captures live in the
  // lambda object and not in its frame. The three locals behind the pointers must outlive the
  // task.
  const auto lag = corvane_bench::loopLag(core::async::bindFrame(
      [](auto* async, auto* coordinator, auto* photos) -> QCoro::Task<> {
        for (const QString& path : jpegsIn(*photos)) {
          (void)co_await coordinator->convert(
              path, false, QDir(*async).filePath(QFileInfo(path).completeBaseName() + "_converted.png"), 85,
              QStringLiteral("PNG"));
        }
      },
      &async, &coordinator, &photos));
  // Read before the idle run below, whose 10 seconds would otherwise count as conversion time.
  const double busy = static_cast<double>(wall.elapsed());
  // The baseline: gaps that also appear on an idle loop come from the timer and the scheduler, not
  // from converting.
  const auto idle = corvane_bench::loopLag([]() -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::seconds(10)); });
  std::printf("through the page's coordinator in this process: %.0f ms; event-loop lag p99 %.0f ms, max %.0f ms, %d gaps over 50 ms\n"
              "  (the same timer on an idle loop for 10 s: p99 %.0f ms, max %.0f ms, %d gaps over 50 ms)\n",
              busy, lag.p99, lag.max, lag.over50, idle.p99, idle.max, idle.over50);
}

void detectionTable(QTemporaryDir& dir, int count) {
  const QString folder = dir.filePath("files");
  QDir().mkpath(folder);
  std::printf("writing %d small files of 12 kinds...\n", count);
  std::fflush(stdout);
  // The mp4 literal is split after \x18 because the f of ftyp is a hex digit and would be read as
  // part of the escape.
  const QList<std::pair<const char*, QByteArray>> kinds{
      {"jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01", 18)},
      {"png", QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR\x00", 17)},
      {"gif", QByteArray("GIF89a\x10\x00\x10\x00\x80\x00\x00\xFF\xFF\xFF", 16)},
      {"pdf", QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", 24)},
      {"zip", QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00\x00\x00\x00\x00", 14)},
      {"mp3", QByteArray("ID3\x04\x00\x00\x00\x00\x00\x21TIT2", 15)},
      {"wav", QByteArray("RIFF\x24\x08\x00\x00WAVEfmt \x10\x00", 18)},
      {"txt", QByteArray("Plain words of a note, nothing more.\n")},
      {"mp4", QByteArray("\x00\x00\x00\x18" "ftypmp42\x00\x00\x00\x00mp42", 20)},
      {"png", QByteArray("\xFF\xD8\xFF\xDB\x00\x43\x00\x08\x06\x06\x07\x06\x05\x08", 14)},  // a JPEG named png
      {"dat", QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 12)},
      {"flac", QByteArray("fLaC\x00\x00\x00\x22\x10\x00\x10\x00", 12)},
  };
  QStringList paths;
  paths.reserve(count);
  for (int i = 0; i < count; ++i) {
    // The kinds take turns, so file 9 is f000009.png with JPEG bytes and file 12 is a jpg again.
    // Of 100000 files, 8333 get that wrong extension.
    const auto& [extension, bytes] = kinds[i % kinds.size()];
    const QString path = QDir(folder).filePath(QStringLiteral("f%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(QLatin1String(extension)));
    // The file closes, and so flushes its bytes, at the end of each pass, before any detection
    // reads it.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    paths.append(path);
  }
  const auto& service = ct::FormatDetectionService::instance();
  QElapsedTimer timer;
  timer.start();
  int mismatched = 0;
  // Each mismatch adds one, as the bool converts to 0 or 1.
  for (const QString& path : paths) mismatched += service.analyzeFileNow(path).isMismatch;
  const double oursSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  timer.restart();
  const double pageSeconds = [&] {
    QElapsedTimer t;
    t.start();
    // One file is awaited before the next is started, so the figure includes a full round trip to
    // the worker per file and not the throughput of parallel work.
    core::async::blockingWait(core::async::bindFrame(
                                  [](auto* service, auto* paths) -> QCoro::Task<> {
                                    for (const QString& path : *paths) (void)co_await service->analyzeFile(path);
                                  },
                                  &service, &paths)(),
                              std::chrono::minutes(30));
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
  }();
  const QString list = dir.filePath("list.txt");
  {
    // The inner block closes the list before the other process opens it.
    QFile f(list);
    f.open(QIODevice::WriteOnly);
    f.write(paths.join('\n').toLocal8Bit());
  }
  const QString file = QStandardPaths::findExecutable(QStringLiteral("file"));
  // The names go in through a list file, since 100000 paths could exceed the limit on a command
  // line's length.
  const Measured theirs = file.isEmpty() ? Measured{} : runMeasured({file, "--mime-type", "-b", "-f", list});
  std::printf("format detection of %d files (%d with a wrong extension)\n", count, mismatched);
  std::printf("  Corvane, on the calling thread:           %9.0f files/s\n", count / oursSeconds);
  std::printf("  Corvane, one after another via a worker: %9.0f files/s (as the page runs)\n", count / pageSeconds);
  if (theirs.ran && theirs.exitCode == 0) {
    // Milliseconds become seconds first: 100000 files in 2000 ms print as 50000 files/s.
    std::printf("  file --mime-type, one process:           %9.0f files/s (peak %.0f MB)\n", count / (theirs.wallMs / 1000), theirs.peakMb);
  } else {
    std::printf("  file --mime-type: not installed\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Handled before the temporary folder and the tables, so the measured child does nothing but
  // convert, and its result becomes the exit code.
  if (argc == 4 && QByteArray(argv[1]) == "--convert") {
    return convertFolder(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }
  // Holds all inputs and outputs of both tables and is deleted with its contents when main
  // returns.
  QTemporaryDir dir;
  const QString self = QCoreApplication::applicationFilePath();
  const bool imagesOnly = argc >= 2 && QByteArray(argv[1]) == "--images";
  const bool detectOnly = argc >= 2 && QByteArray(argv[1]) == "--detect";
  // A count applies only to the table its option names: --detect 2000 sets files to 2000 and skips
  // the images. Text that is not a number becomes 0 through atoi.
  const int images = imagesOnly && argc >= 3 ? std::atoi(argv[2]) : 500;
  const int files = detectOnly && argc >= 3 ? std::atoi(argv[2]) : 100000;
  // Each option switches off the other table, so with neither given both run.
  if (!detectOnly) imageTable(self, dir, images);
  if (!imagesOnly) detectionTable(dir, files);
  return 0;
}

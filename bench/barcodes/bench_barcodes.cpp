// Batch code generation and QR decoding.
//
//   bench_barcodes    1,000 QR codes (ours vs a shell loop of qrencode), 1,000 Code 128 barcodes
//                     (ours vs zint --batch), and decoding 12-MP and 6-MP photos with and without a
//                     small QR code (the doubled retry runs only up to 10 MP).
//
// Ours runs the batch pages' loop (BatchCodeRunner: naming, render, write off the Qt thread).

#include "features/tools/image/services/batch_code_runner.h"
#include "features/tools/image/services/code/image_qrcode_render_service.h"
#include "features/tools/image/services/image_barcode_service.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_qrcode_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

namespace it = features::image_tools;

// Size of each batch. The row labels spell out "1,000" as text, so a change here has to be made in
// those strings too.
constexpr int kLines = 1000;

// The index is padded to five digits, so 42 gives SKU-00042-CORVANE. The lines are distinct but
// equally long, which keeps the amount of data per code constant through the batch.
QStringList benchLines() {
  QStringList lines;
  for (int i = 0; i < kLines; ++i) lines << QStringLiteral("SKU-%1-CORVANE").arg(i, 5, 10, QChar('0'));
  return lines;
}

// The rate comes from the files really produced: 1,000 files in 500 ms print as 2000.0 files/s. A
// time that rounds to 0 ms prints 0.0 instead of dividing by zero.
void printRow(const char* name, qint64 ms, int files) {
  std::printf("%-44s %9lld ms %10.1f files/s\n", name, static_cast<long long>(ms),
              ms > 0 ? files * 1000.0 / static_cast<double>(ms) : 0.0);
}

int countFiles(const QString& dir) { return static_cast<int>(QDir(dir).entryList(QDir::Files).size()); }

// Wall time of a script, the start of the shell included. Nothing is returned when the shell
// cannot be started, runs longer than ten minutes or exits with a non-zero code; the callers then
// print no row for it.
std::optional<qint64> runShell(const QString& script) {
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
  if (!process.waitForFinished(600000) || process.exitCode() != 0) return std::nullopt;
  return timer.elapsed();
}

void benchQr(const QStringList& lines, const QString& root) {
  const QString ours = root + "/qr_ours";
  it::BatchCodeRunner runner;
  QElapsedTimer timer;
  timer.start();
  // waitFor turns the event loop until the whole batch has ended, so the time covers rendering and
  // writing. The renderer needs only the line; the variadic tail swallows whatever else the runner
  // passes.
  const auto outcome = QCoro::waitFor(runner.run(lines, ours, "png", "qrcode", [](QString line, auto&&...) {
    return it::ImageQrcodeRenderService::instance().renderBytes({.content = line, .size = 300});
  }));
  printRow("1,000 QR codes, ours (300 px)", timer.elapsed(), outcome.written);

  if (QStandardPaths::findExecutable("qrencode").isEmpty()) {
    std::printf("%-44s not installed\n", "1,000 QR codes, qrencode shell loop");
    return;
  }
  const QString theirs = root + "/qr_qrencode";
  QDir().mkpath(theirs);
  const QString list = root + "/lines.txt";
  // One qrencode process is started per line, so the figure includes 1,000 process starts. IFS=
  // and -r pass the line on unchanged. read reports failure on a last line without a newline,
  // which is why main ends the list with one.
  const auto ms = runShell(QStringLiteral("i=0; while IFS= read -r l; do qrencode -s 10 -m 2 -o \"%1/$i.png\" \"$l\"; "
                                          "i=$((i+1)); done < \"%2\"")
                               .arg(theirs, list));
  if (ms) printRow("1,000 QR codes, qrencode shell loop", *ms, countFiles(theirs));
}

void benchBarcodes(const QStringList& lines, const QString& root) {
  const QString ours = root + "/bar_ours";
  it::BatchCodeRunner runner;
  QElapsedTimer timer;
  timer.start();
  // renderBarcode gives its bytes directly; the lambda is a coroutine only to return the task
  // type. The line is taken by value, so it lives in the coroutine's own frame.
  const auto outcome = QCoro::waitFor(runner.run(lines, ours, "png", "barcode", [](QString line, auto&&...) -> QCoro::Task<QByteArray> {
    co_return it::ImageBarcodeService::instance().renderBarcode({.data = line, .type = "Code128", .width = 300});
  }));
  printRow("1,000 Code 128 barcodes, ours (300 x 126)", timer.elapsed(), outcome.written);

  if (QStandardPaths::findExecutable("zint").isEmpty()) {
    std::printf("%-44s not installed\n", "1,000 Code 128 barcodes, zint --batch");
    return;
  }
  const QString theirs = root + "/bar_zint";
  QDir().mkpath(theirs);
  // Unlike the qrencode loop, a single process handles the whole list. The tildes in the output
  // name stand for the row number, which gives every barcode its own file.
  const auto ms = runShell(QStringLiteral("zint -b 20 --batch -i \"%1/lines.txt\" -o \"%2/~~~~.png\" > /dev/null")
                               .arg(root, theirs));
  if (ms) printRow("1,000 Code 128 barcodes, zint --batch", *ms, countFiles(theirs));
}

// A colour gradient with noise of 0 to 63 on top. The channels cannot leave 0 to 255: red peaks at
// 90 + 63 + 59 = 212 and blue bottoms out at 130 - 39 = 91.
QImage benchNoisePhoto(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // The fixed start value makes every run decode the same pixels. The arithmetic is unsigned, so
  // its overflow wraps in a defined way.
  quint32 noise = 987654321;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>((noise >> 24) & 63);
      row[x] = qRgb(90 + n + x * 60 / width, 110 + n, 130 + n - y * 40 / height);
    }
  }
  return image;
}

void benchDecode(const QString& root) {
  const QImage code = it::ImageQrcodeRenderService::instance().renderImageNow({.content = "https://corvane.example/p/42",
                                                                              .size = 160});
  struct Photo {
    const char* name;
    int width;
    int height;
    bool withCode;
  };
  const Photo photos[] = {{"decode 12 MP with a 160 px QR code", 4000, 3000, true},
                          {"decode 12 MP without a code (no retry)", 4000, 3000, false},
                          {"decode 6 MP without a code (with the retry)", 3000, 2000, false}};
  for (const Photo& p : photos) {
    QImage photo = benchNoisePhoto(p.width, p.height);
    if (p.withCode) it::drawImageOver(photo, code, p.width / 3, p.height / 2);
    // The flag in the name keeps the two 12 MP photos from sharing a file.
    const QString path = root + QStringLiteral("/photo_%1x%2_%3.jpg").arg(p.width).arg(p.height).arg(p.withCode);
    photo.save(path, "JPEG", 90);
    // Started after the photo is drawn and saved, so only decodeFileNow is timed.
    QElapsedTimer timer;
    timer.start();
    const auto result = it::ImageQRCodeService::instance().decodeFileNow(path);
    // A photo without a code shows the error message in its row. The temporary strings behind
    // qPrintable live until printf returns.
    std::printf("%-44s %9lld ms  %s\n", p.name, static_cast<long long>(timer.elapsed()),
                result.success ? qPrintable(*result.content) : qPrintable(result.errorMessage.value_or("")));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Headless runs (make bench on a server) draw without a display, with the same fonts.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    // Has to come before the application object, which picks its platform plugin while it is
    // constructed. A platform set by the caller is kept.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);  // the barcode text band draws with the system's fonts
  QTemporaryDir root;
  const QStringList lines = benchLines();
  QFile list(root.filePath("lines.txt"));
  if (!list.open(QIODevice::WriteOnly)) return 1;
  list.write(lines.join('\n').toUtf8() + '\n');
  // Closing flushes the list to disk before the shell commands open it by path.
  list.close();
  std::printf("%-44s %12s %17s\n", "case", "time", "rate");
  benchQr(lines, root.path());
  benchBarcodes(lines, root.path());
  benchDecode(root.path());
  return 0;
}

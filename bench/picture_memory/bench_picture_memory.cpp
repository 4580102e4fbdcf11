// Peak resident memory of each picture tool on pictures at the pixel cap, each tool on each
// picture as a fresh process (wait4), against the 2.5 GB every tool keeps under.
//
//   bench_picture_memory                  the table
//   bench_picture_memory --op OP ARGS...  one run (the table starts each as its own process)
//
// The pictures are PNGs written a row at a time into a temporary folder: 16-bit grey of
// 17000 × 17588 (299 MP), 16-bit RGBA of 17000 × 17300 (294 MP), 8-bit RGB of 17000 × 17588, and a
// 1-bit grey of 17000 × 17000 (a 59 KB file). Images to PDF takes four of the 16-bit grey ones.

#include "common/process_measure.h"
#include "core/async/wait.h"
#include "features/tools/document/services/pdf_service.h"
#include "features/tools/image/services/image_effect_service.h"
#include "features/tools/image/services/image_qrcode_service.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_watermark_service.h"
#include "testing/streamed_png.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

namespace it = features::image_tools;
namespace dt = features::document_tools;
using deskui_testing::PngColour;
using deskui_testing::PngShape;

constexpr double kTargetMb = 2.5 * 1024;

struct Picture {
  const char* name;
  PngShape shape;
};

const Picture kPictures[] = {
    {"grey16", {17000, 17588, PngColour::grey, 16}},
    {"rgba16", {17000, 17300, PngColour::rgba, 16}},
    {"rgb8", {17000, 17588, PngColour::rgb, 8}},
    {"mono1", {17000, 17000, PngColour::grey, 1}},
};

int runOne(const QStringList& args) {
  const QString op = args.value(0);
  if (op == u"make") {
    for (const Picture& p : kPictures) {
      if (args.value(1) == QLatin1String(p.name)) return deskui_testing::writeStreamedPngFile(p.shape, args.value(2)) ? 0 : 1;
    }
    return 2;
  }
  const QString in = args.value(1);
  const QString out = args.value(2);
  if (op == u"decode") return it::decodeImageFile(in).isNull() ? 1 : 0;
  if (op == u"preview") return it::loadCheckedThumbnail(in, 1024).isNull() ? 1 : 0;
  if (op == u"watermark") {
    return it::ImageWatermarkService::instance()
                   .addTextWatermarkNow({.inputPath = in, .text = QStringLiteral("Corvane"), .outputPath = out}, nullptr)
                   .success
               ? 0
               : 1;
  }
  if (op == u"effects") {
    return it::ImageEffectService::instance().applyEffectsNow({.inputPath = in, .outputPath = out, .brightness = 10}).success
               ? 0
               : 1;
  }
  if (op == u"qr") {
    // No code in the picture: a decode that finds none is the run the tool makes.
    const auto result = it::ImageQRCodeService::instance().decodeFileNow(in);
    return result.success || result.errorMessage == QStringLiteral("未识别到二维码内容") ? 0 : 1;
  }
  if (op == u"pdf") {
    const QStringList inputs = args.mid(2);
    const auto made = core::async::blockingWait(dt::PdfService::instance().imagesToPdf(true, inputs, in, dt::PdfImagePageSize::a4),
                                                 std::chrono::minutes(30));
    return made.success ? 0 : 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && QByteArray(argv[1]) == "--op") {
    QGuiApplication app(argc, argv);
    QStringList args;
    for (int i = 2; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    return runOne(args);
  }
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString self = QCoreApplication::applicationFilePath();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::printf("peak resident memory per picture tool at the pixel cap, one fresh process each (target %.0f MB)\n", kTargetMb);
  std::printf("%-10s %-10s %8s %10s  %s\n", "tool", "picture", "exit", "peak MB", "");
  int over = 0;
  const auto report = [&](const char* tool, const char* picture, const corvane_bench::Measured& m) {
    const bool fits = m.peakMb <= kTargetMb;
    over += fits ? 0 : 1;
    std::printf("%-10s %-10s %8d %10.0f  %s\n", tool, picture, m.exitCode, m.peakMb, fits ? "" : "OVER");
    std::fflush(stdout);
  };
  for (const Picture& p : kPictures) {
    const QString path = dir.filePath(QString::fromLatin1(p.name) + ".png");
    if (corvane_bench::runMeasured({self, "--op", "make", p.name, path}).exitCode != 0) {
      std::fprintf(stderr, "cannot make %s\n", p.name);
      return 2;
    }
    const QString out = dir.filePath(QStringLiteral("out.png"));
    const bool bomb = p.shape.depth == 1;
    for (const char* tool : bomb ? std::initializer_list<const char*>{"qr", "preview"}
                                 : std::initializer_list<const char*>{"decode", "preview", "watermark", "effects", "qr"}) {
      report(tool, p.name, corvane_bench::runMeasured({self, "--op", tool, path, out}));
      QFile::remove(out);
    }
  }
  // Four 16-bit grey pictures into one PDF.
  const QString grey = dir.filePath("grey16.png");
  QStringList pdf{self, "--op", "pdf", dir.filePath("out.pdf")};
  for (int i = 0; i < 4; ++i) {
    const QString copy = dir.filePath(QStringLiteral("grey16_%1.png").arg(i));
    QFile::copy(grey, copy);
    pdf.append(copy);
  }
  report("pdf x4", "grey16", corvane_bench::runMeasured(pdf));
  return over == 0 ? 0 : 1;
}

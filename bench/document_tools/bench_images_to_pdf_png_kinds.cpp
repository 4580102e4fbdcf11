// Images to PDF on valid PNGs of every colour type and depth at 6000 × 6000, and on 8-bit grey
// ones of 10000², 16000² and 20000 × 14999 (the largest within the pixel cap): the look a page
// takes when one is added (a thumbnail of the whole decode for all but 8-bit RGB) and the PDF
// made of it, one run each, with the peak resident memory of the process so far. Every one is taken.
#include "features/tools/document/services/pdf_engine.h"
#include "features/tools/document/services/pdf_service.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"
#include "testing/streamed_png.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using deskui_testing::PngColour;
using deskui_testing::PngShape;
namespace document_tools = features::document_tools;

namespace {

// The process's peak so far: it only grows, so a run shows where it passed the ones before.
double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  QList<PngShape> shapes;
  for (const auto& [colour, depth] : {std::pair{PngColour::grey, 1}, {PngColour::grey, 8}, {PngColour::grey, 16},
                                      {PngColour::greyAlpha, 8}, {PngColour::greyAlpha, 16}, {PngColour::palette, 1},
                                      {PngColour::palette, 8}, {PngColour::rgb, 8}, {PngColour::rgb, 16},
                                      {PngColour::rgba, 8}, {PngColour::rgba, 16}}) {
    shapes.append({6000, 6000, colour, depth});
  }
  for (const auto& [w, h] : {std::pair{10000, 10000}, {16000, 16000}, {20000, 14999}}) {
    shapes.append({w, h, PngColour::grey, 8});
  }
  int refused = 0;
  for (const PngShape& shape : shapes) {
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    const QString output = dir.filePath(QStringLiteral("picture.pdf"));
    if (!deskui_testing::writeStreamedPngFile(shape, picture)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(picture));
      return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const auto look = document_tools::pdf_engine::inspectPdfImage(picture, 96);
    const qint64 looked = timer.restart();
    const auto made = document_tools::testing::await(document_tools::PdfService::instance().imagesToPdf(
        true, {picture}, output, document_tools::PdfImagePageSize::a4));
    const qint64 written = timer.elapsed();
    const bool taken = !look.problem && made.success;
    refused += taken ? 0 : 1;
    std::printf("png %5d x %5d colour %d depth %2d: look %6lld ms, pdf %6lld ms, peak %7.1f MB, %s\n", shape.width,
                shape.height, int(shape.colour), shape.depth, looked, written,
                peakResidentMegabytes(), taken ? "taken" : "REFUSED");
    QFile::remove(picture);
    QFile::remove(output);
  }
  return refused == 0 ? 0 : 1;
}

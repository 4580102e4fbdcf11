// PDFs come from anywhere: whatever a file holds, the local engine counts its pages or names it
// damaged or locked; what it writes from a readable one (a page taken out, pages turned, the file
// merged with another) reads again with the pages it should have; rendering gives one entry per
// page; and a picture of any content becomes a one-page PDF or a plain "not an image" failure.

#include "features/tools/document/services/pdf_engine.h"

#include "core/file/local_failure.h"
#include "testing/fuzz_formats.h"
#include "testing/fuzz_harness.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

using pdf_engine::PdfDocumentError;
using pdf_engine::PdfEngineInstance;

const std::vector<std::string> kPdfTokens{
    "%PDF-1.7\n", " 0 obj\n", "endobj\n", "stream\n", "\nendstream", "xref\n", "trailer\n", "startxref\n", "%%EOF",
    "<<", ">>", "[", "]", " 0 R", "/Type", "/Pages", "/Page", "/Kids", "/Count", "/Parent", "/MediaBox", "/Rotate",
    "/Root", "/Size", "/Length", "/Filter", "/FlateDecode", "/ObjStm", "/XRef", "/Encrypt", "/Prev", "/Contents",
    "/Resources", "/Annots", "/Linearized", "null", "true", "(", ")", "<", ">", "-1", "2147483648", "1e308"};

void writeInput(const QString& path, std::string_view input) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(input.data(), static_cast<qint64>(input.size()));
}

// Reading again what the engine wrote: a file it wrote must always open.
int writtenPages(const QByteArray& written) {
  PdfEngineInstance engine;
  return engine.pageCount(written, QStringLiteral("written.pdf"));
}

TEST(PdfEngineFuzz, AnyFileCountsWritesAndRendersOrIsNamedUnreadable) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("input.pdf"));
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{.name = "pdf",
                                   .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "pdf",
                                   .dictionary = kPdfTokens,
                                   .maxSize = 16 * 1024,
                                   .structure = corvane_testing::mutatePdfStructure},
      [&](std::string_view input) {
        const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
        int pages = 0;
        try {
          PdfEngineInstance engine;
          pages = engine.pageCount(bytes, path);
          EXPECT_GE(pages, 0);
          corvane_testing::fuzzFeature("pages", static_cast<std::uint64_t>(pages));
          if (pages > 0) {
            const QByteArray last = engine.extractPages(bytes, {pages - 1, 0}, path);
            EXPECT_EQ(writtenPages(last), 2);
            const QByteArray turned = engine.rotatePages(bytes, {{0, 90}, {pages - 1, -270}}, path);
            EXPECT_EQ(writtenPages(turned), pages);
            // As a merge does: the pages taken from each input, then put together.
            const QByteArray merged = engine.merge({last, turned});
            EXPECT_EQ(writtenPages(merged), 2 + pages);
          }
        } catch (const PdfDocumentError& e) {
          EXPECT_EQ(e.path(), path);
          corvane_testing::fuzzFeature(e.kind() == PdfDocumentError::Kind::encrypted ? "encrypted" : "damaged");
          return;
        }
        if (pages == 0 || pages > 6) return;
        writeInput(path, input);
        QList<QByteArray> rendered;
        int opened = -1;
        pdf_engine::RenderEvents events;
        events.opened = [&](int count) { opened = count; };
        try {
          pdf_engine::renderAllPages(path, 24, events, rendered);
          EXPECT_EQ(rendered.size(), opened);
        } catch (const std::exception& e) {
          corvane_testing::fuzzFeature("render refused");
        }
      });
}

TEST(PdfEngineFuzz, AnyPictureBecomesOnePageOrIsRefusedWithItsCause) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("picture.jpg"));
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{.name = "images_to_pdf",
                                   .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "images",
                                   .dictionary = {"\xFF\xC0", "\xFF\xC2", "\xFF\xDA", "\xFF\xE1", "\xFF\xD9", "IHDR"},
                                   .maxSize = 16 * 1024,
                                   .structure = corvane_testing::mutateImageStructure},
      [&](std::string_view input) {
        writeInput(path, input);
        try {
          const QByteArray pdf = pdf_engine::imagesToPdf({path}, pdfImagePageSizePoints(PdfImagePageSize::a5), true);
          EXPECT_EQ(writtenPages(pdf), 1);
          corvane_testing::fuzzFeature("made");
        } catch (const core::file::LocalFileError& e) {
          // A header may claim more pixels than are embedded: refused as too large, never decoded.
          // Bytes that end before their picture are refused as cut short.
          using core::file::LocalFailureCause;
          const bool tooLarge = e.cause() == LocalFailureCause::tooLarge;
          const bool cut = e.cause() == LocalFailureCause::pictureIncomplete;
          EXPECT_TRUE(tooLarge || cut || e.cause() == LocalFailureCause::notAnExpectedFile);
          corvane_testing::fuzzFeature(tooLarge ? "too large" : cut ? "cut short" : "not an image");
        }
      });
}

}  // namespace
}  // namespace features::document_tools

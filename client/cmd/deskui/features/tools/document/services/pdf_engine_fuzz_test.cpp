// PDFs come from anywhere: whatever a file holds, the local engine counts its pages or names it
// damaged, locked or refused by its reader; what it writes from a readable one (a page taken out,
// pages turned, the file merged with another) reads again with the pages it said it wrote;
// rendering gives one entry per page; and a picture of any content becomes a one-page PDF or a
// plain "not an image" failure.

#include "features/tools/document/services/pdf_engine.h"
#include "features/tools/document/services/pdf_service.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"

#include "core/file/local_failure.h"
#include "testing/fuzz_formats.h"
#include "testing/fuzz_harness.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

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

// A refusal names the file it came from; a kind of refusal is a feature of the run.
void refused(const PdfResult& r, const QString& path) {
  ASSERT_FALSE(r.success);
  ASSERT_TRUE(r.problem) << r.error.value_or(QString()).toStdString();
  EXPECT_EQ(r.problem->path, path);
  corvane_testing::fuzzFeature(r.problem->kind == PdfProblem::Kind::encrypted       ? "encrypted"
                               : r.problem->kind == PdfProblem::Kind::readerRefused ? "reader refused"
                                                                                    : "damaged");
}

TEST(PdfEngineFuzz, AnyFileCountsWritesAndRendersOrIsNamedUnreadable) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("input.pdf"));
  PdfService& engine = PdfService::instance();
  int run = 0;
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{.name = "pdf",
                                   .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "pdf",
                                   .dictionary = kPdfTokens,
                                   .maxSize = 16 * 1024,
                                   .structure = corvane_testing::mutatePdfStructure},
      [&](std::string_view input) {
        writeInput(path, input);
        const PdfResult info = testing::await(engine.getInfo(path));
        if (!info.success) {
          refused(info, path);
          return;
        }
        const qint64 pages = info.pageCount.value_or(-1);
        EXPECT_GE(pages, 0);
        corvane_testing::fuzzFeature("pages", static_cast<std::uint64_t>(pages));
        if (pages > 0) {
          // What each tool says it wrote is what another reader finds in the file.
          const QString out = dir.filePath(QStringLiteral("out-%1").arg(++run));
          const PdfResult extracted = testing::await(engine.extractPages(path, out + QStringLiteral("-e.pdf"), {1}));
          if (extracted.success) EXPECT_EQ(testing::qpdfJsonPageDictionaries(*extracted.outputPath), extracted.pageCount);
          const PdfResult turned = testing::await(engine.rotatePages(90, path, out + QStringLiteral("-r.pdf")));
          if (turned.success) EXPECT_EQ(testing::qpdfJsonPageDictionaries(*turned.outputPath), turned.pageCount);
          const PdfResult merged = testing::await(engine.mergeInputs({{path, {}}, {path, {}}}, {}, out + QStringLiteral("-m.pdf")));
          if (merged.success) EXPECT_EQ(testing::qpdfJsonPageDictionaries(*merged.outputPath), merged.pageCount);
          for (const PdfResult* r : {&extracted, &turned, &merged}) {
            if (r->success) {
              QFile::remove(*r->outputPath);
            } else if (r->problem) {
              EXPECT_EQ(r->problem->path.isEmpty(), false);
            }
          }
        }
        if (pages == 0 || pages > 6) return;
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
          const QString written = dir.filePath(QStringLiteral("picture.pdf"));
          QFile file(written);
          ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
          file.write(pdf);
          file.close();
          EXPECT_EQ(testing::qpdfJsonPageDictionaries(written), 1);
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

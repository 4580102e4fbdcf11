// Pages of a PDF as the PDF reader renders them for App: counted as the page tree's leaves (never
// the count a file claims), each leaf at its place, a leaf that is no page named, as the page tools
// count and name them; a file that shrinks under the reader refused at once; a killed reader's page
// named and the next one drawn by another reader; and a reader that answers what it likes refused,
// its waits ending at the budget.

#include "features/tools/document/services/pdf_render.h"

#include "features/tools/document/services/pdf_service.h"

#include "core/file/local_failure.h"
#include "core/reader/outside_reader.h"
#include "core/reader/pdf_wire.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"
#include "testing/hostile_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace features::document_tools {
namespace {

using core::reader::Frame;
using core::reader::FrameType;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;
using core::reader::ReaderKind;
using core::reader::ReaderPool;
using core::reader::hostile::Script;
using pdf_render::PdfPageError;
using pdf_render::PdfPages;
namespace pdf_wire = core::reader::pdf_wire;
using namespace std::chrono_literals;

const QString kNotAPage = QStringLiteral("此页无法读取");

// A PDF of these objects (object 1 first), with its cross-reference table.
QByteArray pdfOf(const QList<QByteArray>& objects) {
  QByteArray out = "%PDF-1.4\n";
  QList<qint64> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    offsets.append(out.size());
    out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qint64 xref = out.size();
  out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const qint64 at : offsets) out += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

// A page under parent whose contents (object contents) show its mark.
QByteArray page(int parent, int contents) {
  return "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /MediaBox [0 0 595.28 841.89] /Contents " +
         QByteArray::number(contents) + " 0 R >>";
}
// The contents that show n as testing::binaryMark reads it, along a top edge of `top` points (an
// A4 page's by default).
QByteArray mark(int n, qint64 top = 841) {
  QByteArray content = "0 g\n";
  for (int bit = 0; bit < 16; ++bit) {
    if ((n >> bit) & 1) content += QByteArray::number(bit * 37) + " " + QByteArray::number(top - 51) + " 37 51 re f\n";
  }
  return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
}
// Objects 3 to 6: two pages marked first and second under the root (object 2), then anything.
QList<QByteArray> twoPagesAnd(const QByteArray& rootKids, int claimed, QList<QByteArray> more = {}) {
  QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [" + rootKids + "] /Count " + QByteArray::number(claimed) + " >>",
                            page(2, 4), mark(1), page(2, 6), mark(3)};
  objects.append(more);
  return objects;
}

// qpdf's own list of the pages (its JSON), or -1.
int qpdfJsonPages(const QString& path) {
  QProcess qpdf;
  qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=pages"), path});
  if (!qpdf.waitForFinished(60000)) return -1;
  const QJsonDocument json = QJsonDocument::fromJson(qpdf.readAllStandardOutput());
  return json.isObject() ? int(json.object().value(QStringLiteral("pages")).toArray().size()) : -1;
}

// What a preview shows of each page: its mark, or its word.
QStringList shown(PdfPages& pages) {
  QStringList out;
  for (int n = 1; n <= pages.count(); ++n) {
    try {
      out << QString::number(testing::binaryMark(pages.render(n, 150, 300)));
    } catch (const PdfPageError& error) {
      out << error.word();
    }
  }
  return out;
}

class PdfRenderTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  QTemporaryDir dir;
};

// The 334-byte file of one page that claims 999,999 has one page; a tree whose nodes claim other
// counts has the pages it holds, in their order; and a leaf that is no page keeps its place with
// its word, so that the pages after it keep their numbers.
TEST_F(PdfRenderTest, ThePageCountIsTheTreesLeavesNeverTheCountAFileClaims) {
  const QString claimed = write(QStringLiteral("claimed.pdf"), pdfOf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                                      "<< /Type /Pages /Kids [3 0 R] /Count 999999 >>",
                                                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
  ASSERT_EQ(QFileInfo(claimed).size(), 334);
  {
    PdfPages pages(claimed);
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.count(), qpdfJsonPages(claimed));
    EXPECT_EQ(pages.render(1, 150).size(), QSize(150, 150));
  }
  // Nodes one below the other from object 7, past the deepest tree taken, a page at the bottom.
  QList<QByteArray> deep;
  for (int n = 7; n < 7 + 66; ++n) deep.append("<< /Type /Pages /Kids [" + QByteArray::number(n + 1) + " 0 R] /Count 1 >>");
  deep.append("<< /Type /Page /Parent 72 0 R /MediaBox [0 0 200 200] >>");
  const struct {
    const char* shape;
    QList<QByteArray> objects;
    QStringList shown;
  } cases[] = {
      {"a root that claims one of two", twoPagesAnd("3 0 R 5 0 R", 1), {"1", "3"}},
      {"nodes that claim other counts",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 7 >>", "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 9 0 R] /Count 0 >>",
        page(3, 6), mark(1), page(4, 8), mark(2), page(4, 10), mark(3)},
       {"1", "2", "3"}},
      {"a kid that is a string", twoPagesAnd("3 0 R (three) 5 0 R", 3), {"1", kNotAPage, "3"}},
      {"a kid that names no object", twoPagesAnd("3 0 R 99 0 R 5 0 R", 3), {"1", kNotAPage, "3"}},
      {"the root again", twoPagesAnd("3 0 R 2 0 R 5 0 R", 3), {"1", kNotAPage, "3"}},
      {"a page listed twice", twoPagesAnd("3 0 R 3 0 R 5 0 R", 3), {"1", kNotAPage, "3"}},
      {"a leaf of another type", twoPagesAnd("3 0 R 7 0 R 5 0 R", 3, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}),
       {"1", kNotAPage, "3"}},
      {"a tree deeper than any", twoPagesAnd("3 0 R 7 0 R 5 0 R", 3, deep), {"1", kNotAPage, "3"}},
  };
  for (const auto& c : cases) {
    const QString path = write(QStringLiteral("shape.pdf"), pdfOf(c.objects));
    PdfPages pages(path);
    const QStringList seen = shown(pages);
    EXPECT_EQ(seen, c.shown) << c.shape;
    // The page tools number the pages as the previews do: the same count, the same pages lost.
    const PdfResult info = testing::await(PdfService::instance().getInfo(path));
    QList<qint64> lost;
    for (qsizetype i = 0; i < seen.size(); ++i) {
      if (seen.at(i) == kNotAPage) lost.append(i + 1);
    }
    EXPECT_EQ(info.leafCount(), pages.count()) << c.shape;
    EXPECT_EQ(info.unreadablePages, lost) << c.shape;
  }
}

// A preview asks for a page's top rows: a page of any height, even one that claims 2^31 points,
// comes as its top at the rows asked, drawn as the whole page's top is.
TEST_F(PdfRenderTest, APageTallerThanTheRowsAskedShowsItsTop) {
  for (const qint64 height : {qint64(4000), qint64(1) << 31}) {
    const QString path = write(QStringLiteral("tall.pdf"),
                               pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 " + QByteArray::number(height) +
                                          "] /Contents 4 0 R >>",
                                      mark(41, height)}));
    PdfPages pages(path);
    const QImage top = pages.render(1, 150, 300);
    EXPECT_EQ(top.size(), QSize(150, 300)) << height;
    // Points that far up are a float's coarse steps: only the nearer page's cells read.
    if (height < 10000) EXPECT_EQ(testing::binaryMark(top), 41);
  }
}

// A PDF saved again while it opens: the reader reads less than the size App judged and says so at
// once, wherever the file was cut, rather than reading the missing end until its budget; and a
// page read after such a cut says so as well.
TEST_F(PdfRenderTest, AFileThatShrinksUnderTheReaderIsRefusedAtOnce) {
  const QString input = QDir(dir.path()).filePath(QStringLiteral("five.pdf"));
  for (const double kept : {0.4, 0.9, 0.999}) {
    testing::writeNumberedPdf(input, 5);
    const qint64 size = QFileInfo(input).size();
    const int descriptor = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::truncate(QFile::encodeName(input).constData(), off_t(double(size) * kept)), 0);
    PayloadWriter request;
    request.i64(size);
    // Far past what the refusal takes: a reader reading the missing end would be ended here.
    const auto session =
        ReaderPool::shared().open(ReaderKind::pdf, FrameType::pdfOpen, request.data(), {.budget = 60s}, descriptor);
    const Frame answer = session->next({.deadline = std::chrono::steady_clock::now() + 60s});
    ::close(descriptor);
    ASSERT_EQ(answer.header.type, FrameType::pdfRefused) << kept;
    PayloadReader in(answer.payload);
    EXPECT_EQ(pdf_wire::readRefusal(in).cause, pdf_wire::PdfRefusalCause::cutShort) << kept;
    session->finish(answer);
  }
  // Cut once the document opened: the page whose data is gone says so, and its reader ends.
  testing::writeNumberedPdf(input, 5);
  const int descriptor = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  PayloadWriter request;
  request.i64(QFileInfo(input).size());
  const auto session = ReaderPool::shared().open(ReaderKind::pdf, FrameType::pdfOpen, request.data(), {.budget = 60s}, descriptor);
  ASSERT_EQ(session->next({.deadline = std::chrono::steady_clock::now() + 60s}).header.type, FrameType::pdfOpened);
  ASSERT_EQ(::truncate(QFile::encodeName(input).constData(), off_t(QFileInfo(input).size() / 4)), 0);
  PayloadWriter ask;
  pdf_wire::writePageAsk(ask, {.index = 4, .width = 150, .maxPixels = 150 * 1000});
  session->send(FrameType::pdfPage, ask.data());
  const Frame page = session->next({.deadline = std::chrono::steady_clock::now() + 60s});
  ::close(descriptor);
  ASSERT_EQ(page.header.type, FrameType::pdfPageFailed);
  PayloadReader failure(page.payload);
  EXPECT_EQ(pdf_wire::readPageFailure(failure), pdf_wire::PageFailure::cutShort);
  EXPECT_THROW((void)session->next({.deadline = std::chrono::steady_clock::now() + 60s}), core::reader::ReaderRefused);
}

// The same through the previews as App opens them: a file cut after App judged its size, before
// the reader read it, is said to have changed while it was read, at once.
TEST_F(PdfRenderTest, APreviewOfAFileThatShrinksWhileItOpensSaysItChanged) {
  const QString input = QDir(dir.path()).filePath(QStringLiteral("five.pdf"));
  for (const double kept : {0.4, 0.9, 0.999}) {
    testing::writeNumberedPdf(input, 5);
    const testing::ShrinkWhenRead cut(input, qint64(double(QFileInfo(input).size()) * kept), 20s);
    try {
      PdfPages pages(input);
      ADD_FAILURE() << "a file cut while it opened was shown with " << pages.count() << " pages, keeping " << kept;
    } catch (const core::file::LocalFileError& error) {
      EXPECT_EQ(error.cause(), core::file::LocalFailureCause::changedDuringRead) << kept;
    }
    EXPECT_TRUE(cut.shrank()) << kept;
  }
}

// A file cut short after it opened: its pages say the file changed as it was read, not that they
// drew nothing or that their reader was interrupted.
TEST_F(PdfRenderTest, APageOfAFileCutShortUnderTheReaderSaysSo) {
  const QString input = QDir(dir.path()).filePath(QStringLiteral("five.pdf"));
  testing::writeNumberedPdf(input, 5);
  PdfPages pages(input);
  ASSERT_EQ(pages.count(), 5);
  ASSERT_EQ(::truncate(QFile::encodeName(input).constData(), off_t(QFileInfo(input).size() / 4)), 0);
  for (const int n : {5, 1}) {
    try {
      (void)pages.render(n, 150);
      ADD_FAILURE() << "a page of a file that changed was drawn: " << n;
    } catch (const PdfPageError& error) {
      EXPECT_EQ(error.word(), QStringLiteral("文件在读取时被改动")) << n;
    }
  }
}

// A reader killed under a document: the page asked of it says 读取中断, the next page is drawn by
// a new reader, and past three lost readers every later page says why it was given up.
TEST_F(PdfRenderTest, AKilledReadersPageSaysSoAndTheNextGoesToANewReader) {
  const QString input = QDir(dir.path()).filePath(QStringLiteral("marked.pdf"));
  testing::writeBinaryMarkedPdf(input, 8);
  PdfPages pages(input);
  ASSERT_EQ(pages.count(), 8);
  EXPECT_EQ(testing::binaryMark(pages.render(1, 150, 300)), 1);
  const auto killReader = [] {
    const std::vector<qint64> reading = ReaderPool::shared().readingPids(ReaderKind::pdf);
    ASSERT_EQ(reading.size(), 1u);
    ASSERT_EQ(::kill(pid_t(reading.front()), SIGKILL), 0);
  };
  QStringList words;
  const auto word = [&](int n) {
    try {
      (void)pages.render(n, 150, 300);
      words << QStringLiteral("drawn");
    } catch (const PdfPageError& error) {
      words << error.word();
    }
  };
  for (int n = 2; n <= 6; n += 2) {
    killReader();
    word(n);
    if (n < 6) EXPECT_EQ(testing::binaryMark(pages.render(n + 1, 150, 300)), n + 1);
  }
  word(8);
  EXPECT_EQ(words, (QStringList{QStringLiteral("读取中断"), QStringLiteral("读取中断"), QStringLiteral("读取中断"),
                                QStringLiteral("读取进程多次中断，其余页面未渲染")}));
}

// What a reader says of a page is taken only as the picture asked; a reader that lies broke the
// protocol, and one that stops answering is ended at its budget.
TEST_F(PdfRenderTest, APageIsTakenOnlyAsAskedFromAReaderThatAnswersWhatItLikes) {
  const deskui_testing::ScopedHostileReaders readers(ReaderKind::pdf, 1500ms);
  const QString input = QDir(dir.path()).filePath(QStringLiteral("any.pdf"));
  testing::writeNumberedPdf(input, 1);
  const auto opened = [] {
    PayloadWriter out;
    pdf_wire::writeOpened(out, 1);
    return out.take();
  };
  const auto rendered = [](qint64 height, qint64 offset) {
    PayloadWriter out;
    pdf_wire::writePagePixels(out, {.width = 150, .height = int(height), .bytesPerLine = 600, .offset = offset,
                                    .length = offset + 600 * height});
    return out.take();
  };
  const auto memory = [](qint64 size) { return Script::Memory{.size = size, .fill = 0x7f}; };
  const struct {
    const char* answer;
    Script script;
    std::optional<QString> word;
  } cases[] = {
      {"honest", Script().frame(FrameType::pdfOpened, opened()).await().frame(FrameType::pdfPageRendered, rendered(200, 0), memory(600 * 200)),
       std::nullopt},
      {"rows that start off their alignment",
       Script().frame(FrameType::pdfOpened, opened()).await().frame(FrameType::pdfPageRendered, rendered(200, 2), memory(600 * 200 + 2)),
       QStringLiteral("读取进程的回答无效")},
      {"more rows than asked",
       Script().frame(FrameType::pdfOpened, opened()).await().frame(FrameType::pdfPageRendered, rendered(400, 0), memory(600 * 400)),
       QStringLiteral("读取进程的回答无效")},
      {"memory that is not sealed",
       Script().frame(FrameType::pdfOpened, opened()).await().frame(FrameType::pdfPageRendered, rendered(200, 0),
                                                                   Script::Memory{.size = 600 * 200, .seals = 0, .fill = 0x7f}),
       QStringLiteral("读取进程的回答无效")},
      {"no answer to the page", Script().frame(FrameType::pdfOpened, opened()).await().hang(), QStringLiteral("读取超时")},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(readers.arm(c.script)) << c.answer;
    PdfPages pages(input);
    try {
      const QImage image = pages.render(1, 150, 300);
      EXPECT_FALSE(c.word) << c.answer;
      EXPECT_EQ(image.size(), QSize(150, 200)) << c.answer;
      EXPECT_EQ(image.pixelColor(10, 10), QColor(0x7f, 0x7f, 0x7f)) << c.answer;
    } catch (const PdfPageError& error) {
      EXPECT_EQ(std::optional<QString>(error.word()), c.word) << c.answer;
    }
  }
  // A reader that never answers the document is ended at the budget, and says so.
  ASSERT_TRUE(readers.arm(Script().hang()));
  try {
    PdfPages pages(input);
    ADD_FAILURE() << "a document no reader answered opened";
  } catch (const pdf_engine::PdfPlainError& error) {
    EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith(QStringLiteral("读取超时"))) << error.what();
  }
}

}  // namespace
}  // namespace features::document_tools


#include "features/tools/document/services/pdf_service.h"

#include "core/reader/outside_reader.h"
#include "features/tools/document/services/pdf_edit.h"
#include "features/tools/document/services/pdf_engine.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"
#include "testing/address_space.h"
#include "testing/hostile_reader.h"
#include "testing/pdf_inflate_bomb.h"
#include "testing/streamed_png.h"

#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace features::document_tools {
namespace {

using testing::await;
using testing::pageMarks;
using testing::pdfinfoPageSizes;
using testing::qpdfChecks;
using testing::qpdfPageCount;
using testing::writeImage;
using testing::writeNumberedPdf;

class PdfServiceTest : public ::testing::Test {
 protected:
  QString pdf(const QString& name, int pages) {
    const QString path = dir.filePath(name);
    writeNumberedPdf(path, pages);
    return path;
  }
  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  PdfService& engine = PdfService::instance();
};

TEST(PageRangeParse, ReadsTheLenientGrammar) {
  using R = QList<PageRange>;
  const std::vector<std::pair<QString, R>> cases{
      {"1,3-5", R{{1, 1}, {3, 5}}},
      {" 2 - 4 , 7 ", R{{2, 4}, {7, 7}}},
      {"5-3", R{{5, 3}}},
      {"1-2-3,-3,3-,a,,", R{}},
      {"", R{}},
      {",", R{}},
      {QString::fromUtf8("1，2"), R{}},
      {"+4", R{{4, 4}}},
      {"0", R{{0, 0}}},
      {"99999999999999999999", R{}},
      {"2,2", R{{2, 2}, {2, 2}}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(PageRange::parse(text), expected) << text.toStdString();
  }
}

TEST(ResolvePageIndices, SortsDeduplicatesAndClipsToTheDocument) {
  using R = QList<PageRange>;
  const std::vector<std::tuple<R, qint64, QList<int>>> cases{
      {R{}, 5, {0, 1, 2, 3, 4}},
      {R{{5, 3}, {1, 1}}, 5, {0, 2, 3, 4}},
      {R{{4, 9}}, 5, {3, 4}},
      {R{{0, 0}, {7, 8}}, 5, {}},
      {R{{2, 2}, {2, 2}}, 5, {1}},
      {R{{1, 1000000000}}, 5, {0, 1, 2, 3, 4}},
      {R{{1, 9000000000000000000}}, 3, {0, 1, 2}},
      {R{}, 0, {}},
  };
  for (const auto& [ranges, count, expected] : cases) {
    EXPECT_EQ(PdfService::resolvePageIndices(ranges, count), expected);
  }
}

TEST_F(PdfServiceTest, GetInfoCountsPagesAndReportsWhatIsNotAPdf) {
  const QString five = pdf("five.pdf", 5);
  const PdfResult info = await(engine.getInfo(five));
  ASSERT_TRUE(info.success);
  EXPECT_EQ(info.pageCount, 5);
  EXPECT_EQ(info.fileSize, QFileInfo(five).size());

  QFile text(path("notes.pdf"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("plain text, not a PDF");
  text.close();
  const PdfResult bad = await(engine.getInfo(text.fileName()));
  EXPECT_FALSE(bad.success);
  EXPECT_TRUE(bad.error->startsWith(QString::fromUtf8("读取 PDF 失败: ")));
  EXPECT_FALSE(await(engine.getInfo(path("missing.pdf"))).success);
}

TEST_F(PdfServiceTest, MergeTakesRangesInDocumentOrderThenWholeFiles) {
  const QString a = pdf("a.pdf", 4);
  const QString b = pdf("b.pdf", 2);
  QList<std::pair<qint64, qint64>> progress;
  const PdfResult r = await(engine.mergeInputs({{a, PageRange::parse("3-1")}, {b, {}}, {a, PageRange::parse("4,2,4")}},
                                               [&](qint64 d, qint64 t) { progress.append({d, t}); }, path("out/merged.pdf")));
  ASSERT_TRUE(r.success) << r.error.value_or(QString()).toStdString();
  EXPECT_EQ(r.pageCount, 3 + 2 + 2);
  EXPECT_EQ(*r.outputPath, path("out/merged.pdf"));
  EXPECT_EQ(r.fileSize, QFileInfo(*r.outputPath).size());
  EXPECT_TRUE(qpdfChecks(*r.outputPath));
  EXPECT_EQ(qpdfPageCount(*r.outputPath), 7);
  EXPECT_EQ(pageMarks(*r.outputPath), (QList<int>{1, 2, 3, 1, 2, 2, 4}));
  EXPECT_EQ(progress, (QList<std::pair<qint64, qint64>>{{1, 3}, {2, 3}, {3, 3}}));

  // The same name again is never overwritten.
  const PdfResult again = await(engine.mergeInputs({{b, {}}}, {}, path("out/merged.pdf")));
  ASSERT_TRUE(again.success);
  EXPECT_EQ(*again.outputPath, path("out/merged_1.pdf"));
  EXPECT_EQ(qpdfPageCount(path("out/merged.pdf")), 7);

  // One file three times over: three copies of its pages, each file read on its own.
  const PdfResult thrice = await(engine.mergeInputs({{b, {}}, {b, {}}, {b, {}}}, {}, path("out/thrice.pdf")));
  ASSERT_TRUE(thrice.success) << thrice.error.value_or(QString()).toStdString();
  EXPECT_EQ(thrice.pageCount, 6);
  EXPECT_TRUE(qpdfChecks(*thrice.outputPath));
  EXPECT_EQ(pageMarks(*thrice.outputPath), (QList<int>{1, 2, 1, 2, 1, 2}));
}

TEST_F(PdfServiceTest, MergeFailuresWriteNothing) {
  const QString a = pdf("a.pdf", 3);
  const PdfResult beyond = await(engine.mergeInputs({{a, {}}, {a, PageRange::parse("5-9")}}, {}, path("m.pdf")));
  EXPECT_FALSE(beyond.success);
  EXPECT_EQ(*beyond.error, QString::fromUtf8("合并 PDF 失败: Invalid argument(s): a.pdf 没有有效的页面范围"));
  EXPECT_FALSE(QFile::exists(path("m.pdf")));

  EXPECT_EQ(*await(engine.mergeInputs({}, {}, path("m.pdf"))).error, QString::fromUtf8("没有要合并的文件"));
  const PdfResult unreadable = await(engine.mergeInputs({{a, {}}, {path("gone.pdf"), {}}}, {}, path("m.pdf")));
  EXPECT_TRUE(unreadable.error->startsWith(QString::fromUtf8("合并 PDF 失败: ")));
  EXPECT_FALSE(QFile::exists(path("m.pdf")));
}

TEST_F(PdfServiceTest, SplitByPageCountWritesPartsAndReportsProgress) {
  const QString input = pdf("base.pdf", 7);
  QList<std::pair<qint64, qint64>> progress;
  const PdfResult r = await(engine.split(input, PdfSplitMode::byPageCount,
                                         [&](qint64 d, qint64 t) { progress.append({d, t}); }, path("parts"), 3, std::nullopt));
  ASSERT_TRUE(r.success);
  EXPECT_EQ(r.pageCount, 3);
  EXPECT_FALSE(r.hasWarnings());
  const QStringList expected{path("parts/base_part_1.pdf"), path("parts/base_part_2.pdf"), path("parts/base_part_3.pdf")};
  EXPECT_EQ(*r.outputFiles, expected);
  EXPECT_EQ(pageMarks(expected[0]), (QList<int>{1, 2, 3}));
  EXPECT_EQ(pageMarks(expected[2]), (QList<int>{7}));
  for (const auto& f : expected) {
    EXPECT_TRUE(qpdfChecks(f));
  }
  EXPECT_EQ(progress, (QList<std::pair<qint64, qint64>>{{3, 7}, {6, 7}, {7, 7}}));

  EXPECT_EQ(*await(engine.split(input, PdfSplitMode::byPageCount, {}, path("zero"), 0, std::nullopt)).error,
            QString::fromUtf8("每份页数必须大于 0"));
  EXPECT_FALSE(QDir(path("zero")).exists());
  // A huge count is one part, not an overflow.
  const PdfResult one = await(engine.split(input, PdfSplitMode::byPageCount, {}, path("one"), 9000000000000000000, std::nullopt));
  EXPECT_EQ(one.outputFiles->size(), 1);
}

TEST_F(PdfServiceTest, SplitEveryPageIgnoresPagesPerFileAndNeverOverwrites) {
  const QString input = pdf("base.pdf", 2);
  QDir().mkpath(path("pages"));
  QFile existing(path("pages/base_page_1.pdf"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep");
  existing.close();
  const PdfResult r = await(engine.split(input, PdfSplitMode::everyPage, {}, path("pages"), 0, std::nullopt));
  ASSERT_TRUE(r.success);
  EXPECT_EQ(*r.outputFiles, (QStringList{path("pages/base_page_1_1.pdf"), path("pages/base_page_2.pdf")}));
  QFile kept(existing.fileName());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("keep"));
}

TEST_F(PdfServiceTest, SplitByRangeNamesFilesByRangeAndWarnsOfSkippedPages) {
  const QString input = pdf("base.pdf", 5);
  QList<std::pair<qint64, qint64>> progress;
  const PdfResult r = await(engine.split(input, PdfSplitMode::byRange, [&](qint64 d, qint64 t) { progress.append({d, t}); },
                                         path("r"), 1, QList<PageRange>{{2, 4}, {6, 9}, {5, 3}, {4, 7}}));
  ASSERT_TRUE(r.success);
  EXPECT_EQ(*r.outputFiles, (QStringList{path("r/base_2-4.pdf"), path("r/base_5-3.pdf"), path("r/base_4-7.pdf")}));
  EXPECT_EQ(pageMarks(path("r/base_5-3.pdf")), (QList<int>{3, 4, 5}));
  EXPECT_EQ(pageMarks(path("r/base_4-7.pdf")), (QList<int>{4, 5}));
  EXPECT_EQ(r.warnings, (QStringList{QString::fromUtf8("范围 6-9 没有有效页面"), QString::fromUtf8("范围 4-7 跳过无效页面：6, 7")}));
  EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>{4, 4}));

  // A range far beyond the document walks only its pages and keeps its warning short.
  const PdfResult huge = await(engine.split(input, PdfSplitMode::byRange, {}, path("h"), 1,
                                            QList<PageRange>{{4, 9000000000000000000}}));
  ASSERT_TRUE(huge.success);
  EXPECT_EQ(pageMarks(huge.outputFiles->first()), (QList<int>{4, 5}));
  EXPECT_EQ(huge.warnings.first(), QString::fromUtf8("范围 4-9000000000000000000 跳过无效页面：6, 7, 8, …, 9000000000000000000"));

  EXPECT_EQ(*await(engine.split(input, PdfSplitMode::byRange, {}, path("empty"), 1, QList<PageRange>{})).error,
            QString::fromUtf8("未指定页面范围"));
  EXPECT_TRUE(QDir(path("empty")).exists());
  const PdfResult none = await(engine.split(input, PdfSplitMode::byRange, {}, path("n"), 1, QList<PageRange>{{8, 9}}));
  EXPECT_EQ(*none.error, QString::fromUtf8("没有成功拆分任何页面：范围 8-9 没有有效页面"));
}

// Parts are written several at a time off the Qt thread; each still reports its progress, in
// order, and is listed in the order written, with its own pages.
TEST_F(PdfServiceTest, SplitOfManyPartsReportsEveryPartInOrder) {
  const QString input = pdf("long.pdf", 40);
  QList<std::pair<qint64, qint64>> progress;
  const auto track = [&progress](qint64 d, qint64 t) { progress.append({d, t}); };
  const auto steps = [](qint64 n) {
    QList<std::pair<qint64, qint64>> out;
    for (qint64 i = 1; i <= n; ++i) {
      out.append({i, n});
    }
    return out;
  };

  const PdfResult pages = await(engine.split(input, PdfSplitMode::everyPage, track, path("pages"), 1, std::nullopt));
  ASSERT_TRUE(pages.success);
  ASSERT_EQ(pages.outputFiles->size(), 40);
  EXPECT_EQ(pages.outputFiles->at(16), path("pages/long_page_17.pdf"));
  EXPECT_EQ(pages.outputFiles->last(), path("pages/long_page_40.pdf"));
  EXPECT_EQ(progress, steps(40));

  // Sixteen single pages, then four of them again in reverse: the marks tell pages 1 to 16 apart.
  QList<PageRange> ranges;
  for (qint64 n = 1; n <= 16; ++n) {
    ranges.append({n, n});
  }
  for (qint64 n = 4; n >= 1; --n) {
    ranges.append({n, n});
  }
  progress.clear();
  const PdfResult again = await(engine.split(input, PdfSplitMode::byRange, track, path("again"), 1, ranges));
  ASSERT_TRUE(again.success);
  EXPECT_FALSE(again.hasWarnings());
  ASSERT_EQ(again.outputFiles->size(), 20);
  EXPECT_EQ(again.outputFiles->at(16), path("again/long_4-4_1.pdf"));
  QList<int> marks;
  for (const QString& file : again.outputFiles->mid(14)) {
    marks.append(pageMarks(file));
  }
  EXPECT_EQ(marks, (QList<int>{15, 16, 4, 3, 2, 1}));
  EXPECT_EQ(progress, steps(20));
}

TEST_F(PdfServiceTest, SplitOfAFileWithoutPagesCreatesNoFolder) {
  QFile notPdf(path("x.pdf"));
  ASSERT_TRUE(notPdf.open(QIODevice::WriteOnly));
  notPdf.write("nope");
  notPdf.close();
  const PdfResult r = await(engine.split(notPdf.fileName(), PdfSplitMode::everyPage, {}, path("out"), 1, std::nullopt));
  EXPECT_TRUE(r.error->startsWith(QString::fromUtf8("拆分 PDF 失败: ")));
  EXPECT_FALSE(QDir(path("out")).exists());
}

TEST_F(PdfServiceTest, ExtractKeepsOrderAndRepeatsAndWarnsOfInvalidNumbers) {
  const QString input = pdf("five.pdf", 5);
  const PdfResult r = await(engine.extractPages(input, path("picked.pdf"), {3, 1, 3, 9}));
  ASSERT_TRUE(r.success) << r.error.value_or(QString()).toStdString();
  EXPECT_EQ(r.pageCount, 3);
  EXPECT_EQ(r.warnings, QStringList{QString::fromUtf8("忽略无效页码：9")});
  EXPECT_EQ(r.fileSize, QFileInfo(path("picked.pdf")).size());
  EXPECT_TRUE(qpdfChecks(path("picked.pdf")));
  EXPECT_EQ(qpdfPageCount(path("picked.pdf")), 3);
  EXPECT_EQ(pageMarks(path("picked.pdf")), (QList<int>{3, 1, 3}));

  EXPECT_EQ(*await(engine.extractPages(input, path("none.pdf"), {0, 6})).error, QString::fromUtf8("没有有效的页码可提取"));
  EXPECT_FALSE(QFile::exists(path("none.pdf")));
}

TEST_F(PdfServiceTest, RotateTurnsEveryPage) {
  const QString input = pdf("four.pdf", 4);
  const PdfResult r = await(engine.rotatePages(90, input, path("turned.pdf")));
  ASSERT_TRUE(r.success);
  EXPECT_EQ(r.pageCount, 4);
  EXPECT_TRUE(qpdfChecks(path("turned.pdf")));
  EXPECT_EQ(testing::pdfinfoRotations(path("turned.pdf")), (QList<int>{90, 90, 90, 90}));
  EXPECT_TRUE(await(engine.rotatePages(45, input, path("odd.pdf"))).error->startsWith(QString::fromUtf8("旋转页面失败: ")));
  EXPECT_FALSE(QFile::exists(path("odd.pdf")));
}

QString contentStreams(const QString& pdfPath) {
  QProcess p;
  p.start(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdfPath, QStringLiteral("-")});
  p.waitForFinished(60000);
  return QString::fromLatin1(p.readAllStandardOutput());
}

TEST_F(PdfServiceTest, ImagesToPdfPlacesEachImageInsideTwentyPointMargins) {
  writeImage(path("square.png"), 100, 100, "PNG");
  writeImage(path("photo.jpg"), 300, 200, "JPEG");
  const PdfResult centred = await(engine.imagesToPdf(true, {path("square.png")}, path("a4.pdf"), PdfImagePageSize::a4));
  ASSERT_TRUE(centred.success) << centred.error.value_or(QString()).toStdString();
  EXPECT_EQ(centred.pageCount, 1);
  EXPECT_TRUE(qpdfChecks(path("a4.pdf")));
  EXPECT_EQ(pdfinfoPageSizes(path("a4.pdf")), QStringList{"595.276 x 841.89"});
  EXPECT_TRUE(contentStreams(path("a4.pdf")).contains("555.275591 0 0 555.275591 20 143.307087 cm"));

  const PdfResult corner = await(engine.imagesToPdf(false, {path("square.png")}, path("corner.pdf"), PdfImagePageSize::a4));
  ASSERT_TRUE(corner.success);
  EXPECT_TRUE(contentStreams(path("corner.pdf")).contains("555.275591 0 0 555.275591 20 266.614173 cm"));

  const PdfResult letter = await(engine.imagesToPdf(
      false, {path("square.png"), path("photo.jpg"), path("square.png")}, path("letter.pdf"), PdfImagePageSize::letter));
  ASSERT_TRUE(letter.success);
  EXPECT_EQ(letter.pageCount, 3);
  EXPECT_EQ(pdfinfoPageSizes(path("letter.pdf")), (QStringList{"612 x 792", "612 x 792", "612 x 792"}));
  // The JPEG goes in as it was encoded.
  EXPECT_TRUE(contentStreams(path("letter.pdf")).contains("/DCTDecode"));
}

// Each image is compressed into the document as it comes in: what a page shows must still be the
// image's own pixels, its transparency over the paper, and a grey JPEG stays grey.
TEST_F(PdfServiceTest, ImagesToPdfShowsEachImagesOwnPixels) {
  QImage halves(200, 100, QImage::Format_ARGB32);
  halves.fill(Qt::transparent);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      halves.setPixel(x, y, qRgba(200, 30, 40, 255));
    }
  }
  ASSERT_TRUE(halves.save(path("halves.png")));
  QImage grey(200, 100, QImage::Format_Grayscale8);
  grey.fill(QColor(64, 64, 64));
  ASSERT_TRUE(grey.save(path("grey.jpg"), "JPEG", 95));
  QImage green(200, 100, QImage::Format_RGB32);
  green.fill(QColor(30, 160, 90));
  ASSERT_TRUE(green.save(path("green.png")));

  const PdfResult r = await(engine.imagesToPdf(true, {path("halves.png"), path("grey.jpg"), path("green.png")},
                                               path("pixels.pdf"), PdfImagePageSize::a4));
  ASSERT_TRUE(r.success) << r.error.value_or(QString()).toStdString();
  EXPECT_TRUE(qpdfChecks(path("pixels.pdf")));
  const QList<QByteArray> pages = await(engine.renderAllPages(path("pixels.pdf"), {}, 595));
  ASSERT_EQ(pages.size(), 3);
  // At one pixel per point, a 2:1 image fills the width between the margins, centred: its left
  // quarter is near x 160, its right quarter near x 436, its middle row near y 421.
  const auto near = [](QColor got, QColor want) {
    return std::abs(got.red() - want.red()) <= 6 && std::abs(got.green() - want.green()) <= 6 &&
           std::abs(got.blue() - want.blue()) <= 6;
  };
  struct Expected {
    QColor left;
    QColor right;
  };
  const Expected expected[] = {{QColor(200, 30, 40), Qt::white}, {QColor(64, 64, 64), QColor(64, 64, 64)},
                               {QColor(30, 160, 90), QColor(30, 160, 90)}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QImage page = QImage::fromData(pages.at(i), "PNG");
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(near(page.pixelColor(160, 421), expected[i].left)) << page.pixelColor(160, 421).name().toStdString();
    EXPECT_TRUE(near(page.pixelColor(436, 421), expected[i].right)) << page.pixelColor(436, 421).name().toStdString();
    EXPECT_TRUE(near(page.pixelColor(300, 100), Qt::white));  // above the image
  }
}

// A grey PNG's transparency chunk is what libpng takes of it: one of the wrong length is dropped
// (the picture is grey, one sample a pixel) and one of the right length makes its grey clear.
TEST_F(PdfServiceTest, ImagesToPdfTakesAGreyPngsTransparencyAsLibpngReadsIt) {
  QImage grey(200, 100, QImage::Format_Grayscale8);
  grey.fill(64);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(grey.save(&buffer, "PNG"));
  ASSERT_EQ(png.mid(12, 4), "IHDR");
  const struct {
    const char* name;
    QByteArray trns;
    QColor shown;
  } cases[] = {
      {"wrong_length.png", QByteArray::fromHex("00400040"), QColor(64, 64, 64)},
      {"wrong_length_long.png", QByteArray(64, '\x40'), QColor(64, 64, 64)},
      {"clear_grey.png", QByteArray::fromHex("0040"), Qt::white},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(path(c.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png.left(33) + deskui_testing::streamed_png_detail::chunk("tRNS", c.trns) + png.mid(33));
    file.close();
    const QString output = path(QString::fromLatin1(c.name) + ".pdf");
    const PdfResult r = await(engine.imagesToPdf(true, {path(c.name)}, output, PdfImagePageSize::a4));
    ASSERT_TRUE(r.success) << r.error.value_or(QString()).toStdString();
    const QList<QByteArray> pages = await(engine.renderAllPages(output, {}, 595));
    ASSERT_EQ(pages.size(), 1);
    const QColor got = QImage::fromData(pages.at(0), "PNG").pixelColor(300, 421);
    EXPECT_LE(std::abs(got.red() - c.shown.red()) + std::abs(got.blue() - c.shown.blue()), 8) << got.name().toStdString();
  }
}

// The document goes into the output file piece by piece: a write that fails on the way is the
// output's failure (named by its path), never the document's, and leaves no file behind.
TEST_F(PdfServiceTest, AnOutputThatFillsUpOnTheWayIsNamedAndRemoved) {
  QImage noise(600, 400, QImage::Format_RGB32);
  quint32 seed = 7;
  for (int y = 0; y < noise.height(); ++y) {
    for (int x = 0; x < noise.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      noise.setPixel(x, y, seed >> 8);
    }
  }
  ASSERT_TRUE(noise.save(path("noise.png")));
  // The picture goes in as it is: the memory files its decode would share are files under the limit
  // too, while a full disk leaves memory alone.
  ASSERT_TRUE(noise.save(path("noise.jpg"), "JPEG", 100));
  ASSERT_TRUE(await(engine.imagesToPdf(true, {path("noise.png")}, path("noise.pdf"), PdfImagePageSize::a4)).success);
  const QString numbered = pdf("numbered.pdf", 2);
  ASSERT_GT(QFileInfo(path("noise.pdf")).size(), 256 * 1024);

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const PdfResult images = await(engine.imagesToPdf(true, {path("noise.jpg")}, path("images.pdf"), PdfImagePageSize::a4));
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  const QString mergedPath = path("merged.pdf");
  const PdfProblem full{.kind = PdfProblem::Kind::local, .path = mergedPath, .cause = core::file::LocalFailureCause::tooLarge};
#ifndef DESKUI_TESTING_SANITIZED
  // The merge is written by the PDF reader, which keeps a limit of App's only when it is the hard
  // one too (App lowers a soft one in its own tests): lowered for good, so in a child of its own.
  // The blocking steps the service runs on its worker (a child has no worker threads).
  EXPECT_TRUE(deskui_testing::withinAddressSpace(qint64(8) << 30, [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit hard{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &hard) != 0) return false;
    const core::reader::ScopedReaderSettings freshReaders(core::reader::ReaderPool::shared().settings());
    pdf_edit::PdfReaderEdit edit;
    for (const QString& input : {path("noise.pdf"), numbered}) {
      const pdf_edit::PdfPages pages = edit.open(input);
      QList<pdf_edit::PdfPageTake> all;
      for (qint64 n = 1; n <= pages.leaves; ++n) all.append({.pageNumber = n});
      edit.take(all);
    }
    try {
      (void)edit.write(mergedPath, 3);
    } catch (const core::file::LocalFileError& e) {
      return PdfProblem::of(std::current_exception()) == full && !QFile::exists(mergedPath) &&
             QDir(dir.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden).isEmpty();
    }
    return false;
  }));
#endif
  const std::pair<PdfResult, QString> cases[] = {{images, path("images.pdf")}};
  for (const auto& [result, output] : cases) {
    SCOPED_TRACE(output.toStdString());
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.problem, (PdfProblem{.kind = PdfProblem::Kind::local, .path = output,
                                          .cause = core::file::LocalFailureCause::tooLarge}));
    EXPECT_FALSE(QFile::exists(output));
  }
}

// A picture reader that died or was ended in the middle of a look or a run is neither damage nor
// size: the list shows the picture with that word, and the run names it, never in the reader's
// own English.
TEST_F(PdfServiceTest, APictureWhoseReaderEndedIsSaidToBeInterrupted) {
  writeImage(path("photo.png"), 40, 30, "PNG");
  writeImage(path("photo.jpg"), 40, 30, "JPEG");
  const deskui_testing::ScopedHostileReaders readers(core::reader::ReaderKind::picture, std::chrono::milliseconds(300));
  for (const auto& script : {core::reader::hostile::Script().exit(), core::reader::hostile::Script().hang()}) {
    for (const char* name : {"photo.png", "photo.jpg"}) {
      SCOPED_TRACE(name);
      const QString picture = path(QString::fromLatin1(name));
      ASSERT_TRUE(readers.arm(script));
      const pdf_engine::PdfImageInspection looked = pdf_engine::inspectPdfImage(picture, 96);
      EXPECT_TRUE(looked.thumbnail.isNull());
      EXPECT_EQ(looked.problem, (PdfProblem{.kind = PdfProblem::Kind::local, .path = picture,
                                            .cause = core::file::LocalFailureCause::readInterrupted}));
      ASSERT_TRUE(readers.arm(script));
      const PdfResult made = await(engine.imagesToPdf(true, {picture}, path("made.pdf"), PdfImagePageSize::a4));
      EXPECT_FALSE(made.success);
      EXPECT_EQ(made.problem, (PdfProblem{.kind = PdfProblem::Kind::local, .path = picture,
                                          .cause = core::file::LocalFailureCause::readInterrupted}));
      EXPECT_FALSE(made.error->contains(QStringLiteral("reader ended"))) << made.error->toStdString();
      EXPECT_FALSE(QFile::exists(path("made.pdf")));
    }
  }
}

TEST_F(PdfServiceTest, ImagesToPdfFailsWholeOnAnUndecodableImage) {
  writeImage(path("a.png"), 10, 10, "PNG");
  QFile fake(path("b.png"));
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("not an image at all");
  fake.close();
  const PdfResult r = await(engine.imagesToPdf(true, {path("a.png"), path("b.png"), path("a.png")}, path("out.pdf"),
                                               PdfImagePageSize::a4));
  EXPECT_FALSE(r.success);
  EXPECT_TRUE(r.error->startsWith(QString::fromUtf8("图片转 PDF 失败: "))) << r.error->toStdString();
  EXPECT_EQ(r.problem, (PdfProblem{.kind = PdfProblem::Kind::local, .path = path("b.png"),
                                   .cause = core::file::LocalFailureCause::notAnExpectedFile}));
  EXPECT_FALSE(QFile::exists(path("out.pdf")));
}

// A picture whose header claims more pixels than the engine embeds is refused from the header,
// named as too large, and nothing is written.
TEST_F(PdfServiceTest, ImagesToPdfRefusesAPictureTooLargeFromItsHeader) {
  // A real one-pixel PNG whose header then claims 60000 × 60000 pixels (its checksum made again).
  QByteArray png;
  {
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_RGB32).save(&out, "PNG");
  }
  for (const int at : {16, 20}) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((60000U >> (24 - 8 * i)) & 0xFF);
  }
  quint32 crc = 0xFFFFFFFFU;
  for (int i = 12; i < 29; ++i) {
    crc ^= static_cast<quint8>(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
  QFile huge(path("huge.png"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  huge.write(png);
  huge.close();
  writeImage(path("a.png"), 10, 10, "PNG");
  const PdfResult r = await(engine.imagesToPdf(true, {path("a.png"), path("huge.png")}, path("out.pdf"),
                                               PdfImagePageSize::a4));
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.problem, (PdfProblem{.kind = PdfProblem::Kind::local, .path = path("huge.png"),
                                   .cause = core::file::LocalFailureCause::tooLarge}));
  EXPECT_FALSE(QFile::exists(path("out.pdf")));
}

// Pictures near the pixel cap: one within it is embedded as it is (its data needs four times
// the toolkit's default decoding limit as pixels), one beyond it is named as too large with the
// size its header claims, at the look when a page adds it and at the run; never as no picture.
TEST_F(PdfServiceTest, ImagesToPdfTakesAPictureWithinThePixelCapAndNamesOneBeyondIt) {
  struct Case {
    int width;
    int height;
    bool embedded;
  };
  for (const Case& c : {Case{16000, 16000, true}, Case{20000, 16000, false}}) {
    SCOPED_TRACE(c.width);
    const QString picture = path(QStringLiteral("large_%1.jpg").arg(c.width));
    {
      QFile file(picture);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(testing::flatGreyJpeg(c.width, c.height));
    }
    const auto look = pdf_engine::inspectPdfImage(picture, 96);
    const QString output = path(QStringLiteral("large_%1.pdf").arg(c.width));
    const PdfResult r = await(engine.imagesToPdf(true, {picture}, output, PdfImagePageSize::a4));
    if (c.embedded) {
      EXPECT_FALSE(look.problem);
      EXPECT_FALSE(look.thumbnail.isNull());
      ASSERT_TRUE(r.success) << r.error.value_or(QString()).toStdString();
      EXPECT_EQ(qpdfPageCount(output), 1);
      EXPECT_GT(QFileInfo(output).size(), QFileInfo(picture).size()) << "the JPEG data itself, not decoded pixels";
    } else {
      ASSERT_TRUE(look.problem);
      EXPECT_EQ(*look.problem, (PdfProblem{.kind = PdfProblem::Kind::local, .path = picture,
                                           .cause = core::file::LocalFailureCause::tooLarge,
                                           .pictureSize = QSize(c.width, c.height)}));
      EXPECT_FALSE(r.success);
      ASSERT_TRUE(r.problem);
      EXPECT_EQ(r.problem->cause, core::file::LocalFailureCause::tooLarge);
      EXPECT_FALSE(QFile::exists(output));
    }
  }
}

// A PNG within the cap whose pixels need more than the toolkit's default decoding limit is decoded
// and made a page, never refused as no picture.
TEST_F(PdfServiceTest, ImagesToPdfDecodesAPngBeyondTheToolkitsDefaultLimit) {
  const QString picture = path(QStringLiteral("wide.png"));
  {
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testing::flatGreyPng(5800, 5800));  // 134.6 MB as 32-bit pixels, over 128 MiB
  }
  EXPECT_FALSE(pdf_engine::inspectPdfImage(picture, 96).problem);
  const PdfResult r = await(engine.imagesToPdf(true, {picture}, path(QStringLiteral("wide.pdf")), PdfImagePageSize::a4));
  ASSERT_TRUE(r.success) << r.error.value_or(QString()).toStdString();
  EXPECT_EQ(qpdfPageCount(path(QStringLiteral("wide.pdf"))), 1);
}

// A valid PNG within the cap is taken at the look whatever its colour type and depth: the toolkit
// decodes all but 8-bit RGB ones whole for the thumbnail, past its default limit from 6000 × 6000
// on. Every kind at 6000² and beyond is timed in bench/document_tools.
TEST_F(PdfServiceTest, ImagesToPdfTakesEveryKindOfValidPng) {
  using deskui_testing::PngColour;
  using deskui_testing::PngShape;
  const struct {
    PngColour colour;
    int depth;
  } kinds[] = {{PngColour::grey, 1},      {PngColour::grey, 8},     {PngColour::grey, 16},
               {PngColour::greyAlpha, 8}, {PngColour::greyAlpha, 16}, {PngColour::palette, 1},
               {PngColour::palette, 8},   {PngColour::rgb, 8},      {PngColour::rgb, 16},
               {PngColour::rgba, 8},      {PngColour::rgba, 16}};
  QList<PngShape> shapes;
  for (const auto& k : kinds) shapes.append({40, 30, k.colour, k.depth});
  // The quick ones past the default limit, and one past 256 MB at 4 bytes a pixel.
  for (const auto& k : {kinds[0], kinds[1], kinds[2], kinds[5], kinds[6]}) shapes.append({6000, 6000, k.colour, k.depth});
  shapes.append({8200, 8200, PngColour::grey, 8});
  QStringList small;
  for (const PngShape& shape : shapes) {
    const QString picture = path(QStringLiteral("png_%1x%2_c%3_d%4.png")
                                     .arg(shape.width)
                                     .arg(shape.height)
                                     .arg(int(shape.colour))
                                     .arg(shape.depth));
    SCOPED_TRACE(picture.toStdString());
    ASSERT_TRUE(deskui_testing::writeStreamedPngFile(shape, picture));
    const auto look = pdf_engine::inspectPdfImage(picture, 96);
    EXPECT_FALSE(look.problem.has_value());
    EXPECT_FALSE(look.thumbnail.isNull());
    if (shape.width < 100) small.append(picture);
    else QFile::remove(picture);
  }
  const PdfResult r = await(engine.imagesToPdf(true, small, path(QStringLiteral("kinds.pdf")), PdfImagePageSize::a4));
  ASSERT_TRUE(r.success) << r.error.value_or(QString()).toStdString();
  EXPECT_EQ(qpdfPageCount(path(QStringLiteral("kinds.pdf"))), small.size());
}

// A failure names the user's file and what is wrong with it: never qpdf's own name for the
// document, never a library's English text.
TEST_F(PdfServiceTest, FailuresNameTheUsersFileAndWhatIsWrongWithIt) {
  using Kind = PdfProblem::Kind;
  using core::file::LocalFailureCause;
  const QString locked = path("locked.pdf");
  testing::writeEncryptedPdf(locked, 3, QStringLiteral("secret"));
  QFile damaged(path("damaged.pdf"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("%PDF-1.7\nnot really\n");
  damaged.close();
  ASSERT_TRUE(QDir().mkpath(path("folder.pdf")));
  struct Case {
    QString input;
    PdfProblem problem;
  };
  const Case cases[] = {
      {locked, {.kind = Kind::encrypted, .path = locked}},
      {damaged.fileName(), {.kind = Kind::damaged, .path = damaged.fileName()}},
      {path("missing.pdf"), {.kind = Kind::local, .path = path("missing.pdf"), .cause = LocalFailureCause::fileNotFound}},
      {path("folder.pdf"), {.kind = Kind::local, .path = path("folder.pdf"), .cause = LocalFailureCause::fileNotReadable}},
  };
  const QString good = pdf("good.pdf", 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.toStdString());
    const PdfResult info = await(engine.getInfo(c.input));
    EXPECT_FALSE(info.success);
    EXPECT_EQ(info.problem, c.problem);
    const PdfResult merged = await(engine.mergeInputs({{good, {}}, {c.input, {}}}, {}, path("merged.pdf")));
    EXPECT_FALSE(merged.success);
    EXPECT_EQ(merged.problem, c.problem);
    ASSERT_TRUE(merged.error);
    EXPECT_FALSE(merged.error->contains(QStringLiteral("input.pdf"))) << merged.error->toStdString();
    if (c.problem.kind != Kind::local) {
      EXPECT_TRUE(merged.error->contains(QFileInfo(c.input).fileName())) << merged.error->toStdString();
    }
    EXPECT_EQ(await(engine.split(c.input, PdfSplitMode::everyPage, {}, path("parts"), 1, std::nullopt)).problem, c.problem);
    EXPECT_EQ(await(engine.extractPages(c.input, path("some.pdf"), {1})).problem, c.problem);
    EXPECT_EQ(await(engine.rotatePages(90, c.input, path("turned.pdf"))).problem, c.problem);
  }
  EXPECT_FALSE(QFile::exists(path("merged.pdf")));

  // An output that cannot be written: a name over 255 bytes, a folder that takes no file. A split
  // stops at its first part instead of failing every page alike.
  const QString longName = path(QString(300, QLatin1Char('x')) + QStringLiteral(".pdf"));
  const PdfResult named = await(engine.extractPages(good, longName, {1}));
  EXPECT_FALSE(named.success);
  EXPECT_EQ(named.problem, (PdfProblem{.kind = Kind::local, .path = longName, .cause = LocalFailureCause::nameTooLong}));
  const QString readOnly = testing::unwritableFolder(dir.path());
  if (!readOnly.isEmpty()) {
    const PdfResult split = await(engine.split(pdf("ten.pdf", 10), PdfSplitMode::everyPage, {}, readOnly, 1, std::nullopt));
    EXPECT_FALSE(split.success);
    ASSERT_TRUE(split.problem);
    EXPECT_EQ(split.problem->kind, Kind::local);
    EXPECT_EQ(split.problem->cause, LocalFailureCause::folderNotWritable);
    EXPECT_EQ(split.error->count(QStringLiteral("页失败")), 1) << split.error->toStdString();
    EXPECT_FALSE(split.error->contains(QStringLiteral("Permission denied"))) << split.error->toStdString();
  }
}

TEST_F(PdfServiceTest, RenderAllPagesGivesOneWhiteBackedImagePerPage) {
  const QString input = pdf("five.pdf", 5);
  QList<std::pair<qint64, qint64>> progress;
  const QList<QByteArray> images =
      await(engine.renderAllPages(input, [&](qint64 d, qint64 t) { progress.append({d, t}); }, 150));
  ASSERT_EQ(images.size(), 5);
  const QImage first = QImage::fromData(images.first(), "PNG");
  EXPECT_EQ(first.width(), 150);
  EXPECT_EQ(first.height(), 212);  // 150 × 841.89 / 595.28, whole pixels
  EXPECT_EQ(first.pixelColor(first.width() - 1, first.height() - 1), QColor(Qt::white));
  EXPECT_EQ(progress.size(), 5);
  EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>{5, 5}));

  // A page that claims to be 2^31 points tall would need gigabytes at this width: it is refused,
  // the others still come.
  const QString tall = path(QStringLiteral("tall.pdf"));
  {
    QFile file(tall);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
               "2 0 obj\n<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>\nendobj\n"
               "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 2147483648] /Contents 4 0 R >>\nendobj\n"
               "4 0 obj\n<< /Length 25 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream\nendobj\n"
               "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>\nendobj\n"
               "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
  }
  pdf_engine::RenderEvents events;
  QStringList failed;
  events.pageFailed = [&](int page, const std::exception_ptr& error) {
    failed << QString::number(page) + QLatin1Char(':') + pdf_engine::errorText(error);
  };
  QList<QByteArray> tallPages;
  pdf_engine::renderAllPages(tall, 150, events, tallPages);
  ASSERT_EQ(tallPages.size(), 2);
  EXPECT_TRUE(tallPages[0].isEmpty());
  ASSERT_EQ(failed.size(), 1);
  EXPECT_TRUE(failed[0].startsWith(QStringLiteral("1:")) && failed[0].endsWith(QStringLiteral("页面尺寸过大，无法渲染")))
      << failed[0].toStdString();
  EXPECT_EQ(QImage::fromData(tallPages[1], "PNG").size(), QSize(150, 225));

  progress.clear();
  EXPECT_TRUE(await(engine.renderAllPages(path("missing.pdf"), [&](qint64 d, qint64 t) { progress.append({d, t}); }, 150)).isEmpty());
  EXPECT_TRUE(progress.isEmpty());
}


// A CMYK JPEG of one colour, as Adobe's writers store it (inverted), written a row at a time.
bool writeCmykJpeg(const QString& path, int width, int height, const uchar (&cmyk)[4]) {
  FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (out == nullptr) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uchar> row(size_t(width) * 4);
  for (int x = 0; x < width; ++x) std::memcpy(&row[size_t(x) * 4], cmyk, 4);
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0;
}

// A JPEG no row decoder takes (CMYK) is decoded whole by the reader and its rows converted into the
// page's samples as the document is written: App holds none of its three copies (the picture,
// its RGB, the samples; 144 MB, 108 MB and 108 MB here), and the page shows its colour.
TEST_F(PdfServiceTest, ImagesToPdfTakesACmykJpegRowByRow) {
  const uchar colour[4] = {200, 100, 50, 255};
  const QString cmyk = path(QStringLiteral("cmyk.jpg"));
  ASSERT_TRUE(writeCmykJpeg(cmyk, 6000, 6000, colour));
  const QString output = path(QStringLiteral("cmyk.pdf"));
  // The blocking steps the service runs on its worker (a child has no worker threads).
  EXPECT_TRUE(deskui_testing::withinAddressSpace(qint64(128) << 20, [&] {
    pdf_engine::ImagesPdfDocument document({cmyk}, pdfImagePageSizePoints(PdfImagePageSize::a4), true);
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly)) return false;
    document.write([&file](const char* data, std::size_t size) {
      if (file.write(data, qint64(size)) != qint64(size)) throw std::runtime_error("short write");
    });
    return true;
  }));
  EXPECT_TRUE(qpdfChecks(output));
  const QList<QByteArray> pages = await(engine.renderAllPages(output, {}, 595));
  ASSERT_EQ(pages.size(), 1);
  const QColor shown = QImage::fromData(pages[0], "PNG").pixelColor(297, 421);
  EXPECT_LE(std::abs(shown.red() - 200) + std::abs(shown.green() - 100) + std::abs(shown.blue() - 50), 12)
      << shown.name().toStdString();
}

// Pages render in the PDF reader, whose memory the system bounds: a 4-MB file whose one content
// stream inflates to 4 GiB of spaces takes that reader down at its bound and fails its page alone,
// the page after it rendering in another reader; one of 256 MiB of spaces renders blank. App's own
// memory does not move with either: it never holds the document nor what it inflates to.
TEST_F(PdfServiceTest, AnInflateBombIsRenderedOrRefusedWithinTheReadersBound) {
#ifdef DESKUI_TESTING_SANITIZED
  GTEST_SKIP() << "the readers run without an address-space bound under the sanitizers";
#endif
  const QString bomb = path(QStringLiteral("bomb.pdf"));
  ASSERT_TRUE(deskui_testing::writePdfInflateBomb(bomb, 4096, 1));
  EXPECT_LT(QFileInfo(bomb).size(), qint64(5) << 20);
  const QString blank = path(QStringLiteral("blank.pdf"));
  ASSERT_TRUE(deskui_testing::writePdfInflateBomb(blank, 256));
  EXPECT_TRUE(deskui_testing::withinAddressSpace(qint64(160) << 20, [&] {
    QStringList failed;
    pdf_engine::RenderEvents events;
    events.pageFailed = [&](int page, const std::exception_ptr&) { failed << QString::number(page); };
    QList<QByteArray> pages;
    pdf_engine::renderAllPages(bomb, 150, events, pages);
    const QImage after = pages.size() == 2 ? QImage::fromData(pages[1], "PNG") : QImage();
    // The plain page's square, blue on white, at a quarter of its width from the bottom left.
    const bool refused = pages.size() == 2 && pages[0].isEmpty() && failed == QStringList{QStringLiteral("1")} &&
                         after.size() == QSize(150, 212) && after.pixelColor(50, 170) == QColor(Qt::blue) &&
                         after.pixelColor(140, 10) == QColor(Qt::white);
    QList<QByteArray> blankPages;
    pdf_engine::renderAllPages(blank, 150, {}, blankPages);
    const QImage white = blankPages.size() == 1 ? QImage::fromData(blankPages[0], "PNG") : QImage();
    const bool rendered = white.size() == QSize(150, 212) && white.pixelColor(75, 106) == QColor(Qt::white);
    return refused && rendered;
  }));
}

// The file's name is put into the message as it is, also when it reads like a placeholder.
TEST_F(PdfServiceTest, AFileThatIsNoPdfIsNamedAsItIs) {
  for (const char* name : {"report %1.pdf", "%2 %1.pdf", "{file}.pdf"}) {
    const QString input = path(QString::fromUtf8(name));
    {
      QFile file(input);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("not a pdf");
    }
    pdf_engine::RenderEvents events;
    QList<QByteArray> pages;
    try {
      pdf_engine::renderAllPages(input, 150, events, pages);
      ADD_FAILURE() << name;
    } catch (const pdf_engine::PdfPlainError& error) {
      const QString message = QString::fromUtf8(error.what());
      EXPECT_TRUE(message.contains(QStringLiteral("无法打开 PDF 文件 ") + input + QStringLiteral(" (错误 ")))
          << message.toStdString();
      EXPECT_FALSE(message.contains(QStringLiteral("%2)"))) << message.toStdString();
    }
  }
}

}  // namespace
}  // namespace features::document_tools

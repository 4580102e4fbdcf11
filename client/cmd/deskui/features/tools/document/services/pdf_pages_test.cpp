// The page operations count what they carried: a source's leaf that is no page (a missing object,
// a string) is named with its number before anything is written and never counted; a page whose
// content does not inflate is still a page and goes as it was. What was written is judged by qpdf's
// own JSON and pdfinfo, not by the engine. And no PDF, however it is made, grows App itself: every
// parse runs in the PDF reader under its bound.

#include "features/tools/document/services/pdf_service.h"

#include "features/tools/document/testing/pdf_test_fixtures.h"
#include "core/reader/outside_reader.h"
#include "core/reader/pdf_edit_wire.h"
#include "testing/address_space.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace features::document_tools {
namespace {

using testing::await;
using testing::PdfDamage;
using testing::pageMarks;
using testing::qpdfJsonPageDictionaries;
using testing::qpdfPageCount;
using namespace std::chrono_literals;

class PdfPagesTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  QString numbered(const QString& name, int pages) {
    testing::writeNumberedPdf(path(name), pages);
    return path(name);
  }
  // The files a split wrote, by name.
  QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

  QTemporaryDir dir;
  PdfService& engine = PdfService::instance();
};

const QString kPage3 = QString::fromUtf8("第 3 页无法读取");

// Page 3 of 5 is no page: every tool names it, carries the other four and counts them alone.
TEST_F(PdfPagesTest, ALeafThatIsNoPageIsNamedAndLeftOutEverywhere) {
  for (const PdfDamage damage : {PdfDamage::missingKid, PdfDamage::stringKid}) {
    SCOPED_TRACE(damage == PdfDamage::missingKid ? "missing kid" : "string kid");
    const QString tag = damage == PdfDamage::missingKid ? QStringLiteral("missing") : QStringLiteral("string");
    const QString bad = path(tag + QStringLiteral("-bad.pdf"));
    testing::writeDamagedPdf(bad, 5, 3, damage);
    // What the other readers make of it: qpdf lists five pages, one of which is no dictionary.
    ASSERT_EQ(qpdfPageCount(bad), 5);
    ASSERT_EQ(qpdfJsonPageDictionaries(bad), 4);
    const QString ok = numbered(tag + QStringLiteral("-ok.pdf"), 3);

    const PdfResult info = await(engine.getInfo(bad));
    ASSERT_TRUE(info.success) << info.error.value_or(QString()).toStdString();
    EXPECT_EQ(info.pageCount, 4);
    EXPECT_EQ(info.unreadablePages, QList<qint64>{3});
    EXPECT_EQ(info.leafCount(), 5);
    EXPECT_EQ(info.warnings, QStringList{kPage3});

    // The damaged file first and last: the warning names it, never the healthy one.
    for (const bool first : {true, false}) {
      const QString out = path(tag + (first ? QStringLiteral("-first.pdf") : QStringLiteral("-last.pdf")));
      const QList<PdfMergeInput> inputs = first ? QList<PdfMergeInput>{{bad, {}}, {ok, {}}} : QList<PdfMergeInput>{{ok, {}}, {bad, {}}};
      const PdfResult merged = await(engine.mergeInputs(inputs, {}, out));
      ASSERT_TRUE(merged.success) << merged.error.value_or(QString()).toStdString();
      EXPECT_EQ(merged.pageCount, 7);
      EXPECT_EQ(merged.warnings, QStringList{QFileInfo(bad).fileName() + QLatin1Char(' ') + kPage3});
      EXPECT_EQ(qpdfPageCount(out), 7);
      EXPECT_EQ(qpdfJsonPageDictionaries(out), 7);
      EXPECT_EQ(pageMarks(out), first ? (QList<int>{1, 2, 4, 5, 1, 2, 3}) : (QList<int>{1, 2, 3, 1, 2, 4, 5}));
    }

    const QString parts = path(tag + QStringLiteral("-parts"));
    const PdfResult split = await(engine.split(bad, PdfSplitMode::everyPage, {}, parts, 1, std::nullopt));
    ASSERT_TRUE(split.success) << split.error.value_or(QString()).toStdString();
    EXPECT_EQ(split.outputFiles->size(), 4);
    EXPECT_EQ(split.warnings, QStringList{kPage3});
    const QString base = tag + QStringLiteral("-bad_page_");
    EXPECT_EQ(filesIn(parts), (QStringList{base + "1.pdf", base + "2.pdf", base + "4.pdf", base + "5.pdf"}));
    for (const QString& file : *split.outputFiles) EXPECT_EQ(qpdfJsonPageDictionaries(file), 1) << file.toStdString();

    const PdfResult ranged = await(engine.split(bad, PdfSplitMode::byPageCount, {}, path(tag + "-halves"), 3, std::nullopt));
    ASSERT_TRUE(ranged.success);
    EXPECT_EQ(ranged.warnings, QStringList{QString::fromUtf8("第 1 份仅成功 2/3 页：") + kPage3});
    EXPECT_EQ(pageMarks(ranged.outputFiles->at(0)), (QList<int>{1, 2}));

    const PdfResult extracted = await(engine.extractPages(bad, path(tag + QStringLiteral("-picked.pdf")), {2, 3, 4}));
    ASSERT_TRUE(extracted.success) << extracted.error.value_or(QString()).toStdString();
    EXPECT_EQ(extracted.pageCount, 2);
    EXPECT_EQ(extracted.warnings, QStringList{kPage3});
    EXPECT_EQ(pageMarks(*extracted.outputPath), (QList<int>{2, 4}));
    const PdfResult only = await(engine.extractPages(bad, path(tag + QStringLiteral("-only.pdf")), {3}));
    EXPECT_FALSE(only.success);
    EXPECT_EQ(*only.error, QString::fromUtf8("没有有效的页码可提取：") + kPage3);
    EXPECT_FALSE(QFile::exists(path(tag + QStringLiteral("-only.pdf"))));

    // Rotation turns every page or writes nothing, and says so with its count.
    const QString turned = path(tag + QStringLiteral("-turned.pdf"));
    const PdfResult rotated = await(engine.rotatePages(90, bad, turned));
    EXPECT_FALSE(rotated.success);
    EXPECT_EQ(*rotated.error, QString::fromUtf8("旋转页面失败: PDF 只有 4 页可以读取，应有 5 页：") + kPage3);
    EXPECT_FALSE(QFile::exists(turned));
    EXPECT_EQ(filesIn(dir.path()).filter(QStringLiteral(".part")), QStringList{});
  }
}

// A page whose content stream does not inflate is a page: it goes as it was, counted.
TEST_F(PdfPagesTest, APageWithABrokenContentStreamIsCarriedAsItWas) {
  const QString bad = path(QStringLiteral("content.pdf"));
  testing::writeDamagedPdf(bad, 3, 2, PdfDamage::brokenContent);
  ASSERT_EQ(qpdfJsonPageDictionaries(bad), 3);
  const QString ok = numbered(QStringLiteral("ok.pdf"), 2);
  const PdfResult merged = await(engine.mergeInputs({{ok, {}}, {bad, {}}}, {}, path(QStringLiteral("merged.pdf"))));
  ASSERT_TRUE(merged.success) << merged.error.value_or(QString()).toStdString();
  EXPECT_EQ(merged.pageCount, 5);
  EXPECT_TRUE(merged.warnings.isEmpty());
  EXPECT_EQ(qpdfJsonPageDictionaries(*merged.outputPath), 5);
  const PdfResult split = await(engine.split(bad, PdfSplitMode::everyPage, {}, path(QStringLiteral("parts")), 1, std::nullopt));
  ASSERT_TRUE(split.success);
  EXPECT_EQ(split.outputFiles->size(), 3);
  EXPECT_TRUE(split.warnings.isEmpty());
  const PdfResult extracted = await(engine.extractPages(bad, path(QStringLiteral("two.pdf")), {2}));
  ASSERT_TRUE(extracted.success);
  EXPECT_EQ(qpdfJsonPageDictionaries(*extracted.outputPath), 1);
  const PdfResult rotated = await(engine.rotatePages(270, bad, path(QStringLiteral("turned.pdf"))));
  ASSERT_TRUE(rotated.success) << rotated.error.value_or(QString()).toStdString();
  EXPECT_EQ(rotated.pageCount, 3);
  EXPECT_EQ(testing::pdfinfoRotations(*rotated.outputPath), (QList<int>{270, 270, 270}));
  // The broken stream's bytes went unchanged: the written page's stream is as broken as before.
  QFile written(*extracted.outputPath);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("these bytes are no deflate stream"));
}

// A PDF saved again while a tool opens it: the reader meets less than the size App judged and ends
// at once, wherever the file was cut, and every tool says the file changed while it was read, never
// that the reader ran out of time or that the file is damaged; nothing is written.
TEST_F(PdfPagesTest, AFileThatShrinksWhileAToolOpensItIsSaidToHaveChanged) {
  const QString ok = numbered(QStringLiteral("ok.pdf"), 1);
  const QString input = path(QStringLiteral("five.pdf"));
  const QString out = path(QStringLiteral("out.pdf"));
  const struct {
    const char* tool;
    std::function<QCoro::Task<PdfResult>()> run;
  } tools[] = {
      {"count", [&] { return engine.getInfo(input); }},
      {"split", [&] { return engine.split(input, PdfSplitMode::everyPage, {}, path(QStringLiteral("parts")), 1, std::nullopt); }},
      {"merge", [&] { return engine.mergeInputs({{input, {}}, {ok, {}}}, {}, out); }},
      {"extract", [&] { return engine.extractPages(input, out, {1, 2}); }},
      {"rotate", [&] { return engine.rotatePages(90, input, out); }},
  };
  for (const double kept : {0.4, 0.9, 0.999}) {
    for (const auto& tool : tools) {
      SCOPED_TRACE(std::string(tool.tool) + " keeping " + std::to_string(kept));
      testing::writeNumberedPdf(input, 5);
      // Far past what the refusal takes: a reader reading the missing end would be ended first.
      const testing::ShrinkWhenRead cut(input, qint64(double(QFileInfo(input).size()) * kept), 10s);
      const PdfResult result = await(tool.run());
      ASSERT_TRUE(cut.shrank());
      EXPECT_FALSE(result.success);
      EXPECT_EQ(result.problem,
                (PdfProblem{.kind = PdfProblem::Kind::local, .path = input, .cause = core::file::LocalFailureCause::changedDuringRead}));
      EXPECT_TRUE(result.error.value_or(QString()).contains(QStringLiteral("文件在读取时被改动"))) << result.error->toStdString();
      EXPECT_FALSE(QFile::exists(out));
      EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("parts"))));
      EXPECT_EQ(filesIn(dir.path()).filter(QStringLiteral(".part")), QStringList{});
    }
  }
}

// A source cut into its objects once the reader judged it: the page taken or the document written
// from it finds its data gone and the reader says so at once, whichever pages are taken.
TEST_F(PdfPagesTest, ASourceThatShrinksAfterItWasJudgedIsRefusedAtOnce) {
  namespace wire = core::reader::pdf_edit_wire;
  using core::reader::Frame;
  using core::reader::FrameType;
  using core::reader::PayloadReader;
  using core::reader::PayloadWriter;
  const auto within = [] { return core::reader::FrameWait{.deadline = std::chrono::steady_clock::now() + 60s}; };
  const QList<wire::PageTake> inOrder{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  const QList<wire::PageTake> reversed{{4, 1}, {2, 0}, {0, 3}};
  for (const double kept : {0.2, 0.5, 0.8}) {
    for (const QList<wire::PageTake>& takes : {inOrder, reversed}) {
      SCOPED_TRACE("keeping " + std::to_string(kept) + (takes.size() == 5 ? ", every page" : ", three pages"));
      const QString input = numbered(QStringLiteral("five.pdf"), 5);
      const qint64 size = QFileInfo(input).size();
      const int source = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
      const int output = ::open(QFile::encodeName(path(QStringLiteral("out.pdf"))).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(source, 0);
      ASSERT_GE(output, 0);
      const auto session = core::reader::ReaderPool::shared().open(core::reader::ReaderKind::pdf, FrameType::pdfEditOpen, {},
                                                                   {.budget = 60s});
      PayloadWriter ask;
      wire::writeSourceAsk(ask, {.size = size, .keep = true});
      session->send(FrameType::pdfEditSource, ask.data(), source);
      ::close(source);
      const Frame judged = session->next(within());
      ASSERT_EQ(judged.header.type, FrameType::pdfEditSourceRead);
      ASSERT_EQ(::truncate(QFile::encodeName(input).constData(), off_t(double(size) * kept)), 0);
      PayloadWriter take;
      wire::writeTakes(take, takes);
      session->send(FrameType::pdfEditTake, take.data());
      Frame answer = session->next(within());
      if (answer.header.type == FrameType::pdfEditTaken) {
        session->send(FrameType::pdfEditWrite, {}, output);
        answer = session->next(within());
      }
      ::close(output);
      ASSERT_EQ(answer.header.type, FrameType::pdfEditRefused);
      PayloadReader in(answer.payload);
      EXPECT_EQ(wire::readRefused(in).refusal, wire::Refusal::shrank);
      session->send(FrameType::pdfEditClose, {});
      const Frame closed = session->next(within());
      ASSERT_EQ(closed.header.type, FrameType::pdfEditClosed);
      session->finish(closed);
    }
  }
}

// Past the sources the reader keeps open, each further one's pages come over whole as they are
// taken: a merge of many files carries every page of each, in order.
TEST_F(PdfPagesTest, AMergeOfManyFilesCarriesEveryPage) {
  QList<PdfMergeInput> inputs;
  QList<int> marks;
  for (int i = 1; i <= 14; ++i) {
    inputs.append({numbered(QStringLiteral("in-%1.pdf").arg(i), 1 + i % 3), {}});
    for (int n = 1; n <= 1 + i % 3; ++n) marks.append(n);
  }
  const PdfResult merged = await(engine.mergeInputs(inputs, {}, path(QStringLiteral("many.pdf"))));
  ASSERT_TRUE(merged.success) << merged.error.value_or(QString()).toStdString();
  EXPECT_EQ(merged.pageCount, marks.size());
  EXPECT_EQ(qpdfJsonPageDictionaries(*merged.outputPath), marks.size());
  EXPECT_EQ(pageMarks(*merged.outputPath), marks);
}

// The process's resident memory as /proc says it (KiB); VmHWM is its peak since resetPeak.
qint64 residentKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
  }
  return -1;
}
bool resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

struct Hostile {
  const char* name;
  PdfProblem::Kind kind;
};

// A page tree in an object stream padded with a GiB of compressed spaces (about 1 MB on disk), and a
// PDF padded to 3 GB with zeros (a few kB on disk, whose missing cross-reference table sends the
// parser through every byte), through every tool: App's own memory never grows with them. The first
// is refused with the reader's words, past its memory; the second as damaged once the parser has
// walked far more of the file's holes than a PDF holds, long before the reader's budget.
TEST_F(PdfPagesTest, NoPdfGrowsAppItself) {
#ifdef DESKUI_TESTING_SANITIZED
  GTEST_SKIP() << "the readers run without an address-space bound under the sanitizers";
#endif
  const QString bomb = path(QStringLiteral("tree-bomb.pdf"));
  ASSERT_TRUE(testing::writeObjectStreamBombPdf(bomb, 1024, 2));
  ASSERT_LT(QFileInfo(bomb).size(), qint64(2) << 20);
  const QString sparse = path(QStringLiteral("sparse.pdf"));
  ASSERT_TRUE(testing::writeSparsePdf(sparse, 2, qint64(3) << 30));
  const Hostile shapes[] = {{"tree-bomb.pdf", PdfProblem::Kind::readerRefused}, {"sparse.pdf", PdfProblem::Kind::damaged}};
  // A step's budget of some seconds: far past what either refusal takes, short of a parse through
  // all 3 GB, which would end the step as past its time.
  core::reader::ReaderSettings quick = core::reader::ReaderPool::shared().settings();
  quick.pdf.budget = std::chrono::seconds(4);
  const core::reader::ScopedReaderSettings settings(quick);
  const QString ok = numbered(QStringLiteral("ok.pdf"), 1);
  for (const Hostile& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const QString input = path(QString::fromLatin1(shape.name));
    const QString stem = QFileInfo(input).completeBaseName();
    // App's own peak, reset before the tools run: it may grow by far less than the file holds,
    // read or inflated.
    const qint64 before = residentKiB("VmRSS:");
    ASSERT_TRUE(resetPeak());
    const PdfResult results[] = {
        await(engine.getInfo(input)),
        await(engine.split(input, PdfSplitMode::everyPage, {}, path(stem + QStringLiteral("-parts")), 1, std::nullopt)),
        await(engine.mergeInputs({{ok, {}}, {input, {}}}, {}, path(stem + QStringLiteral("-merged.pdf")))),
        await(engine.extractPages(input, path(stem + QStringLiteral("-picked.pdf")), {2})),
        await(engine.rotatePages(90, input, path(stem + QStringLiteral("-turned.pdf")))),
    };
    const qint64 peak = residentKiB("VmHWM:");
    std::fprintf(stderr, "%s: App's peak %lld MiB, %lld MiB above its start\n", shape.name, peak / 1024, (peak - before) / 1024);
    EXPECT_LT(peak - before, qint64(128) << 10);
    for (const PdfResult& r : results) {
      ASSERT_FALSE(r.success);
      const PdfProblem expected{.kind = shape.kind, .path = input, .readerRefusal = PdfReaderRefusal::tooBig};
      EXPECT_EQ(r.problem, expected) << r.error.value_or(QString()).toStdString();
    }
  }
  EXPECT_EQ(filesIn(dir.path()), (QStringList{QStringLiteral("ok.pdf"), QStringLiteral("sparse.pdf"), QStringLiteral("tree-bomb.pdf")}));
}

}  // namespace
}  // namespace features::document_tools

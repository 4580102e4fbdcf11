#include "features/tools/document/services/pdf_ocr_collector.h"

#include "core/file/local_failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

namespace features::document_tools {
namespace {

using Type = PdfOcrEventType;

PdfOcrEvent ocrPage(int index, const char* text, double progress = 0) {
  return {.type = Type::pageCompleted, .progress = progress, .pageIndex = index, .pageText = QString::fromUtf8(text)};
}

PdfOcrEvent ocrOfType(Type type, double progress = 0) { return {.type = type, .progress = progress}; }

PdfOcrEvent ocrCompleted(const char* text) {
  auto event = ocrOfType(Type::completed);
  event.text = QString::fromUtf8(text);
  return event;
}

QString readOcrFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

TEST(PdfOcrCollectorTest, PagesOutOfOrderKeepArrivalInTheTextAndTheirNumbersInTheFiles) {
  PdfOcrCollector collector;
  std::vector<double> progress;
  const auto sink = [&](double p) { progress.push_back(p); };
  for (const auto& event : {ocrOfType(Type::started, 0), ocrPage(1, "  A \n", 0.4),
                            ocrPage(0, "B", 1.7), ocrPage(2, " \t "), ocrOfType(Type::rendering, 0.9),
                            ocrCompleted("  ")}) {
    EXPECT_TRUE(collector.take(event, sink));
  }
  // A progress of 0 is not forwarded; values above 1 are, for the page to clamp; one below a value
  // already forwarded is not.
  EXPECT_EQ(progress, (std::vector<double>{0.4, 1.7}));
  EXPECT_FALSE(collector.failure().has_value());
  EXPECT_FALSE(collector.receivedNothing());
  // A blank page adds no empty line; pages are separated by one empty line.
  EXPECT_EQ(collector.finalText(), "A\n\nB\n");
  EXPECT_EQ(collector.pages(), (std::map<int, QString>{{1, "B"}, {2, "A"}, {3, ""}}));

  QTemporaryDir dir;
  const QString input = dir.filePath("report.final.pdf");
  const QString proposed = dir.filePath("out/report.final_output.txt");
  const QString first = writePdfOcrPages(input, proposed, collector.pages());
  EXPECT_EQ(first, dir.filePath("out/report.final_ocr"));
  EXPECT_EQ(readOcrFile(first + "/1.txt"), "B");
  EXPECT_EQ(readOcrFile(first + "/2.txt"), "A");
  EXPECT_EQ(readOcrFile(first + "/3.txt"), "");
  // A second run never writes into the first folder: the number goes before the last dot.
  const QString second = writePdfOcrPages(input, proposed, {{1, "again"}});
  EXPECT_EQ(second, dir.filePath("out/report_1.final_ocr"));
  EXPECT_EQ(readOcrFile(first + "/1.txt"), "B");
  EXPECT_EQ(QDir(second).entryList(QDir::Files), QStringList{"1.txt"});
}

TEST(PdfOcrCollectorTest, PagesThatCannotBeWrittenNameTheChosenFolderAndLeaveNoFolderBehind) {
  if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder is writable as root";
  QTemporaryDir dir;
  const QString chosen = dir.filePath("locked");
  ASSERT_TRUE(QDir().mkpath(chosen));
  ASSERT_TRUE(QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  try {
    (void)writePdfOcrPages(dir.filePath("report.pdf"), QDir(chosen).filePath("report.txt"), {{1, "A"}});
    ADD_FAILURE() << "written into a read-only folder";
  } catch (const core::file::LocalFileError& error) {
    // Not the pages' folder, which was never made: the one the user picked and can change.
    EXPECT_EQ(error.path(), chosen);
  }
  EXPECT_TRUE(QDir(chosen).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(PdfOcrCollectorTest, TheCompletionsOwnTextWinsOverPagesBeforeAndAfterIt) {
  PdfOcrCollector collector;
  collector.take(ocrPage(0, "page one"));
  collector.take(ocrCompleted("  whole document\n"));
  collector.take(ocrPage(1, "late page"));
  EXPECT_EQ(collector.finalText(), "  whole document\n");  // as sent, untrimmed
  EXPECT_EQ(collector.pages().size(), 2u);

  // A completion without text takes the pages collected until then.
  PdfOcrCollector early;
  early.take(ocrPage(0, "one"));
  early.take(ocrCompleted(""));
  early.take(ocrPage(1, "two"));
  EXPECT_EQ(early.finalText(), "one\n");
}

// A stream that repeats or goes back changes nothing it should not: a page sent again replaces its
// text in its first place, a progress going back is not forwarded, a second completion is not read.
TEST(PdfOcrCollectorTest, RepeatsAndStepsBackChangeNothingTheyShouldNot) {
  PdfOcrCollector collector;
  std::vector<double> progress;
  const auto sink = [&](double p) { progress.push_back(p); };
  for (const auto& event : {ocrPage(0, "one", 0.3), ocrPage(1, "two", 0.6), ocrPage(0, "one again", 0.5),
                            ocrPage(1, "two", 0.6)}) {
    EXPECT_TRUE(collector.take(event, sink));
  }
  EXPECT_FALSE(collector.completed());
  EXPECT_TRUE(collector.take(ocrCompleted(""), sink));
  EXPECT_TRUE(collector.take(ocrCompleted("other"), sink));
  EXPECT_TRUE(collector.completed());
  EXPECT_EQ(progress, (std::vector<double>{0.3, 0.6}));
  EXPECT_EQ(collector.finalText(), "one again\n\ntwo\n");
  EXPECT_EQ(collector.pages(), (std::map<int, QString>{{1, "one again"}, {2, "two"}}));
}

TEST(PdfOcrCollectorTest, AnErrorEventStopsTheReadingWithItsErrorsMessageOrItsOwnText) {
  PdfOcrCollector withError;
  withError.take(ocrPage(0, "kept?"));
  auto failed = ocrOfType(Type::error);
  failed.errorMessage = QStringLiteral("safe message");
  failed.message = QStringLiteral("event text");
  EXPECT_FALSE(withError.take(failed));
  EXPECT_EQ(withError.failure(), QStringLiteral("safe message"));

  PdfOcrCollector bare;
  auto plain = ocrOfType(Type::error);
  plain.message = QStringLiteral("page 3 unreadable");
  EXPECT_FALSE(bare.take(plain));
  EXPECT_EQ(bare.failure(), QStringLiteral("page 3 unreadable"));

  PdfOcrCollector silent;
  EXPECT_FALSE(silent.take(ocrOfType(Type::error)));
  EXPECT_EQ(silent.failure(), QString());

  // A type the client does not know is passed over.
  PdfOcrCollector unknown;
  EXPECT_TRUE(unknown.take(ocrOfType(static_cast<Type>(42), 0.3)));
  EXPECT_TRUE(unknown.receivedNothing());
}

TEST(PdfOcrCollectorTest, AStreamOfOnlyProgressGaveNoResult) {
  PdfOcrCollector collector;
  EXPECT_TRUE(collector.receivedNothing());
  collector.take(ocrOfType(Type::started, 0.1));
  collector.take(ocrOfType(Type::pageStarted, 0.2));
  EXPECT_TRUE(collector.receivedNothing());
  // A blank page or a bare completion is a result, though an empty one.
  PdfOcrCollector blank;
  blank.take(ocrPage(0, ""));
  EXPECT_FALSE(blank.receivedNothing());
  PdfOcrCollector done;
  done.take(ocrCompleted(""));
  EXPECT_FALSE(done.receivedNothing());
}

}  // namespace
}  // namespace features::document_tools

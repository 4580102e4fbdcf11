/*
 * Checks that output files are written under free names and never over something that already
 * exists. The fixture gives a test its own temporary folder, where names are occupied first and
 * the returned path is then compared with what is on disk. The cases build on each other's
 * effects: a name that reserve or a writer has taken counts as taken for the next call.
 * ReservedOutputFile is followed through both of its endings, placed and dropped. The
 * LiteOutputFileTarget cases work on path strings alone and check how a file name is put together.
 */
#include "core/file/safe_output_file.h"

#include "core/file/local_failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

#include <unistd.h>

namespace core::file {
namespace {

class SafeOutputFileTest : public ::testing::Test {
 protected:
  QString at(const QString& name) const { return dir_.filePath(name); }
  // Leaves an empty file, so a later read of "" shows that nobody wrote to it. ASSERT_TRUE returns
  // from this helper only; the calling test runs on after a failure here.
  void touch(const QString& name) const {
    QFile file(at(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The marker keeps a file that cannot be opened apart from one that is empty, since both would
  // otherwise read as "".
  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  QTemporaryDir dir_;
};

TEST_F(SafeOutputFileTest, TakesFirstFreeCandidateCountingFoldersAsTaken) {
  touch("photo.png");
  touch("photo_1.png");
  const QString written = SafeOutputFile::writeBytes(at("photo.png"), "new");
  EXPECT_EQ(written, at("photo_2.png"));
  EXPECT_EQ(read(written), "new");
  EXPECT_EQ(read(at("photo.png")), "");

  // A folder occupies pic.png, so reserve takes pic_1.png and the resolve after it has to count on
  // to pic_2.png. Resolve only works out the name and creates nothing.
  QDir().mkpath(at("pic.png"));
  EXPECT_EQ(SafeOutputFile::reserve(at("pic.png")), at("pic_1.png"));
  EXPECT_EQ(SafeOutputFile::resolve(at("pic.png")), at("pic_2.png"));
  EXPECT_FALSE(QFile::exists(at("pic_2.png")));
}

TEST_F(SafeOutputFileTest, CreatesMissingFolderAndKeepsName) {
  const QString written = SafeOutputFile::writeString(at("a/b/out.txt"), "文本");
  EXPECT_EQ(written, at("a/b/out.txt"));
  EXPECT_EQ(read(written), "文本");
}

// Nothing stands before the dot in ".png", so the whole name is the stem and the counter goes to
// its end: ".png_1", not "_1.png". A path that ends in a slash names no file and gets "output".
TEST_F(SafeOutputFileTest, ExtensionOnlyNameIsAStem) {
  touch(".png");
  EXPECT_EQ(SafeOutputFile::reserve(at(".png")), at(".png_1"));
  EXPECT_EQ(SafeOutputFile::reserve(at("sub/")), at("sub/output"));
}

TEST_F(SafeOutputFileTest, FailedWriteLeavesNoFileAndNameIsFreeAgain) {
  // The callback fails after four bytes are written. Its own exception must come out unchanged,
  // and the partial file must be gone, or the next write would land on r_1.bin.
  EXPECT_THROW(SafeOutputFile::writeWith(at("r.bin"),
                                         [](QIODevice& device) {
                                           device.write("half");
                                           throw std::runtime_error("disk full");
                                         }),
               std::runtime_error);
  EXPECT_FALSE(QFile::exists(at("r.bin")));
  EXPECT_EQ(SafeOutputFile::writeBytes(at("r.bin"), "ok"), at("r.bin"));
}

TEST_F(SafeOutputFileTest, EmptyPathAndNonCollisionFailures) {
  // Caught by hand because the message is checked as well as the type. Two spaces count as an
  // empty path.
  try {
    (void)SafeOutputFile::reserve("  ");
    FAIL();
  } catch (const OutputPathArgumentError& e) {
    EXPECT_STREQ(e.what(), "输出文件不能为空");
  }
  EXPECT_THROW((void)SafeOutputFile::resolve(""), OutputPathArgumentError);
  touch("plain");
  // A folder that cannot be made because a file is in the way is no collision to count past.
  EXPECT_ANY_THROW((void)SafeOutputFile::reserve(at("plain/x.txt")));
}

// sysfs refuses new files even to root: the failure names that folder, also when the requested
// name was taken and the refused one was its free variant (a name the user never chose).
TEST_F(SafeOutputFileTest, AFolderThatCannotBeWrittenIsNamedNotTheFile) {
  const QString folder = QStringLiteral("/sys/kernel");
  const QStringList taken = QDir(folder).entryList(QDir::Files);
  // Skipping also keeps taken.first() below from being called on an empty list.
  if (taken.isEmpty()) GTEST_SKIP() << "no sysfs here";
  for (const QString& name : {QStringLiteral("note.md"), taken.first()}) {
    SCOPED_TRACE(name.toStdString());
    try {
      (void)SafeOutputFile::writeString(folder + QLatin1Char('/') + name, QStringLiteral("x"));
      ADD_FAILURE() << "written";
    } catch (const LocalFileError& e) {
      EXPECT_EQ(e.cause(), LocalFailureCause::folderNotWritable);
      EXPECT_EQ(e.path(), folder);
    }
  }
}

// No write happens between the two calls, so the first reserve alone must hold same.txt; a name
// that was merely worked out would be returned twice.
TEST_F(SafeOutputFileTest, ConcurrentWritersGetDifferentFiles) {
  const QString first = SafeOutputFile::reserve(at("same.txt"));
  const QString second = SafeOutputFile::reserve(at("same.txt"));
  EXPECT_NE(first, second);
}

// An output another process fills goes under the first free name of its target, never over a
// file standing there; one never placed is gone.
TEST_F(SafeOutputFileTest, AReservedOutputIsPlacedWithoutReplacingOrRemoved) {
  const QString target = at("out.pdf");
  touch("out.pdf");
  QString placed;
  {
    ReservedOutputFile output(at(".out.pdf.part"));
    ASSERT_GE(output.descriptor(), 0);
    // Writes through the raw descriptor, as a process that was handed it would.
    ASSERT_EQ(::write(output.descriptor(), "bytes", 5), 5);
    placed = output.place(target);
    // Placing gives up the descriptor, so all writes have to come before it.
    EXPECT_EQ(output.descriptor(), -1);
  }
  EXPECT_EQ(placed, at("out_1.pdf"));
  EXPECT_EQ(read(placed), QByteArray("bytes"));
  EXPECT_EQ(read(target), QByteArray());
  EXPECT_FALSE(QFile::exists(at(".out.pdf.part")));
  QString unplaced;
  {
    // The temporary name is free again after the first placement. This object is never placed, so
    // its file must vanish at the end of the block; the path is copied out because the object is
    // gone by the time it is checked.
    ReservedOutputFile output(at(".out.pdf.part"));
    unplaced = output.path();
    EXPECT_TRUE(QFile::exists(unplaced));
  }
  EXPECT_FALSE(QFile::exists(unplaced));
}

// The suffix goes between stem and extension. A given extension replaces the input's, and without
// one the input's is kept with its case. A missing stem becomes "output", and a missing or blank
// extension becomes "dat".
TEST(LiteOutputFileTarget, FileNameFromInput) {
  EXPECT_EQ(LiteOutputFileTarget::fileNameFromInput("/in/scan.PDF", "_ocr", QString("txt")), "scan_ocr.txt");
  EXPECT_EQ(LiteOutputFileTarget::fileNameFromInput("/in/scan.PDF", "_ocr"), "scan_ocr.PDF");
  EXPECT_EQ(LiteOutputFileTarget::fileNameFromInput("/in/", "_ocr"), "output_ocr.dat");
  EXPECT_EQ(LiteOutputFileTarget::fileNameFromInput("/in/noext", "_x", QString("  ")), "noext_x.dat");
  const auto target = LiteOutputFileTarget::fromInput("/in/a.png", "/out", "_small");
  EXPECT_EQ(target.expectedPath(), "/out/a_small.png");
}

// The arguments are extension, base name and requested name. An extension that matches apart from
// case stays as typed, another one is replaced, folders are cut off, and a blank request falls
// back to the base name.
TEST(LiteOutputFileTarget, NormalizeFileName) {
  const struct {
    const char* requested;
    const char* expected;
  } cases[] = {{"report", "report.pdf"}, {"report.PDF", "report.PDF"}, {"report.txt", "report.pdf"},
               {"a/b/c.pdf", "c.pdf"},   {"", "merged.pdf"},          {"  ", "merged.pdf"}};
  for (const auto& c : cases) {
    EXPECT_EQ(LiteOutputFileTarget::normalizeFileName("pdf", "merged", c.requested), c.expected) << c.requested;
  }
  // The base name is trimmed and loses its own extension, and an empty extension turns into "dat":
  // " base.zip " gives "base.dat".
  EXPECT_EQ(LiteOutputFileTarget::normalizeFileName("", " base.zip ", ""), "base.dat");
  EXPECT_EQ(LiteOutputFileTarget::normalizeFileName(".pdf", "", ""), "output.pdf");
  EXPECT_EQ(LiteOutputFileTarget::fromFileName("pdf", "m", "/out", "x").expectedPath(), "/out/x.pdf");
}

}  // namespace
}  // namespace core::file

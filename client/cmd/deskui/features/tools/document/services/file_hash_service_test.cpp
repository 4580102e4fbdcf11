/*
 * Compares the five digests with those of the system's command line tools, run on the same
 * temporary files. The hashes helper goes through the asynchronous entry point and blocks until it
 * ends, so the worker thread, the chunk ring and the digest threads all take part. Failure, cancel
 * and the matching of a pasted digest are checked apart from that.
 */
#include "features/tools/document/services/file_hash_service.h"

#include "core/async/wait.h"
#include "core/file/file_error.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

// The tools print the digest first, then a space and the path, so the first piece is kept. A tool
// that can't start gives an empty string, which fails the comparison.
QString toolDigest(const QString& tool, const QStringList& args, const QString& path) {
  QProcess p;
  p.start(tool, args + QStringList{path});
  p.waitForFinished(60000);
  return QString::fromLatin1(p.readAllStandardOutput()).split(u' ').first().trimmed();
}

HashResult hashes(const QString& path, HashProgressCallback progress = {}, HashCancelFlag cancel = {}) {
  auto task = FileHashService::instance().calculateHashes(path, std::move(progress), std::move(cancel));
  return core::async::blockingWait(task);
}

class FileHashTest : public ::testing::Test {
 protected:
  // The file is closed when f goes out of scope, so its bytes are written out before the caller
  // hashes the path.
  QString write(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
  }
  QTemporaryDir dir;
};

TEST_F(FileHashTest, DigestsEqualTheSystemToolsInOneRead) {
  // More chunks than the digests' ring holds, and a short last one.
  QByteArray data(19 * FileHashService::kChunkSize + 12345, Qt::Uninitialized);
  QRandomGenerator rng(7);
  rng.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
  // The empty file ends at the first read, with no chunk published. In the big one, chunk 8 reuses
  // slot 0 and the short chunk 19 lands in slot 3.
  for (const QString& path : {write("empty.bin", {}), write("digits.txt", "123456789"), write("big.bin", data)}) {
    const HashResult r = hashes(path);
    EXPECT_EQ(r.md5, toolDigest("md5sum", {}, path));
    EXPECT_EQ(r.sha1, toolDigest("sha1sum", {}, path));
    EXPECT_EQ(r.sha256, toolDigest("sha256sum", {}, path));
    EXPECT_EQ(r.sha512, toolDigest("sha512sum", {}, path));
    EXPECT_EQ(r.crc32, toolDigest("rhash", {"--crc32", "--simple"}, path).toUpper());
    EXPECT_EQ(r.fileSize, QFileInfo(path).size());
  }
  // The published check value of CRC-32 for these nine digits, independent of the tool.
  EXPECT_EQ(hashes(dir.filePath("digits.txt")).crc32, "CBF43926");
  EXPECT_EQ(hashes(dir.filePath("empty.bin")).crc32, "00000000");
}

TEST_F(FileHashTest, MissingFileRaisesAndCancelStops) {
  EXPECT_THROW(hashes(dir.filePath("missing")), core::file::FileError);
  const QString path = write("some.bin", QByteArray(4 * FileHashService::kChunkSize, 'x'));
  // Raised before the start, so the calculation stops ahead of its first read.
  auto cancel = std::make_shared<std::atomic_bool>(true);
  EXPECT_THROW(hashes(path, {}, cancel), HashCancelledError);
}

TEST(HashResultMatch, IgnoresCaseAndSurroundingSpaceOnly) {
  HashResult r{.md5 = "0123456789abcdef0123456789abcdef", .sha1 = QString(40, u'a'), .sha256 = QString(64, u'b'),
               .sha512 = QString(128, u'c'), .crc32 = "CBF43926", .fileSize = 9};
  EXPECT_EQ(r.getMatchedType(" 0123456789ABCDEF0123456789ABCDEF\n"), "MD5");
  EXPECT_EQ(r.getMatchedType("cbf43926"), "CRC32");
  EXPECT_EQ(r.getMatchedType(QString(64, u'B') + "\n"), "SHA-256");
  // Matching is plain equality, so an empty candidate finds nothing only because all five values
  // are filled in here.
  EXPECT_EQ(r.getMatchedType(""), std::nullopt);
  EXPECT_EQ(r.getMatchedType(QString(63, u'b')), std::nullopt);
  EXPECT_EQ(r.getMatchedType("0xCBF43926"), std::nullopt);
}

}  // namespace
}  // namespace features::document_tools

#include "core/file/outside_file.h"

#include "core/file/picture_cap.h"
#include "core/file/picture_source.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace core::file {
namespace {

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

std::optional<LocalFailureCause> openFailure(const QString& path, qint64 limit) {
  try {
    (void)OutsideFile::open(path, limit);
    return std::nullopt;
  } catch (const LocalFileError& e) {
    return e.cause();
  }
}

// What is no regular file is refused by its kind before a byte is read, at once (a pipe without a
// writer would hold a blocking open for ever, a device's read never end); a file past the caller's
// limit by its size; a link to a regular file is followed.
TEST(OutsideFile, IsJudgedBeforeAnyRead) {
  QTemporaryDir dir;
  const QString plain = write(dir, "plain.txt", "hello");
  const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString zero = dir.filePath(QStringLiteral("zero.png"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const QString link = dir.filePath(QStringLiteral("link.txt"));
  ASSERT_TRUE(QFile::link(plain, link));
  const QString broken = dir.filePath(QStringLiteral("broken.txt"));
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), broken));
  const QString loop = dir.filePath(QStringLiteral("loop.png"));
  ASSERT_TRUE(QFile::link(loop, loop));
  const QString socketPath = dir.filePath(QStringLiteral("s"));
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(socketPath);
  ASSERT_LT(size_t(encoded.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* name;
    QString path;
    qint64 limit;
    std::optional<LocalFailureCause> cause;
  };
  const Case cases[] = {
      {"a regular file", plain, 5, std::nullopt},
      {"a link to one", link, 5, std::nullopt},
      {"a file past the limit", plain, 4, LocalFailureCause::tooLarge},
      {"a named pipe", fifo, kAnyFileSize, LocalFailureCause::notARegularFile},
      {"a link named .png to /dev/zero", zero, kAnyFileSize, LocalFailureCause::notARegularFile},
      {"a socket", socketPath, kAnyFileSize, LocalFailureCause::notARegularFile},
      {"a folder", dir.path(), kAnyFileSize, LocalFailureCause::notARegularFile},
      {"nothing", dir.filePath(QStringLiteral("missing")), kAnyFileSize, LocalFailureCause::fileNotFound},
      {"a broken link", broken, kAnyFileSize, LocalFailureCause::fileNotFound},
      {"a link to itself", loop, kAnyFileSize, LocalFailureCause::brokenLink},
      {"a kernel file of no size that gives bytes", QStringLiteral("/proc/self/status"), kAnyFileSize,
       LocalFailureCause::notARegularFile},
      {"a kernel file whose read fails", QStringLiteral("/proc/self/mem"), kAnyFileSize, LocalFailureCause::readFailed},
      {"an empty file", write(dir, "empty.txt", {}), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(openFailure(c.path, c.limit), c.cause) << c.name;
  }
  ::close(socket);
  EXPECT_EQ(readOutsideFile(link, 5), QByteArray("hello"));
  EXPECT_EQ(OutsideFile::open(link, 5)->bytesAt(1, 3), QByteArray("ell"));
}

// A read ends with the file checked again: one that grew, shrank, was rewritten or was replaced
// under the read is refused, never read as a success.
TEST(OutsideFile, AFileChangedDuringTheReadIsRefused) {
  QTemporaryDir dir;
  const QByteArray body(300'000, 'a');
  struct Case {
    const char* name;
    std::function<void(const QString&)> change;
  };
  const Case cases[] = {
      {"grew", [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::Append));
         file.write("more");
       }},
      {"shrank", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 1000)); }},
      {"rewritten in place", [](const QString& path) {
         // Same size, a later time: what a writer that truncates and writes again leaves.
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         file.write("b");
         file.close();
         struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
       }},
      {"replaced", [&dir](const QString& path) {
         const QString other = dir.filePath(QStringLiteral("other"));
         QFile file(other);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(QByteArray(300'000, 'a'));
         file.close();
         ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
       }},
      {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
  };
  for (const Case& c : cases) {
    const QString path = write(dir, "moving.bin", body);
    const auto file = OutsideFile::open(path, kAnyFileSize);
    bool changedOnce = false;
    try {
      streamOutsideFile(*file, 64 * 1024, [&](const char*, qint64) {
        if (!changedOnce) c.change(path);
        changedOnce = true;
        return true;
      });
      ADD_FAILURE() << c.name << ": read as a success";
    } catch (const LocalFileError& e) {
      EXPECT_EQ(e.cause(), LocalFailureCause::changedDuringRead) << c.name;
      EXPECT_EQ(e.path(), path) << c.name;
    }
    QFile::remove(path);
  }
  // Unchanged, the same stream ends with every byte.
  const QString steady = write(dir, "steady.bin", body);
  qint64 seen = 0;
  streamOutsideFile(*OutsideFile::open(steady, kAnyFileSize), 64 * 1024, [&](const char*, qint64 n) {
    seen += n;
    return true;
  });
  EXPECT_EQ(seen, body.size());
}

// A picture whose file changed under the reader's decode is refused as changed, whatever the reader
// made of it; and a file growing without end (a link to /dev/zero named .png) is never read.
TEST(OutsideFile, APictureChangedUnderItsDecodeIsRefused) {
  QTemporaryDir dir;
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  const QString path = write(dir, "picture.png", png);
  const PictureSource source = PictureSource::openFile(path);
  ASSERT_TRUE(QFile::resize(path, png.size() / 3));
  try {
    (void)decodeCheckedPicture(source);
    ADD_FAILURE() << "a picture cut under its read decoded";
  } catch (const LocalFileError& e) {
    EXPECT_EQ(e.cause(), LocalFailureCause::changedDuringRead);
  }
  const QString zero = dir.filePath(QStringLiteral("zero.png"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  try {
    (void)PictureSource::openFile(zero);
    ADD_FAILURE() << "a device was opened as a picture";
  } catch (const LocalFileError& e) {
    EXPECT_EQ(e.cause(), LocalFailureCause::notARegularFile);
  }
}

}  // namespace
}  // namespace core::file

// Files of any name and content reach format detection: whatever the name and the first bytes,
// the result describes those bytes, and a fix it offers renames the file to a free name that the
// next detection finds in agreement with the content.

#include "features/tools/convert/services/format_detection_service.h"

#include "core/async/wait.h"
#include "testing/fuzz_harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

// The input's first line names the file (made safe for a file system), the rest is its content.
QString fileNameOf(std::string_view line) {
  // 80 UTF-16 units take at most 240 bytes in UTF-8, which stays under the usual limit of 255
  // bytes for a file name.
  QString name = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).left(80);
  name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
  // Tested after the replacements: an empty name, "." and ".." cannot name a regular file.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = QStringLiteral("file");
  // Qt reads a name that starts with ':' as one of its resources.
  if (name.startsWith(QLatin1Char(':'))) name.prepend(QLatin1Char('_'));
  return name;
}

// Each input is written as a real file, detected twice (from the file and from its bytes), and,
// where a fix is offered, renamed and detected again. The service and the folder are shared by all
// inputs, so each run has to clear the folder itself.
TEST(FormatDetectionFuzz, TheResultDescribesTheBytesAndAFixAgreesWithThem) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  static const QStringList categories{"image", "video", "audio", "document", "archive", "executable", "unknown"};
  const auto& service = FormatDetectionService::instance();
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{
          .name = "format_detection",
          .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "format_detection",
          .dictionary = {".jpg", ".jpeg", ".png", ".gif", ".webp", ".pdf", ".docx", ".zip", ".mp4", ".mov", ".txt",
                         ".tif", ".htm", ".JPG", ".", "..", "\n", "%PDF", "\x89PNG", "\xFF\xD8\xFF", "GIF89a", "PK",
                         "RIFF", "WEBP", "ftyp", "isom", "heic", "ID3", "\xFF\xFB", "MZ", "fLaC", "OggS", "BM",
                         std::string("II*\0", 4), std::string("\xD0\xCF\x11\xE0", 4), "%1", " (1)"},
          .maxSize = 256},
      [&](std::string_view input) {
        // "a.png\nGIF89a" gives the name a.png and the content GIF89a. Without a newline the whole
        // input is the name and the file is empty.
        const std::size_t newline = input.find('\n');
        const QString name = fileNameOf(input.substr(0, newline));
        const std::string_view content = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
        // Cut to kHeaderBytes, as the sizes checked below are those of the header, not of the
        // whole content.
        const QByteArray header = QByteArray(content.data(), static_cast<qsizetype>(content.size())).left(FormatDetectionService::kHeaderBytes);
        // Cleared at the start because the early returns below leave files behind, and a leftover
        // could take the name a fix would choose. Hidden files are listed too, since an input's
        // name may start with a dot.
        for (const QString& entry : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)) QFile::remove(dir.filePath(entry));
        const QString path = dir.filePath(name);
        QFile file(path);
        // A failed ASSERT returns from this lambda only, so it ends this input and not the test
        // function.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(content.data(), static_cast<qint64>(content.size()));
        file.close();

        const DetectionResult result = service.analyzeFileNow(path);
        // The same bytes given directly must lead to the same type as reading the file.
        const DetectionResult again = service.analyzeHeader(path, header);
        EXPECT_EQ(result.mimeType, again.mimeType);
        EXPECT_EQ(result.headerAscii.size(), header.size());
        // Two hex digits a byte with one separator between bytes: 4 bytes give 3 * 4 - 1 = 11
        // characters. An empty header is a case of its own, as the formula would give -1.
        EXPECT_EQ(result.headerHex.size(), header.isEmpty() ? 0 : 3 * header.size() - 1);
        EXPECT_FALSE(result.mimeType.isEmpty());
        EXPECT_TRUE(categories.contains(result.category)) << result.category.toStdString();
        // Zero is ruled out as well, even when the category is unknown.
        EXPECT_TRUE(result.confidence > 0 && result.confidence <= 1);
        corvane_testing::fuzzFeature(result.mimeType.toStdString() + (result.isMismatch ? " mismatch" : ""));

        DetectionFile detected{name, path, static_cast<qint64>(content.size()), DetectionFileStatus::completed, result, std::nullopt};
        // The rest applies only to a fix on offer; for other inputs the checks above are the whole
        // test.
        if (!detected.isFixable()) return;
        const auto preview = core::async::blockingWait(service.buildFixPreview(path, result.suggestedExtension));
        ASSERT_TRUE(preview.has_value());
        // The preview must name a free path in the same folder, so the fix neither overwrites a
        // file nor moves this one elsewhere.
        EXPECT_NE(preview->targetPath, path);
        EXPECT_FALSE(QFileInfo::exists(preview->targetPath));
        EXPECT_EQ(QFileInfo(preview->targetPath).absolutePath(), QFileInfo(path).absolutePath());
        EXPECT_TRUE(preview->targetPath.endsWith(result.suggestedExtension)) << preview->targetPath.toStdString();
        const auto fixed = core::async::blockingWait(service.fixFileExtension(*preview));
        // A refused rename is recorded and accepted; only a fix that reports success is held to
        // the checks below.
        if (!fixed.success) {
          corvane_testing::fuzzFeature("fix refused");
          return;
        }
        corvane_testing::fuzzFeature("fixed");
        // The old path must be gone, which shows a rename and not a copy.
        EXPECT_FALSE(QFileInfo::exists(path));
        // A rename leaves the bytes alone, so the format must stay the same while the mismatch
        // goes.
        const DetectionResult after = service.analyzeFileNow(*fixed.newPath);
        EXPECT_FALSE(after.isMismatch) << fixed.newPath->toStdString();
        EXPECT_EQ(after.formatName, result.formatName);
      });
}

}  // namespace
}  // namespace features::convert_tools

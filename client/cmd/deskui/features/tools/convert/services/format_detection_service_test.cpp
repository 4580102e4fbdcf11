// Format detection against generated files of every listed type, with `file --mime-type` as a
// sanity oracle for the real images; the extension fix never replaces a file.

#include "features/tools/convert/services/format_detection_service.h"

#include "core/async/wait.h"
#include "features/tools/convert/services/image_convert_service.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

using core::async::blockingWait;

// Creates missing parent folders, writes the bytes and returns the full path. It uses EXPECT
// because a gtest ASSERT cannot be used in a function that returns a value.
QString writeDetectionFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  // The QFile is destroyed on return, which flushes and closes it, so the bytes are on disk before
  // a test reads them.
  return path;
}

// Fills the file beyond the 16 header bytes, so even a four-byte mark is followed by neutral data.
// A plain literal passed here ends at its first zero byte, which is why cases with zeros inside
// the mark build a QByteArray with an explicit length.
QByteArray padded(QByteArray bytes) {
  bytes.append(QByteArray(24, '\x01'));
  return bytes;
}

// Each case becomes a real file in a temporary folder and goes through analyzeFile, so the read,
// both signature lists, the tables and the content veto are tested together. The name matters as
// much as the bytes, since the same bytes under another name can give another answer.
TEST(FormatDetectionService, EveryListedSignatureAndTheTablesBehindIt) {
  QTemporaryDir dir;
  const auto& service = FormatDetectionService::instance();
  const struct {
    const char* name;
    QByteArray bytes;
    // Checked apart from the format because the two come from different lookups: x.ps gets its
    // MIME type from a signature, yet formatTable has no row for it, so its format is the unknown
    // one.
    const char* mime;
    const char* format;
    const char* category;
    // Also shows which lookup answered. For JPEG, PNG, GIF, BMP and TIFF, 0.98 can only come from
    // the service's own signatures, as formatTable gives them 0.95.
    double confidence;
    // False for photo.jpeg, whose extension is an alias of ".jpg", and true for c.qt, since ".qt"
    // and ".mov" are not listed as aliases. v3.mov is true because its "ftypisom" brand is a
    // signature of MP4.
    bool mismatch;
  } cases[] = {
      {"doc.pdf", padded("%PDF-1.7"), "application/pdf", "PDF 文档", "document", 0.98, false},
      {"x.ps", padded("%QPS"), "application/postscript", "未知格式", "unknown", 0.5, false},
      {"s.aiff", padded(QByteArray("FORM\x00\x00\x10\x00" "AIFF", 12)), "audio/x-aiff", "未知格式", "unknown", 0.5, false},
      {"s.flac", padded("fLaC\x00"), "audio/x-flac", "FLAC 音频", "audio", 0.95, false},
      {"s.wav", padded(QByteArray("RIFF\x24\x08\x00\x00WAVEfmt ", 16)), "audio/x-wav", "WAV 音频", "audio", 0.95, false},
      {"a.gif", padded("GIF87a"), "image/gif", "GIF 图片", "image", 0.98, false},
      {"b.gif", padded("GIF89a"), "image/gif", "GIF 图片", "image", 0.98, false},
      {"photo.jpeg", padded("\xFF\xD8\xFF\xE0"), "image/jpeg", "JPEG 图片", "image", 0.98, false},
      {"photo.png", padded("\xFF\xD8\xFF\xE0"), "image/jpeg", "JPEG 图片", "image", 0.98, true},
      {"p.png", padded("\x89PNG\r\n\x1A\n"), "image/png", "PNG 图片", "image", 0.98, false},
      {"t.tif", padded(QByteArray("II*\x00", 4)), "image/tiff", "TIFF 图片", "image", 0.98, false},
      {"t.tiff", padded(QByteArray("MM\x00*", 4)), "image/tiff", "TIFF 图片", "image", 0.98, false},
      // ADTS AAC is taken for MP3 by the service's own check.
      {"s.aac", padded("\xFF\xF1\x50\x80"), "audio/aac", "MP3 音频", "audio", 0.95, true},
      {"s2.aac", padded("\xFF\xF9\x50\x80"), "audio/aac", "MP3 音频", "audio", 0.95, true},
      {"v.webm", padded("\x1A\x45\xDF\xA3"), "audio/weba", "未知格式", "unknown", 0.5, false},
      {"v.mkv", padded("\x1A\x45\xDF\xA3"), "audio/weba", "未知格式", "unknown", 0.5, false},
      {"s.mp3", padded("ID3\x04"), "audio/mpeg", "MP3 音频", "audio", 0.95, false},
      {"s2.mp3", padded("\xFF\xFB\x90\x64"), "audio/mpeg", "MP3 音频", "audio", 0.95, false},
      {"s.ogg", padded("OpusHead"), "audio/ogg", "OGG 音频", "audio", 0.95, false},
      {"v.3gp", padded(QByteArray("\x00\x00\x00\x18" "ftyp3gp5", 12)), "video/3gpp", "未知格式", "unknown", 0.5, false},
      {"v1.mp4", padded(QByteArray("\x00\x00\x00\x18" "ftypavc1", 12)), "video/mp4", "MP4 视频", "video", 0.95, false},
      {"v2.mp4", padded(QByteArray("\x00\x00\x00\x18" "ftypiso2", 12)), "video/mp4", "MP4 视频", "video", 0.95, false},
      {"v3.mov", padded(QByteArray("\x00\x00\x00\x20" "ftypisom", 12)), "video/mp4", "MP4 视频", "video", 0.95, true},
      {"v4.mp4", padded(QByteArray("\x00\x00\x00\x18" "ftypmp41", 12)), "video/mp4", "MP4 视频", "video", 0.95, false},
      {"v5.mp4", padded(QByteArray("\x00\x00\x00\x18" "ftypmp42", 12)), "video/mp4", "MP4 视频", "video", 0.95, false},
      {"m.glb", padded("glTF"), "application/octet-stream", "二进制文件", "unknown", 0.5, false},
      {"m2.glb", padded("FTlg"), "model/gltf-binary", "未知格式", "unknown", 0.5, false},
      {"i.webp", padded(QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16)), "image/webp", "WebP 图片", "image", 0.95, false},
      {"f.woff2", padded("wOF2"), "font/woff2", "未知格式", "unknown", 0.5, false},
      {"h.heic", padded(QByteArray("\x00\x00\x00\x18" "ftypheic", 12)), "image/heic", "HEIC 图片", "image", 0.9, false},
      {"h2.heic", padded(QByteArray("\x00\x00\x00\x18" "ftypheix", 12)), "image/heic", "HEIC 图片", "image", 0.9, false},
      {"h.heif", padded(QByteArray("\x00\x00\x00\x18" "ftypmif1", 12)), "image/heif", "HEIF 图片", "image", 0.9, false},
      {"b.bmp", padded("BM\x36\x00"), "image/bmp", "BMP 位图", "image", 0.98, false},
      // A DOCX (a zip) named .zip stays a zip; named .docx it is a Word document; a zip named .bin is binary.
      {"report.zip", padded("PK\x03\x04"), "application/zip", "ZIP 压缩包", "archive", 0.95, false},
      {"report.docx", padded("PK\x03\x04"),
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "Word 文档 (DOCX)", "document", 0.95,
       false},
      {"data.bin", padded("PK\x03\x04"), "application/octet-stream", "二进制文件", "unknown", 0.5, false},
      // By the extension table where no signature speaks.
      {"page.htm", padded("<html><body>"), "text/html", "HTML 文档", "document", 0.85, false},
      {"notes.md", padded("# Title"), "text/markdown", "Markdown 文档", "document", 0.8, false},
      {"a.txt", padded("hello world"), "text/plain", "纯文本", "document", 0.8, false},
      {"d.json", padded("{\"a\":1}"), "application/json", "JSON 数据", "document", 0.9, false},
      {"d.xml", padded("<?xml ?>"), "application/xml", "XML 数据", "document", 0.9, false},
      {"d.csv", padded("a,b,c"), "text/csv", "未知格式", "unknown", 0.5, false},
      {"x.svg", padded("<svg xmlns="), "image/svg+xml", "SVG 矢量图", "image", 0.9, false},
      {"x.ico", padded(QByteArray("\x00\x00\x01\x00", 4)), "image/x-icon", "ICO 图标", "image", 0.9, false},
      {"x.avif", padded(QByteArray("\x00\x00\x00\x1C" "ftypavif", 12)), "image/avif", "AVIF 图片", "image", 0.9, false},
      {"c.avi", padded("RIFFxxxxAVI "), "video/x-msvideo", "AVI 视频", "video", 0.95, false},
      {"c.flv", padded("FLV\x01"), "video/x-flv", "FLV 视频", "video", 0.9, false},
      {"c.wmv", padded("0&\xB2u"), "video/x-ms-wmv", "WMV 视频", "video", 0.9, false},
      {"c.qt", padded(QByteArray("\x00\x00\x00\x08" "wide", 8)), "video/quicktime", "MOV 视频", "video", 0.95, true},
      {"s.m4a", padded(QByteArray("\x00\x00\x00\x20" "ftypM4A ", 12)), "audio/mp4", "M4A 音频", "audio", 0.95, false},
      {"w.doc", padded("\xD0\xCF\x11\xE0"), "application/msword", "Word 文档 (DOC)", "document", 0.95, false},
      {"w.xls", padded("\xD0\xCF\x11\xE0"), "application/vnd.ms-excel", "Excel 表格 (XLS)", "document", 0.95, false},
      {"w.ppt", padded("\xD0\xCF\x11\xE0"), "application/vnd.ms-powerpoint", "PowerPoint (PPT)", "document", 0.95, false},
      {"a.rar", padded("Rar!"), "application/x-rar-compressed", "RAR 压缩包", "archive", 0.95, false},
      {"a.7z", padded("7z\xBC\xAF"), "application/x-7z-compressed", "7Z 压缩包", "archive", 0.95, false},
      {"a.tar", padded("ustar"), "application/x-tar", "TAR 归档", "archive", 0.95, false},
      {"a.gz", padded("\x1F\x8B\x08\x00"), "application/octet-stream", "二进制文件", "unknown", 0.5, false},
      {"setup.exe", padded("MZ\x90\x00"), "application/x-msdownload", "Windows 可执行文件", "executable", 0.95, false},
      {"app.dmg", padded("koly"), "application/x-apple-diskimage", "未知格式", "unknown", 0.5, false},
      {"noextension", padded("plain words"), "application/octet-stream", "二进制文件", "unknown", 0.5, false},
      // Shorter than 4 bytes: the service's own checks are skipped, the MIME signature still speaks.
      {"short", QByteArray("ID3"), "audio/mpeg", "MP3 音频", "audio", 0.95, false},
      // Only the name says what these are, and their content has no mark of it: not a match.
      {"text.pdf", padded("hello world"), "application/octet-stream", "未知格式", "unknown", 0.5, false},
      {"empty.png", QByteArray(), "application/octet-stream", "未知格式", "unknown", 0.5, false},
      {"words.docx", padded("plain words"), "application/octet-stream", "未知格式", "unknown", 0.5, false},
      {"tone.mp3", padded(QByteArray("\xFF\xF3\x64\xC4", 4)), "audio/mpeg", "MP3 音频", "audio", 0.95, false},
      // Formats without a mark keep the name's word, an empty text file too.
      {"empty.txt", QByteArray(), "text/plain", "纯文本", "document", 0.8, false},
  };
  for (const auto& c : cases) {
    // Adds the case's file name to any failure below, which would otherwise point to the same
    // lines for every case.
    SCOPED_TRACE(c.name);
    const QString path = writeDetectionFile(dir, QString::fromLatin1(c.name), c.bytes);
    const auto result = blockingWait(service.analyzeFile(path));
    EXPECT_EQ(result.mimeType, QString::fromLatin1(c.mime));
    EXPECT_EQ(result.formatName, QString::fromUtf8(c.format));
    EXPECT_EQ(result.category, QString::fromLatin1(c.category));
    EXPECT_DOUBLE_EQ(result.confidence, c.confidence);
    EXPECT_EQ(result.isMismatch, c.mismatch);
    // Proves that the read stops at the header: "%PDF-1.7" is padded to 32 bytes, but at most 16
    // may show up. For an empty file split() returns one empty part, so the bound holds there too.
    EXPECT_LE(result.headerHex.split(' ').size(), FormatDetectionService::kHeaderBytes);
  }
  // No such file exists; analyzeHeader works from the path text and the given bytes alone.
  const auto jpeg = service.analyzeHeader("/p/photo.png", QByteArray("\xFF\xD8\xFF\xE0", 4));
  EXPECT_EQ(jpeg.headerHex, "FF D8 FF E0");
  // None of FF, D8, FF and E0 lies between 32 and 126, so each turns into a dot.
  EXPECT_EQ(jpeg.headerAscii, "....");
  EXPECT_EQ(jpeg.suggestedExtension, ".jpg");
  EXPECT_EQ(jpeg.convertibleTo, (QStringList{"PNG", "WebP", "BMP", "GIF"}));
  // A six-byte header is shown as it is, without padding to 16.
  EXPECT_EQ(service.analyzeHeader("/p/x.pdf", QByteArray("%PDF-1")).headerAscii, "%PDF-1");
  // The failure arises on the worker thread and has to travel through co_await and blockingWait to
  // reach the test. The next line expects the same for a folder given in place of a file.
  EXPECT_THROW((void)blockingWait(service.analyzeFile(dir.filePath("missing.png"))), std::exception);
  EXPECT_THROW((void)blockingWait(service.analyzeFile(dir.path())), std::exception);
}

TEST(FormatDetectionService, AgreesWithTheSystemsMimeLookupOnRealFiles) {
  QProcess probe;
  probe.start(QStringLiteral("file"), {QStringLiteral("--version")});
  // A missing tool fails the test instead of skipping it. If the process cannot start,
  // waitForFinished returns false and the exit code is not consulted.
  ASSERT_TRUE(probe.waitForFinished(10000) && probe.exitCode() == 0) << "no file(1) (scripts/install-deps.sh installs it)";
  QTemporaryDir dir;
  QImage image(24, 16, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 90));
  // Encodes the image in memory. The buffer writes into bytes and is declared after it, so it is
  // destroyed first.
  const auto encoded = [&image](const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  };
  // Unlike the hand-made marks above, the images here are complete encoder output. The PDF is a
  // bare skeleton, which is enough because detection looks at the first 16 bytes.
  const struct {
    const char* name;
    QByteArray bytes;
  } files[] = {{"a.png", encoded("PNG")}, {"a.jpg", encoded("JPEG")}, {"a.bmp", encoded("BMP")},
               {"a.tiff", encodeCompatibleTiff(image)},
               {"a.pdf", QByteArray("%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n")}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const QString path = writeDetectionFile(dir, QString::fromLatin1(f.name), f.bytes);
    QProcess oracle;
    // The -b option leaves the file name out of the output, so after trimming the line break only
    // the MIME type remains to compare.
    oracle.start(QStringLiteral("file"), {QStringLiteral("--mime-type"), QStringLiteral("-b"), path});
    ASSERT_TRUE(oracle.waitForFinished(10000));
    const QString expected = QString::fromUtf8(oracle.readAllStandardOutput()).trimmed();
    // Uses the synchronous entry point, which the table test above does not cover.
    const auto result = FormatDetectionService::instance().analyzeFileNow(path);
    // file(1) names BMP image/x-ms-bmp or image/bmp; ours comes from the extension there.
    if (expected.contains(QLatin1String("bmp"))) {
      EXPECT_EQ(result.mimeType, "image/bmp");
    } else {
      EXPECT_EQ(result.mimeType, expected);
    }
    EXPECT_FALSE(result.isMismatch);
  }
}

TEST(FormatDetectionService, AFixTakesAFreeNameAndNeverReplacesAFile) {
  QTemporaryDir dir;
  const auto& service = FormatDetectionService::instance();
  // JPEG bytes under a .png name, the usual reason for a fix. The preview and the rename work on
  // names and do not read this content.
  const QString photo = writeDetectionFile(dir, "photo.png", padded("\xFF\xD8\xFF"));
  EXPECT_EQ(blockingWait(service.buildFixPreview(dir.filePath("gone.png"), ".jpg")), std::nullopt);
  // Passed without a dot here and with one further down, so both accepted forms are covered.
  auto plain = blockingWait(service.buildFixPreview(photo, "jpg"));
  // Stops the test before the dereferences below, which would be undefined on an empty optional.
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->targetPath, dir.filePath("photo.jpg"));
  EXPECT_FALSE(plain->suffixed);
  writeDetectionFile(dir, "photo.jpg", "taken");
  // Kept for later: this preview goes stale as soon as the next file takes the name photo (1).jpg.
  const auto first = blockingWait(service.buildFixPreview(photo, ".jpg"));
  EXPECT_EQ(first->targetPath, dir.filePath("photo (1).jpg"));
  EXPECT_TRUE(first->suffixed);
  writeDetectionFile(dir, "photo (1).jpg", "taken too");
  // Two names are taken by now, so the count has to move on to 2.
  EXPECT_EQ(blockingWait(service.buildFixPreview(photo, ".jpg"))->targetPath, dir.filePath("photo (2).jpg"));

  // The target appeared after the preview: the rename itself refuses it, both files stay.
  const auto refused = blockingWait(service.fixFileExtension(*first));
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.error, QStringLiteral("目标文件已存在，请重新生成修复预览"));
  EXPECT_TRUE(QFile::exists(photo));
  QFile kept(dir.filePath("photo (1).jpg"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // Existence alone would not show that the file was left untouched, so its content is compared as
  // well.
  EXPECT_EQ(kept.readAll(), "taken too");

  // A fresh preview sees the present state of the folder and gets photo (2).jpg, which the rename
  // can take.
  const auto preview = blockingWait(service.buildFixPreview(photo, ".jpg"));
  const auto fixed = blockingWait(service.fixFileExtension(*preview));
  EXPECT_TRUE(fixed.success);
  EXPECT_EQ(fixed.newPath, dir.filePath("photo (2).jpg"));
  // The old name must be gone: a fix moves the file and leaves no copy behind.
  EXPECT_FALSE(QFile::exists(photo));
  // Replays a preview that has already been carried out. Its source is gone and its target now
  // exists; the source is checked first, so that is the error reported.
  const auto vanished = blockingWait(service.fixFileExtension(*preview));
  EXPECT_EQ(vanished.error, QStringLiteral("源文件不存在"));

  // A "%" in the name is text, never a place for the number.
  const QString sale = writeDetectionFile(dir, "sale 50%1 off%2.png", padded("\xFF\xD8\xFF"));
  // Takes the plain name to force the numbered branch, the one that builds the name with arg().
  // With chained arg() calls, the "%1" and "%2" inside the stem could be replaced by the number or
  // the extension.
  writeDetectionFile(dir, "sale 50%1 off%2.jpg", "taken");
  EXPECT_EQ(blockingWait(service.buildFixPreview(sale, ".jpg"))->targetPath, dir.filePath("sale 50%1 off%2 (1).jpg"));
}

}  // namespace
}  // namespace features::convert_tools

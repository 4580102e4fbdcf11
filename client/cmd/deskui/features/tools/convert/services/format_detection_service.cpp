/*
 * Works out a file's format from its opening bytes and its path, then plans and performs a rename
 * to a fitting extension. analyzeFile and analyzeFileNow both read a header and hand it to
 * analyzeHeader, which takes a MIME type from mimeTypeFor and a display row from getFormatInfo,
 * and drops both when the name alone spoke and the content contradicts it. The lookup tables are
 * function-local statics, built on first use and read-only afterwards, so threads can share them.
 * A fix has two steps, buildFixPreview and then fixFileExtension; the folder may change in
 * between, so the second checks again.
 */
#include "features/tools/convert/services/format_detection_service.h"

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/file/rename_file.h"
#include "core/services/public_failure.h"
#include "features/tools/convert/domain/convert_naming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <initializer_list>
#include <optional>

namespace features::convert_tools {

namespace {

// The pattern is compared from byte 0 of the header. A mask that is present must be as long as the
// pattern, because signatureMatches indexes both with the same position.
struct MimeSignature {
  const char* mime;
  QByteArray pattern;
  QByteArray mask;  // empty: every byte must agree
};

QByteArray hexBytes(const char* hex) { return QByteArray::fromHex(hex); }

const QList<MimeSignature>& mimeSignatures() {
  // Zero mask bytes make the first four header bytes irrelevant: they hold the length of the ftyp
  // box, which varies. Headers 00 00 00 18 "ftypisom" and 00 00 00 20 "ftypisom" both match the
  // same row.
  const QByteArray ftypMask = hexBytes("00000000FFFFFFFFFFFFFFFF");
  // Bytes 4 to 7 are the chunk size of a RIFF or FORM file and are ignored. WAV and WebP share
  // "RIFF", so bytes 8 to 11 are what tells them apart.
  const QByteArray riffMask = hexBytes("FFFFFFFF00000000FFFFFFFF");
  // Several rows may give the same MIME type; they are alternatives. A type listed here without a
  // row in formatTable, such as video/3gpp, is still reported as the MIME type but gets the
  // unknown format.
  static const QList<MimeSignature> signatures{
      {"application/pdf", hexBytes("25504446"), {}},
      {"application/postscript", hexBytes("2551"), {}},
      {"audio/x-aiff", hexBytes("464F524D0000000041494646"), riffMask},
      {"audio/x-flac", hexBytes("664C6143"), {}},
      {"audio/x-wav", hexBytes("524946460000000057415645"), riffMask},
      {"image/gif", hexBytes("474946383761"), {}},
      {"image/gif", hexBytes("474946383961"), {}},
      {"image/jpeg", hexBytes("FFD8"), {}},
      {"image/png", hexBytes("89504E470D0A1A0A"), {}},
      {"image/tiff", hexBytes("49492A00"), {}},
      {"image/tiff", hexBytes("4D4D002A"), {}},
      {"audio/aac", hexBytes("FFF1"), {}},
      {"audio/aac", hexBytes("FFF9"), {}},
      {"audio/weba", hexBytes("1A45DFA3"), {}},
      {"audio/mpeg", hexBytes("494433"), {}},
      {"audio/mpeg", hexBytes("FFFB"), {}},
      {"audio/ogg", hexBytes("4F7075"), {}},
      {"video/3gpp", QByteArray("\0\0\0\0ftyp3gp5", 12), hexBytes("FFFFFF00FFFFFFFFFFFFFFFF")},
      {"video/mp4", QByteArray("\0\0\0\0ftypavc1", 12), ftypMask},
      {"video/mp4", QByteArray("\0\0\0\0ftypiso2", 12), ftypMask},
      {"video/mp4", QByteArray("\0\0\0\0ftypisom", 12), ftypMask},
      {"video/mp4", QByteArray("\0\0\0\0ftypmp41", 12), ftypMask},
      {"video/mp4", QByteArray("\0\0\0\0ftypmp42", 12), ftypMask},
      {"model/gltf-binary", hexBytes("46546C67"), {}},
      {"image/webp", QByteArray("RIFF\0\0\0\0WEBP", 12), riffMask},
      {"font/woff2", hexBytes("774F4632"), {}},
      {"image/heic", QByteArray("\0\0\0\0ftypheic", 12), ftypMask},
      {"image/heic", QByteArray("\0\0\0\0ftypheix", 12), ftypMask},
      {"image/heif", QByteArray("\0\0\0\0ftypmif1", 12), ftypMask},
  };
  return signatures;
}

bool signatureMatches(const MimeSignature& signature, const QByteArray& header) {
  // A header shorter than the pattern cannot match, and the check also keeps header.at(i) in range
  // below. An empty header therefore matches no signature.
  if (header.size() < signature.pattern.size()) return false;
  for (qsizetype i = 0; i < signature.pattern.size(); ++i) {
    // Both sides are masked and widened to int in the same way, so bytes of 0x80 and above compare
    // correctly whether or not char is signed.
    const auto mask = signature.mask.isEmpty() ? char(0xFF) : signature.mask.at(i);
    if ((header.at(i) & mask) != (signature.pattern.at(i) & mask)) return false;
  }
  return true;
}

// Keys are lower-case and have no dot, the form mimeTypeFor looks up. Some values have no row in
// formatTable (text/csv, audio/webm, application/x-apple-diskimage), so those files keep their
// MIME type but show as an unknown format.
const QHash<QString, QString>& extensionMimeTypes() {
  static const QHash<QString, QString> table{
      {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"}, {"png", "image/png"},
      {"gif", "image/gif"}, {"webp", "image/webp"}, {"bmp", "image/bmp"}, {"tif", "image/tiff"},
      {"tiff", "image/tiff"}, {"svg", "image/svg+xml"}, {"svgz", "image/svg+xml"}, {"ico", "image/x-icon"},
      {"heic", "image/heic"}, {"heif", "image/heif"}, {"avif", "image/avif"}, {"mp4", "video/mp4"},
      {"avi", "video/x-msvideo"}, {"mkv", "video/x-matroska"}, {"mov", "video/quicktime"},
      {"qt", "video/quicktime"}, {"webm", "video/webm"}, {"flv", "video/x-flv"}, {"wmv", "video/x-ms-wmv"},
      {"mp3", "audio/mpeg"}, {"wav", "audio/x-wav"}, {"aac", "audio/aac"}, {"flac", "audio/x-flac"},
      {"ogg", "audio/ogg"}, {"oga", "audio/ogg"}, {"m4a", "audio/mp4"}, {"weba", "audio/webm"},
      {"pdf", "application/pdf"}, {"doc", "application/msword"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xls", "application/vnd.ms-excel"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"txt", "text/plain"}, {"text", "text/plain"}, {"html", "text/html"}, {"htm", "text/html"},
      {"md", "text/markdown"}, {"markdown", "text/markdown"}, {"json", "application/json"},
      {"xml", "application/xml"}, {"csv", "text/csv"}, {"zip", "application/zip"},
      {"rar", "application/x-rar-compressed"}, {"7z", "application/x-7z-compressed"}, {"tar", "application/x-tar"},
      {"exe", "application/x-msdownload"}, {"dll", "application/x-msdownload"}, {"so", "application/octet-stream"},
      {"bin", "application/octet-stream"}, {"dmg", "application/x-apple-diskimage"},
  };
  return table;
}

// The name is decoded as UTF-8 because the display names hold Chinese text, which Latin-1 would
// garble. The other strings are plain ASCII. Extensions are written with their dot, ready to
// compare with dottedLowerExtension.
FormatInfo info(const char* name, const char* extension, const char* category, double confidence,
                std::initializer_list<const char*> targets) {
  FormatInfo format{QString::fromUtf8(name), QString::fromLatin1(extension), QString::fromLatin1(category),
                    confidence, {}};
  for (const char* target : targets) format.convertibleTo.append(QString::fromLatin1(target));
  return format;
}

const QHash<QString, FormatInfo>& formatTable() {
  static const QHash<QString, FormatInfo> table = [] {
    QHash<QString, FormatInfo> rows;
    // Gives every MIME spelling in the list its own copy of one row, so audio/wav and audio/x-wav
    // lead to the same format. A MIME type added twice would keep the later row.
    const auto add = [&rows](std::initializer_list<const char*> mimes, const FormatInfo& format) {
      for (const char* mime : mimes) rows.insert(QString::fromLatin1(mime), format);
    };
    add({"image/jpeg"}, info("JPEG 图片", ".jpg", "image", 0.95, {"PNG", "WebP", "BMP", "GIF"}));
    add({"image/png"}, info("PNG 图片", ".png", "image", 0.95, {"JPEG", "WebP", "BMP", "GIF"}));
    add({"image/gif"}, info("GIF 图片", ".gif", "image", 0.95, {"PNG", "JPEG", "WebP"}));
    add({"image/webp"}, info("WebP 图片", ".webp", "image", 0.95, {"PNG", "JPEG", "GIF"}));
    add({"image/bmp"}, info("BMP 位图", ".bmp", "image", 0.95, {"PNG", "JPEG", "WebP"}));
    add({"image/tiff"}, info("TIFF 图片", ".tiff", "image", 0.95, {"PNG", "JPEG", "BMP"}));
    add({"image/svg+xml"}, info("SVG 矢量图", ".svg", "image", 0.9, {"PNG", "JPEG"}));
    add({"image/x-icon"}, info("ICO 图标", ".ico", "image", 0.9, {"PNG"}));
    add({"image/heic"}, info("HEIC 图片", ".heic", "image", 0.9, {"JPEG", "PNG"}));
    add({"image/heif"}, info("HEIF 图片", ".heif", "image", 0.9, {"JPEG", "PNG"}));
    add({"image/avif"}, info("AVIF 图片", ".avif", "image", 0.9, {"PNG", "JPEG", "WebP"}));
    add({"video/mp4"}, info("MP4 视频", ".mp4", "video", 0.95, {"AVI", "MKV", "MOV", "WebM"}));
    add({"video/x-msvideo"}, info("AVI 视频", ".avi", "video", 0.95, {"MP4", "MKV", "MOV"}));
    add({"video/x-matroska"}, info("MKV 视频", ".mkv", "video", 0.95, {"MP4", "AVI", "MOV"}));
    add({"video/quicktime"}, info("MOV 视频", ".mov", "video", 0.95, {"MP4", "AVI", "MKV"}));
    add({"video/webm"}, info("WebM 视频", ".webm", "video", 0.95, {"MP4", "AVI"}));
    add({"video/x-flv"}, info("FLV 视频", ".flv", "video", 0.9, {"MP4", "AVI"}));
    add({"video/x-ms-wmv"}, info("WMV 视频", ".wmv", "video", 0.9, {"MP4", "AVI"}));
    add({"audio/mpeg"}, info("MP3 音频", ".mp3", "audio", 0.95, {"WAV", "FLAC", "OGG"}));
    add({"audio/wav", "audio/x-wav"}, info("WAV 音频", ".wav", "audio", 0.95, {"MP3", "FLAC"}));
    add({"audio/aac"}, info("AAC 音频", ".aac", "audio", 0.95, {"MP3", "WAV", "FLAC"}));
    add({"audio/flac", "audio/x-flac"}, info("FLAC 音频", ".flac", "audio", 0.95, {"MP3", "WAV"}));
    add({"audio/ogg"}, info("OGG 音频", ".ogg", "audio", 0.95, {"MP3", "WAV", "FLAC"}));
    add({"audio/x-m4a", "audio/mp4"}, info("M4A 音频", ".m4a", "audio", 0.95, {"MP3", "WAV"}));
    add({"application/pdf"}, info("PDF 文档", ".pdf", "document", 0.98, {"DOCX", "TXT", "HTML"}));
    add({"application/msword"}, info("Word 文档 (DOC)", ".doc", "document", 0.95, {"PDF", "DOCX", "TXT"}));
    add({"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        info("Word 文档 (DOCX)", ".docx", "document", 0.95, {"PDF", "TXT", "HTML"}));
    add({"application/vnd.ms-excel"}, info("Excel 表格 (XLS)", ".xls", "document", 0.95, {"XLSX", "CSV", "PDF"}));
    add({"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        info("Excel 表格 (XLSX)", ".xlsx", "document", 0.95, {"CSV", "PDF"}));
    add({"application/vnd.ms-powerpoint"}, info("PowerPoint (PPT)", ".ppt", "document", 0.95, {"PPTX", "PDF"}));
    add({"application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        info("PowerPoint (PPTX)", ".pptx", "document", 0.95, {"PDF"}));
    add({"text/plain"}, info("纯文本", ".txt", "document", 0.8, {"PDF", "HTML"}));
    add({"text/html"}, info("HTML 文档", ".html", "document", 0.85, {"PDF", "TXT"}));
    add({"text/markdown"}, info("Markdown 文档", ".md", "document", 0.8, {"PDF", "HTML", "TXT"}));
    add({"application/json"}, info("JSON 数据", ".json", "document", 0.9, {"TXT"}));
    add({"application/xml", "text/xml"}, info("XML 数据", ".xml", "document", 0.9, {"TXT", "JSON"}));
    add({"application/zip"}, info("ZIP 压缩包", ".zip", "archive", 0.95, {}));
    add({"application/x-rar-compressed"}, info("RAR 压缩包", ".rar", "archive", 0.95, {"ZIP"}));
    add({"application/x-7z-compressed"}, info("7Z 压缩包", ".7z", "archive", 0.95, {"ZIP"}));
    add({"application/gzip"}, info("GZIP 压缩包", ".gz", "archive", 0.95, {}));
    add({"application/x-tar"}, info("TAR 归档", ".tar", "archive", 0.95, {"ZIP"}));
    add({"application/x-msdownload"}, info("Windows 可执行文件", ".exe", "executable", 0.95, {}));
    add({"application/x-mach-binary"}, info("macOS 可执行文件", "", "executable", 0.9, {}));
    add({"application/x-executable"}, info("Linux 可执行文件", "", "executable", 0.9, {}));
    add({"application/x-sharedlib"}, info("共享库", ".so", "executable", 0.9, {}));
    add({"application/octet-stream"}, info("二进制文件", "", "unknown", 0.5, {}));
    return rows;
  }();
  return table;
}

// The fallback shares category and confidence with the application/octet-stream row but has
// another name, so "no row at all" and "known to be binary" stay distinguishable to the user.
FormatInfo tableFormat(const QString& mimeType) {
  const auto row = formatTable().constFind(mimeType);
  return row != formatTable().cend() ? *row : info("未知格式", "", "unknown", 0.5, {});
}

bool startsWithBytes(const QByteArray& header, const char* hex) { return header.startsWith(hexBytes(hex)); }

// Bytes expected at a fixed distance from the start of the file. Offset plus length must stay
// within kHeaderBytes, or the mark could not be found; the furthest marks here end at 8 + 4 = 12
// of 16.
struct ContentMark {
  int offset;
  QByteArray bytes;
};

// Formats whose files always open with a mark. A file named as one of them without it (a text
// file called .pdf, an empty .png) is not taken at its name's word.
const QHash<QString, QList<ContentMark>>& contentMarks() {
  // One agreeing mark out of a type's list is enough. Shared lists such as ftyp, zip, ole and ebml
  // prove the container, not the exact type: x.docx and x.xlsx both pass with "PK", and the name
  // decides between them.
  static const QHash<QString, QList<ContentMark>> marks = [] {
    const QList<ContentMark> ftyp{{4, "ftyp"}};
    const QList<ContentMark> zip{{0, "PK"}};
    const QList<ContentMark> ole{{0, hexBytes("D0CF11E0")}};
    const QList<ContentMark> ebml{{0, hexBytes("1A45DFA3")}};
    return QHash<QString, QList<ContentMark>>{
        {"image/jpeg", {{0, hexBytes("FFD8FF")}}},
        {"image/png", {{0, hexBytes("89504E47")}}},
        {"image/gif", {{0, "GIF8"}}},
        {"image/webp", {{8, "WEBP"}}},
        {"image/bmp", {{0, "BM"}}},
        {"image/tiff", {{0, hexBytes("49492A00")}, {0, hexBytes("4D4D002A")}}},
        {"image/x-icon", {{0, hexBytes("00000100")}}},
        {"image/heic", ftyp},
        {"image/heif", ftyp},
        {"image/avif", ftyp},
        {"video/mp4", ftyp},
        {"video/quicktime", {{4, "ftyp"}, {4, "moov"}, {4, "mdat"}, {4, "wide"}, {4, "free"}, {4, "skip"}}},
        {"video/x-msvideo", {{8, "AVI "}}},
        {"video/x-matroska", ebml},
        {"video/webm", ebml},
        {"video/x-flv", {{0, "FLV"}}},
        {"video/x-ms-wmv", {{0, hexBytes("3026B275")}}},
        {"audio/mpeg", {{0, "ID3"}}},
        {"audio/x-wav", {{8, "WAVE"}}},
        {"audio/x-flac", {{0, "fLaC"}}},
        {"audio/ogg", {{0, "OggS"}}},
        {"audio/aac", {{0, hexBytes("FFF1")}, {0, hexBytes("FFF9")}, {0, "ADIF"}}},
        {"audio/mp4", ftyp},
        {"application/pdf", {{0, "%PDF"}}},
        {"application/zip", zip},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", zip},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", zip},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation", zip},
        {"application/msword", ole},
        {"application/vnd.ms-excel", ole},
        {"application/vnd.ms-powerpoint", ole},
        {"application/x-rar-compressed", {{0, "Rar!"}}},
        {"application/x-7z-compressed", {{0, hexBytes("377ABCAF")}}},
        {"application/x-msdownload", {{0, "MZ"}}},
    };
  }();
  return marks;
}

// False only for a format that has a mark the header lacks.
bool contentAgrees(const QString& mimeType, const QByteArray& header) {
  const auto found = contentMarks().constFind(mimeType);
  // Types without a mark, such as text/plain or application/x-tar, cannot be contradicted and keep
  // what the name says.
  if (found == contentMarks().cend()) return true;
  for (const ContentMark& mark : *found) {
    // mid() past the end returns fewer bytes or none, which cannot equal a mark. A short or empty
    // header thus fails without a separate length check.
    if (header.mid(mark.offset, mark.bytes.size()) == mark.bytes) return true;
  }
  return false;
}

bool anyMimeSignature(const QByteArray& header);

// The extension of the base name from its last dot, lower-cased; empty without one, or with only
// a leading dot.
QString dottedLowerExtension(const QString& path) {
  const QString name = lastSegment(path);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // The dot is kept so that the result compares directly with FormatInfo::extension: "Photo.JPG"
  // gives ".jpg". A name like ".profile" has its dot at 0 and gives nothing.
  return dot > 0 ? name.mid(dot).toLower() : QString();
}

QByteArray readHeader(const QString& path) {
  using core::file::LocalFailureCause;
  using core::file::LocalFileError;
  // Through the one opener: a folder, a pipe or a device is refused before any read.
  const auto file = core::file::OutsideFile::open(path, core::file::kAnyFileSize);
  // A file may hold fewer than kHeaderBytes bytes, or none, so the code that takes this header has
  // to accept any length up to 16.
  return file->bytesAt(0, FormatDetectionService::kHeaderBytes);
}

}  // namespace

FormatDetectionService& FormatDetectionService::instance() {
  static FormatDetectionService service;
  return service;
}

QString FormatDetectionService::bytesToHex(const QByteArray& bytes) {
  QStringList parts;
  for (const char byte : bytes) {
    // Without the cast, a byte of 0x80 or above could be widened with its sign and would no longer
    // print as two digits. The fill character turns 0x0A into "0A" rather than " A".
    parts.append(QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper());
  }
  return parts.join(QLatin1Char(' '));
}

QString FormatDetectionService::bytesToAscii(const QByteArray& bytes) {
  QString text;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    // One character per byte, so the text lines up with the hex form. Bytes outside 32 to 126
    // become a dot, which makes them look the same as a real 0x2E.
    text.append(code >= 32 && code <= 126 ? QChar(code) : QLatin1Char('.'));
  }
  return text;
}

namespace {

// Runs the same scan as mimeTypeFor but answers yes or no, which lets analyzeHeader tell a MIME
// type found in the content from one taken from the name.
bool anyMimeSignature(const QByteArray& header) {
  for (const auto& signature : mimeSignatures()) {
    if (signatureMatches(signature, header)) return true;
  }
  return false;
}

}  // namespace

// Content beats the name: the first matching signature returns before the path is looked at. JPEG
// bytes in photo.png give image/jpeg.
QString FormatDetectionService::mimeTypeFor(const QString& path, const QByteArray& header) {
  for (const auto& signature : mimeSignatures()) {
    if (signatureMatches(signature, header)) return QString::fromLatin1(signature.mime);
  }
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  // "/p/A.JPG" gives the key "jpg". With no dot, or with one as the last character, the whole path
  // becomes the key; a path with a slash then finds nothing, as no key contains one, and the
  // default applies.
  const QString key = (dot < 0 || dot == path.size() - 1) ? path : path.mid(dot + 1).toLower();
  return extensionMimeTypes().value(key, QStringLiteral("application/octet-stream"));
}

namespace {

// The service's own signatures, checked before the table: none when no one of them speaks.
std::optional<FormatInfo> ownSignatureFormat(const QString& mimeType, const QByteArray& header) {
  // Four bytes cover the longest prefix tested below, and the check keeps at(0) and at(1) in
  // range.
  if (header.size() < 4) return std::nullopt;
  if (startsWithBytes(header, "25504446")) {
    return info("PDF 文档", ".pdf", "document", 0.98, {"DOCX", "TXT", "HTML"});
  }
  if (startsWithBytes(header, "504B")) {
    // "PK" opens plain zips and Office files alike, so the MIME type, which here comes from the
    // name, has to choose: report.docx becomes a Word document, report.zip a zip. For data.bin
    // neither test holds, no later prefix matches, and the table decides.
    if (mimeType.contains(QLatin1String("officedocument")) || mimeType == QLatin1String("application/zip")) {
      const auto row = formatTable().constFind(mimeType);
      return row != formatTable().cend() ? *row : info("ZIP 压缩包", ".zip", "archive", 0.9, {});
    }
  }
  // These rows repeat the conversion targets of formatTable with confidence 0.98 instead of 0.95,
  // so a change to the targets of an image format has to be made in both places.
  if (startsWithBytes(header, "FFD8FF")) return info("JPEG 图片", ".jpg", "image", 0.98, {"PNG", "WebP", "BMP", "GIF"});
  if (startsWithBytes(header, "89504E47")) return info("PNG 图片", ".png", "image", 0.98, {"JPEG", "WebP", "BMP", "GIF"});
  if (startsWithBytes(header, "47494638")) return info("GIF 图片", ".gif", "image", 0.98, {"PNG", "JPEG", "WebP"});
  // mimeSignatures has no BMP entry, so for a bitmap the MIME type comes from the file name while
  // the format row comes from here.
  if (startsWithBytes(header, "424D")) return info("BMP 位图", ".bmp", "image", 0.98, {"PNG", "JPEG", "WebP"});
  if (startsWithBytes(header, "49492A00") || startsWithBytes(header, "4D4D002A")) {
    return info("TIFF 图片", ".tiff", "image", 0.98, {"PNG", "JPEG", "BMP"});
  }
  const auto first = static_cast<unsigned char>(header.at(0));
  const auto second = static_cast<unsigned char>(header.at(1));
  // Besides an ID3 tag, this accepts an MPEG frame sync, eleven set bits at the start. FF FB
  // passes because FB & E0 = E0; FF D8 would not, because D8 & E0 = C0. The unsigned casts above
  // are needed for the comparison with 0xFF.
  if (startsWithBytes(header, "494433") || (first == 0xFF && (second & 0xE0) == 0xE0)) {
    return info("MP3 音频", ".mp3", "audio", 0.95, {"WAV", "FLAC", "OGG"});
  }
  return std::nullopt;
}

}  // namespace

FormatInfo FormatDetectionService::getFormatInfo(const QString& mimeType, const QByteArray& header) {
  // A row found from the content wins over the one for mimeType. The MIME type influences this
  // first step only when the header starts with "PK".
  if (auto own = ownSignatureFormat(mimeType, header)) return *own;
  return tableFormat(mimeType);
}

// Works in both directions and expects lower-case extensions with their dot. Two equal extensions
// are not aliases and give false, so the caller has to compare for equality itself.
bool FormatDetectionService::isExtensionAlias(const QString& fileExtension, const QString& expected) {
  static const QList<std::pair<QString, QString>> aliases{{".jpg", ".jpeg"}, {".tif", ".tiff"}, {".htm", ".html"}};
  for (const auto& [a, b] : aliases) {
    if ((fileExtension == a && expected == b) || (fileExtension == b && expected == a)) return true;
  }
  return false;
}

DetectionResult FormatDetectionService::analyzeHeader(const QString& path, const QByteArray& header) const {
  const QString extension = dottedLowerExtension(path);
  QString mime = mimeTypeFor(path, header);
  FormatInfo format = getFormatInfo(mime, header);
  // Only the name spoke, and the content says otherwise: the real format is not known.
  if (!anyMimeSignature(header) && !ownSignatureFormat(mime, header) && !contentAgrees(mime, header)) {
    mime = QStringLiteral("application/octet-stream");
    // The null key has no row, so this yields the unknown format and not the binary-file row that
    // the new MIME type would select.
    format = tableFormat(QString());
  }
  DetectionResult result;
  result.mimeType = mime;
  result.formatName = format.name;
  result.headerHex = bytesToHex(header);
  result.headerAscii = bytesToAscii(header);
  result.suggestedExtension = format.extension;
  result.category = format.category;
  result.confidence = format.confidence;
  // A mismatch needs an extension on both sides. A JPEG named photo.png compares ".png" with
  // ".jpg" and is one; photo.jpeg also differs from ".jpg" but is excused as an alias.
  result.isMismatch = !extension.isEmpty() && !format.extension.isEmpty() && extension != format.extension &&
                      !isExtensionAlias(extension, format.extension);
  result.convertibleTo = format.convertibleTo;
  return result;
}

DetectionResult FormatDetectionService::analyzeFileNow(const QString& path) const {
  return analyzeHeader(path, readHeader(path));
}

QCoro::Task<DetectionResult> FormatDetectionService::analyzeFile(QString path) const {
  // Only the disk read leaves the calling thread. path is a by-value parameter and so lives in the
  // coroutine frame, still valid after the suspension; the lambda carries its own copy.
  const QByteArray header = co_await core::async::runOnWorker([path] { return readHeader(path); });
  co_return analyzeHeader(path, header);
}

// There is no co_await in this body, so the existence checks run on the thread that executes the
// coroutine. The result is a proposal and reserves nothing on disk.
QCoro::Task<std::optional<ExtensionFixPreview>> FormatDetectionService::buildFixPreview(QString sourcePath,
                                                                                       QString newExtension) const {
  const QFileInfo source(sourcePath);
  if (!source.exists()) co_return std::nullopt;
  // Accepts the extension with or without its dot: "jpg" and ".jpg" lead to the same target.
  const QString extension = newExtension.startsWith(QLatin1Char('.')) ? newExtension : QLatin1Char('.') + newExtension;
  const QString folder = source.absolutePath();
  const QString stem = stemOf(sourcePath);
  const QString target = QDir(folder).filePath(stem + extension);
  if (!QFileInfo::exists(target)) co_return ExtensionFixPreview{sourcePath, target, false};
  // Tries numbers from 1 upwards until a name is free, with no upper limit. With photo.jpg and
  // photo (1).jpg present, the result is photo (2).jpg. The final true marks the name as suffixed.
  for (int n = 1;; ++n) {
    // One arg() call: a "%1" inside the name is text, never a place for the next argument.
    const QString numbered = QDir(folder).filePath(QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), extension));
    if (!QFileInfo::exists(numbered)) co_return ExtensionFixPreview{sourcePath, numbered, true};
  }
}

QCoro::Task<ExtensionFixResult> FormatDetectionService::fixFileExtension(ExtensionFixPreview preview) const {
  try {
    if (!QFileInfo::exists(preview.sourcePath)) co_return ExtensionFixResult{false, std::nullopt, QStringLiteral("源文件不存在")};
    if (core::file::fileNameTooLong(preview.targetPath)) {
      // Thrown only to land in the handler below, so that this failure gets its public message the
      // same way as one raised by the rename.
      throw core::file::LocalFileError(core::file::LocalFailureCause::nameTooLong, preview.targetPath,
                                       QStringLiteral("name too long: ") + preview.targetPath);
    }
    // The rename itself refuses a name taken after the preview: it is reported, never replaced.
    if (core::file::renameWithoutReplacing(preview.sourcePath, preview.targetPath) == core::file::RenameOutcome::targetExists) {
      co_return ExtensionFixResult{false, std::nullopt, QStringLiteral("目标文件已存在，请重新生成修复预览")};
    }
    co_return ExtensionFixResult{true, preview.targetPath, std::nullopt};
  } catch (...) {
    // current_exception() must be taken inside the handler. The result carries both a message fit
    // for display and the original exception, so a caller can still inspect the cause.
    co_return ExtensionFixResult{false, std::nullopt, core::services::publicErrorMessage(std::current_exception()),
                                 std::current_exception()};
  }
}

}  // namespace features::convert_tools

#include "core/file/file_icon_utils.h"

#include <QHash>

namespace core::file {
namespace {

const QHash<QString, FileKind>& kinds() {
  static const QHash<QString, FileKind> table = [] {
    QHash<QString, FileKind> t;
    const auto add = [&t](FileKind kind, std::initializer_list<const char*> extensions) {
      for (const char* e : extensions) {
        t.insert(QString::fromLatin1(e), kind);
      }
    };
    add(FileKind::pdf, {"pdf"});
    add(FileKind::wordProcessing, {"doc", "docx", "odt", "rtf"});
    add(FileKind::spreadsheet, {"xls", "xlsx", "ods", "csv", "tsv"});
    add(FileKind::presentation, {"ppt", "pptx", "odp"});
    add(FileKind::image, {"jpg", "jpeg", "png", "gif", "webp", "bmp", "ico", "tiff", "tif", "heic", "heif", "raw",
                          "cr2", "nef", "arw", "avif"});
    add(FileKind::vectorGraphics, {"svg", "ai", "eps"});
    add(FileKind::layeredImage, {"psd"});
    add(FileKind::video, {"mp4", "avi", "mkv", "mov", "wmv", "flv", "webm", "mpeg", "mpg", "3gp", "ts", "vob", "rm",
                          "rmvb", "m4v", "f4v"});
    add(FileKind::audio, {"mp3", "wav", "flac", "aac", "ogg", "wma", "opus", "m4a", "aiff", "ape", "alac", "mid",
                          "midi", "pcm", "amr", "wv"});
    add(FileKind::archive, {"zip", "rar", "7z", "tar", "gz", "bz2", "xz", "zst", "lz", "lzma"});
    return t;
  }();
  return table;
}

}  // namespace

QString FileIconUtils::extensionKey(const QString& input) {
  const QString text = input.toLower().trimmed();
  if (text.startsWith(QLatin1Char('.'))) {
    return text.mid(1);
  }
  const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot == text.size() - 1) {
    return text;
  }
  return text.mid(dot + 1);
}

FileKind FileIconUtils::kindForFile(const QString& input) {
  return kinds().value(extensionKey(input), FileKind::other);
}

QRgb FileIconUtils::colorForFile(const QString& input) {
  switch (kindForFile(input)) {
    case FileKind::pdf:
      return 0xFFE53935;
    case FileKind::wordProcessing:
      return 0xFF2B579A;
    case FileKind::spreadsheet:
      return 0xFF217346;
    case FileKind::presentation:
      return 0xFFD24726;
    case FileKind::image:
      return 0xFF8E24AA;
    case FileKind::vectorGraphics:
      return 0xFFFF6F00;
    case FileKind::layeredImage:
      return 0xFF31A8FF;
    case FileKind::video:
      return 0xFFE64A19;
    case FileKind::audio:
      return 0xFFE91E63;
    case FileKind::archive:
      return 0xFF795548;
    case FileKind::other:
      break;
  }
  return 0xFF607D8B;
}

QString FileIconUtils::iconForFile(const QString& input) {
  switch (kindForFile(input)) {
    case FileKind::pdf:
      return QStringLiteral("picture_as_pdf");
    case FileKind::wordProcessing:
      return QStringLiteral("description");
    case FileKind::spreadsheet:
      return QStringLiteral("table_chart");
    case FileKind::presentation:
      return QStringLiteral("slideshow");
    case FileKind::image:
    case FileKind::layeredImage:
      return QStringLiteral("image");
    case FileKind::vectorGraphics:
      return QStringLiteral("gesture");
    case FileKind::video:
      return QStringLiteral("movie");
    case FileKind::audio:
      return QStringLiteral("audiotrack");
    case FileKind::archive:
      return QStringLiteral("folder_zip");
    case FileKind::other:
      break;
  }
  return QStringLiteral("insert_drive_file");
}

}  // namespace core::file

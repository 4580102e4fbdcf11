/*
 * Maps the values of the format detection domain to looks and texts. Icons and tones are chosen
 * here by plain comparison, while texts are resolved as a key with a Chinese fallback and handed
 * to core::i18n::tr along with the asking widget. The functions keep no state beyond one constant
 * table, so the order of calls does not matter.
 */
#include "features/tools/convert/presentation/widgets/detection_looks.h"

#include <QList>

#include <utility>

namespace features::convert_tools {

// The comparison is exact and case-sensitive, so "image" gets the image icon while "Image" falls
// through to the last line.
CategoryIconInfo getCategoryIcon(const QString& category) {
  if (category == QLatin1String("image")) return {QStringLiteral("image"), Tone::tertiary};
  if (category == QLatin1String("video")) return {QStringLiteral("movie"), Tone::warning};
  if (category == QLatin1String("audio")) return {QStringLiteral("audiotrack"), Tone::secondary};
  if (category == QLatin1String("document")) return {QStringLiteral("description"), Tone::info};
  if (category == QLatin1String("archive")) return {QStringLiteral("inventory_2"), Tone::tertiary};
  if (category == QLatin1String("executable")) return {QStringLiteral("settings_applications"), Tone::error};
  // An empty or unlisted category still gets a usable icon, so callers need no check of their own.
  return {QStringLiteral("insert_drive_file"), Tone::neutral};
}

// The domain supplies the key and the fallback together; only the lookup happens here.
QString detectionCategoryText(const QWidget* context, const QString& category) {
  const auto [key, fallback] = FormatDetectionCategoryX::getCategoryLabel(category);
  return core::i18n::tr(context, key, fallback);
}

QString detectionFilterText(const QWidget* context, DetectionFilterType filter) {
  const auto [key, fallback] = filterLabel(filter);
  return core::i18n::tr(context, key, fallback);
}

// Works backwards: a detection result carries the Chinese display name and no key, so the name is
// searched among the fallbacks to find its key. For example "PNG 图片" leads to
// convert_tools.detect.format_png, which is then looked up.
QString detectionFormatNameText(const QWidget* context, const QString& name) {
  // Built once, on the first call. The second strings double as search keys, so each must stay
  // letter for letter the name that detection produces; a changed one is no longer found and shows
  // untranslated.
  static const QList<std::pair<QString, QString>> keys{
      {"convert_tools.detect.format_jpeg", "JPEG 图片"},
      {"convert_tools.detect.format_png", "PNG 图片"},
      {"convert_tools.detect.format_gif", "GIF 图片"},
      {"convert_tools.detect.format_webp", "WebP 图片"},
      {"convert_tools.detect.format_bmp", "BMP 位图"},
      {"convert_tools.detect.format_tiff", "TIFF 图片"},
      {"convert_tools.detect.format_svg", "SVG 矢量图"},
      {"convert_tools.detect.format_ico", "ICO 图标"},
      {"convert_tools.detect.format_heic", "HEIC 图片"},
      {"convert_tools.detect.format_heif", "HEIF 图片"},
      {"convert_tools.detect.format_avif", "AVIF 图片"},
      {"convert_tools.detect.format_mp4", "MP4 视频"},
      {"convert_tools.detect.format_avi", "AVI 视频"},
      {"convert_tools.detect.format_mkv", "MKV 视频"},
      {"convert_tools.detect.format_mov", "MOV 视频"},
      {"convert_tools.detect.format_webm", "WebM 视频"},
      {"convert_tools.detect.format_flv", "FLV 视频"},
      {"convert_tools.detect.format_wmv", "WMV 视频"},
      {"convert_tools.detect.format_mp3", "MP3 音频"},
      {"convert_tools.detect.format_wav", "WAV 音频"},
      {"convert_tools.detect.format_aac", "AAC 音频"},
      {"convert_tools.detect.format_flac", "FLAC 音频"},
      {"convert_tools.detect.format_ogg", "OGG 音频"},
      {"convert_tools.detect.format_m4a", "M4A 音频"},
      {"convert_tools.detect.format_pdf", "PDF 文档"},
      {"convert_tools.detect.format_doc", "Word 文档 (DOC)"},
      {"convert_tools.detect.format_docx", "Word 文档 (DOCX)"},
      {"convert_tools.detect.format_xls", "Excel 表格 (XLS)"},
      {"convert_tools.detect.format_xlsx", "Excel 表格 (XLSX)"},
      {"convert_tools.detect.format_ppt", "PowerPoint (PPT)"},
      {"convert_tools.detect.format_pptx", "PowerPoint (PPTX)"},
      {"convert_tools.detect.format_txt", "纯文本"},
      {"convert_tools.detect.format_html", "HTML 文档"},
      {"convert_tools.detect.format_md", "Markdown 文档"},
      {"convert_tools.detect.format_json", "JSON 数据"},
      {"convert_tools.detect.format_xml", "XML 数据"},
      {"convert_tools.detect.format_zip", "ZIP 压缩包"},
      {"convert_tools.detect.format_rar", "RAR 压缩包"},
      {"convert_tools.detect.format_sevenz", "7Z 压缩包"},
      {"convert_tools.detect.format_gz", "GZIP 压缩包"},
      {"convert_tools.detect.format_tar", "TAR 归档"},
      {"convert_tools.detect.format_exe", "Windows 可执行文件"},
      {"convert_tools.detect.format_macho", "macOS 可执行文件"},
      {"convert_tools.detect.format_elf", "Linux 可执行文件"},
      {"convert_tools.detect.format_so", "共享库"},
      {"convert_tools.detect.format_binary", "二进制文件"},
      {"convert_tools.detect.format_unknown", "未知格式"},
  };
  for (const auto& [key, fallback] : keys) {
    if (fallback == name) return core::i18n::tr(context, key, fallback);
  }
  // A name outside the table is shown as it came.
  return name;
}

// The order of the tests decides: an unknown file stays neutral even when its result is also
// flagged as a mismatch.
Tone detectionResultTone(const DetectionFile& file) {
  if (file.isUnknown()) return Tone::neutral;
  // The result is optional and is tested before it is read.
  if (file.result && file.result->isMismatch) return Tone::warning;
  return Tone::success;
}

}  // namespace features::convert_tools

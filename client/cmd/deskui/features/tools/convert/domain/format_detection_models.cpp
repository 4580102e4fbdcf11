/*
 * Sorts the files of a format detection run into filters, categories and counts, and supplies the
 * label pairs for them. Each file's status and optional result decide which filter it matches, and
 * the summary derives its failed, matched, mismatched and unknown counts from those same filters,
 * so a count and the list it opens agree. Category words tie the parts together: the extension
 * lookup, the label lookup and the grouping use the same plain strings.
 */
#include "features/tools/convert/domain/format_detection_models.h"

#include "features/tools/convert/domain/convert_naming.h"

namespace features::convert_tools {

bool DetectionFile::matchesFilter(DetectionFilterType filter) const {
  switch (filter) {
    case DetectionFilterType::all:
      return true;
    case DetectionFilterType::matched:
      // The result is tested before it is read, and a file of unknown category is left to the
      // unknown filter whatever its mismatch flag says.
      return status == DetectionFileStatus::completed && result && !result->isMismatch && !isUnknown();
    // A file whose fix failed keeps its result but counts as failed only: each file under one count,
    // so that the counts add up to the whole.
    case DetectionFilterType::mismatch:
      return status == DetectionFileStatus::completed && result && result->isMismatch && !isUnknown();
    case DetectionFilterType::unknown:
      return status == DetectionFileStatus::completed && isUnknown();
    case DetectionFilterType::failed:
      return status == DetectionFileStatus::failed;
  }
  // Reached just for a value outside the enum; the switch has no default.
  return false;
}

bool DetectionConfig::shouldExclude(const QString& baseName) const {
  if (excludeHidden && baseName.startsWith(QLatin1Char('.'))) return true;
  // The dot is put back because lowerExtension drops it, so list entries need a leading dot and
  // lower case. ".DS_Store" is looked up as ".ds_store" and "gitkeep" as ".gitkeep".
  return excludedExtensions.contains(QLatin1Char('.') + lowerExtension(baseName));
}

DetectionSummary DetectionSummary::fromFiles(const QList<DetectionFileRef>& files) {
  DetectionSummary summary;
  for (const auto& file : files) {
    // A file without a result has no category to be grouped under, but it still enters the counts
    // below.
    if (!file->result) continue;
    const QString& category = file->result->category;
    // A linear search over a list keeps the categories in the order in which they first appear.
    // The iterator is looked up anew for each file, since an append can invalidate it.
    auto group = std::find_if(summary.byCategory.begin(), summary.byCategory.end(),
                              [&category](const auto& entry) { return entry.first == category; });
    if (group == summary.byCategory.end()) {
      summary.byCategory.append({category, {file}});
    } else {
      group->second.append(file);
    }
  }
  summary.total = static_cast<int>(files.size());
  // The counts are the sizes of the filters they open.
  for (const auto& file : files) {
    // Taken from the status alone, so it overlaps the matched, mismatched and unknown counts and
    // must not be added to them.
    if (file->status == DetectionFileStatus::completed) ++summary.completed;
    if (file->matchesFilter(DetectionFilterType::failed)) ++summary.failed;
    if (file->matchesFilter(DetectionFilterType::matched)) ++summary.matchedCount;
    if (file->matchesFilter(DetectionFilterType::mismatch)) ++summary.mismatched;
    if (file->matchesFilter(DetectionFilterType::unknown)) ++summary.unknown;
    // Also an overlapping count: a file whose fix failed can be counted as failed and as fixable.
    if (file->isFixable()) ++summary.fixable;
  }
  return summary;
}

QString FormatDetectionCategoryX::getCategoryFromExtension(const QString& fileName) {
  static const QList<std::pair<QString, QStringList>> tables{
      {"image", {"jpg", "jpeg", "png", "gif", "webp", "bmp", "tiff", "tif", "svg", "ico", "heic", "avif"}},
      {"video", {"mp4", "avi", "mkv", "mov", "webm", "flv", "wmv"}},
      {"audio", {"mp3", "wav", "aac", "flac", "ogg", "m4a", "wma"}},
      {"document", {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "md", "html", "json", "xml"}},
      {"archive", {"zip", "rar", "7z", "gz", "tar"}},
      {"executable", {"exe", "dll", "so", "dylib", "app"}},
  };
  // Only the text after the last dot is looked up, so "a.tar.gz" is an archive through "gz", and a
  // name without a dot is looked up whole.
  const QString extension = lowerExtension(fileName);
  for (const auto& [category, extensions] : tables) {
    if (extensions.contains(extension)) return category;
  }
  return QStringLiteral("unknown");
}

std::pair<QString, QString> FormatDetectionCategoryX::getCategoryLabel(const QString& category) {
  // Each label pairs a translation key with a Chinese text. The words must match those of the
  // extension tables, or a category falls through to the unknown label.
  static const QList<std::pair<QString, std::pair<QString, QString>>> labels{
      {"image", {"convert_tools.detect.category_image", "图片"}},
      {"video", {"convert_tools.detect.category_video", "视频"}},
      {"audio", {"convert_tools.detect.category_audio", "音频"}},
      {"document", {"convert_tools.detect.category_document", "文档"}},
      {"archive", {"convert_tools.detect.category_archive", "压缩包"}},
      {"executable", {"convert_tools.detect.category_executable", "可执行文件"}},
  };
  for (const auto& [word, label] : labels) {
    if (word == category) return label;
  }
  // Serves the word "unknown" itself, which has no row, as well as any unexpected word.
  return {QStringLiteral("convert_tools.detect.category_unknown"), QStringLiteral("未知")};
}

std::pair<QString, QString> filterLabel(DetectionFilterType filter) {
  switch (filter) {
    case DetectionFilterType::all:
      return {QStringLiteral("convert_tools.detect.filter_all"), QStringLiteral("全部")};
    case DetectionFilterType::matched:
      return {QStringLiteral("convert_tools.detect.filter_matched"), QStringLiteral("匹配")};
    case DetectionFilterType::mismatch:
      return {QStringLiteral("convert_tools.detect.filter_mismatch"), QStringLiteral("不匹配")};
    case DetectionFilterType::unknown:
      return {QStringLiteral("convert_tools.detect.filter_unknown"), QStringLiteral("未知")};
    case DetectionFilterType::failed:
      return {QStringLiteral("convert_tools.detect.filter_failed"), QStringLiteral("Failed")};
  }
  // A pair of empty strings for a value outside the enum.
  return {};
}

}  // namespace features::convert_tools

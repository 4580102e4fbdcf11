#pragma once

// The records of format detection (what a file's first bytes say it is, the page's files and
// their summary, extension fixes) and the category words with their labels. Pure.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <exception>
#include <optional>
#include <utility>

namespace features::convert_tools {

struct FormatInfo final {
  QString name;       // "JPEG 图片"
  QString extension;  // ".jpg", empty when the format has none
  QString category;   // image, video, audio, document, archive, executable, unknown
  double confidence = 0.5;
  QStringList convertibleTo;
};

struct DetectionResult final {
  QString mimeType;
  QString formatName;
  QString headerHex;
  QString headerAscii;
  QString suggestedExtension;
  QString category;
  double confidence = 0;
  bool isMismatch = false;
  QStringList convertibleTo;
};

enum class DetectionFileStatus { pending, processing, completed, failed };
enum class DetectionFilterType { all, matched, mismatch, unknown, failed };

struct DetectionFile final {
  QString name;
  QString path;
  qint64 size = 0;
  DetectionFileStatus status = DetectionFileStatus::pending;
  std::optional<DetectionResult> result;
  std::optional<QString> error;

  [[nodiscard]] bool isUnknown() const { return result && result->category == QLatin1String("unknown"); }
  [[nodiscard]] bool isFixable() const {
    return result && result->isMismatch && !isUnknown() && !result->suggestedExtension.isEmpty();
  }
  [[nodiscard]] bool matchesFilter(DetectionFilterType filter) const;
};

struct DetectionConfig final {
  bool excludeHidden = true;
  QSet<QString> excludedExtensions{".ds_store", ".gitignore", ".gitkeep"};

  [[nodiscard]] bool shouldExclude(const QString& baseName) const;
};

// The page's files are shared objects: the grid and the detail panel keep pointing at the one
// that the run updates.
using DetectionFileRef = std::shared_ptr<DetectionFile>;

struct DetectionSummary final {
  int total = 0;
  int completed = 0;
  int failed = 0;
  int mismatched = 0;
  int unknown = 0;
  int fixable = 0;
  int matchedCount = 0;
  QList<std::pair<QString, QList<DetectionFileRef>>> byCategory;  // in order of first appearance

  // Each count is the number of files its filter shows; a file is under exactly one of matched,
  // mismatched, unknown and failed once it has been analysed.
  [[nodiscard]] int matched() const { return matchedCount; }
  [[nodiscard]] static DetectionSummary fromFiles(const QList<DetectionFileRef>& files);
};

struct ExtensionFixPreview final {
  QString sourcePath;
  QString targetPath;
  bool suffixed = false;
};

struct ExtensionFixResult final {
  bool success = false;
  std::optional<QString> newPath;
  std::optional<QString> error;
  // The caught failure behind the error, for the page to name a local cause in its language.
  std::exception_ptr cause;
};

struct FormatDetectionCategoryX final {
  // The category of a name by its last extension ("unknown" when none of the tables has it).
  [[nodiscard]] static QString getCategoryFromExtension(const QString& fileName);
  // The key and fallback of a category's label ("图片" … "未知").
  [[nodiscard]] static std::pair<QString, QString> getCategoryLabel(const QString& category);
};
// The key and fallback of a filter's label ("全部" … "Failed").
[[nodiscard]] std::pair<QString, QString> filterLabel(DetectionFilterType filter);

}  // namespace features::convert_tools

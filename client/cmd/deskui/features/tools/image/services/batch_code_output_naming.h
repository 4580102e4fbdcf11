#pragma once

// Safe, distinct file names for the outputs of a batch of codes, one per content line, named
// after the content. Shared by the batch barcode ("barcode") and batch QR code ("qrcode") pages.

#include <QString>
#include <QStringList>

namespace features::image_tools {

class BatchCodeOutputNaming final {
 public:
  BatchCodeOutputNaming() = delete;

  // The longest stem, numbered stems included.
  static constexpr int kMaxStemLength = 50;

  // One name per content, in order: the sanitised stem, numbered "_2", "_3", ... from the second
  // content whose stem equals an earlier one ignoring case, then "." and the extension (a leading
  // dot of the extension dropped).
  [[nodiscard]] static QStringList uniqueFileNames(const QStringList& contents, const QString& extension,
                                                   const QString& fallbackStem);
  // The characters no file system takes and every white-space run become "_", runs of "_" one,
  // cut to 50, leading and trailing "." and "_" removed; the fallback when nothing is left.
  [[nodiscard]] static QString sanitizeStem(const QString& content, const QString& fallbackStem);
  // stem + "_" + number, the stem cut so the whole stays within 50 characters.
  [[nodiscard]] static QString appendDuplicateSuffix(const QString& stem, int number);
};

// A batch's failed line as the page lists it: its first 20 characters and "..." when longer.
[[nodiscard]] QString batchFailedItemLabel(const QString& line);
// The failed items line of a batch panel: the first three joined by ", ", then "..." when there
// are more.
[[nodiscard]] QString batchFailedItemsSummary(const QStringList& items);
// The content lines of a batch input: split at line feeds, each trimmed, empty ones dropped;
// order and duplicates kept.
[[nodiscard]] QStringList batchContentLines(const QString& text);

}  // namespace features::image_tools

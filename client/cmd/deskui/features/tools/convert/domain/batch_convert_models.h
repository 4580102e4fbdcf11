#pragma once

// The records of the two batch pages, the node-agent batch's three configurations and quality
// mappings, and the totals their bottom bars show. Pure.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::convert_tools {

enum class BatchConvertKind { video, audio, document };
enum class BatchFileStatus { pending, processing, completed, failed };

struct BatchFile final {
  QString name;
  QString path;
  qint64 size = 0;
  std::optional<qint64> resultSize;
  std::optional<QString> error;
  BatchFileStatus status = BatchFileStatus::pending;

  // jpg, jpeg, png, gif, webp, bmp, heic, heif, tiff, tif by the lower-cased last extension.
  [[nodiscard]] bool isImage() const;
};

struct BatchConvertConfig final {
  BatchConvertKind kind = BatchConvertKind::video;
  QString titleKey;
  QString title;
  QString descriptionKey;
  QString description;
  QStringList acceptedExtensions;  // lower case, no dot
  QStringList targetFormats;       // upper case
  QString defaultFormat;
};

[[nodiscard]] const BatchConvertConfig& batchConvertConfig(BatchConvertKind kind);

// Each clamps q to 10..100 first.
[[nodiscard]] int qualityToCrf(int quality);
[[nodiscard]] int qualityToVideoBitrate(int quality);
[[nodiscard]] int qualityToAudioBitrate(int quality);

// What a run's result panel sums: each file's result size, or its input size where it has none.
struct BatchTotals final {
  int completed = 0;
  int failed = 0;
  qint64 inputTotal = 0;
  qint64 outputTotal = 0;
};
[[nodiscard]] BatchTotals batchTotals(const QList<BatchFile>& files);

// The size change "-75%" / "+50%" (smaller: true for a shrink); none when the source size is 0,
// where there is nothing to compare against.
struct SizeChange final {
  QString text;
  bool smaller = false;
};
[[nodiscard]] std::optional<SizeChange> sizeChange(qint64 sourceSize, qint64 convertedSize);

enum class BatchImageStatus { idle, processing, completed, failed };

struct BatchImageFile final {
  QString path;
  QString name;
  BatchImageStatus status = BatchImageStatus::idle;
  std::optional<QString> outputPath;
};

}  // namespace features::convert_tools

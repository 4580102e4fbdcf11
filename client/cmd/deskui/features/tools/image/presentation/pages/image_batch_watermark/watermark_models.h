#pragma once

// The batch watermark page's file list: the listed images, the one size they must share, and
// whether some image differs from it. A run finds its records by id, not by place, so a list
// changed during the run (a removal, a clear) never has a result written into the wrong image.

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace features::image_tools {

struct BatchWatermarkFile final {
  quint64 id = 0;  // given by the list, unique within it
  QString path;
  QString name;
  int width = 0;
  int height = 0;
  QString status = QStringLiteral("pending");  // "pending", "processing", "success" or "failed"
  std::optional<QString> errorMessage;

  [[nodiscard]] QSize size() const { return {width, height}; }
  friend bool operator==(const BatchWatermarkFile&, const BatchWatermarkFile&) = default;
};

class BatchWatermarkFileList final {
 public:
  [[nodiscard]] const QList<BatchWatermarkFile>& files() const { return files_; }
  [[nodiscard]] bool isEmpty() const { return files_.isEmpty(); }
  [[nodiscard]] const std::optional<QSize>& referenceSize() const { return reference_; }
  [[nodiscard]] bool hasSizeMismatch() const { return mismatch_; }
  [[nodiscard]] bool contains(const QString& path) const;
  // The reference is known and the file's width or height differs from it.
  [[nodiscard]] bool isMismatched(const BatchWatermarkFile& file) const;

  // Appends a loaded image (a path already listed is skipped: false); the first sets the
  // reference, a differing one raises the mismatch flag (adding never clears it).
  bool add(BatchWatermarkFile file);
  // Removes the entry at the index, then takes the first listed image's size as the reference.
  void removeAt(qsizetype index);
  // Removes every image of another size than the reference and clears the flag.
  void removeInvalid();
  void clear();

  // The record with the id, if it is still listed (for a run writing its results back).
  [[nodiscard]] BatchWatermarkFile* find(quint64 id);

 private:
  void updateSizeInfo();

  QList<BatchWatermarkFile> files_;
  std::optional<QSize> reference_;
  bool mismatch_ = false;
  quint64 nextId_ = 1;
};

}  // namespace features::image_tools

#pragma once

// Icon and colour of a file kind, for lists of files.

#include <QRgb>
#include <QString>

namespace core::file {

enum class FileKind {
  pdf, wordProcessing, spreadsheet, presentation, image, vectorGraphics, layeredImage, video, audio, archive, other
};

class FileIconUtils final {
 public:
  FileIconUtils() = delete;

  // Lower-cased, trimmed: the rest after a leading ".", else the text after the last ".";
  // the whole text when there is no dot or the dot is last.
  [[nodiscard]] static QString extensionKey(const QString& nameOrPathOrExtension);
  [[nodiscard]] static FileKind kindForFile(const QString& nameOrPathOrExtension);
  [[nodiscard]] static QRgb colorForFile(const QString& nameOrPathOrExtension);
  // The Material icon name (ligature) of the kind; "insert_drive_file" when unknown.
  [[nodiscard]] static QString iconForFile(const QString& nameOrPathOrExtension);
};

}  // namespace core::file

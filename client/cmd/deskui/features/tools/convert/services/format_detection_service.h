#pragma once

// What a file really is, from its first 16 bytes and its name: the MIME type (header signatures
// first, then the extension table), the service's own signatures for the common formats, else
// the format table of the MIME type; and the renames that give a file the extension of its
// content without ever replacing another file. Keeps no state.

#include "features/tools/convert/domain/format_detection_models.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace features::convert_tools {

class FormatDetectionService final {
 public:
  [[nodiscard]] static FormatDetectionService& instance();

  static constexpr int kHeaderBytes = 16;

  // Reads the header on a worker thread; a missing or unreadable file raises core::file::FileError.
  QCoro::Task<DetectionResult> analyzeFile(QString path) const;
  // The same on the calling thread.
  [[nodiscard]] DetectionResult analyzeFileNow(const QString& path) const;
  // The result for a header and a path, touching no file.
  [[nodiscard]] DetectionResult analyzeHeader(const QString& path, const QByteArray& header) const;

  // "application/octet-stream" when nothing matches.
  [[nodiscard]] static QString mimeTypeFor(const QString& path, const QByteArray& header);
  [[nodiscard]] static FormatInfo getFormatInfo(const QString& mimeType, const QByteArray& header);
  [[nodiscard]] static bool isExtensionAlias(const QString& fileExtension, const QString& expected);

  // None when the source does not exist; " (n)" before the extension when the plain name is taken.
  QCoro::Task<std::optional<ExtensionFixPreview>> buildFixPreview(QString sourcePath, QString newExtension) const;
  // Never throws; refuses a source that vanished and a target that appeared since the preview.
  QCoro::Task<ExtensionFixResult> fixFileExtension(ExtensionFixPreview preview) const;

  [[nodiscard]] static QString bytesToHex(const QByteArray& bytes);
  [[nodiscard]] static QString bytesToAscii(const QByteArray& bytes);
};

}  // namespace features::convert_tools

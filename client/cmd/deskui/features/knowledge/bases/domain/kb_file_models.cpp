/*
 * Derives what screens display of a file from its stored fields: size text, one status out of
 * several, and an icon. It keeps no state, so equal input gives equal output.
 */
#include "features/knowledge/bases/domain/kb_file_models.h"

namespace features::knowledge_base {

QString formatKnowledgeSize(qint64 bytes) {
  const auto oneDecimal = [](double value, QLatin1String unit) {
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + unit;
  };
  // The unit is chosen before rounding: 1536 gives "1.5 KB", while 1048575 is still below the MB
  // limit and gives "1024.0 KB".
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < 1048576) return oneDecimal(static_cast<double>(bytes) / 1024.0, QLatin1String("KB"));
  if (bytes >= 1073741824) return oneDecimal(static_cast<double>(bytes) / 1073741824.0, QLatin1String("GB"));
  return oneDecimal(static_cast<double>(bytes) / 1048576.0, QLatin1String("MB"));
}

FileProcessingStatus KBFile::effectiveStatus() const {
  using S = FileProcessingStatus;
  // A stored failure wins over finished stages.
  if (status == S::failed) return S::failed;
  const auto& s = processingSummary;
  const S ocr = s.needsNoOcr() ? S::completed : s.ocrStatus;
  // Both stages being complete outranks a stored status of pending or processing, so a lagging
  // record still shows as completed.
  if (ocr == S::completed && s.embeddingStatus == S::completed) return S::completed;
  // This also catches a stored completed status whose stages are unfinished, which is shown as
  // processing.
  if (status != S::pending) return S::processing;
  if (ocr != S::pending || s.embeddingStatus != S::pending) return S::processing;
  return S::pending;
}

QString KBFile::formattedSize() const { return formatKnowledgeSize(fileSize); }

QString KBFile::fileIcon() const {
  // Case-sensitive on purpose: the node agent sends media types in lower case.
  if (mimeType.startsWith(QLatin1String("image/"))) return QString::fromUtf8("\U0001F5BC\uFE0F");
  if (mimeType == QLatin1String("application/pdf")) return QString::fromUtf8("\U0001F4C4");
  // A substring test, because office media types are long: the one for docx contains
  // "wordprocessingml".
  if (mimeType.contains(QLatin1String("word"))) return QString::fromUtf8("\U0001F4DD");
  if (mimeType.contains(QLatin1String("excel")) || mimeType.contains(QLatin1String("spreadsheet"))) {
    return QString::fromUtf8("\U0001F4CA");
  }
  if (mimeType.contains(QLatin1String("powerpoint")) || mimeType.contains(QLatin1String("presentation"))) {
    return QString::fromUtf8("\U0001F4FD\uFE0F");
  }
  if (mimeType.startsWith(QLatin1String("text/"))) return QString::fromUtf8("\U0001F4C3");
  return QString::fromUtf8("\U0001F4C1");
}

}  // namespace features::knowledge_base

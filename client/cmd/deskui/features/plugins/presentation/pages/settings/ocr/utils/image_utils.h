#pragma once

// Small formats of the OCR pages: byte sizes (units of 1024), processing times, the colour of a
// confidence and copying a text to the clipboard with a notice.

#include <QColor>
#include <QString>
#include <cstdint>

class QWidget;

namespace features::plugin_manager {

struct ImageUtils final {
  ImageUtils() = delete;

  // "1023 B", "1.0 KB", "1.0 MB", "1.0 GB".
  [[nodiscard]] static QString formatFileSize(std::int64_t bytes);
  // "999ms", "1.00s", "60.00s", "1.00min".
  [[nodiscard]] static QString formatProcessingTime(std::int64_t milliseconds);
  // Success from 0.9, warning from 0.7, error below (and for a value that is not a number).
  [[nodiscard]] static QColor getConfidenceColor(const QWidget* context, double confidence);
  // Puts text on the clipboard and, while context exists, posts "Copied to clipboard".
  static void copyToClipboard(QWidget* context, const QString& text);
  // The percentage with one decimal: 0.953 → "95.3%".
  [[nodiscard]] static QString formatPercent(double fraction);
};

}  // namespace features::plugin_manager

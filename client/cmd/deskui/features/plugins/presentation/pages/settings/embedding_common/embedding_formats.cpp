/*
 * Turns embedding vectors and worker figures into display or clipboard text and the typed provider
 * form into a configuration. The preview rounds its numbers, while the clipboard text goes through
 * shortestDoubleText so that no precision is lost.
 */
#include "features/plugins/presentation/pages/settings/embedding_common/embedding_formats.h"

#include <QStringList>
#include <charconv>
#include <cmath>
#include <string>

namespace features::plugin_manager {

QString embeddingVectorPreview(const std::vector<double>& vector) {
  QStringList shown;
  for (std::size_t i = 0; i < vector.size() && i < 10; ++i) {
    shown.push_back(QString::number(vector[i], 'f', 6));
  }
  return QLatin1Char('[') + shown.join(QStringLiteral(", ")) + QStringLiteral(", ...]");
}

QString embeddingVectorClipboardText(const std::vector<double>& vector) {
  QStringList all;
  all.reserve(static_cast<qsizetype>(vector.size()));
  for (const double v : vector) {
    all.push_back(shortestDoubleText(v));
  }
  return all.join(QStringLiteral(", "));
}

QString shortestDoubleText(double value) {
  // NaN and infinity are handled first, since to_chars would write them as "nan" and "inf".
  if (std::isnan(value)) {
    return QStringLiteral("NaN");
  }
  if (std::isinf(value)) {
    return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  }
  char buffer[64];
  const double magnitude = std::fabs(value);
  // Zero is excluded because it is below 1e-6 too and would otherwise come out in scientific form
  // instead of "0.0".
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string text(buffer, end);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    // to_chars pads the exponent to two digits, so it is parsed and written again: "1.5e-07" gives
    // -7 and becomes "1.5e-7".
    const int exponent = std::stoi(text.substr(e + 1));
    return QString::fromStdString(mantissa + "e" + (exponent >= 0 ? "+" : "") + std::to_string(exponent));
  }
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  // A whole number comes without a point, so 3 becomes "3.0".
  if (text.find('.') == std::string::npos) {
    text += ".0";
  }
  return QString::fromStdString(text);
}

QString embeddingMicrosText(qint64 micros) {
  // Dividing by a double keeps the fraction: 1530 becomes "1.53 ms".
  return QString::number(static_cast<double>(micros) / 1000.0, 'f', 2) + QStringLiteral(" ms");
}

QString embeddingPercentText(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%'); }

QString embeddingLatencyText(double millis) { return QString::number(millis, 'f', 2) + QStringLiteral(" ms"); }

EmbeddingProviderConfig embeddingProviderConfig(const EmbeddingProviderForm& form) {
  EmbeddingProviderConfig config{form.provider.trimmed(), form.modelName.trimmed(), form.apiEndpoint.trimmed(),
                                 std::nullopt};
  const QString key = form.apiKey.trimmed();
  if (!key.isEmpty()) {
    config.apiKey = key;
  }
  return config;
}

}  // namespace features::plugin_manager

/*
 * Pure functions turn voiceprint vectors into what the debug tab shows: one extraction is thinned
 * for the chart and formatted as text, while the kept entries are compared pair by pair. None of
 * them holds state, so the tab can call them again at each render.
 */
#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_models.h"

#include <algorithm>
#include <cmath>

namespace features::plugin_manager {

DiarizationExtractRequest buildExtractEmbeddingRequest(const QString& requestId, const QByteArray& bytes) {
  return DiarizationExtractRequest{requestId, bytes, 16000, 1, DiarizationAudioFormat::wav};
}

double diarizationCosineSimilarity(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size() || a.empty()) {
    return 0;
  }
  double dot = 0;
  double normA = 0;
  double normB = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    dot += static_cast<double>(a[i]) * b[i];
    normA += static_cast<double>(a[i]) * a[i];
    normB += static_cast<double>(b[i]) * b[i];
  }
  // A zero norm would divide by zero. A NaN component passes this check and makes the result NaN.
  // For (1, 0) and (1, 1) the result is 1 / (1 * 1.4142) = 0.7071.
  if (normA == 0 || normB == 0) {
    return 0;
  }
  return dot / (std::sqrt(normA) * std::sqrt(normB));
}

QList<SimilarityRow> buildSimilarityMatrix(const QList<EmbeddingEntry>& entries) {
  QList<SimilarityRow> rows;
  for (int i = 0; i < entries.size(); ++i) {
    for (int j = i + 1; j < entries.size(); ++j) {
      const double s = diarizationCosineSimilarity(entries[i].embedding, entries[j].embedding);
      // A NaN score fails the comparison, so it counts as different speakers. Three entries give
      // the rows (0, 1), (0, 2) and (1, 2).
      rows.push_back({i, j, s, s > 0.75});
    }
  }
  return rows;
}

QString similarityText(double similarity) {
  return std::isnan(similarity) ? QStringLiteral("NaN") : QString::number(similarity, 'f', 4);
}

std::vector<float> embeddingBarSamples(const std::vector<float>& values) {
  std::vector<float> samples;
  const auto n = static_cast<qsizetype>(values.size());
  if (n == 0) {
    return samples;
  }
  // Rounding the step up keeps the samples at 200 or fewer: 512 values give step 3 and 171
  // samples, 192 values give step 1 and stay whole.
  const qsizetype step = std::clamp<qsizetype>((n + 199) / 200, 1, n);
  for (qsizetype i = 0; i < n; i += step) {
    samples.push_back(values[static_cast<std::size_t>(i)]);
  }
  return samples;
}

QString embeddingTopTenText(const std::vector<float>& values) {
  QStringList shown;
  for (std::size_t i = 0; i < values.size() && i < 10; ++i) {
    shown.push_back(QString::number(values[i], 'f', 4));
  }
  return shown.join(QStringLiteral(", ")) + QStringLiteral("...");
}

QString embeddingClipboardText(const std::vector<float>& values) {
  QStringList all;
  all.reserve(static_cast<qsizetype>(values.size()));
  for (const float v : values) {
    all.push_back(QString::number(v, 'f', 6));
  }
  return QLatin1Char('[') + all.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace features::plugin_manager

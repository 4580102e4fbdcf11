#pragma once

// What the diarization debug tab computes on the client: the extraction request, the cosine similarity of two voiceprints and
// the comparison rows, the samples of the bar chart, and the texts of the result card.

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

#include "features/plugins/domain/speech_plugins/diarization_models.h"

namespace features::plugin_manager {

// Every file is declared as 16 kHz mono WAV, whatever its extension and real format: the worker
// reads the format from the bytes and relies on that declaration.
[[nodiscard]] DiarizationExtractRequest buildExtractEmbeddingRequest(const QString& requestId, const QByteArray& bytes);

// One voiceprint kept for comparison.
struct EmbeddingEntry final {
  QString label;
  std::vector<float> embedding;
  QString modelName;
};

// 0 for lists of different lengths, empty lists, or a zero vector.
[[nodiscard]] double diarizationCosineSimilarity(const std::vector<float>& a, const std::vector<float>& b);

struct SimilarityRow final {
  int first = 0;
  int second = 0;
  double similarity = 0;
  bool sameSpeaker = false;  // strictly above 0.75
};
// Every pair (i, j), i before j, in list order.
[[nodiscard]] QList<SimilarityRow> buildSimilarityMatrix(const QList<EmbeddingEntry>& entries);

// Four decimals, "NaN" when it is not a number.
[[nodiscard]] QString similarityText(double similarity);

// The values the bar chart draws: every s-th value, s = ceil(n / 200).
[[nodiscard]] std::vector<float> embeddingBarSamples(const std::vector<float>& values);

// The first ten values with four decimals, then "..." (the card puts its label before it).
[[nodiscard]] QString embeddingTopTenText(const std::vector<float>& values);
// "[" every value with six decimals "]".
[[nodiscard]] QString embeddingClipboardText(const std::vector<float>& values);

}  // namespace features::plugin_manager

#pragma once

// The texts that the image and text embedding pages show of a vector and of the worker's
// figures, and the provider configuration both send (the key only when one was typed).

#include <QString>

#include "features/plugins/domain/embedding_plugins/embedding_models.h"
#include <optional>
#include <vector>

namespace features::plugin_manager {

// "[" the first ten components with six decimals ", ...]", whatever the length.
[[nodiscard]] QString embeddingVectorPreview(const std::vector<double>& vector);
// Every component in its shortest form that reads back as the same double, joined by ", ".
[[nodiscard]] QString embeddingVectorClipboardText(const std::vector<double>& vector);
// The shortest decimal of a double, as the vector is copied: "1.0", "0.25", "1e-7", "1e+21".
[[nodiscard]] QString shortestDoubleText(double value);
// Microseconds as milliseconds with two decimals and " ms".
[[nodiscard]] QString embeddingMicrosText(qint64 micros);
// A fraction as a percentage with one decimal and "%".
[[nodiscard]] QString embeddingPercentText(double fraction);
// Milliseconds with two decimals and " ms".
[[nodiscard]] QString embeddingLatencyText(double millis);

// The four fields of the provider form, as typed.
struct EmbeddingProviderForm final {
  QString provider;
  QString modelName;
  QString apiEndpoint;
  QString apiKey;
};

// Trimmed fields; the key only when the trimmed key is not empty (else the worker keeps its own).
[[nodiscard]] EmbeddingProviderConfig embeddingProviderConfig(const EmbeddingProviderForm& form);

}  // namespace features::plugin_manager

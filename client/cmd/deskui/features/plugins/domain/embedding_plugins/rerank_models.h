#pragma once

// What the rerank pages send to the rerank worker and show of its answers, and the enumerator
// names under which the model list shows a model's precision, quantization and devices.

#include <QList>
#include <QString>
#include <QStringList>

#include "features/plugins/domain/model_snapshot.h"

namespace features::plugin_manager {

struct RerankInput final {
  QString requestId;
  QString query;
  QStringList documents;
  QString instruction;
  qint32 maxLength = 0;
  qint32 topK = 0;
  bool returnDocuments = false;
};

struct RerankResult final {
  qint32 index = 0;
  QString document;
  float score = 0;
};

struct RerankOutcome final {
  QList<RerankResult> results;
  qint64 processingTimeMs = 0;
  QString modelId;
};

// The protocol's enumerator name ("MODEL_PRECISION_FP16"); the empty text for a number it lacks.
[[nodiscard]] QString modelPrecisionEnumName(ModelPrecision value);
[[nodiscard]] QString modelQuantizationEnumName(ModelQuantization value);
[[nodiscard]] QString modelDeviceEnumName(ModelDevice value);

}  // namespace features::plugin_manager

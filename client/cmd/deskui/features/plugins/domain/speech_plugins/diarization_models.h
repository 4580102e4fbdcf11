#pragma once

// What the speaker diarization page sends to the worker and shows of its answers. The audio
// format carries the worker's numbers; a number the client does not know is kept as sent.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace features::plugin_manager {

enum class DiarizationAudioFormat : int { unspecified = 0, pcmS16le = 1, wav = 2, mp3 = 3, oggOpus = 4, flac = 5 };

struct DiarizationModelInfo final {
  QString modelId;
  QString displayName;
  QString description;
  QString parameterSizeLabel;
  bool recommended = false;
  int embeddingDimension = 0;
};

struct DiarizationModels final {
  // Present when the worker reported an error, with its public message.
  std::optional<QString> error;
  QList<DiarizationModelInfo> models;
};

// The voiceprint of one whole audio file, sent as its bytes.
struct DiarizationExtractRequest final {
  QString requestId;
  QByteArray audioData;
  int sampleRateHz = 0;
  int channels = 0;
  DiarizationAudioFormat audioFormat = DiarizationAudioFormat::unspecified;
};

struct DiarizationEmbedding final {
  // Present when the worker reported an error, with its public message.
  std::optional<QString> error;
  QString requestId;
  std::vector<float> embedding;
  int dimension = 0;
  qint64 processingTimeMs = 0;
  QString modelName;
};

}  // namespace features::plugin_manager

#pragma once

// What the speech recognition page shows of its worker's catalogue. The streaming mode carries
// the worker's numbers; a number the client does not know is kept as sent.

#include <QList>
#include <QString>
#include <QStringList>

namespace features::plugin_manager {

enum class ASRStreamingMode : int { none = 0, segmentedFinal = 1, realtimePartial = 2 };

struct ASRModelInfo final {
  QString modelId;
  QString displayName;
  int supportedLanguageCount = 0;
  bool supportsForcedAligner = false;
  QStringList supportedAudioTypes;
  ASRStreamingMode streamingMode = ASRStreamingMode::none;
  bool supportsInterimResults = false;
};

struct ASRLanguageInfo final {
  QString languageCode;
  QString displayName;
  bool supportsEmotionDetection = false;
  bool isDialect = false;
};

}  // namespace features::plugin_manager

#pragma once

// The speech recognition and wake-word calls of voice input. Answers that carry an error are
// returned as they are: the callers decide.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "features/voice/domain/speech_input_records.h"

#include <QCoro/QCoroTask>

namespace features::voice {

class SpeechInputService {
 public:
  virtual ~SpeechInputService() = default;
  virtual QCoro::Task<GetASRCapabilitiesResponse> getASRCapabilities() = 0;
  virtual core::async::Stream<ASRModelDownloadProgress> downloadASRModel(QString modelId) = 0;
  virtual QCoro::Task<GetKWSCapabilitiesResponse> getKWSCapabilities() = 0;
  virtual QCoro::Task<ValidateWakeWordResponse> validateWakeWord(WakeWordDefinition keyword, QString modelId) = 0;
  virtual QCoro::Task<WakeWordSessionResponse> startWakeWord(StartWakeWordSessionRequest request) = 0;
  virtual QCoro::Task<WakeWordSessionResponse> stopWakeWord(StopWakeWordSessionRequest request) = 0;
  virtual core::async::Stream<WakeWordSessionEvent> watchWakeWord(const core::connection::StreamKey& key,
                                                                  WatchWakeWordSessionRequest request) = 0;
  // Each with a fresh request id.
  virtual core::async::Stream<KWSModelDownloadProgress> downloadKWSModel(QString modelId) = 0;
  virtual QCoro::Task<KWSModelDownloadProgress> cancelKWSModelDownload(QString operationId) = 0;
};

// SpeechInputGrpcService::instance(), the process-wide wrapper.
[[nodiscard]] SpeechInputService& speechInputService();

}  // namespace features::voice

/*
 * Declares the gRPC client for voice input. One-shot calls return a task with a single answer,
 * while the two model downloads and the wake-word watch return streams. The watch also takes a
 * StreamKey from its caller.
 */
#pragma once

#include "features/voice/data/speech_grpc_service.h"
#include "features/voice/domain/speech_input_service.h"

namespace features::voice {

// These values are in seconds: 7200 is two hours and 86400 is one day. A gRPC deadline covers the
// whole life of a stream, not the gap between messages, so a stream's value must cover its longest
// run.
inline constexpr int kSpeechCapabilitiesDeadlineSeconds = 5;
inline constexpr int kModelDownloadDeadlineSeconds = 7200;
inline constexpr int kWakeSessionDeadlineSeconds = 10;
inline constexpr int kWakeWatchDeadlineSeconds = 86400;
inline constexpr int kKwsCancelDeadlineSeconds = 10;

// The speech recognition (ASRFacadeService) and wake-word (KWSFacadeService) calls of voice input.
class SpeechInputGrpcService final : public SpeechGrpcService, public SpeechInputService {
 public:
  explicit SpeechInputGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static SpeechInputGrpcService& instance();

  QCoro::Task<GetASRCapabilitiesResponse> getASRCapabilities() override;
  core::async::Stream<ASRModelDownloadProgress> downloadASRModel(QString modelId) override;
  // An error inside the answer is returned next to the models, not thrown, so callers have to look
  // at both.
  QCoro::Task<GetKWSCapabilitiesResponse> getKWSCapabilities() override;
  QCoro::Task<ValidateWakeWordResponse> validateWakeWord(WakeWordDefinition keyword, QString modelId) override;
  QCoro::Task<WakeWordSessionResponse> startWakeWord(StartWakeWordSessionRequest request) override;
  QCoro::Task<WakeWordSessionResponse> stopWakeWord(StopWakeWordSessionRequest request) override;
  core::async::Stream<WakeWordSessionEvent> watchWakeWord(const core::connection::StreamKey& key,
                                                          WatchWakeWordSessionRequest request) override;
  core::async::Stream<KWSModelDownloadProgress> downloadKWSModel(QString modelId) override;
  // Two cancels of the same operation go out with different request ids.
  QCoro::Task<KWSModelDownloadProgress> cancelKWSModelDownload(QString operationId) override;
};

}  // namespace features::voice

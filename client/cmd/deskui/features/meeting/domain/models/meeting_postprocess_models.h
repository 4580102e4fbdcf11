#pragma once

// The refinement that follows a recording, in the client's terms: its operation snapshot, the
// requests that start, control and watch it, and what the node agent answers.

#include "features/meeting/domain/models/meeting_answers.h"

#include <QString>

#include <optional>

namespace features::meeting {

// Each member's value is the protocol number.
enum class MeetingPostprocessStage {
  unspecified = 0,
  preparing = 1,
  qwenAsr = 2,
  aligning = 3,
  llmCorrection = 4,
  retranslating = 5,
  persisting = 6,
};
enum class MeetingPostprocessState {
  unspecified = 0,
  waiting = 1,
  running = 2,
  pausing = 3,
  paused = 4,
  completed = 5,
  failed = 6,
  cancelled = 7,
};
enum class MeetingPostprocessControlType { unspecified = 0, pause = 1, resume = 2, cancel = 3, restart = 4 };

// Any other number gives unspecified.
[[nodiscard]] MeetingPostprocessStage meetingPostprocessStageFromValue(int value);
[[nodiscard]] MeetingPostprocessState meetingPostprocessStateFromValue(int value);

struct MeetingPostprocessProgress final {
  MeetingPostprocessStage stage = MeetingPostprocessStage::unspecified;
  qint64 processedAudioMs = 0;
  qint64 totalAudioMs = 0;
  quint32 completedChunks = 0;
  quint32 totalChunks = 0;
  // 0 to 1.
  float overallRatio = 0;
  bool operator==(const MeetingPostprocessProgress&) const = default;
};

struct MeetingPostprocessSnapshot final {
  QString operationId;
  QString meetingId;
  QString operationGeneration;
  quint64 revision = 0;
  MeetingPostprocessState state = MeetingPostprocessState::unspecified;
  MeetingPostprocessProgress progress;
  // "qwen_asr_failed", "llm_correction_failed", "recording_invalid", "process_interrupted" or
  // another code; empty when nothing failed.
  QString errorCode;
  bool operator==(const MeetingPostprocessSnapshot&) const = default;
};

struct StartPostprocessRequest final {
  QString requestId;
  QString meetingId;
  bool enableLlmCorrection = false;
  // Empty for no re-translation.
  QString targetLanguage;
  MeetingTranslationEngine preferredTranslationEngine = MeetingTranslationEngine::unspecified;
};

struct ControlPostprocessRequest final {
  QString requestId;
  QString operationId;
  QString operationGeneration;
  quint64 expectedRevision = 0;
  MeetingPostprocessControlType type = MeetingPostprocessControlType::unspecified;
};

struct WatchPostprocessRequest final {
  QString operationId;
  QString operationGeneration;
  quint64 afterRevision = 0;
};

struct PostprocessAnswer final {
  std::optional<voice::NodeError> error;
  std::optional<MeetingPostprocessSnapshot> operation;
};

// A snapshot, or else the failure of the watch.
struct PostprocessEvent final {
  std::optional<MeetingPostprocessSnapshot> operation;
  std::optional<voice::NodeError> error;
};

}  // namespace features::meeting

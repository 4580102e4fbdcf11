/*
 * Carries model lists, download progress, wake phrase checks and wake-word session data between
 * the speech service and the voice input controller. The types are plain values without behaviour
 * beyond member-wise equality on some of them. Enum fields start at unspecified and numbers at
 * zero, so a record left unfilled does not look like a success. Answers, progress messages and
 * events carry an optional error, which has to be read before the other fields mean anything.
 */
#pragma once

// Records of speech recognition and wake-word spotting: the models the node agent knows, their
// downloads, wake phrases and wake-word sessions.

#include "features/voice/domain/speech_records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace features::voice {

// There is no cancelled stage here, unlike the wake-word downloads, so a recognition download ends
// as completed or failed.
enum class SpeechModelDownloadStage { unspecified = 0, downloading = 1, completed = 2, failed = 3 };
enum class SpeechModelDownloadSource { unspecified = 0, modelScope = 1, huggingFace = 2 };

// selectASRModel takes a model only when both supportsStreaming and installed are true. The test
// rig fills this record by position, so a field inserted before those two would shift its values.
struct ASRModelInfo {
  QString modelId;
  QString displayName;
  QString revision;
  QStringList languageCodes;
  std::vector<int> sampleRatesHz;
  bool supportsStreaming = false;
  bool installed = false;
  QString unavailableReason;
  quint64 approximateSizeBytes = 0;
  QString license;
  QString sourceUrl;
  friend bool operator==(const ASRModelInfo&, const ASRModelInfo&) = default;
};

struct GetASRCapabilitiesResponse {
  std::optional<NodeError> error;
  bool available = false;
  QString modelName;
  std::vector<ASRModelInfo> models;
};

// The controller treats either an error or the failed stage as the end of the download; the two
// need not appear together.
struct ASRModelDownloadProgress {
  std::optional<NodeError> error;
  QString modelId;
  SpeechModelDownloadStage stage = SpeechModelDownloadStage::unspecified;
  SpeechModelDownloadSource source = SpeechModelDownloadSource::unspecified;
  QString currentFile;
  quint64 downloadedBytes = 0;
  quint64 totalBytes = 0;
  bool fallback = false;
};

// Values 1 to 3 are running and 4 to 6 are final. A new running stage must also be added to
// kwsStageRunning, or the download would count as finished.
enum class KWSModelDownloadStage {
  unspecified = 0,
  downloading = 1,
  verifying = 2,
  installing = 3,
  completed = 4,
  cancelled = 5,
  failed = 6,
};
// Progress with the unspecified source is refused by validateKwsProgress.
enum class KWSModelDownloadSource { unspecified = 0, officialGithubRelease = 1 };
// Only supported lets saveWakeWord store the phrase.
enum class WakeWordValidationStatus {
  unspecified = 0,
  supported = 1,
  invalidText = 2,
  pronunciationUnavailable = 3,
  modelUnavailable = 4,
};
enum class WakeWordSessionState { unspecified = 0, listening = 1, detected = 2, stopped = 3, failed = 4 };

struct KWSModelInfo {
  QString modelId;
  QString displayName;
  QString revision;
  QStringList languageCodes;
  int sampleRateHz = 0;
  bool installed = false;
  QString unavailableReason;
  quint64 approximateSizeBytes = 0;
  QString license;
  QString sourceUrl;
  friend bool operator==(const KWSModelInfo&, const KWSModelInfo&) = default;
};

struct GetKWSCapabilitiesResponse {
  std::optional<NodeError> error;
  bool available = false;
  std::vector<KWSModelInfo> models;
  int maximumKeywords = 0;
  int maximumKeywordCharacters = 0;
};

struct WakeWordDefinition {
  QString keywordId;
  QString phrase;
  float boostingScore = 0;
  float triggerThreshold = 0;
  bool enabled = false;
  friend bool operator==(const WakeWordDefinition&, const WakeWordDefinition&) = default;
};

// normalizedPhrase is what gets saved, and it is read only when the status is supported and no
// error is present.
struct ValidateWakeWordResponse {
  std::optional<NodeError> error;
  WakeWordValidationStatus status = WakeWordValidationStatus::unspecified;
  QString normalizedPhrase;
};

struct StartWakeWordSessionRequest {
  QString requestId;
  QString modelId;
  QString mediaSessionId;
  QString mediaSessionGeneration;
  std::vector<WakeWordDefinition> keywords;
  bool testOnly = false;
};

struct StopWakeWordSessionRequest {
  QString requestId;
  QString wakeSessionId;
};

struct WatchWakeWordSessionRequest {
  QString wakeSessionId;
  quint64 afterSequence = 0;
};

// Also filled by position in the test fakes, so the field order matters.
struct WakeWordSessionResponse {
  std::optional<NodeError> error;
  QString wakeSessionId;
  WakeWordSessionState state = WakeWordSessionState::unspecified;
};

struct WakeWordSessionEvent {
  quint64 sequence = 0;
  QString wakeSessionId;
  WakeWordSessionState state = WakeWordSessionState::unspecified;
  QString keywordId;
  QString phrase;
  qint64 detectedAtMs = 0;
  std::optional<NodeError> error;
};

// The byte counts read as signed 64-bit numbers, as the checks compare them.
struct KWSModelDownloadProgress {
  // Present exactly when the stage is failed; validateKwsProgress refuses other combinations.
  std::optional<NodeError> error;
  // Must not be blank and must stay the same through one download. The controller hands it back to
  // cancel that download.
  QString operationId;
  QString modelId;
  KWSModelDownloadStage stage = KWSModelDownloadStage::unspecified;
  KWSModelDownloadSource source = KWSModelDownloadSource::unspecified;
  qint64 downloadedBytes = 0;
  qint64 totalBytes = 0;
};

}  // namespace features::voice

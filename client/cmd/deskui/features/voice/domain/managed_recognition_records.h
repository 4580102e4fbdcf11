/*
 * Plain value types that carry the node agent's answers and events from the gateway to the
 * recognition controller. The three types with an encoded field compare by those bytes alone; the
 * decoded fields beside them take no part in equality, so code that builds such a value by hand
 * must fill encoded too. Optional members keep an absent value apart from a zero one.
 */
#pragma once

// Records of managed media assets and of the managed recognition of them. Operations, results and
// asset references keep their deterministic encoding: results are compared byte for byte, and a
// reference goes back to the node agent exactly as it came.

#include "features/voice/domain/speech_records.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace features::voice {

enum class ManagedMediaKind { unspecified = 0, audio = 1, video = 2, subtitle = 3, text = 4 };
enum class ManagedMediaRecognitionOperationState {
  unspecified = 0,
  queued = 1,
  running = 2,
  cancelling = 3,
  completed = 4,
  failed = 5,
  cancelled = 6,
};
enum class ManagedMediaAssetRecognitionStatus { unspecified = 0, succeeded = 1, failed = 2, cancelled = 3 };

// key() indexes the ledger's maps, so two revisions of one asset, "asset-1:1" and "asset-1:2", are
// held and released separately.
struct ManagedMediaAssetReference {
  QString assetId;
  quint64 assetRevision = 0;
  ManagedMediaKind kind = ManagedMediaKind::unspecified;
  quint64 sizeBytes = 0;
  QString mediaType;
  QByteArray encoded;
  // "assetId:assetRevision".
  [[nodiscard]] QString key() const { return assetId + QLatin1Char(':') + QString::number(assetRevision); }
  friend bool operator==(const ManagedMediaAssetReference& a, const ManagedMediaAssetReference& b) {
    return a.encoded == b.encoded;
  }
};

struct SpeechRecognitionSegment {
  QString transcript;
  float confidence = 0;
  qint64 startTimeMs = 0;
  qint64 endTimeMs = 0;
  QString detectedLanguage;
};

struct ManagedMediaAssetRecognitionResult {
  std::optional<ManagedMediaAssetReference> asset;
  ManagedMediaAssetRecognitionStatus status = ManagedMediaAssetRecognitionStatus::unspecified;
  QString transcriptPreview;
  std::vector<SpeechRecognitionSegment> segments;
  std::optional<NodeError> error;
  std::optional<ManagedMediaAssetReference> transcriptArtifact;
  std::optional<ManagedMediaAssetReference> subtitleArtifact;
  // Says that transcriptPreview is only part of the transcript, whose full size is
  // transcriptUtf8Bytes: 16384 preview bytes of 20000 are valid, while the flag on a complete
  // preview is refused.
  bool transcriptTruncated = false;
  quint64 transcriptUtf8Bytes = 0;
  // Empty means that no index was given, which validation refuses; index 0 is a real item.
  std::optional<quint32> itemIndex;
  QByteArray encoded;
  friend bool operator==(const ManagedMediaAssetRecognitionResult& a, const ManagedMediaAssetRecognitionResult& b) {
    return a.encoded == b.encoded;
  }
};

struct ManagedMediaRecognitionOperation {
  QString operationId;
  // Must not fall between accepted operations, and two operations with equal revisions must have
  // equal bytes.
  quint64 revision = 0;
  ManagedMediaRecognitionOperationState state = ManagedMediaRecognitionOperationState::unspecified;
  quint32 totalItems = 0;
  quint32 completedItems = 0;
  std::vector<ManagedMediaAssetRecognitionResult> results;
  std::optional<NodeError> error;
  QByteArray encoded;
  friend bool operator==(const ManagedMediaRecognitionOperation& a, const ManagedMediaRecognitionOperation& b) {
    return a.encoded == b.encoded;
  }
};

struct ManagedMediaRecognitionProgress {
  std::optional<quint32> itemIndex;
  quint64 processedMilliseconds = 0;
  // 0 means that the length is not known yet.
  quint64 totalMilliseconds = 0;
};

struct ManagedMediaRecognitionItemTerminal {
  std::optional<quint32> itemIndex;
  std::optional<ManagedMediaAssetRecognitionResult> result;
};

struct ManagedMediaRecognitionEvent {
  using Payload = std::variant<std::monostate, ManagedMediaRecognitionOperation, ManagedMediaRecognitionProgress,
                               ManagedMediaRecognitionItemTerminal>;
  // Rises by exactly one per event; the first event of a new run is 1.
  quint64 sequence = 0;
  QString operationId;
  quint64 revision = 0;
  Payload payload;
};

struct ManagedMediaRecognitionOperationResponse {
  std::optional<NodeError> error;
  std::optional<ManagedMediaRecognitionOperation> operation;
};

struct ManagedMediaAssetResponse {
  // Can be set together with asset, which then still has to be released.
  std::optional<NodeError> error;
  std::optional<ManagedMediaAssetReference> asset;
};

struct ReleaseManagedMediaAssetResponse {
  std::optional<NodeError> error;
  // False counts as a failed release even without an error, and the ledger keeps the asset.
  bool released = false;
};

}  // namespace features::voice

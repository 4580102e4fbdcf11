/*
 * Checks recognition operations and their per-asset results before the client relies on them. The
 * two validators gather their conditions into one flag and throw a single StateError if it is
 * false, while the state predicates just answer true or false. The state of an operation is tied
 * to its error and its item counts, and the state of a result to its error and its transcript
 * fields.
 */
#include "features/voice/domain/managed_recognition_validation.h"

#include "core/services/state_error.h"
#include "core/utils/text_rules.h"

namespace features::voice {

using core::services::StateError;
using State = ManagedMediaRecognitionOperationState;

namespace {
bool failingError(const std::optional<NodeError>& error) { return error && error->code != 0 && error->code != 1; }
}  // namespace

bool isTerminalManagedRecognitionState(State state) {
  return state == State::completed || state == State::failed || state == State::cancelled;
}

bool isValidManagedRecognitionTransition(State held, State next) {
  if (held == next) {
    return true;
  }
  if (isTerminalManagedRecognitionState(held)) {
    return false;
  }
  // Progress runs forward: queued may jump straight to completed, but running never returns to
  // queued, nor cancelling to running. A cancelling operation may still end as completed. An
  // unspecified held state falls to the default and can only repeat itself.
  switch (held) {
    case State::queued:
      return next == State::running || next == State::cancelling || isTerminalManagedRecognitionState(next);
    case State::running:
    case State::cancelling:
      return next == State::cancelling || isTerminalManagedRecognitionState(next);
    default:
      return false;
  }
}

bool isValidManagedRecognitionOperationError(const ManagedMediaRecognitionOperation& operation) {
  if (operation.error.has_value() != (operation.state == State::failed)) {
    return false;
  }
  return !operation.error || failingError(operation.error);
}

void validateManagedRecognitionResult(const ManagedMediaAssetRecognitionResult& r) {
  const bool succeeded = r.status == ManagedMediaAssetRecognitionStatus::succeeded;
  const bool failed = r.status == ManagedMediaAssetRecognitionStatus::failed;
  const qsizetype previewBytes = r.transcriptPreview.toUtf8().size();
  bool ok = r.asset && !core::utils::isBlank(r.asset->assetId) && r.asset->assetRevision > 0 && r.itemIndex &&
            r.status != ManagedMediaAssetRecognitionStatus::unspecified && r.error.has_value() == failed &&
            (!r.error || failingError(r.error));
  if (ok && !succeeded) {
    ok = r.transcriptPreview.isEmpty() && r.segments.empty() && !r.transcriptArtifact && !r.subtitleArtifact &&
         !r.transcriptTruncated && r.transcriptUtf8Bytes == 0;
  }
  // Sizes are UTF-8 bytes, not QString characters: a preview of five Chinese characters counts 15.
  // Untruncated, the full transcript must then be exactly 15 bytes; truncated, at least 16.
  if (ok && succeeded) {
    const auto bytes = static_cast<quint64>(previewBytes);
    ok = previewBytes <= 16384 && bytes <= r.transcriptUtf8Bytes &&
         (r.transcriptTruncated ? bytes < r.transcriptUtf8Bytes : bytes == r.transcriptUtf8Bytes);
  }
  if (!ok) {
    throw StateError(QStringLiteral("Node 返回无效批量识别 item 终态"));
  }
}

void validateManagedRecognitionOperation(const ManagedMediaRecognitionOperation& o,
                                         const std::optional<ManagedMediaRecognitionOperation>& held) {
  const auto results = static_cast<quint32>(o.results.size());
  // With 3 items in total, completedItems 2 needs exactly 2 results, and the completed state needs
  // all 3. A failed or cancelled operation may stop short of the total.
  bool ok = !core::utils::isBlank(o.operationId) && o.revision > 0 && o.state != State::unspecified &&
            o.totalItems > 0 && o.completedItems <= o.totalItems && results <= o.totalItems &&
            o.completedItems == results && (o.state != State::completed || o.completedItems == o.totalItems) &&
            isValidManagedRecognitionOperationError(o);
  if (ok && held) {
    ok = o.operationId == held->operationId && o.totalItems == held->totalItems;
  }
  if (!ok) {
    throw StateError(QStringLiteral("Node 返回无效批量识别 operation"));
  }
}

}  // namespace features::voice

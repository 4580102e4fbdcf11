#pragma once

// The checks managed recognition applies to every operation and result of the node agent.

#include "features/voice/domain/managed_recognition_records.h"

namespace features::voice {

[[nodiscard]] bool isTerminalManagedRecognitionState(ManagedMediaRecognitionOperationState state);
[[nodiscard]] bool isValidManagedRecognitionTransition(ManagedMediaRecognitionOperationState held,
                                                       ManagedMediaRecognitionOperationState next);
// An error exactly when failed, with a code other than unspecified or success.
[[nodiscard]] bool isValidManagedRecognitionOperationError(const ManagedMediaRecognitionOperation& operation);
// Throws StateError "Node 返回无效批量识别 item 终态".
void validateManagedRecognitionResult(const ManagedMediaAssetRecognitionResult& result);
// The structural checks of an operation, against the one held (if any); throws StateError
// "Node 返回无效批量识别 operation".
void validateManagedRecognitionOperation(const ManagedMediaRecognitionOperation& operation,
                                         const std::optional<ManagedMediaRecognitionOperation>& held);

}  // namespace features::voice

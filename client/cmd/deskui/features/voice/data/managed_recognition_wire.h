/*
 * Declares the conversions between managed recognition messages and domain records; they run from
 * message to record, except for toProto, which restores an asset reference for sending.
 */
#pragma once

#include "features/voice/domain/managed_recognition_records.h"
#include "vantrel/facade/media/assets.pb.h"
#include "vantrel/facade/speech/speech_asr.pb.h"

namespace features::voice::wire {

// Keeps the encoded message in the record, which toProto needs later.
[[nodiscard]] ManagedMediaAssetReference assetOf(const vantrel::facade::media::ManagedMediaAssetReference& asset);
// The reference exactly as the node agent returned it.
[[nodiscard]] vantrel::facade::media::ManagedMediaAssetReference toProto(const ManagedMediaAssetReference& asset);
[[nodiscard]] ManagedMediaAssetRecognitionResult resultOf(
    const vantrel::facade::speech::ManagedMediaAssetRecognitionResult& result);
[[nodiscard]] ManagedMediaRecognitionOperation operationOf(
    const vantrel::facade::speech::ManagedMediaRecognitionOperation& operation);
// Payload kinds the conversion does not handle leave the payload at its default.
[[nodiscard]] ManagedMediaRecognitionEvent eventOf(const vantrel::facade::speech::ManagedMediaRecognitionEvent& event);
[[nodiscard]] ManagedMediaRecognitionOperationResponse operationResponseOf(
    const vantrel::facade::speech::ManagedMediaRecognitionOperationResponse& response);

}  // namespace features::voice::wire

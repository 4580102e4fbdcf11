/*
 * Turns the protobuf messages for media assets and managed recognition into the records the domain
 * layer works with. The conversions nest: an event may carry an operation, an operation carries
 * results, and a result carries asset references. Assets, results and operations also keep their
 * encoded message beside the readable fields. Only asset references travel back, and they are
 * rebuilt from those kept bytes. Optional parts are copied only when the message has them, so
 * absence stays distinguishable from a default value.
 */
#include "features/voice/data/managed_recognition_wire.h"

#include "features/voice/data/speech_wire.h"
#include "protocol/common/wire.h"

namespace features::voice::wire {

using protocol::common::fromStd;

namespace pb = vantrel::facade::speech;
namespace media = vantrel::facade::media;

// The braces fill the record by position, so reordering its fields means reordering these values
// too.
ManagedMediaAssetReference assetOf(const media::ManagedMediaAssetReference& a) {
  return {fromStd(a.asset_id()),
          a.asset_revision(),
          enumOf<ManagedMediaKind>(a.kind(), media::ManagedMediaKind_IsValid),
          a.size_bytes(),
          fromStd(a.media_type()),
          encoded(a)};
}

// Only the encoded bytes count: changing assetId or another field on the record does not alter
// what is sent. Protobuf also retains fields it does not know when parsing, so they survive the
// round trip.
media::ManagedMediaAssetReference toProto(const ManagedMediaAssetReference& asset) {
  media::ManagedMediaAssetReference out;
  out.ParseFromString(raw(asset.encoded));
  return out;
}

ManagedMediaAssetRecognitionResult resultOf(const pb::ManagedMediaAssetRecognitionResult& r) {
  ManagedMediaAssetRecognitionResult out;
  if (r.has_asset()) {
    out.asset = assetOf(r.asset());
  }
  out.status = enumOf<ManagedMediaAssetRecognitionStatus>(r.status(), pb::ManagedMediaAssetRecognitionStatus_IsValid);
  out.transcriptPreview = fromStd(r.transcript_preview());
  for (const auto& s : r.segments()) {
    out.segments.push_back({fromStd(s.transcript()), s.confidence(), s.start_time_ms(), s.end_time_ms(),
                            fromStd(s.detected_language())});
  }
  out.error = errorOf(r);
  if (r.has_transcript_artifact()) {
    out.transcriptArtifact = assetOf(r.transcript_artifact());
  }
  if (r.has_subtitle_artifact()) {
    out.subtitleArtifact = assetOf(r.subtitle_artifact());
  }
  out.transcriptTruncated = r.transcript_truncated();
  out.transcriptUtf8Bytes = r.transcript_utf8_bytes();
  // Index 0 is a real item, so presence has to be tested rather than the value; otherwise an unset
  // index would read as the first item.
  if (r.has_item_index()) {
    out.itemIndex = r.item_index();
  }
  out.encoded = encoded(r);
  return out;
}

// Results keep the order of the message. Each one stores its own encoded bytes in addition to the
// operation's, so large results are held more than once.
ManagedMediaRecognitionOperation operationOf(const pb::ManagedMediaRecognitionOperation& o) {
  ManagedMediaRecognitionOperation out;
  out.operationId = fromStd(o.operation_id());
  out.revision = o.revision();
  out.state = enumOf<ManagedMediaRecognitionOperationState>(o.state(), pb::ManagedMediaRecognitionOperationState_IsValid);
  out.totalItems = o.total_items();
  out.completedItems = o.completed_items();
  for (const auto& r : o.results()) {
    out.results.push_back(resultOf(r));
  }
  out.error = errorOf(o);
  out.encoded = encoded(o);
  return out;
}

// Sequence, operation id and revision are set before the switch, so they are available whatever
// the payload is.
ManagedMediaRecognitionEvent eventOf(const pb::ManagedMediaRecognitionEvent& e) {
  ManagedMediaRecognitionEvent out;
  out.sequence = e.sequence();
  out.operationId = fromStd(e.operation_id());
  out.revision = e.revision();
  switch (e.payload_case()) {
    case pb::ManagedMediaRecognitionEvent::kSnapshot:
      out.payload = operationOf(e.snapshot());
      break;
    case pb::ManagedMediaRecognitionEvent::kProgress: {
      ManagedMediaRecognitionProgress p;
      if (e.progress().has_item_index()) {
        p.itemIndex = e.progress().item_index();
      }
      p.processedMilliseconds = e.progress().processed_milliseconds();
      p.totalMilliseconds = e.progress().total_milliseconds();
      out.payload = p;
      break;
    }
    case pb::ManagedMediaRecognitionEvent::kItemTerminal: {
      ManagedMediaRecognitionItemTerminal t;
      if (e.item_terminal().has_item_index()) {
        t.itemIndex = e.item_terminal().item_index();
      }
      if (e.item_terminal().has_result()) {
        t.result = resultOf(e.item_terminal().result());
      }
      out.payload = t;
      break;
    }
    // An event with no payload or one of another kind keeps the default payload but is still
    // returned, so its sequence number reaches the listener.
    default:
      break;
  }
  return out;
}

ManagedMediaRecognitionOperationResponse operationResponseOf(const pb::ManagedMediaRecognitionOperationResponse& r) {
  ManagedMediaRecognitionOperationResponse out;
  out.error = errorOf(r);
  if (r.has_operation()) {
    out.operation = operationOf(r.operation());
  }
  return out;
}

}  // namespace features::voice::wire

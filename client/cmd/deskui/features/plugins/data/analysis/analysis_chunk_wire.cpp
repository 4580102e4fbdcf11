/*
 * Copies the chunk split request into its protobuf message and the answer back into app types,
 * field by field and without validating, so sizes, offsets and modes pass through exactly as
 * given.
 */
#include "features/plugins/data/analysis/analysis_chunk_wire.h"

#include "features/plugins/data/analysis/analysis_field_tree.h"

namespace features::plugin_manager::analysis {

namespace {

namespace chunkwirepb = ::vantrel::client::plugins::analysis;

// The request mapping casts the mode by number, so these checks stop the build if either enum is
// renumbered. A new mode needs its own line here.
static_assert(static_cast<int>(AnalysisChunkSplitMode::unspecified) == chunkwirepb::CHUNK_SPLIT_MODE_UNSPECIFIED);
static_assert(static_cast<int>(AnalysisChunkSplitMode::sentence) == chunkwirepb::CHUNK_SPLIT_MODE_SENTENCE);
static_assert(static_cast<int>(AnalysisChunkSplitMode::paragraph) == chunkwirepb::CHUNK_SPLIT_MODE_PARAGRAPH);
static_assert(static_cast<int>(AnalysisChunkSplitMode::fixedSize) == chunkwirepb::CHUNK_SPLIT_MODE_FIXED_SIZE);

}  // namespace

chunkwirepb::ChunkSplitRequest analysisChunkSplitRequestToPb(const AnalysisChunkSplitRequest& in) {
  chunkwirepb::ChunkSplitRequest out;
  out.set_text(in.text.toStdString());
  // No language and an empty language both become an empty text, so the two cannot be told apart
  // on the wire.
  out.set_language(in.language.value_or(QString()).toStdString());
  out.set_max_chunk_size(in.maxChunkSize);
  out.set_mode(static_cast<chunkwirepb::ChunkSplitMode>(in.mode));
  out.set_overlap_size(in.overlapSize);
  out.set_model_id(in.modelId.value_or(QString()).toStdString());
  out.set_space_id(in.spaceId.toStdString());
  return out;
}

AnalysisChunkSplitResult analysisChunkSplitResultFromPb(const chunkwirepb::ChunkSplitResponse& response) {
  AnalysisChunkSplitResult result;
  // Chunks keep the order received and are not sorted by index; offsets are copied as sent, with
  // no conversion between byte and QString positions.
  for (const auto& chunk : response.chunks()) {
    result.chunks.append({chunk.index(), QString::fromStdString(chunk.content()), chunk.start_offset(),
                          chunk.end_offset(), chunk.sentence_count()});
  }
  result.detectedLanguage = QString::fromStdString(response.detected_language());
  result.processingTimeUs = response.processing_time_us();
  result.fields = analysisFieldTree(response);
  return result;
}

}  // namespace features::plugin_manager::analysis

// The chunk split card's call against the chunk service's messages.

#include "features/plugins/data/analysis/analysis_chunk_wire.h"

#include <gtest/gtest.h>

#include "features/plugins/data/analysis/analysis_field_tree.h"

namespace features::plugin_manager::analysis {
namespace {

namespace chunkpb = ::vantrel::client::plugins::analysis;

// Runs the request mapping over a table of cards' choices; the row's name is printed on failure to
// tell the rows apart.
TEST(AnalysisChunkWire, RequestsCarryTheCardsChoices) {
  struct Case {
    const char* name;
    AnalysisChunkSplitRequest request;
    const char* language;
    const char* modelId;
    // Kept as an int so that a row can expect a number that has no enum name, such as 8.
    int mode;
  };
  const std::vector<Case> cases{
      {"hinted", {QStringLiteral("文本"), QStringLiteral("zh"), 500, AnalysisChunkSplitMode::paragraph, 20,
                  QStringLiteral("m1"), QStringLiteral("public")},
       "zh", "m1", chunkpb::CHUNK_SPLIT_MODE_PARAGRAPH},
      {"detected, default model", {QStringLiteral("t"), std::nullopt, 1, AnalysisChunkSplitMode::fixedSize, 0,
                                    std::nullopt, QStringLiteral("s")},
       "", "", chunkpb::CHUNK_SPLIT_MODE_FIXED_SIZE},
      {"unknown mode kept", {{}, {}, 0, static_cast<AnalysisChunkSplitMode>(8), 0, {}, {}}, "", "", 8},
  };
  for (const auto& c : cases) {
    const auto wire = analysisChunkSplitRequestToPb(c.request);
    // Converting back to QString shows that non-ASCII text survives the trip through UTF-8.
    EXPECT_EQ(QString::fromStdString(wire.text()), c.request.text) << c.name;
    EXPECT_EQ(wire.language(), c.language) << c.name;
    EXPECT_EQ(wire.model_id(), c.modelId) << c.name;
    EXPECT_EQ(static_cast<int>(wire.mode()), c.mode) << c.name;
    EXPECT_EQ(wire.max_chunk_size(), c.request.maxChunkSize) << c.name;
    EXPECT_EQ(wire.overlap_size(), c.request.overlapSize) << c.name;
    EXPECT_EQ(QString::fromStdString(wire.space_id()), c.request.spaceId) << c.name;
  }
  // A default request must serialize to zero bytes, which holds only while each default is the
  // protobuf zero value; a default maxChunkSize of 500, say, would add bytes and fail here.
  EXPECT_EQ(analysisChunkSplitRequestToPb({}).SerializeAsString(), std::string());
}

TEST(AnalysisChunkWire, AnswersKeepTheChunksInOrderAndTheWholeAnswerForTheRawOutput) {
  chunkpb::ChunkSplitResponse empty;
  // An empty message must equal a default result, field tree included.
  EXPECT_EQ(analysisChunkSplitResultFromPb(empty), AnalysisChunkSplitResult{});

  chunkpb::ChunkSplitResponse response;
  auto* first = response.add_chunks();
  // Index 1 comes first and the next chunk keeps the default index 0, so a mapping that sorted by
  // index would fail the comparison below.
  first->set_index(1);
  first->set_content("第二");
  first->set_start_offset(4);
  first->set_end_offset(6);
  first->set_sentence_count(1);
  response.add_chunks()->set_content("zero");
  response.set_detected_language("zh");
  response.set_processing_time_us(1500);
  const auto result = analysisChunkSplitResultFromPb(response);
  EXPECT_EQ(result.chunks, (QList<AnalysisTextChunk>{{1, QStringLiteral("第二"), 4, 6, 1}, {0, "zero", 0, 0, 0}}));
  EXPECT_EQ(result.detectedLanguage, "zh");
  EXPECT_EQ(result.processingTimeUs, 1500);
  EXPECT_EQ(result.fields, analysisFieldTree(response));
}

}  // namespace
}  // namespace features::plugin_manager::analysis

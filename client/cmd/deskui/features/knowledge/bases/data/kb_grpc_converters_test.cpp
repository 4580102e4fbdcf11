/*
 * Checks the converters in both directions without a connection. The first test covers absent
 * sub-messages and times, the second drives the inbound enumeration switches from a table, and the
 * third sends model values to messages and back, comparing whole structures where the round trip
 * is meant to be exact.
 */
#include "features/knowledge/bases/data/kb_grpc_converters.h"


#include <gtest/gtest.h>

namespace features::knowledge_base {
namespace {

TEST(KnowledgeBaseConversion, AbsentPartsStayAbsentAndDefaultsFillTheRest) {
  kbpb::KnowledgeBaseInfo info;
  info.set_knowledge_base_id("kb-1");
  info.set_name("Docs");
  info.add_labels("a");
  info.add_labels("b");
  info.mutable_created_at()->set_seconds(1700000000);
  // One nanosecond short of the next second: rounding would give 1700000001, dropping the fraction
  // gives 1700000000.
  info.mutable_created_at()->set_nanos(999999999);
  // Set a second early so that a small difference between this clock and the converter's does not
  // fail the lower bound below.
  const auto before = QDateTime::currentDateTime().addSecs(-1);
  const auto kb = convertToKnowledgeBase(info);

  EXPECT_EQ(kb.id, "kb-1");
  EXPECT_EQ(kb.labels, (QStringList{"a", "b"}));
  // The whole second, never the next one; a missing time is the time of conversion.
  EXPECT_EQ(kb.createdAt, QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime());
  EXPECT_GE(kb.updatedAt, before);
  EXPECT_FALSE(kb.chunkConfig);
  EXPECT_FALSE(kb.ocrConfig);
  EXPECT_FALSE(kb.embeddingConfig);
  EXPECT_FALSE(kb.llmConfig);
  EXPECT_FALSE(kb.networkSharingDeclaration);
  // Unlike the optionals above, this member always exists, so absence shows as the default
  // configuration.
  EXPECT_EQ(kb.analysisEngineConfig, AnalysisEngineConfig{});
  EXPECT_EQ(kb.analysisEngineConfig.analysisProfileId, "spacy:default");
}

TEST(KnowledgeBaseConversion, UnknownEnumerationNumbersTakeTheirFallbacks) {
  struct Case {
    int wire;
    AnalysisEngineMode mode;
    AnalysisResultConflictPolicy policy;
    AnalysisCostPolicy cost;
    OCRType ocr;
    ChunkSplitMode chunk;
  };
  using M = AnalysisEngineMode;
  using P = AnalysisResultConflictPolicy;
  using C = AnalysisCostPolicy;
  // One number is tried on five enumerations at once, so a row can mix known values with
  // fallbacks. In row 3 the mode is ai and the chunk mode fixedSize, while OCR has no value 3 and
  // falls back to unspecified. Rows 0 and 77 expect fallbacks throughout.
  const Case cases[] = {
      {0, M::spacy, P::rejectAndRecompute, C::balanced, OCRType::unspecified, ChunkSplitMode::unspecified},
      {1, M::disabled, P::rejectAndRecompute, C::minimizeCost, OCRType::local, ChunkSplitMode::sentence},
      {2, M::spacy, P::preferNewest, C::balanced, OCRType::vlm, ChunkSplitMode::paragraph},
      {3, M::ai, P::preferHighestConfidence, C::preferQuality, OCRType::unspecified, ChunkSplitMode::fixedSize},
      {4, M::spacy, P::rejectAndRecompute, C::localOnly, OCRType::unspecified, ChunkSplitMode::unspecified},
      {77, M::spacy, P::rejectAndRecompute, C::balanced, OCRType::unspecified, ChunkSplitMode::unspecified},
  };
  for (const auto& c : cases) {
    kbpb::AnalysisEngineConfig a;
    a.set_mode(static_cast<kbpb::AnalysisEngineMode>(c.wire));
    a.set_result_conflict_policy(static_cast<kbpb::AnalysisResultConflictPolicy>(c.wire));
    a.set_cost_policy(static_cast<kbpb::AnalysisCostPolicy>(c.wire));
    const auto model = convertToAnalysisEngineConfig(a);
    // The number is streamed into the message because the loop would otherwise not show which row
    // failed.
    EXPECT_EQ(model.mode, c.mode) << c.wire;
    EXPECT_EQ(model.resultConflictPolicy, c.policy) << c.wire;
    EXPECT_EQ(model.costPolicy, c.cost) << c.wire;
    kbpb::OCRConfig o;
    o.set_type(static_cast<kbpb::OCRType>(c.wire));
    EXPECT_EQ(convertToOCRConfig(o).type, c.ocr) << c.wire;
    kbpb::ChunkConfig k;
    k.set_mode(static_cast<kbpb::ChunkSplitMode>(c.wire));
    EXPECT_EQ(convertToChunkConfig(k).mode, c.chunk) << c.wire;
  }
}

TEST(KnowledgeBaseConversion, ModelToMessageAndBack) {
  // The values differ from the fallbacks, so a field lost on the way shows up in the comparison.
  // The model size exceeds 32 bits and would expose a narrowing conversion.
  const AnalysisEngineConfig analysis{AnalysisEngineMode::ai, "p", "ollama", "qwen", "Qwen", 4683073536LL,
                                      AnalysisResultConflictPolicy::preferNewest, AnalysisCostPolicy::localOnly};
  const auto wire = toProtoAnalysisEngineConfig(analysis);
  EXPECT_EQ(wire.mode(), kbpb::ANALYSIS_ENGINE_MODE_AI);
  EXPECT_EQ(wire.cost_policy(), kbpb::ANALYSIS_COST_POLICY_LOCAL_ONLY);
  EXPECT_EQ(convertToAnalysisEngineConfig(wire), analysis);

  // Local OCR without settings sends the type alone; no languages means none are added.
  const auto ocr = toProtoOCRConfig(OCRConfig{OCRType::local, {}, std::nullopt, std::nullopt});
  EXPECT_EQ(ocr.type(), kbpb::OCR_TYPE_PADDLE);
  EXPECT_FALSE(ocr.has_paddle_config());
  EXPECT_FALSE(ocr.has_vlm_config());
  EXPECT_EQ(ocr.languages_size(), 0);
  // Both settings groups are filled although the type is vlm, which proves that the type does not
  // filter them. The alternating booleans reveal a swap of two neighbours.
  const OCRConfig vlm{OCRType::vlm, {"ch"}, LocalOCRConfig{"u", true, false, true}, VLMOCRConfig{"gpt"}};
  EXPECT_EQ(convertToOCRConfig(toProtoOCRConfig(vlm)), vlm);

  // The dimension is the node agent's: never sent.
  EXPECT_EQ(toProtoEmbeddingConfig(EmbeddingConfig{"bge", 1024}).dimension(), 0);

  NetworkSharingDeclaration d;
  d.statementId = "knowledge-network-sharing-rights";
  d.sharingRightsConfirmed = d.noThirdPartyInfringementConfirmed = d.auditRecordUnderstood =
      d.takedownPolicyUnderstood = true;
  // A negative time with a fraction: cutting to whole seconds would give -1000 or -2000, so only a
  // path that keeps milliseconds returns -1501.
  d.declaredAt = QDateTime::fromMSecsSinceEpoch(-1501);
  // As long as a SHA-256 digest, to check that the raw bytes keep their length and content.
  d.declarationSha256 = QByteArray(32, '\x7f');
  const auto declaration = toProtoNetworkSharingDeclaration(d);
  EXPECT_EQ(declaration.declared_at_unix_ms(), -1501);
  EXPECT_EQ(declaration.declaration_sha256().size(), 32U);
  EXPECT_EQ(convertToNetworkSharingDeclaration(declaration).declaredAt, d.declaredAt);
  EXPECT_EQ(convertToNetworkSharingDeclaration(declaration).declarationSha256, d.declarationSha256);
}

}  // namespace
}  // namespace features::knowledge_base

#pragma once

// Knowledge base messages to the client's model and back. Plain functions without side effects
// (a missing time reads the clock). Unknown enumeration numbers fall back to one fixed client value.

#include "features/knowledge/bases/domain/knowledge_base_list.h"
#include "vantrel/facade/knowledge/kb_admin.pb.h"

namespace features::knowledge_base {

namespace kbpb = vantrel::facade::knowledge;

[[nodiscard]] KnowledgeBase convertToKnowledgeBase(const kbpb::KnowledgeBaseInfo& info);
[[nodiscard]] ChunkConfig convertToChunkConfig(const kbpb::ChunkConfig& config);
[[nodiscard]] AnalysisEngineConfig convertToAnalysisEngineConfig(const kbpb::AnalysisEngineConfig& config);
[[nodiscard]] OCRConfig convertToOCRConfig(const kbpb::OCRConfig& config);
[[nodiscard]] LocalOCRConfig convertToLocalOCRConfig(const kbpb::PaddleOCRConfig& config);
[[nodiscard]] VLMOCRConfig convertToVLMOCRConfig(const kbpb::VLMOCRConfig& config);
[[nodiscard]] EmbeddingConfig convertToEmbeddingConfig(const kbpb::EmbeddingConfig& config);
[[nodiscard]] LLMConfig convertToLLMConfig(const kbpb::LLMConfig& config);
[[nodiscard]] NetworkSharingDeclaration convertToNetworkSharingDeclaration(
    const kbpb::KnowledgeNetworkSharingDeclaration& declaration);

[[nodiscard]] kbpb::ChunkConfig toProtoChunkConfig(const ChunkConfig& config);
[[nodiscard]] kbpb::AnalysisEngineConfig toProtoAnalysisEngineConfig(const AnalysisEngineConfig& config);
[[nodiscard]] kbpb::OCRConfig toProtoOCRConfig(const OCRConfig& config);
[[nodiscard]] kbpb::PaddleOCRConfig toProtoPaddleOCRConfig(const LocalOCRConfig& config);
[[nodiscard]] kbpb::VLMOCRConfig toProtoVLMOCRConfig(const VLMOCRConfig& config);
// The provider id alone: the dimension is the node agent's.
[[nodiscard]] kbpb::EmbeddingConfig toProtoEmbeddingConfig(const EmbeddingConfig& config);
[[nodiscard]] kbpb::KnowledgeNetworkSharingDeclaration toProtoNetworkSharingDeclaration(
    const NetworkSharingDeclaration& declaration);

// Whole seconds of a protocol time as local time (nanoseconds dropped); the clock's time when absent.
[[nodiscard]] QDateTime localTimeOf(bool present, const google::protobuf::Timestamp& time);

}  // namespace features::knowledge_base

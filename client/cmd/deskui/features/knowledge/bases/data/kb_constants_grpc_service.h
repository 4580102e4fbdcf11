/*
 * Declares the gRPC gateway that loads the document type catalogue and the conversion it applies
 * to the response.
 */
#pragma once

// The wrapper of KnowledgeBaseConstantsService: the catalogue of document types.

#include "features/knowledge/bases/data/knowledge_grpc_service_base.h"
#include "features/knowledge/bases/domain/kb_document_types.h"

namespace vantrel::facade::knowledge {
class ListDocumentTypesResponse;
}

namespace features::knowledge_base {

// Separate from the service, so a response can be converted without a connector or a call.
[[nodiscard]] QList<DocumentDomainGroup> convertDocumentTypes(const vantrel::facade::knowledge::ListDocumentTypesResponse& r);

class KBConstantsGrpcService final : public KnowledgeGrpcServiceBase, public KBConstantsGateway {
 public:
  explicit KBConstantsGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static KBConstantsGrpcService& instance();

  QCoro::Task<QList<DocumentDomainGroup>> listDocumentTypes() override;
};

}  // namespace features::knowledge_base

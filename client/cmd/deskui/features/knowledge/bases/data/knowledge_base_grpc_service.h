#pragma once

// The wrapper of KnowledgeBaseAdminService for knowledge bases themselves.

#include "features/knowledge/bases/data/knowledge_grpc_service_base.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"

namespace features::knowledge_base {

// Knowledge bases per page asked for; the list reads every page.
inline constexpr int kKnowledgeBasePageSize = 50;

class KnowledgeBaseGrpcService final : public KnowledgeGrpcServiceBase {
 public:
  explicit KnowledgeBaseGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static KnowledgeBaseGrpcService& instance();

  QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases();
  // A create that answers without an id has created nothing the client can use: a failure.
  QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseChanges values);
  QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseChanges values);
  QCoro::Task<void> deleteKnowledgeBase(QString id);
};

}  // namespace features::knowledge_base

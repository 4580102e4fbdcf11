#pragma once

// The knowledge base as every page reads it (the knowledge base pages, the chat composer's picker,
// search filters, capability permissions), the gateway those pages go through, and the shared
// list of knowledge bases with the one the knowledge base page has open.

#include "core/state/state.h"
#include "features/knowledge/bases/domain/knowledge_base_config.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace features::knowledge_base {

// Immutable: a change builds a new value through copyWith.
struct KnowledgeBaseChanges;

struct KnowledgeBase final {
  QString id;
  QString name;
  QString description;
  bool isDefault = false;
  QStringList labels;
  bool enableNetworkSharing = false;
  std::optional<NetworkSharingDeclaration> networkSharingDeclaration;
  std::optional<LLMConfig> llmConfig;
  std::optional<EmbeddingConfig> embeddingConfig;
  std::optional<OCRConfig> ocrConfig;
  QDateTime createdAt;
  QDateTime updatedAt;
  bool hasIndex = false;
  bool embeddingLocked = false;
  QString documentType;
  AnalysisEngineConfig analysisEngineConfig;
  int documentCount = 0;
  qint64 totalSizeBytes = 0;
  std::optional<ChunkConfig> chunkConfig;

  [[nodiscard]] KnowledgeBase copyWith(const KnowledgeBaseChanges& changes) const;
  // "512 B", "1.5 KB", "3.0 MB", "1.0 GB".
  [[nodiscard]] QString formattedSize() const;

  bool operator==(const KnowledgeBase&) const = default;
};

// The editable state of a knowledge base, as the form gives it for a create or an update. The
// optional ones keep the old value in copyWith (and are not sent) when none is given.
struct KnowledgeBaseChanges final {
  QString name;
  std::optional<QString> description;
  QStringList labels;
  bool enableNetworkSharing = false;
  std::optional<NetworkSharingDeclaration> networkSharingDeclaration;
  std::optional<EmbeddingConfig> embeddingConfig;
  std::optional<OCRConfig> ocrConfig;
  std::optional<QString> documentType;
  ChunkConfig chunkConfig;
  AnalysisEngineConfig analysisEngineConfig;
};

// The node agent's knowledge bases. Failures are raised as public failures (or the state error
// "gRPC service unavailable" without a channel); an answer that says it failed is a failure even
// when it carries no error.
class KnowledgeBaseGateway {
 public:
  virtual ~KnowledgeBaseGateway() = default;
  // Every page, in the node agent's order.
  virtual QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases() = 0;
  virtual QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseChanges values) = 0;
  virtual QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseChanges values) = 0;
  virtual QCoro::Task<void> deleteKnowledgeBase(QString id) = 0;
};

// The gRPC gateway on the process-wide connector (data layer).
[[nodiscard]] std::shared_ptr<KnowledgeBaseGateway> makeGrpcKnowledgeBaseGateway();

extern const core::state::Provider<std::shared_ptr<KnowledgeBaseGateway>> knowledgeBaseGatewayProvider;

// The list the pages show: the node agent's order, newly created ones first. Creating, updating
// and deleting edit the held list; a list that is loading or failed is left alone by them. The
// node agent back (after an outage or a restart) reads the list again.
class KnowledgeBaseListNotifier final : public core::state::AsyncNotifier<QList<KnowledgeBase>> {
 public:
  QCoro::Task<QList<KnowledgeBase>> build() override;
  // Loading, then the new list or the failure; never throws.
  QCoro::Task<void> refresh();
  QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseChanges values);
  QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseChanges values);
  QCoro::Task<void> deleteKnowledgeBase(QString id);

 private:
  [[nodiscard]] std::shared_ptr<KnowledgeBaseGateway> gateway();
  [[nodiscard]] bool holdsLoadedList() const;
};

extern const core::state::AsyncNotifierProvider<KnowledgeBaseListNotifier> knowledgeBaseListProvider;

// The knowledge base the knowledge base page shows in detail; none shows the list.
extern const core::state::StateProvider<std::optional<KnowledgeBase>> selectedKnowledgeBaseProvider;

}  // namespace features::knowledge_base

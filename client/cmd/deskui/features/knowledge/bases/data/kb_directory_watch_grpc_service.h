/*
 * Declares the client side of directory watching for knowledge bases: a gateway of coroutines
 * built on the shared gRPC base, and converters that turn the wire messages into domain values. A
 * caller reads watches through list or put, then hands a watch's id and version back to remove or
 * reconcile.
 */
#pragma once

// The wrapper of KnowledgeDirectoryWatchService.

#include "features/knowledge/bases/data/knowledge_grpc_service_base.h"
#include "features/knowledge/bases/domain/kb_watch_models.h"

namespace vantrel::facade::knowledge {
// Forward declarations are enough because the converters take these messages by reference.
class KnowledgeDirectoryWatch;
class DirectoryStorageDetection;
}  // namespace vantrel::facade::knowledge

namespace features::knowledge_base {

inline constexpr std::chrono::seconds kReconcileDeadline{120};
inline constexpr int kDirectoryWatchPageSize = 100;

[[nodiscard]] DirectoryStorageDetection convertStorageDetection(const vantrel::facade::knowledge::DirectoryStorageDetection& d);
[[nodiscard]] KnowledgeDirectoryWatch convertDirectoryWatch(const vantrel::facade::knowledge::KnowledgeDirectoryWatch& w);

class KBDirectoryWatchGrpcService final : public KnowledgeGrpcServiceBase, public KBDirectoryWatchGateway {
 public:
  explicit KBDirectoryWatchGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static KBDirectoryWatchGrpcService& instance();

  QCoro::Task<QList<KnowledgeDirectoryWatch>> list(QString knowledgeBaseId) override;
  QCoro::Task<KnowledgeDirectoryWatch> put(bool deleteMissingFiles, QString knowledgeBaseId, DirectorySyncMode mode,
                                           QString directoryPath) override;
  QCoro::Task<DirectoryStorageDetection> detect(QString directoryPath) override;
  // expectedVersion is the version the caller last read for this watch, and it is sent with the
  // request.
  QCoro::Task<void> remove(QString watchId, quint64 expectedVersion) override;
  QCoro::Task<KnowledgeDirectoryWatch> reconcile(QString watchId, quint64 expectedVersion) override;
};

}  // namespace features::knowledge_base

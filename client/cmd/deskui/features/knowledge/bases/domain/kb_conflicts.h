#pragma once

// Analysis-result conflicts of a knowledge base: the competing candidates of one result, and the
// user's decision on one of them.

#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace features::knowledge_base {

struct AnalysisResultConflictCandidate final {
  QString resultSha;
  QString sourceChannel;
  QString producerNodeId;
  QString producerPeerId;
  QString engine;
  QString provider;
  QString modelId;
  QString modelName;
  double confidence = 0;
  QString status;
  QString reason;

  bool operator==(const AnalysisResultConflictCandidate&) const = default;
};

struct AnalysisResultConflictSummary final {
  QString resultKey;
  QString contentHash;
  QString schemaVersion;
  int distinctShaCount = 0;
  // The epoch itself when the node agent sent no positive time.
  QDateTime lastSeenAt;
  QList<AnalysisResultConflictCandidate> candidates;

  bool operator==(const AnalysisResultConflictSummary&) const = default;
};

struct AnalysisResultConflictPage final {
  QList<AnalysisResultConflictSummary> conflicts;
  // As the node agent counts them; may exceed the listed conflicts.
  int totalCount = 0;

  bool operator==(const AnalysisResultConflictPage&) const = default;
};

enum class AnalysisResultConflictCandidateAction { accept, reject, keepConflict };

class AnalysisResultConflictGateway {
 public:
  virtual ~AnalysisResultConflictGateway() = default;
  // Every page; an empty id asks for no knowledge base in particular.
  virtual QCoro::Task<AnalysisResultConflictPage> listAnalysisResultConflicts(QString knowledgeBaseId) = 0;
  // Names the candidate by its result key, digest, channel and producers, so that only it changes.
  virtual QCoro::Task<void> updateAnalysisResultConflictCandidate(AnalysisResultConflictCandidateAction action,
                                                                  AnalysisResultConflictCandidate candidate,
                                                                  QString resultKey, QString userFeedback) = 0;
};

[[nodiscard]] std::shared_ptr<AnalysisResultConflictGateway> makeGrpcAnalysisResultConflictGateway();

extern const core::state::Provider<std::shared_ptr<AnalysisResultConflictGateway>>
    analysisResultConflictGatewayProvider;

// The conflicts of one knowledge base, kept until invalidated (refresh, retry, a decision).
extern const core::state::Family<core::state::FutureProvider<AnalysisResultConflictPage>, QString>
    analysisResultConflictsProvider;

// Sends one decision and, when it was taken, reloads that knowledge base's conflicts.
class AnalysisResultConflictActionService final {
 public:
  explicit AnalysisResultConflictActionService(core::state::Ref ref) : ref_(std::move(ref)) {}
  QCoro::Task<void> updateCandidate(AnalysisResultConflictCandidateAction action,
                                    AnalysisResultConflictCandidate candidate, QString knowledgeBaseId,
                                    QString resultKey, QString userFeedback);

 private:
  core::state::Ref ref_;
};

extern const core::state::Provider<std::shared_ptr<AnalysisResultConflictActionService>>
    analysisResultConflictActionProvider;

}  // namespace features::knowledge_base

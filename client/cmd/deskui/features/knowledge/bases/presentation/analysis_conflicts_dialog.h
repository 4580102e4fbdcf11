#pragma once

// The analysis-result conflicts of one knowledge base: each conflicting result with its
// candidates, and the user's decision on a candidate (accept, reject, keep the conflict). A new
// page sets the list's rows by result: only a conflict whose summary changed is made again, so the
// scroll and the focus on another conflict stay after a decision.

#include "core/state/consumer.h"
#include "features/knowledge/bases/domain/kb_conflicts.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"

#include <QCoro/QCoroTask>

#include <memory>

class QVBoxLayout;

namespace features::knowledge_base {

// At most 16 characters unchanged; longer: the first 12, "..." and the last 4.
[[nodiscard]] QString shortHash(const QString& hash);
// engine (or "unknown") · provider (or "-") · model name (or id).
[[nodiscard]] QString candidateModelLabel(const AnalysisResultConflictCandidate& candidate);
// "MM-dd HH:mm" in local time; "-" for the epoch.
[[nodiscard]] QString conflictTime(const QDateTime& time);

class AnalysisResultConflictsDialog final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit AnalysisResultConflictsDialog(KnowledgeBase knowledgeBase, QWidget* parent = nullptr);
  ~AnalysisResultConflictsDialog() override;
  QCoro::Task<void> decide(AnalysisResultConflictCandidateAction action, AnalysisResultConflictCandidate candidate,
                           QString resultKey);

 protected:
  void updateView() override;

 private:
  struct Parts;
  // Shows this one of the loading, error, empty and list views.
  void showOnly(QWidget* shown);
  QWidget* conflictTile(const AnalysisResultConflictSummary& summary, QWidget* holder);

  KnowledgeBase kb_;
  QVBoxLayout* root_ = nullptr;
  std::unique_ptr<Parts> parts_;
};

QCoro::Task<void> showAnalysisResultConflictsDialog(QWidget* context, KnowledgeBase knowledgeBase);

}  // namespace features::knowledge_base

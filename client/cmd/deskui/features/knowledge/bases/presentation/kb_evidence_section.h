#pragma once

// The knowledge-graph evidence of one file: a tile per entity and relation with where it came
// from, a button that opens its source chunk and two that confirm it or mark it wrong. The
// section keeps no state: the dialog answers which targets are being sent and does the sending.

#include "features/knowledge/bases/domain/kb_file_models.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace features::knowledge_base {

// "entity" or "relation", then ":" and the id.
[[nodiscard]] QString feedbackKey(KGQualityFeedbackTargetKind kind, const QString& targetId);
[[nodiscard]] QString feedbackKindName(KGQualityFeedbackTargetKind kind);

// Only channel, label, engine, provider, model, asset fingerprint and extractor count.
[[nodiscard]] bool evidenceSourceIsEmpty(const AnalysisEvidenceSource& source);
[[nodiscard]] QString displaySourceLabel(const AnalysisEvidenceSource& source, const Texts& texts);
// "provider / model", else whichever of the two is known.
[[nodiscard]] QString displayModel(const AnalysisEvidenceSource& source);
[[nodiscard]] QString analysisEngineLabel(const QString& engine, const Texts& texts);
// Trimmed and cut to 12 characters.
[[nodiscard]] QString shortFingerprint(const QString& text);
// The provenance chips of a source, in order; none when the source counts as empty.
[[nodiscard]] QStringList evidenceSourceChips(const AnalysisEvidenceSource& source, const Texts& texts);

struct KGEvidenceCallbacks final {
  std::function<bool(KGQualityFeedbackTargetKind, const QString&)> isFeedbackSubmitting;
  std::function<void(KGQualityFeedbackTargetKind kind, QString targetId, double score, QString reason)> onSubmitFeedback;
  std::function<void(std::optional<int>)> onOpenChunk;
};

// Null when there is neither an entity nor a relation.
[[nodiscard]] QWidget* kgEvidenceSection(const QList<KGEntityEvidence>& entities, const QList<KGRelationEvidence>& relations,
                                         const KGEvidenceCallbacks& callbacks, const Texts& texts, QWidget* parent);

}  // namespace features::knowledge_base

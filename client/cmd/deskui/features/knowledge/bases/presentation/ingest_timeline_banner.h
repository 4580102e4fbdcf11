#pragma once

// The progress card of a knowledge base's running import above its files: the six stages, the
// overall bar, the counts, the files being processed and a cancel action. Nothing shows before
// the first snapshot or once a batch only completed; a broken progress stream shows a warning line.

#include "core/state/consumer.h"

#include <QCoro/QCoroTask>
#include "features/knowledge/bases/domain/knowledge_base_providers.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

class QLabel;
class QVBoxLayout;

namespace features::knowledge_base {

// The horizontal pipeline: one column per stage, painted.
class PipelineTimeline final : public QWidget {
  Q_OBJECT

 public:
  explicit PipelineTimeline(QWidget* parent = nullptr);
  void setSnapshot(const PipelineSnapshot& snapshot, const Texts& texts);
  [[nodiscard]] const PipelineSnapshot& snapshot() const { return snapshot_; }
  [[nodiscard]] QSize sizeHint() const override { return {480, 58}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PipelineSnapshot snapshot_{};
  QStringList labels_;
};

// The failure text of a file in the batch and its tooltip.
struct FileFailureText final {
  QString text;
  QString tooltip;
  bool operator==(const FileFailureText&) const = default;
};
[[nodiscard]] FileFailureText fileFailureText(const ActiveFileStatus& file, const Texts& texts);
// The message a cancel answer shows (a success for cancelled and already finished batches).
[[nodiscard]] QString cancelOutcomeText(const CancelIngestBatchResult& result, const Texts& texts);
// Whether the banner shows a card for the snapshot.
[[nodiscard]] bool bannerShowsCard(const IngestBatchProgress& progress);

class IngestTimelineBanner final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit IngestTimelineBanner(QString knowledgeBaseId, QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  void showCard(const IngestBatchProgress& progress, const Texts& texts);
  void showError(const Texts& texts);
  void showSubmitting(int sent, const Texts& texts);
  void clear();
  // Confirms first; then cancels and tells the outcome.
  QCoro::Task<void> cancelBatch();

  QString knowledgeBaseId_;
  QVBoxLayout* root_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* submittingRow_ = nullptr;
  QLabel* submitting_ = nullptr;
  bool expanded_ = false;
  bool cancelling_ = false;
};

}  // namespace features::knowledge_base

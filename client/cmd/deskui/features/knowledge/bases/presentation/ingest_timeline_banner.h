#pragma once

// The progress card of a knowledge base's running import above its files: the six stages, the
// overall bar, the counts, the files being processed and a cancel action. Nothing shows before
// the first snapshot or once a batch only completed; a broken progress stream shows a warning line.
// Every snapshot is set on the card's own widgets: a focused button, the open file details and a
// screen reader's place survive the ticks of a running import.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include "features/knowledge/bases/domain/knowledge_base_providers.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
class ProgressRing;
class WrapLayout;
}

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
// Whether a file of the batch shows a bar (it is still on its way).
[[nodiscard]] bool fileShowsProgress(IngestStatus status);

// The leading edge of a file in the vertical timeline: its dot (a turning progress circle while
// the file is worked on) and the lines to the files above and below.
class FileTimelineDot final : public QWidget {
  Q_OBJECT

 public:
  explicit FileTimelineDot(QWidget* parent = nullptr);
  void setState(IngestStatus status, bool joinsAbove, bool joinsBelow);
  // A progress circle, not a still dot.
  [[nodiscard]] bool turns() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IngestStatus status_ = IngestStatus::pending;
  bool above_ = false;
  bool below_ = false;
  core::widgets::ProgressRing* ring_ = nullptr;
};

// One file of the batch: its dot, name, status chip, failure text and bar.
class FileTimelineEntry final : public QWidget {
  Q_OBJECT

 public:
  explicit FileTimelineEntry(QWidget* parent = nullptr);
  void setFile(const ActiveFileStatus& file, const Texts& texts, bool first, bool last);

  [[nodiscard]] FileTimelineDot* dot() const { return dot_; }
  [[nodiscard]] core::widgets::ElidedText* failure() const { return failure_; }
  [[nodiscard]] QProgressBar* bar() const { return bar_; }

 private:
  void applyLook();

  IngestStatus status_ = IngestStatus::pending;
  FileTimelineDot* dot_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  QLabel* chip_ = nullptr;
  core::widgets::ElidedText* failure_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

// The files being processed, one entry per file, kept by file.
class ActiveFilesTimeline final : public QWidget {
  Q_OBJECT

 public:
  explicit ActiveFilesTimeline(QWidget* parent = nullptr);
  void setFiles(const QList<ActiveFileStatus>& files, const Texts& texts);
  [[nodiscard]] FileTimelineEntry* entry(const QString& fileRecordId) const { return entries_.row(fileRecordId); }
  [[nodiscard]] qsizetype count() const { return entries_.count(); }

 private:
  core::widgets::KeyedRowList<FileTimelineEntry> entries_;
};

// The card of one batch. Its state (file details open, a cancel running) lives as long as it is
// shown; a card shown again starts collapsed.
class IngestTimelineCard final : public QFrame {
  Q_OBJECT

 public:
  explicit IngestTimelineCard(QWidget* parent = nullptr);
  ~IngestTimelineCard() override;
  // batchId: the batch this session submitted for the base, empty when none is known; only that
  // one can be cancelled.
  void setProgress(const IngestBatchProgress& progress, const QString& batchId, const Texts& texts, bool cancelling);
  void collapse();
  [[nodiscard]] bool expanded() const { return expanded_; }
  [[nodiscard]] ActiveFilesTimeline* files() const { return files_; }

  // With the batch id the card showed when 取消导入 was pressed.
  std::function<void(const QString& batchId)> onCancel;
  std::function<void()> onViewDetails;

 private:
  struct Badge;
  void showHeader();
  void showToggle();
  void showIcons();

  IngestBatchProgress progress_;
  QString batchId_;
  Texts texts_;
  bool expanded_ = false;
  bool cancelling_ = false;
  QWidget* ring_ = nullptr;
  QLabel* stateIcon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* percent_ = nullptr;
  PipelineTimeline* pipeline_ = nullptr;
  QProgressBar* bar_ = nullptr;
  std::vector<std::unique_ptr<Badge>> badges_;
  QPushButton* toggle_ = nullptr;
  ActiveFilesTimeline* files_ = nullptr;
  QPushButton* details_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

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
  // Shows this one of the banner's rows (none for null); a card left starts collapsed next time.
  void showOnly(QWidget* shown);
  void openTaskMonitor();
  // Confirms first; then cancels that batch and tells the outcome. Never without a batch id.
  QCoro::Task<void> cancelBatch(QString batchId);

  QString knowledgeBaseId_;
  QVBoxLayout* root_ = nullptr;
  QWidget* submittingRow_ = nullptr;
  QLabel* submitting_ = nullptr;
  QWidget* errorRow_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* cardRow_ = nullptr;
  IngestTimelineCard* card_ = nullptr;
  bool cancelling_ = false;
};

}  // namespace features::knowledge_base

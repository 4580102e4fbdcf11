#pragma once

// The checkpoints of the current thread: compact now (a manual checkpoint), retry one that
// failed, went stale or was cancelled, and preview then restore a completed one. Every operation
// keeps its request id until it succeeds, so a retry after a failure is recognised as the same.

#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_services.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ProgressRing;
template <class Row>
class KeyedRowList;
}  // namespace core::widgets

namespace features::agent {

class ThreadCheckpointCard;

[[nodiscard]] QString threadCheckpointStatusLabel(const QWidget* context, ThreadCheckpointStatus status);
[[nodiscard]] QString threadCheckpointTriggerLabel(const QWidget* context, ThreadCheckpointTrigger trigger);
[[nodiscard]] QString threadCheckpointBlockerLabel(const QWidget* context, int blocker);

class ThreadCheckpointDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  ThreadCheckpointDialog(QWidget* parent, ChatProject project);
  ~ThreadCheckpointDialog() override;

  // Shows the dialog modally for the project; completes when it closes.
  static QCoro::Task<> show(QWidget* context, ChatProject project);

  QCoro::Task<> load();
  QCoro::Task<> compact();
  QCoro::Task<> retry(ThreadCheckpointRecord checkpoint);
  QCoro::Task<> preview(ThreadCheckpointRecord checkpoint);
  // From the preview dialog; closes it on success.
  QCoro::Task<> restore(ThreadCheckpointRestorePreviewRecord preview, QPointer<QDialog> previewDialog);

  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const QString& busyKey() const { return busyKey_; }
  [[nodiscard]] const QList<ThreadCheckpointRecord>& checkpoints() const { return checkpoints_; }
  [[nodiscard]] QPushButton* compactButton() const { return compact_; }
  [[nodiscard]] QToolButton* refreshButton() const { return refresh_; }

 protected:
  void done(int result) override;

 private:
  struct Parts;
  ThreadCheckpointDialog(QWidget* parent, ChatProject project, std::unique_ptr<Parts> parts);
  [[nodiscard]] bool stillOpen() const { return open_; }
  void buildBody();
  void render();
  void feedback(bool success, const char* key);

  ChatProject project_;
  QPushButton* compact_;
  QToolButton* refresh_;
  QVBoxLayout* body_;
  std::optional<CheckpointThread> thread_;
  QList<ThreadCheckpointRecord> checkpoints_;
  bool loading_ = true;
  int loadGeneration_ = 0;
  QString busyKey_;
  std::optional<QString> compactRequestId_;
  QHash<QString, QString> retryRequestIds_;
  QHash<QString, QString> restoreRequestIds_;
  bool open_ = true;
  core::widgets::ProgressRing* ring_ = nullptr;
  QLabel* empty_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ThreadCheckpointCard>> cards_;
};

}  // namespace features::agent

#pragma once

// Sends an agent message from the current thread to another thread of the same project, waking
// the target (a run starts there) or only delivering it, and shows the current thread's
// collaboration activity. The send keeps its request id until the user changes anything.

#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_services.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace features::agent {

class ThreadCollaborationActivity;

inline constexpr int kThreadMessageMaxLength = 16384;

// The title (or the id when the title is blank), the kind word, and the child suffix.
[[nodiscard]] QString collaborationThreadLabel(const QWidget* context, const CollaborationThread& thread);

class ThreadCollaborationDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  ThreadCollaborationDialog(QWidget* parent, ChatProject project);
  ~ThreadCollaborationDialog() override;

  static QCoro::Task<> show(QWidget* context, ChatProject project);

  // Started once, when the dialog is first shown.
  QCoro::Task<> loadThreads();
  QCoro::Task<> send();
  void copyThreadId();
  void chooseTarget(const QString& threadId);
  void chooseKind(AgentMessageKind kind);
  void setTriggerTurn(bool on);

  [[nodiscard]] const std::optional<QString>& requestId() const { return requestId_; }
  [[nodiscard]] bool sending() const { return saving(); }
  [[nodiscard]] QComboBox* targetBox() const { return target_; }
  [[nodiscard]] QComboBox* kindBox() const { return kind_; }
  [[nodiscard]] QPlainTextEdit* messageField() const { return message_; }
  [[nodiscard]] QLineEdit* correlationField() const { return correlation_; }
  [[nodiscard]] QLineEdit* replyToField() const { return replyTo_; }
  [[nodiscard]] QCheckBox* triggerSwitch() const { return trigger_; }
  [[nodiscard]] QPushButton* sendButton() const { return send_; }
  [[nodiscard]] QToolButton* copyButton() const { return copy_; }
  [[nodiscard]] QLabel* targetError() const { return targetError_; }
  [[nodiscard]] QLabel* messageError() const { return messageError_; }
  // Null when the current thread id is blank.
  [[nodiscard]] ThreadCollaborationActivity* activity() const { return activity_; }

 protected:
  void done(int result) override;

 private:
  struct Parts;
  ThreadCollaborationDialog(QWidget* parent, ChatProject project, std::unique_ptr<Parts> parts);
  void forgetRequestId() { requestId_.reset(); }
  [[nodiscard]] bool validate();
  void refresh();

  ChatProject project_;
  QString currentThreadId_;
  std::unique_ptr<Parts> parts_;
  QComboBox* target_;
  QProgressBar* targetLoading_;
  QLabel* targetError_;
  QComboBox* kind_;
  QPlainTextEdit* message_;
  QLabel* counter_;
  QLabel* messageError_;
  QCheckBox* trigger_;
  QLineEdit* correlation_;
  QLineEdit* replyTo_;
  QPushButton* cancel_;
  QPushButton* send_;
  QToolButton* copy_;
  ThreadCollaborationActivity* activity_ = nullptr;

  std::optional<QList<CollaborationThread>> threads_;  // none while loading
  bool threadsFailed_ = false;
  std::optional<QString> targetId_;
  AgentMessageKind kindValue_ = AgentMessageKind::userGuidance;
  bool triggerTurn_ = true;
  std::optional<QString> requestId_;
  bool open_ = true;
};

}  // namespace features::agent

#pragma once

// Guidance into a running run: a text, optional files, images or a folder, and when the run is
// to take it in. The dialog collects; the opener sends after it closed (uploading first when the
// node agent runs on another machine) and reports through the app-wide feedback.

#include "core/async/completer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/models/goal_runtime.h"
#include "features/agent/workbench/presentation/composer/chat_attachments.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace features::agent {

class ChatAttachmentPanel;

struct RunGuidanceDraft final {
  QString text;  // as typed
  RunGuidanceRuntimeMode mode = RunGuidanceRuntimeMode::nextSafeBoundary;
  QList<PendingChatAttachment> attachments;
};

// Text that is not blank, an attachment, or the stop mode (which needs no text).
[[nodiscard]] bool runGuidanceHasContent(const RunGuidanceDraft& draft);

class RunGuidanceDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  explicit RunGuidanceDialog(QWidget* parent);
  ~RunGuidanceDialog() override;

  // The folder picker is offered only once the node agent is known to run on this machine.
  void setSameMachine(bool sameMachine);
  void appendAttachments(const QList<PendingChatAttachment>& attachments);
  void toggleAttachmentPanel();
  void cancelAttachments();
  void removeAttachment(int index);
  void setMode(RunGuidanceRuntimeMode mode);
  void submit();
  // The draft of a submitted dialog; none otherwise.
  [[nodiscard]] std::optional<RunGuidanceDraft> takeResult();

  [[nodiscard]] QPlainTextEdit* textField() const { return text_; }
  [[nodiscard]] QComboBox* modeBox() const { return mode_; }
  [[nodiscard]] ChatAttachmentPanel* attachmentPanel() const { return panel_; }
  [[nodiscard]] QPushButton* addAttachmentButton() const { return add_; }
  [[nodiscard]] bool folderOffered() const { return sameMachine_; }

 protected:
  void done(int result) override;

 private:
  struct Parts;
  RunGuidanceDialog(QWidget* parent, std::unique_ptr<Parts> parts);
  void refreshPanel();
  void pick(int which);

  std::unique_ptr<Parts> parts_;
  QPlainTextEdit* text_;
  QComboBox* mode_;
  ChatAttachmentPanel* panel_;
  QPushButton* add_;
  QList<PendingChatAttachment> attachments_;
  bool panelShown_ = false;
  bool sameMachine_ = false;
  std::optional<RunGuidanceDraft> result_;
};

// Sends a submitted draft for the run: nothing without content; attachments as local references
// on the same machine, else uploaded first; reloads the run's guidance and posts the outcome.
QCoro::Task<> sendRunGuidance(QWidget* context, QString runId, RunGuidanceDraft draft, bool sameMachine);

// Completes when the dialog closed and, if submitted, the guidance was sent or failed.
QCoro::Task<> showRunGuidanceDialog(QWidget* context, QString runId);

}  // namespace features::agent

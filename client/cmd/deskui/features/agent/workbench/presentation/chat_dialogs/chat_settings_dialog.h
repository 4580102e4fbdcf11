#pragma once

// The per-project chat settings in one form, saved in one call: the system prompt, generation
// parameters, candidate memory retention, agent mode with its configuration, and the optional
// isolated approval reviewer, which is saved only once the node agent confirmed it compatible.

#include "core/state/container.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/capabilities/provider_models.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_rules.h"

#include <QCoro/QCoroTask>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace core::widgets {
class ProgressRing;
}

namespace features::agent {

class ChatSettingsDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  ChatSettingsDialog(QWidget* parent, ChatProject project);

  [[nodiscard]] const ChatSettingsValues& values() const { return values_; }
  [[nodiscard]] ReviewerCompatibility reviewerStatus() const { return reviewerStatus_; }
  [[nodiscard]] bool isSaving() const { return saving_; }
  [[nodiscard]] QPushButton* saveButton() const { return save_; }
  [[nodiscard]] QComboBox* reviewerSelector() const { return reviewer_; }
  [[nodiscard]] QComboBox* tokenSelector() const { return tokens_; }
  [[nodiscard]] QCheckBox* agentSwitch() const { return agent_; }
  [[nodiscard]] QWidget* agentRows() const { return agentRows_; }
  [[nodiscard]] QWidget* codingRow() const { return coding_; }

  QCoro::Task<> save();
  // True when the held reviewer may be saved: none, or confirmed compatible for the id still held.
  QCoro::Task<bool> validateApprovalReviewerSelection(bool showFeedback);
  // Picks the reviewer entry of this provider id (empty for disabled) as the user would.
  void chooseReviewer(const QString& providerId);

 private:
  void fillReviewers(const core::state::AsyncValue<QList<ProviderDetail>>& providers);
  struct Form;
  ChatSettingsDialog(QWidget* parent, ChatProject project, Form* form);
  void refreshAgentRows();
  void refreshReviewerStatus();
  void fillTokenChoices();
  void warn(const QString& text);

  ChatProject project_;
  ChatSettingsValues values_;
  bool codingAvailable_ = false;
  bool saving_ = false;
  bool checking_ = false;
  ReviewerCompatibility reviewerStatus_ = ReviewerCompatibility::unspecified;
  QPlainTextEdit* prompt_ = nullptr;
  QComboBox* tokens_ = nullptr;
  QComboBox* ttl_ = nullptr;
  QCheckBox* agent_ = nullptr;
  QComboBox* reviewer_ = nullptr;
  // The reviewer choices follow the provider list while the dialog is open.
  core::state::ProviderSubscription reviewerProviders_;
  QLabel* reviewerStatusLabel_ = nullptr;
  core::widgets::ProgressRing* reviewerRing_ = nullptr;
  QWidget* agentRows_ = nullptr;
  QWidget* coding_ = nullptr;
  QComboBox* steps_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  core::widgets::ProgressRing* saveRing_ = nullptr;
};

// Opens the dialog for the project; completes when it closes.
QCoro::Task<> showChatSettingsDialog(QWidget* context, ChatProject project);

}  // namespace features::agent

#pragma once

// The card under an answer whose run changed files in its sandbox: a summary, the first files,
// collapsible previews of the diff and the git log, and the review button. A decision from the
// review resolves the pending file-changes approval of this answer's own run.

#include "features/agent/domain/models/chat_message.h"
#include "features/agent/workbench/presentation/conversation/file_changes/changeset_decision.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace core::feedback {
class AppFeedbackNotifier;
}  // namespace core::feedback

namespace features::agent::conversation {

// Opens the review and answers its decision; tests replace it with a scripted answer.
using ReviewDialogOpener = std::function<QCoro::Task<std::optional<bool>>(QWidget* context, FileChangeset changeset)>;
extern const core::state::Provider<ReviewDialogOpener> fileChangesReviewOpenerProvider;

struct FileChangesBlock final {
  // The section for an answer of the current project, or none: without a current project (or
  // while it loads) no changes are offered for review.
  [[nodiscard]] static QWidget* create(const ChatMessage& message, QWidget* parent);
};

class FileChangesSection final : public QWidget {
 public:
  FileChangesSection(FileChangeset changeset, ChangesetTarget target, QWidget* parent = nullptr);

  [[nodiscard]] bool processing() const { return processing_; }
  // The review button's action.
  QCoro::Task<> review();

 private:
  void setupSummary();
  void setupPreviews();
  // Texts of the language in use, on the widgets there are: a decision in flight goes on.
  void retranslate();
  void updateReviewButton();
  void postChangesetAnswer(core::feedback::AppFeedbackNotifier& feedback, const ChangesetAnswer& answer, bool approve);

  FileChangeset changeset_;
  ChangesetTarget target_;
  bool processing_ = false;
  QLabel* summary_ = nullptr;
  QList<QLabel*> actionLabels_;
  QLabel* more_ = nullptr;
  QWidget* diffPreview_ = nullptr;
  QWidget* logPreview_ = nullptr;
  QToolButton* reviewButton_ = nullptr;
};

}  // namespace features::agent::conversation

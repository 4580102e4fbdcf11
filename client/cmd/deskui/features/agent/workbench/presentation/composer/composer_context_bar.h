#pragma once

// The row above the composer's text field: the goal control (agent projects), the attachment,
// knowledge-base and skill buttons with their counts, and the reasoning, collaboration (agent
// projects) and web-search toggles. Below 600 px the three context buttons are icons only.

#include "core/state/consumer.h"
#include "features/agent/domain/models/reasoning_config.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QToolButton;

namespace core::widgets {
class StoreBoundSwitch;
}

namespace features::agent {

class GoalComposerControl;

inline constexpr int kComposerCompactWidth = 600;

// The label of a context button: the count form from 1 on.
struct ContextCounts final {
  int knowledgeBases = 0;
  int skills = 0;
};

[[nodiscard]] QString reasoningEffortName(RunReasoningEffort effort);
[[nodiscard]] QString collaborationModeName(RunCollaborationMode mode);

class ComposerContextBar final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  struct Actions final {
    std::function<void()> toggleAttachments;
    std::function<void()> openKnowledgeBases;
    std::function<void()> openSkills;
  };
  explicit ComposerContextBar(Actions actions, QWidget* parent = nullptr);

  void setAttachmentsOpen(bool open);
  [[nodiscard]] bool isCompact() const;

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One press of 联网搜索, written through the configuration's store; a refusal is said.
  QCoro::Task<void> switchWebSearch(bool on);
  void styleContextButton(QToolButton* button, const QString& icon, const QString& label, bool active);

  Actions actions_;
  bool attachmentsOpen_ = false;
  bool lastCompact_ = false;
  GoalComposerControl* goal_ = nullptr;
  QToolButton* attachments_ = nullptr;
  QToolButton* knowledgeBases_ = nullptr;
  QToolButton* skills_ = nullptr;
  QToolButton* reasoning_ = nullptr;
  QToolButton* collaboration_ = nullptr;
  QToolButton* webSearch_ = nullptr;
  core::widgets::StoreBoundSwitch* webSearchBound_ = nullptr;
};

}  // namespace features::agent

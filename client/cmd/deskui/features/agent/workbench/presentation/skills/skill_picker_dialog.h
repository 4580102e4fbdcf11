#pragma once

// The choice of the skills the agent of the current project uses: grouped by category, with
// search, a token budget, the community repository sync and each skill's dependency verdict.
// Confirming saves the selection as the project's skills.

#include "core/state/consumer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/agent/workbench/presentation/skills/skill_dependency_badge.h"

#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace features::agent {

class SkillCategorySection;
class SkillPickerContent;
struct RepoSyncState;

class SkillPickerDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  SkillPickerDialog(QWidget* parent, QString projectId);

  [[nodiscard]] SkillPickerContent* content() const { return content_; }
  [[nodiscard]] const QString& projectId() const { return projectId_; }
  // Stores what the user ticked and unticked on the project's skills; the picker closes once the
  // node agent holds it (or holds another one, which the project then shows) and stays as chosen
  // otherwise. Before the skills loaded there is nothing to confirm.
  void confirm();

 private:
  QString projectId_;
  SkillPickerContent* content_ = nullptr;
};

// The dialog's body; it follows the skill state, the sync state and the current project, and
// starts from what the store of its project holds.
class SkillPickerContent final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  SkillPickerContent(QPushButton* selectAll, QPushButton* clearAll, QPushButton* confirm, QWidget* parent = nullptr);
  ~SkillPickerContent() override;

  // The project the selection is for; without one, the current project.
  void setProjectId(QString projectId) { projectId_ = std::move(projectId); }
  [[nodiscard]] const QStringList& selection() const { return selection_; }
  // What the user ticked and unticked since the picker opened on the project's skills.
  [[nodiscard]] SelectionChanges changes() const { return selectionChanges(seed_, selection_); }
  [[nodiscard]] bool isSeeded() const { return seeded_; }
  void setChosen(const QString& skillId, bool chosen);
  void selectAll();
  void clearAll();
  void setQuery(const QString& query);
  using Install = std::function<QCoro::Task<bool>(QString skillId, SkillDependencyStatus status)>;
  void setInstall(Install install) { install_ = std::move(install); }

 protected:
  void updateView() override;

 private:
  void buildBody(QVBoxLayout* column);
  void showSync(const RepoSyncState& sync);

  QPushButton* selectAll_;
  QPushButton* clearAll_;
  QPushButton* confirm_;
  QString projectId_;
  QStringList selection_;
  // What the selection started from: the project's skills that could be selected then.
  QStringList seed_;
  bool seeded_ = false;
  QString query_;
  QLineEdit* search_ = nullptr;
  Install install_;
  Install installVia_;

  QFrame* syncBanner_ = nullptr;
  QWidget* syncFailedIcon_ = nullptr;
  QWidget* syncSpinner_ = nullptr;
  QLabel* syncText_ = nullptr;
  QPushButton* syncRetry_ = nullptr;
  QWidget* budget_ = nullptr;
  QLabel* budgetIcon_ = nullptr;
  QLabel* budgetText_ = nullptr;
  QProgressBar* budgetBar_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* failed_ = nullptr;
  QLabel* failedText_ = nullptr;
  QPushButton* failedRetry_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QPushButton* emptySync_ = nullptr;
  QLabel* noMatch_ = nullptr;
  QScrollArea* list_ = nullptr;
  QList<SkillCategorySection*> sections_;
};

// Stores what the user ticked and unticked through the project's store and gives what the node
// agent answered to the project list and the current project, so the next run sends it; a failed
// save is shown and the project keeps what is stored. True once the node agent holds the changes.
QCoro::Task<bool> saveSkillSelection(core::state::ProviderContainer& container, QString projectId,
                                     SelectionChanges changes);

// Opens the picker for the current project, or warns that there is none.
void showSkillPicker(QWidget* context, core::state::ProviderContainer& container);

// The picker's install of a missing MCP dependency: plan, review, install, feedback.
QCoro::Task<bool> installSkillDependency(QWidget* context, core::state::ProviderContainer& container,
                                         QString skillId, SkillDependencyStatus status);

}  // namespace features::agent

#pragma once

// The choice of the knowledge bases the agent may search in the current project. A project keeps
// it among its selected tool ids as "kb/" and the base's id; other tool ids are never touched.

#include "core/state/state.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

namespace features::agent {

// The ids of the chosen bases in the project's order, each once.
[[nodiscard]] QStringList knowledgeBaseIdsOf(const QStringList& toolIds);
// What the user ticked and unticked as the project's tool ids ("kb/" and the base's id).
[[nodiscard]] SelectionChanges knowledgeBaseToolIdChanges(const SelectionChanges& baseIds);

class KnowledgeBasePickerDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  KnowledgeBasePickerDialog(QWidget* parent, QList<knowledge_base::KnowledgeBase> bases, QStringList selection);

  [[nodiscard]] const QStringList& selection() const { return selection_; }
  // What the user ticked and unticked since the picker opened on the project's bases.
  [[nodiscard]] SelectionChanges changes() const { return selectionChanges(opened_, selection_); }
  void setChosen(const QString& id, bool chosen);
  void selectAll();
  void clearAll();
  [[nodiscard]] QPushButton* selectAllButton() const { return selectAll_; }
  [[nodiscard]] QPushButton* clearAllButton() const { return clearAll_; }
  [[nodiscard]] QCheckBox* checkBoxFor(const QString& id) const;
  // What confirm stores the user's changes with: true once the node agent holds them. The picker
  // stays open until it answers, and as chosen when it did not store them.
  using Save = std::function<QCoro::Task<bool>(SelectionChanges changes)>;
  void setSave(Save save) { save_ = std::move(save); }
  void confirm();

 private:
  void refresh();

  QList<knowledge_base::KnowledgeBase> bases_;
  QStringList opened_;
  QStringList selection_;
  Save save_;
  QPushButton* selectAll_ = nullptr;
  QPushButton* clearAll_ = nullptr;
};

// Opens the picker for the current project, or says why it cannot.
void showKnowledgeBasePicker(QWidget* context, core::state::ProviderContainer& container);

// Stores the bases the user ticked and unticked through the project's tool-id store: applied to
// the tool ids the node agent holds, one save at a time, so that other tools and another device's
// bases stay; the project shows what the node agent answered. A refused or failed save is shown
// and the project keeps what is stored. True once the node agent holds the changes.
QCoro::Task<bool> updateProjectKnowledgeBases(core::state::ProviderContainer& container, QString projectId,
                                              SelectionChanges changes);

}  // namespace features::agent

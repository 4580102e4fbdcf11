#pragma once

// The choice of the knowledge bases the agent may search in the current project. A project keeps
// it among its selected tool ids as "kb/" and the base's id; other tool ids are never touched.

#include "core/state/state.h"
#include "core/widgets/responsive_dialog.h"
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
// The other tools' ids in their order, then "kb/" and each chosen id in the chosen order.
[[nodiscard]] QStringList mergeKnowledgeBaseToolIds(const QStringList& toolIds, const QStringList& chosenIds);

class KnowledgeBasePickerDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  KnowledgeBasePickerDialog(QWidget* parent, QList<knowledge_base::KnowledgeBase> bases, QStringList selection);

  [[nodiscard]] const QStringList& selection() const { return selection_; }
  void setChosen(const QString& id, bool chosen);
  void selectAll();
  void clearAll();
  [[nodiscard]] QPushButton* selectAllButton() const { return selectAll_; }
  [[nodiscard]] QPushButton* clearAllButton() const { return clearAll_; }
  [[nodiscard]] QCheckBox* checkBoxFor(const QString& id) const;
  // What confirm stores the choice with: true once the node agent holds what the project shows.
  // The picker stays open until it answers, and as chosen when it did not store it.
  using Save = std::function<QCoro::Task<bool>(QStringList chosenIds)>;
  void setSave(Save save) { save_ = std::move(save); }
  void confirm();

 private:
  void refresh();

  QList<knowledge_base::KnowledgeBase> bases_;
  QStringList selection_;
  Save save_;
  QPushButton* selectAll_ = nullptr;
  QPushButton* clearAll_ = nullptr;
};

// Opens the picker for the current project, or says why it cannot.
void showKnowledgeBasePicker(QWidget* context, core::state::ProviderContainer& container);

// Stores the choice through the project's tool-id store: built on the project's other tools as
// the store holds them, one save at a time; the project shows what the node agent answered. A
// refused or failed save is shown and the project keeps what is stored. True once the node agent
// holds a choice the project shows.
QCoro::Task<bool> updateProjectKnowledgeBases(core::state::ProviderContainer& container, QString projectId,
                                          QStringList chosenIds);

}  // namespace features::agent

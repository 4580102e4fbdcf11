#pragma once

// The synonym groups of one language, one card per group, with add, edit, delete and import.

#include <QList>
#include <optional>

#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_models.h"

namespace features::plugin_manager::analysis {

class DictionarySlot;

class SynonymsView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SynonymsView(QString language, QWidget* parent = nullptr);
  void setLanguage(const QString& language);
  void showAddDialog();
  void showEditDialog(const SynonymGroup& group);
  void showImportDialog();

 protected:
  void updateView() override;

 private:
  void showGroups(const QList<SynonymGroup>& groups);
  void confirmDelete(const SynonymGroup& group);

  QString language_;
  DictionarySlot* slot_ = nullptr;
  std::optional<QList<SynonymGroup>> shown_;
  int shownKind_ = -1;
};

}  // namespace features::plugin_manager::analysis

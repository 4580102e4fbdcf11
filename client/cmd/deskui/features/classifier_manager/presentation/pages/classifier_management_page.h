#pragma once

// The classifier tab of the text analysis page: the title with the add button, and two tabs, the
// user's own categories and the review queue (given the review id of the location, opened when
// that tab is first shown).

#include <QString>
#include <optional>

#include "core/state/async_value.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/value_slot.h"
#include "features/classifier_manager/domain/classifier_models.h"

class QScrollArea;

namespace core::widgets {
class LazyTabView;
}

namespace features::classifier_manager {

class CategoryTile;

// The user's categories: one card per category (its label codes under its model), kept while the
// category stays and updated in place, so focus, scroll and an open menu survive every change.

class CategoryListPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit CategoryListPanel(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  enum class ListKind { loading, failed, empty, rows };

  void showEdit(const CategoryEntry& entry);
  void confirmDelete(const CategoryEntry& entry);
  [[nodiscard]] QWidget* makeStateBody(ListKind kind, const core::state::AsyncValue<QList<CategoryEntry>>& list,
                                       const QString& space);

  std::optional<core::widgets::ValueSlot<ListKind>> state_;
  QScrollArea* list_ = nullptr;
  std::optional<core::widgets::KeyedRowList<CategoryTile>> tiles_;
};

class ClassifierManagementPage final : public QWidget {
  Q_OBJECT

 public:
  explicit ClassifierManagementPage(std::optional<QString> reviewId = std::nullopt, QWidget* parent = nullptr);
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }
  [[nodiscard]] const std::optional<QString>& reviewId() const { return reviewId_; }

 private:
  std::optional<QString> reviewId_;
  core::widgets::LazyTabView* tabs_ = nullptr;
};

// The add flow: a reset form in a dialog; "分类添加成功" once a category was saved.
void showAddCategoryDialog(QWidget* context);

}  // namespace features::classifier_manager

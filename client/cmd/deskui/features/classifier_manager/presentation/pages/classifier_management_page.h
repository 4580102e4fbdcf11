#pragma once

// The classifier tab of the text analysis page: the title with the add button, and two tabs, the
// user's own categories and the review queue (given the review id of the location, opened when
// that tab is first shown).

#include <QString>
#include <optional>

#include "core/state/consumer.h"
#include "features/classifier_manager/domain/classifier_models.h"

namespace core::widgets {
class LazyTabView;
}

namespace features::classifier_manager {

class CategoryListPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit CategoryListPanel(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  void showEdit(const CategoryEntry& entry);
  void confirmDelete(const CategoryEntry& entry);

  QWidget* body_ = nullptr;
  int shownKind_ = -1;
  std::optional<QList<CategoryEntry>> shown_;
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

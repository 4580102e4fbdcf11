#pragma once

// The grid of knowledge bases on the knowledge base page: skeleton cards while the list loads,
// the failure with a retry, an empty view, or one card per knowledge base with its actions.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"

#include <QFrame>

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace features::knowledge_base {

class KnowledgeBaseCard final : public QFrame {
  Q_OBJECT

 public:
  KnowledgeBaseCard(const KnowledgeBase& knowledgeBase, std::optional<core::i18n::I18nService> texts,
                    std::function<void()> onDelete, std::function<void()> onEdit = {}, QWidget* parent = nullptr);

  // "+2" for five labels: the chips beyond the first three.
  [[nodiscard]] static QString moreLabelsText(qsizetype labelCount);

 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setupHeader(QVBoxLayout* column, const KnowledgeBase& kb, std::function<void()> onDelete,
                   std::function<void()> onEdit);
  void setupLabels(QVBoxLayout* column, const KnowledgeBase& kb);
  void setupStatistics(QVBoxLayout* column, const KnowledgeBase& kb);

  std::optional<core::i18n::I18nService> texts_;
};

class KnowledgeBaseListWidget final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit KnowledgeBaseListWidget(QWidget* parent = nullptr);
  // The action of the empty view's create button.
  void setOnCreate(std::function<void()> onCreate) { onCreate_ = std::move(onCreate); }

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void show(QWidget* content);
  [[nodiscard]] QWidget* buildGrid(const QList<KnowledgeBase>& bases);
  [[nodiscard]] QWidget* buildError(const core::state::AsyncError& error);
  [[nodiscard]] QWidget* buildSkeleton();
  void layOutCards();
  void confirmDelete(const KnowledgeBase& kb);
  void openEdit(const KnowledgeBase& kb);

  std::function<void()> onCreate_;

  QVBoxLayout* root_ = nullptr;
  QWidget* content_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QList<QWidget*> cards_;
  int columns_ = 0;
  std::optional<QList<KnowledgeBase>> shown_;
  std::optional<core::i18n::I18nService> texts_;
};

}  // namespace features::knowledge_base

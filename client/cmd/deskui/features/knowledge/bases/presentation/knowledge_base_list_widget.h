#pragma once

// The grid of knowledge bases on the knowledge base page: skeleton cards while the list loads,
// the failure with a retry, an empty view, or one card per knowledge base with its actions.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"

#include <QFrame>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

#include "core/widgets/value_slot.h"

class QAction;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
namespace core::widgets {
class EmptyState;
}
class QScrollArea;
class QVBoxLayout;

namespace features::knowledge_base {

// One knowledge base's card: made once per base, shown anew on every change of the list. Its menu
// and its tap act on the base it shows now.
class KnowledgeBaseCard final : public QFrame {
  Q_OBJECT

 public:
  KnowledgeBaseCard(std::function<void(const KnowledgeBase&)> onDelete, std::function<void(const KnowledgeBase&)> onEdit,
                    QWidget* parent = nullptr);

  // Sets only what differs from what the card shows.
  void setBase(const KnowledgeBase& knowledgeBase, const std::optional<core::i18n::I18nService>& texts);
  [[nodiscard]] const KnowledgeBase& knowledgeBase() const { return kb_; }

  // "+2" for five labels: the chips beyond the first three.
  [[nodiscard]] static QString moreLabelsText(qsizetype labelCount);

 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupLabels(QVBoxLayout* column);
  void setupStatistics(QVBoxLayout* column);

  std::function<void(const KnowledgeBase&)> onDelete_;
  std::function<void(const KnowledgeBase&)> onEdit_;
  KnowledgeBase kb_;
  std::optional<core::i18n::I18nService> texts_;
  QLabel* indexed_ = nullptr;
  QLabel* unindexed_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* defaultBadge_ = nullptr;
  QWidget* built_ = nullptr;
  QLabel* builtText_ = nullptr;
  QToolButton* more_ = nullptr;
  QAction* edit_ = nullptr;
  QAction* remove_ = nullptr;
  QLabel* description_ = nullptr;
  QWidget* labels_ = nullptr;
  QList<QLabel*> labelChips_;
  QWidget* documents_ = nullptr;
  QLabel* documentsText_ = nullptr;
  QWidget* size_ = nullptr;
  QLabel* sizeText_ = nullptr;
  QWidget* created_ = nullptr;
  QLabel* createdText_ = nullptr;
  QLabel* globe_ = nullptr;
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
  enum class StateKind { loading, failed };
  struct StateKey {
    StateKind kind;
    int language;
    bool operator==(const StateKey&) const = default;
  };
  void syncCards(const QList<KnowledgeBase>& bases);
  [[nodiscard]] QWidget* buildError(const core::state::AsyncError& error);
  [[nodiscard]] QWidget* buildSkeleton();
  void layOutCards();
  void confirmDelete(const KnowledgeBase& kb);
  void openEdit(const KnowledgeBase& kb);

  std::function<void()> onCreate_;

  QVBoxLayout* root_ = nullptr;
  std::optional<core::widgets::ValueSlot<StateKey>> state_;
  core::widgets::EmptyState* empty_ = nullptr;
  QPushButton* createEmpty_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QList<KnowledgeBaseCard*> cards_;
  QHash<QString, QPointer<KnowledgeBaseCard>> byKey_;
  int columns_ = 0;
  std::optional<core::i18n::I18nService> texts_;
};

}  // namespace features::knowledge_base

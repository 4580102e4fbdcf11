#pragma once

// One knowledge base in the knowledge base page: its header with the actions on it (sync,
// conflicts, edit, import), its labels and the health of its files, the progress of a running
// import and the files themselves. It shows the value it was given; an edit replaces the
// selection with the edited value.

#include "core/state/consumer.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <QCoro/QCoroTask>

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class EmptyState;
template <class Row>
class KeyedRowList;
}

namespace features::knowledge_base {

class KBFileListWidget;
class HealthChipView;

// The health of a base's files, one chip per count; a new listing sets the chips it changed.
class KnowledgeBaseHealthChips final : public QWidget {
  Q_OBJECT

 public:
  explicit KnowledgeBaseHealthChips(QWidget* parent = nullptr);
  ~KnowledgeBaseHealthChips() override;
  void setStats(const FileListStats& stats, const Texts& texts);
  [[nodiscard]] const QList<HealthChip>& chips() const { return chips_; }

 private:
  QList<HealthChip> chips_;
  std::unique_ptr<core::widgets::KeyedRowList<HealthChipView>> rows_;
};

class KnowledgeBaseDetailWidget final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit KnowledgeBaseDetailWidget(KnowledgeBase knowledgeBase, QWidget* parent = nullptr);
  [[nodiscard]] const KnowledgeBase& knowledgeBase() const { return kb_; }

  void openImport();
  void openEdit();
  void openConflicts();
  void openDirectorySync();

 protected:
  void updateView() override;

 private:
  void setupHeader();
  void setupInfoRow();
  void setTexts(const Texts& texts);
  void showHealth(const core::state::AsyncValue<FileListResult>& listing, const Texts& texts);
  void showArea(QWidget* content, const char* state);
  QCoro::Task<bool> removeFiles(QList<QString> ids);

  KnowledgeBase kb_;
  QVBoxLayout* root_ = nullptr;
  QWidget* header_ = nullptr;
  QToolButton* back_ = nullptr;
  QLabel* defaultBadge_ = nullptr;
  QLabel* indexedBadge_ = nullptr;
  QToolButton* sync_ = nullptr;
  QPushButton* conflicts_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* import_ = nullptr;
  QWidget* healthRing_ = nullptr;
  KnowledgeBaseHealthChips* healthChips_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QVBoxLayout* area_ = nullptr;
  QWidget* areaContent_ = nullptr;
  QString areaState_;
  core::widgets::EmptyState* stateView_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* emptyChoose_ = nullptr;
  QPushButton* emptyImport_ = nullptr;
  KBFileListWidget* files_ = nullptr;
  std::optional<QString> language_;
  bool textsShown_ = false;
};

}  // namespace features::knowledge_base

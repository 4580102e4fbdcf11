#pragma once

// One knowledge base in the knowledge base page: its header with the actions on it (sync,
// conflicts, edit, import), its labels and the health of its files, the progress of a running
// import and the files themselves. It shows the value it was given; an edit replaces the
// selection with the edited value.

#include "core/state/consumer.h"
#include "features/knowledge_base/domain/knowledge_base_list.h"
#include "features/knowledge_base/presentation/kb_view_rules.h"

#include <QCoro/QCoroTask>

class QHBoxLayout;
class QVBoxLayout;

namespace features::knowledge_base {

class KBFileListWidget;

class KnowledgeBaseHealthChips final : public QWidget {
  Q_OBJECT

 public:
  KnowledgeBaseHealthChips(const FileListStats& stats, const Texts& texts, QWidget* parent = nullptr);
  [[nodiscard]] const QList<HealthChip>& chips() const { return chips_; }

 private:
  QList<HealthChip> chips_;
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
  void buildHeader(const Texts& texts);
  void showArea(QWidget* content, const char* state);
  QCoro::Task<bool> removeFiles(QList<QString> ids);

  KnowledgeBase kb_;
  QVBoxLayout* root_ = nullptr;
  QWidget* header_ = nullptr;
  QHBoxLayout* infoRow_ = nullptr;
  QWidget* health_ = nullptr;
  QWidget* healthSlot_ = nullptr;
  QWidget* labels_ = nullptr;
  QWidget* refresh_ = nullptr;
  QVBoxLayout* area_ = nullptr;
  QWidget* areaContent_ = nullptr;
  QString areaState_;
  KBFileListWidget* files_ = nullptr;
  std::optional<QString> language_;
  std::optional<FileListStats> shownStats_;
  bool healthLoading_ = false;
};

}  // namespace features::knowledge_base

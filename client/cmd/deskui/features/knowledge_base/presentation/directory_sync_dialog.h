#pragma once

// Watched folders of one knowledge base: the folders kept in sync with their health, and adding
// one (its storage is detected first, so the modes offered fit it).

#include "features/knowledge_base/domain/kb_watch_models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace features::knowledge_base {

class DirectorySyncDialog final : public QWidget {
  Q_OBJECT

 public:
  DirectorySyncDialog(QString knowledgeBaseId, std::shared_ptr<KBDirectoryWatchGateway> gateway, QWidget* parent = nullptr);
  ~DirectorySyncDialog() override;

  [[nodiscard]] DirectorySyncState& state() { return *state_; }
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  [[nodiscard]] QPushButton* saveButton() const { return save_; }
  QCoro::Task<void> detect();
  // Asks first; reloads the list afterwards.
  QCoro::Task<void> removeWatch(KnowledgeDirectoryWatch watch);
  QCoro::Task<void> reconcileWatch(KnowledgeDirectoryWatch watch);

 signals:
  void closeRequested();

 private:
  void refresh();

  std::unique_ptr<DirectorySyncState> state_;
  std::shared_ptr<KBDirectoryWatchGateway> gateway_;
  QLineEdit* path_ = nullptr;
  QPushButton* detect_ = nullptr;
  QComboBox* mode_ = nullptr;
  QCheckBox* deleteMissing_ = nullptr;
  QLabel* detection_ = nullptr;
  QLabel* error_ = nullptr;
  QVBoxLayout* watches_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* save_ = nullptr;
};

[[nodiscard]] QString syncHealthText(DirectorySyncHealth health, const QWidget* context);
[[nodiscard]] QString syncModeText(DirectorySyncMode mode, const QWidget* context);

QCoro::Task<void> showDirectorySyncDialog(QWidget* context, QString knowledgeBaseId);

}  // namespace features::knowledge_base

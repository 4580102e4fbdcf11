#pragma once

// Watched folders of one knowledge base: the folders kept in sync with their health, and adding
// one (its storage is detected first, so the modes offered fit it).

#include "features/knowledge/bases/domain/kb_watch_models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::knowledge_base {

class DirectorySyncWatchTile;

class DirectorySyncDialog final : public QWidget {
  Q_OBJECT

 public:
  DirectorySyncDialog(QString knowledgeBaseId, std::shared_ptr<KBDirectoryWatchGateway> gateway, QWidget* parent = nullptr);
  ~DirectorySyncDialog() override;

  [[nodiscard]] DirectorySyncState& state() { return *state_; }
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  [[nodiscard]] QPushButton* saveButton() const { return save_; }
  // The folder picker, then the detection of what was picked; a cancelled picker changes nothing.
  QCoro::Task<void> chooseDirectory();
  QCoro::Task<void> detect();
  // In place of the native folder picker (tests); an empty answer is a cancel.
  void setDirectoryPicker(std::function<QString(QWidget*)> picker);
  // Asks first; reloads the list afterwards.
  QCoro::Task<void> removeWatch(KnowledgeDirectoryWatch watch);
  QCoro::Task<void> reconcileWatch(KnowledgeDirectoryWatch watch);

 signals:
  void closeRequested();

 private:
  void refresh();

  std::unique_ptr<DirectorySyncState> state_;
  std::shared_ptr<KBDirectoryWatchGateway> gateway_;
  std::function<QString(QWidget*)> picker_;
  QLineEdit* path_ = nullptr;
  QPushButton* detect_ = nullptr;
  QComboBox* mode_ = nullptr;
  QCheckBox* deleteMissing_ = nullptr;
  QLabel* detection_ = nullptr;
  QLabel* error_ = nullptr;
  QVBoxLayout* watches_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<DirectorySyncWatchTile>> watchRows_;
  QPushButton* close_ = nullptr;
  QPushButton* save_ = nullptr;
  QPointer<QWidget> focusReturn_;
};

[[nodiscard]] QString syncHealthText(DirectorySyncHealth health, const QWidget* context);
[[nodiscard]] QString syncModeText(DirectorySyncMode mode, const QWidget* context);
[[nodiscard]] QString syncStorageText(StorageLocationKind kind, const QWidget* context);
[[nodiscard]] QString syncConfidenceText(DetectionConfidence confidence, const QWidget* context);
// Empty for no failure.
[[nodiscard]] QString syncFailureText(DirectorySyncFailureReason reason, const QWidget* context);
// Mode, health, pending changes, the last change and sync times, the failure; " · " apart.
[[nodiscard]] QString syncWatchStatus(const KnowledgeDirectoryWatch& watch, const QWidget* context);

QCoro::Task<void> showDirectorySyncDialog(QWidget* context, QString knowledgeBaseId);

}  // namespace features::knowledge_base

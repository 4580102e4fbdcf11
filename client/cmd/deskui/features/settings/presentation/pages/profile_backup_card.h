#pragma once

// Backs up the current profile's data into a folder, inspects a backup folder, and restores an
// inspected backup after a confirmation; a started backup or restore is followed to its end.

#include "core/state/consumer.h"
#include "features/storage_setup/domain/profile_backup_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace features::settings {

class BusySpinner;

// Opens a folder picker; none when the user cancelled.
using BackupFolderPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title)>;
[[nodiscard]] BackupFolderPicker systemBackupFolderPicker();

// "yyyy-MM-dd HH:mm" in local time.
[[nodiscard]] QString formatBackupTime(const QDateTime& time);

class ProfileBackupCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ProfileBackupCard(BackupFolderPicker picker = systemBackupFolderPicker(), QWidget* parent = nullptr);

  // Every button is disabled while the card is not enabled (storage not ready).
  void setCardEnabled(bool enabled);

  // The folder the user picked; none when cancelled, busy, or the card went away meanwhile.
  QCoro::Task<std::optional<QString>> pickFolder();
  QCoro::Task<> createBackup();
  QCoro::Task<> selectBackup();
  QCoro::Task<> confirmRestore();

  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] const std::optional<storage_setup::ProfileBackupInspection>& inspection() const { return inspection_; }
  [[nodiscard]] const std::optional<QString>& selectedBackupPath() const { return selectedPath_; }

 protected:
  void updateView() override;

 private:
  using Submission = std::function<QCoro::Task<storage_setup::ProfileBackupSubmission>()>;
  // Starts the task and follows it; afterSuccess runs once it completed, also when the card has
  // gone by then (a restore changes the storage under the whole app).
  QCoro::Task<> runTask(QString progress, Submission submission, const char* successKey, const char* successFallback,
                        std::function<void(core::state::ProviderContainer&)> afterSuccess);
  void setBusy(bool busy, const QString& progress = {});
  void showSummary();

  BackupFolderPicker picker_;
  bool enabled_ = false;
  bool busy_ = false;
  QString progress_;
  std::optional<QString> selectedPath_;
  std::optional<storage_setup::ProfileBackupInspection> inspection_;

  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* notice_ = nullptr;
  QPushButton* create_ = nullptr;
  QPushButton* inspect_ = nullptr;
  QPushButton* restore_ = nullptr;
  QWidget* progressRow_ = nullptr;
  QLabel* progressText_ = nullptr;
  QWidget* summary_ = nullptr;
  QLabel* summaryTitle_ = nullptr;
  QLabel* summaryText_ = nullptr;
  QLabel* summaryScope_ = nullptr;
  QLabel* summaryCredentials_ = nullptr;
};

}  // namespace features::settings

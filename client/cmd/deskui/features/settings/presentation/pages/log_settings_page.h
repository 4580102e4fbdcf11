#pragma once

// The client's file log: on or off, its level, file size, kept files and retention; where the files
// are and how much room they take; the end of the client's and the node agent's log; and clearing.

#include "core/log/app_log_service.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoro/QCoroTask>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QBoxLayout;
class QStackedWidget;
class QToolButton;

namespace features::settings {

class SettingsSwitchRow;

// Bytes below 1024 as "B", below 1 MiB as KB with one decimal, from there as MB with one decimal.
[[nodiscard]] QString formatLogUsage(qint64 bytes);

class LogSettingsPage final : public SettingsPageFrame {
  Q_OBJECT

 public:
  explicit LogSettingsPage(core::log::AppLogService* service = &core::log::AppLogService::instance(),
                           QWidget* parent = nullptr);

  QCoro::Task<> refresh();
  // Saves the configuration; refreshes the snapshot once it is stored.
  QCoro::Task<> update(core::log::AppLogConfig config);
  // Asks first; deletes the log files only when confirmed.
  QCoro::Task<> clear();
  [[nodiscard]] bool isBusy() const { return busy_; }

 protected:
  void attachedToScope() override;
  void updatePage() override;
  void bodyWidthChanged(int width) override;

 private:
  enum class Shown { loading, failed, snapshot };
  void setupStates();
  QWidget* setupConfigCard(QWidget* parent);
  QWidget* setupPreviewCard(QWidget* parent);
  QComboBox* addDropdown(QBoxLayout* column, QWidget* parent, const QString& key, QLabel** label);

  core::log::AppLogService* service_;
  std::optional<core::log::AppLogSnapshot> snapshot_;
  Shown shown_ = Shown::loading;
  bool busy_ = false;
  quint64 generation_ = 0;

  QToolButton* refresh_ = nullptr;
  QStackedWidget* states_ = nullptr;
  QLabel* failedText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QBoxLayout* cards_ = nullptr;
  QLabel* storageTitle_ = nullptr;
  QLabel* privacy_ = nullptr;
  SettingsSwitchRow* enabled_ = nullptr;
  QLabel* levelLabel_ = nullptr;
  QComboBox* level_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QComboBox* size_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QComboBox* count_ = nullptr;
  QLabel* retentionLabel_ = nullptr;
  QComboBox* retention_ = nullptr;
  QLabel* directoryLabel_ = nullptr;
  QLabel* directory_ = nullptr;
  QLabel* usage_ = nullptr;
  QPushButton* clear_ = nullptr;
  QLabel* previewTitle_ = nullptr;
  QLabel* previewDescription_ = nullptr;
  QStackedWidget* previewBox_ = nullptr;
  QPlainTextEdit* preview_ = nullptr;
  QLabel* previewEmpty_ = nullptr;
};

}  // namespace features::settings

#pragma once

// The last section of the settings page: the versions, the pages for troubleshooting and the
// plugins' notices, and the two actions that change the client's runtime: the update check of the
// client and the node agent, and the switch between running the node agent as a system background
// service or as a plain process.

#include "core/state/consumer.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::settings {

// The list of the open-source libraries the client carries and their licences, over context.
void showLicencesDialog(QWidget* context);
// The menu bar's About: the product's name, what it is, the client's version and the link to the
// licences. Closed by its button or a click beside it.
core::widgets::ResponsiveDialog* showAboutDialog(QWidget* context, const QString& clientVersion);

class BusySpinner;
class PluginNoticesCard;
class SettingsActionTile;
class SettingsSection;
class SettingsSwitchRow;
class SettingsTile;

class AboutSettingsSection final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit AboutSettingsSection(QWidget* parent = nullptr);

  // Offers each available update, the node agent's first; stops at the first failure.
  QCoro::Task<> checkForUpdates();
  QCoro::Task<> setBackgroundServiceMode(bool enabled);
  [[nodiscard]] bool isCheckingForUpdates() const { return checkingForUpdates_; }
  [[nodiscard]] bool isSwitchingBackgroundService() const { return switchingBackgroundService_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void setupRows();
  QCoro::Task<> refreshNodeAgentVersion();
  QCoro::Task<> refreshBackgroundServiceMode();
  QCoro::Task<> loadPluginNotices();
  void openLicences();
  void setChecking(bool checking);
  void setSwitching(bool switching);

  SettingsSection* section_ = nullptr;
  SettingsTile* version_ = nullptr;
  SettingsActionTile* scope_ = nullptr;
  SettingsActionTile* diagnostics_ = nullptr;
  SettingsActionTile* logs_ = nullptr;
  SettingsSwitchRow* background_ = nullptr;
  SettingsActionTile* update_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  SettingsActionTile* licences_ = nullptr;
  SettingsActionTile* support_ = nullptr;
  PluginNoticesCard* notices_ = nullptr;

  // Unknown until the reads answer; the rows then show "1.0.0" and "on" in their place.
  std::optional<QString> nodeAgentVersion_;
  std::optional<bool> backgroundServiceEnabled_;
  bool checkingForUpdates_ = false;
  bool switchingBackgroundService_ = false;
};

}  // namespace features::settings

#pragma once

// The network block of the settings page: the global LAN channel, its password, name and port,
// the four kinds of sharing, and the ways into the download approval policy, the transfer audit,
// this node's shares, the access lists, the LAN nodes and the network status. Every change goes
// through the LAN configuration's state holder; a failed change shows the previous value again.

#include "core/async/clock.h"
#include "core/state/consumer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace features::settings {

class LanSecurityNoticeCard;
class SettingsActionTile;
class SettingsSection;
class SettingsSwitchRow;
class SettingsTile;

// The port typed into the port dialog: blank is 0 (automatic); otherwise an integer literal
// (optional sign, decimal or 0x hexadecimal) from 0 to 65535. None when invalid.
[[nodiscard]] std::optional<int> lanPortFromText(const QString& text);

// What runs on the channel, one line per capability that is on; nothing at all when none is.
class LanCapabilitiesCard final : public QWidget {
  Q_OBJECT
 public:
  LanCapabilitiesCard(bool fileSharing, bool compute, bool knowledgeSearch, bool analysisAssetSync,
                      QWidget* parent = nullptr);
  // Shows the lines of the flags that are on, in place.
  void setFlags(bool fileSharing, bool compute, bool knowledgeSearch, bool analysisAssetSync);

 private:
  QLabel* title_ = nullptr;
  QWidget* lines_[4] = {};
  QLabel* labels_[4] = {};
  QLabel* details_[4] = {};
};

class NetworkSettingsSection final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit NetworkSettingsSection(QWidget* parent = nullptr);

  // The channel switch: turning it on without a password asks for one first.
  QCoro::Task<void> switchChannel(bool on);
  // One sharing switch ("share_compute", ...): only its own switch waits while it is saved, and
  // the page keeps the switch where it was under the pointer.
  QCoro::Task<void> saveSwitch(QString key, bool on);
  // The row shows what the store now shows of its key: what the user set while it is written.
  void showStoredSwitch(SettingsSwitchRow* row, const QString& key);
  // A dialog's change on its way, or for a switch the configuration's store writing.
  [[nodiscard]] bool isSaving(const QString& key);
  QCoro::Task<void> editPassword();
  QCoro::Task<void> editPort();
  QCoro::Task<void> editDisplayName();

  // The port dialog: the chosen port, or none when cancelled.
  static QCoro::Task<std::optional<int>> showPortDialog(QWidget* context, int currentPort);
  // The display-name dialog: the trimmed new name, or none when cancelled.
  static QCoro::Task<std::optional<QString>> showDisplayNameDialog(QWidget* context, const QString& currentName);

 protected:
  void updateView() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setupRows();
  // Keeps row where it stands in the scrolling page while the rows above it change.
  void anchor(QWidget* row);
  void keepAnchor();
  void releaseAnchor();
  void showLoading(bool loading, const std::optional<QString>& failure);

  SettingsSection* section_ = nullptr;
  QWidget* stateRow_ = nullptr;  // loading or failed
  QLabel* stateText_ = nullptr;
  QToolButton* retry_ = nullptr;
  QWidget* rows_ = nullptr;
  LanSecurityNoticeCard* notice_ = nullptr;
  LanCapabilitiesCard* capabilities_ = nullptr;
  SettingsTile* localName_ = nullptr;
  QLabel* localNameValue_ = nullptr;
  QPushButton* localNameEdit_ = nullptr;
  SettingsActionTile* downloadApproval_ = nullptr;
  SettingsActionTile* transferAudit_ = nullptr;
  SettingsSwitchRow* channel_ = nullptr;
  SettingsTile* password_ = nullptr;
  QPushButton* passwordEdit_ = nullptr;
  SettingsActionTile* fileSharing_ = nullptr;
  SettingsTile* port_ = nullptr;
  QPushButton* portEdit_ = nullptr;
  QWidget* relay_ = nullptr;
  SettingsSwitchRow* shareCompute_ = nullptr;
  QWidget* paidModelsDivider_ = nullptr;
  SettingsSwitchRow* paidModels_ = nullptr;
  SettingsSwitchRow* shareKnowledge_ = nullptr;
  SettingsSwitchRow* shareAssets_ = nullptr;
  QWidget* accessControlDivider_ = nullptr;
  SettingsActionTile* accessControl_ = nullptr;
  QWidget* lanNodesDivider_ = nullptr;
  SettingsActionTile* lanNodes_ = nullptr;
  SettingsActionTile* networkStatus_ = nullptr;
  QSet<QString> saving_;
  QPointer<QWidget> anchorRow_;
  QList<QPointer<QWidget>> anchorWatched_;
  int anchorY_ = 0;
  core::async::Timer anchorRelease_;
};

}  // namespace features::settings

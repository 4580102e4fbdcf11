#pragma once

// The devices paired with the node agent for remote control, their revoke, and, when the page is
// opened for a run, a pairing code bound to that run. The node agent confirms the code and
// answers a pairing id and an expiry; how the other device uses them is its business.

#include "core/state/consumer.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/capabilities/remote_control.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace core::router {
struct RouteState;
}

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

class RemoteDeviceCard;

// The run of a route's "projectId", "threadId" and "runId" parameters; none unless the thread
// and the run are both given.
[[nodiscard]] std::optional<RemotePairingScope> remotePairingScopeOf(const core::router::RouteState& state);

// The local date (short form) and time of day.
[[nodiscard]] QString formatRemoteTimestamp(const QDateTime& time);

class RemoteControlSettingsPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit RemoteControlSettingsPage(std::optional<RemotePairingScope> pairingScope = std::nullopt,
                                     QWidget* parent = nullptr);
  ~RemoteControlSettingsPage() override;

  QCoro::Task<void> loadDevices();
  // Does nothing without a scope or while a pairing call runs.
  QCoro::Task<void> createPairing();
  QCoro::Task<void> revoke(RemoteDevice device);

  [[nodiscard]] const std::optional<RemotePairingChallenge>& pairing() const { return pairing_; }
  [[nodiscard]] bool creatingPairing() const { return creatingPairing_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  enum class LoadState { loading, ready, failed };

  void setupHeader(QVBoxLayout* column);
  void setupPairingCard(QVBoxLayout* column);
  void setupDevices(QVBoxLayout* column);
  void showPairing();
  void showDevices();
  void copyValue(const QString& value);

  std::optional<RemotePairingScope> scope_;
  LoadState loadState_ = LoadState::loading;
  QList<RemoteDevice> devices_;
  QString loadFailure_;
  std::optional<RemotePairingChallenge> pairing_;
  RemotePairingAttempts attempts_;
  bool creatingPairing_ = false;
  QSet<QString> revokingDeviceIds_;

  QLabel* title_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QLabel* pairingTitle_ = nullptr;
  QLabel* pairingDescription_ = nullptr;
  QWidget* pairingShown_ = nullptr;
  QLabel* pairingCode_ = nullptr;
  QLabel* pairingExpiry_ = nullptr;
  QPushButton* copyCode_ = nullptr;
  QPushButton* copyId_ = nullptr;
  QPushButton* create_ = nullptr;
  QWidget* createSpinner_ = nullptr;
  QLabel* devicesTitle_ = nullptr;
  QLabel* devicesDescription_ = nullptr;
  QVBoxLayout* devicesColumn_ = nullptr;
  QWidget* spinnerHolder_ = nullptr;
  QFrame* failedCard_ = nullptr;
  QLabel* failedTitle_ = nullptr;
  QLabel* failedMessage_ = nullptr;
  QPushButton* retry_ = nullptr;
  QFrame* emptyCard_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QWidget* deviceRows_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<RemoteDeviceCard>> deviceCards_;
  core::widgets::settings_parts::FocusReturn focusReturn_;
};

}  // namespace features::agent

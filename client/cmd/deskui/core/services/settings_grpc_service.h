#pragma once

// The wrapper of the node agent's user settings service. A failed read raises, so that no caller
// takes it for a setting that is not there; a failed write raises why it was not stored. Pages
// reach the settings through their stores (core/services/user_setting_store.h).

#include "core/connection/access_event_observer.h"
#include "core/connection/channel_provider.h"
#include "core/connection/rpc_stub.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace core::services {

// What other areas need of the user settings (so tests can stand in for the node agent).
class UserSettingsAccess {
 public:
  virtual ~UserSettingsAccess() = default;
  // The stored text when the node agent has the key, none when it has not. Raises the public
  // failure of a failed call or of an answer that reports one (a missing channel is a failed call).
  virtual QCoro::Task<std::optional<QString>> getSetting(QString key) = 0;
  // Raises the public failure of a failed call or of an answer that reports the value not stored
  // (past its deadline the outcome is unknown: the failure says so).
  virtual QCoro::Task<void> storeSetting(QString key, QString value) = 0;
};

inline constexpr std::chrono::seconds kSettingsCallDeadline{10};

class SettingsGrpcService final : public UserSettingsAccess {
 public:
  // Calls take the provider's channel when they start; the observer, when given, sees every
  // call's final status (the access-event interceptor).
  explicit SettingsGrpcService(connection::ChannelProvider& channels,
                               std::shared_ptr<connection::AccessEventObserver> observer = nullptr);

  // The wrapper of the running client, on the channel installed with useChannel (none before).
  [[nodiscard]] static SettingsGrpcService& instance();
  // Points instance() at the node agent's channel and interceptor; the provider must outlive it.
  static void useChannel(connection::ChannelProvider* channels,
                         std::shared_ptr<connection::AccessEventObserver> observer = nullptr);

  QCoro::Task<std::optional<QString>> getSetting(QString key) override;
  QCoro::Task<void> storeSetting(QString key, QString value) override;

 private:
  connection::RpcStub stub_;
};

}  // namespace core::services

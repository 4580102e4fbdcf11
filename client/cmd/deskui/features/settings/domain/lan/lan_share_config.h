#pragma once

// The LAN channel configuration of this node as the LAN screens read it, and the switches they
// change: the channel itself, its password and the peers' nicknames.

#include "core/async/lifetime.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace features::settings {

struct LanGlobalConfig final {
  bool enabled = false;
  QString displayName;  // the local node's LAN name; empty while none is known
  bool shareCompute = false;
  bool shareKnowledge = false;
  bool shareAnalysisAssetSync = false;
  bool allowApiKeySharing = false;
  bool hasPassword = false;
  int peerCount = 0;
  QString securityNotice;
  bool operator==(const LanGlobalConfig&) const = default;
};

// The node agent's LAN global configuration service. Failures are the public failures; a missing
// channel is the connector's state error.
class LanGlobalConfigGateway {
 public:
  virtual ~LanGlobalConfigGateway() = default;
  virtual QCoro::Task<LanGlobalConfig> getConfig() = 0;
  // key: "enabled", "share_compute", "allow_api_key_sharing", "share_knowledge",
  // "share_analysis_asset_sync"; only that field is sent.
  virtual QCoro::Task<void> updateSwitch(QString key, bool value) = 0;
  virtual QCoro::Task<void> setPassword(QString password) = 0;
  // The empty nickname removes it.
  virtual QCoro::Task<void> setPeerNickname(QString nodeId, QString nickname) = 0;
};

[[nodiscard]] std::shared_ptr<LanGlobalConfigGateway> grpcLanGlobalConfigGateway();

inline const core::state::Provider<std::shared_ptr<LanGlobalConfigGateway>> lanGlobalConfigServiceProvider(
    [](core::state::Ref&) { return grpcLanGlobalConfigGateway(); }, {.name = "lanGlobalConfigServiceProvider"});

[[nodiscard]] bool isLanSwitchKey(const QString& key);

// Loaded while signed in with an active space; otherwise, and whenever loading fails, the default
// configuration (channel off, no password, every share switch off). A change shows at once and
// the previous configuration comes back when saving fails.
class LanShareNotifier final : public core::state::AsyncNotifier<LanGlobalConfig> {
 public:
  QCoro::Task<LanGlobalConfig> build() override;
  QCoro::Task<void> refresh();
  QCoro::Task<void> toggle(QString key, bool value);
  QCoro::Task<void> enableWithPassword(QString password);
  // A failure leaves the configuration as it was and reports nothing.
  QCoro::Task<void> setPassword(QString password);

 private:
  QCoro::Task<LanGlobalConfig> load();
  bool active_ = false;
  core::async::Lifetime lifetime_;
};

inline const core::state::AsyncNotifierProvider<LanShareNotifier> lanShareConfigProvider({.name = "lanShareConfigProvider"});

}  // namespace features::settings

#pragma once

// The LAN channel configuration of this node as the LAN screens read it, and the switches they
// change: the channel itself, its port, its password, the local name and the peers' nicknames.

#include "core/async/clock.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_service.h"
#include "core/state/record_store.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace features::lan {

// A partial change of the configuration: only the fields present are sent, and a present false,
// 0 or empty text is a real change.
struct LanConfigUpdate final {
  std::optional<bool> enabled;
  std::optional<QString> displayName;
  std::optional<bool> shareCompute;
  std::optional<bool> shareKnowledge;
  std::optional<bool> shareAnalysisAssetSync;
  std::optional<int> grpcPort;
  std::optional<bool> allowApiKeySharing;
  bool operator==(const LanConfigUpdate&) const = default;
};

struct LanGlobalConfig final {
  bool enabled = false;
  QString displayName;  // the local node's LAN name; empty while none is set
  bool shareCompute = false;
  bool allowApiKeySharing = false;
  bool shareKnowledge = false;
  bool shareAnalysisAssetSync = false;
  int peerCount = 0;
  int grpcPort = 0;  // 0: chosen by the node agent
  bool hasPassword = false;
  QString passwordHint;  // kept, never shown
  QString securityNotice;

  // The present fields replaced; the peer count, hint and notice always carried over, so an
  // optimistic state never invents them.
  [[nodiscard]] LanGlobalConfig copyWith(const LanConfigUpdate& change, std::optional<bool> hasPassword = std::nullopt) const;
  bool operator==(const LanGlobalConfig&) const = default;
};

// A change the node agent took whose configuration could not be read back: the cause is the
// read's failure. Unlike a refused change, the configuration from before it is no longer true.
class LanConfigReadBackFailure final : public std::exception {
 public:
  explicit LanConfigReadBackFailure(std::exception_ptr cause) : cause_(std::move(cause)) {}
  [[nodiscard]] const char* what() const noexcept override { return "LAN configuration changed but not read back"; }
  [[nodiscard]] const std::exception_ptr& cause() const { return cause_; }

 private:
  std::exception_ptr cause_;
};

// The change that sets one switch, none for a key that names no switch.
[[nodiscard]] std::optional<LanConfigUpdate> lanSwitchChange(const QString& key, bool value);
[[nodiscard]] bool isLanSwitchKey(const QString& key);

// The node agent's LAN global configuration service. Failures are the public failures; a missing
// channel is the connector's state error.
class LanGlobalConfigGateway {
 public:
  virtual ~LanGlobalConfigGateway() = default;
  virtual QCoro::Task<LanGlobalConfig> getConfig() = 0;
  // key: "enabled", "share_compute", "allow_api_key_sharing", "share_knowledge",
  // "share_analysis_asset_sync"; only that field is sent.
  virtual QCoro::Task<void> updateSwitch(QString key, bool value) = 0;
  // The configuration after the change; LanConfigReadBackFailure when the change was taken but
  // reading it back failed. This default serves gateways that only know switches: it sends each
  // present switch on its own and reads the configuration back; it refuses a port or a name change.
  virtual QCoro::Task<LanGlobalConfig> updateConfig(LanConfigUpdate change);
  virtual QCoro::Task<void> setPassword(QString password) = 0;
  // The empty nickname removes it.
  virtual QCoro::Task<void> setPeerNickname(QString nodeId, QString nickname) = 0;
};

[[nodiscard]] std::shared_ptr<LanGlobalConfigGateway> grpcLanGlobalConfigGateway();

extern const core::state::Provider<std::shared_ptr<LanGlobalConfigGateway>> lanGlobalConfigServiceProvider;

using LanShareConfigLoader = std::function<QCoro::Task<LanGlobalConfig>()>;

// Where the configuration is loaded from; the configuration service unless overridden.
extern const core::state::Provider<LanShareConfigLoader> lanShareConfigLoaderProvider;

// The configuration while it is known: none while it loads without one and whenever reading it
// failed, so that no page takes an unread configuration for a channel that is off without a
// password.
[[nodiscard]] std::optional<LanGlobalConfig> knownLanConfig(const core::state::AsyncValue<LanGlobalConfig>& state);

// The one store of the LAN global configuration (core/state/record_store.h), shared by every page
// that shows it. Read while signed in with an active space; otherwise the default configuration
// (channel off, no password, every share switch off). A failed read is the error state, which the
// pages show with a retry, never the default. The state shows what the user set while it is
// written, else the stored configuration; a sign-out or another space starts it from nothing, so
// that no answer of the last one lands.
//
// A change is built on the configuration as last answered and sends only the fields the user
// changed; one write at a time, later changes go with the next (also after a refused one), and a
// read that started before a write's answer never lands over it. Every change answers how it ended, told in full: none once the node agent
// holds it; else it was not sent over a configuration not read, refused, taken but not read back,
// or read back without it. After a refusal the configuration is read again, since a call past its
// deadline may still have been taken: the page shows what the node agent holds, or the failure to
// read it, never the guess from before the call.
class LanShareNotifier final
    : public core::state::RecordStore<LanGlobalConfig, core::state::AsyncValue<LanGlobalConfig>> {
 public:
  // Reads the configuration again (also without an active space).
  QCoro::Task<void> refresh();
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> toggle(QString key, bool value);
  // The password, then the channel on (once more when it is on already), then the configuration
  // read back: a channel refused after the password was taken is answered as that, with the
  // password shown as set.
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> enableWithPassword(QString password);
  // Shows nothing at once: the password is never read, only whether one is set, which shows once
  // the configuration is read back.
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> setPassword(QString password);
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> setGrpcPort(int port);
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> setLocalDisplayName(QString displayName);

 protected:
  QCoro::Task<LanGlobalConfig> readRecord() override;
  // Only the fields that differ from the stored configuration.
  QCoro::Task<LanGlobalConfig> writeRecord(LanGlobalConfig config) override;
  // The fields a change sets; the count, the hint, the notice and a field set elsewhere are the
  // node agent's.
  [[nodiscard]] bool holdsChanges(const LanGlobalConfig& basis, const LanGlobalConfig& asked,
                                  const LanGlobalConfig& answer) const override;
  [[nodiscard]] bool readsWhenBuilt() const override { return !space_.isEmpty(); }
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  // The active space: another one starts from nothing.
  [[nodiscard]] std::optional<QString> recordScope() override;
  [[nodiscard]] core::state::AsyncValue<LanGlobalConfig> present(
      const core::state::RecordState<LanGlobalConfig>& record) const override;

 private:
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> change(LanConfigUpdate change);
  [[nodiscard]] core::feedback::CaughtFailure told(const std::exception_ptr& error, const QString& key,
                                                   const QString& fallback, const QString& setting);
  [[nodiscard]] core::feedback::CaughtFailure notSent(const QString& key, const QString& fallback,
                                                      const QString& setting);
  // How a password sent reads back: none when the configuration read since says one is set.
  [[nodiscard]] std::optional<core::feedback::CaughtFailure> passwordReadBack();
  // Whether a change may be built: the configuration was read and its last read did not fail.
  [[nodiscard]] bool changeable() const;

  QString space_;
  // The next write sends the channel's switch even when it is as stored: a new password takes
  // effect with the channel switched on once more.
  bool resendChannel_ = false;
};

extern const core::state::NotifierProvider<LanShareNotifier> lanShareConfigProvider;

// Tells how a password change ended: that it was set, or its failure.
void tellLanPasswordOutcome(core::state::ProviderContainer& scope,
                            const std::optional<core::feedback::CaughtFailure>& failure);
// Tells a change's failure; a success is told only with a text (a switch shows its own).
void tellLanChangeOutcome(core::state::ProviderContainer& scope, const std::optional<core::feedback::CaughtFailure>& failure,
                          const QString& success = {});
// What a port or name change that went through tells.
[[nodiscard]] QString lanPortSavedText(const std::optional<core::i18n::I18nService>& table, int port);
[[nodiscard]] QString lanDisplayNameSavedText(const std::optional<core::i18n::I18nService>& table);
[[nodiscard]] QString lanChannelOnWithPasswordText(const std::optional<core::i18n::I18nService>& table);

}  // namespace features::lan

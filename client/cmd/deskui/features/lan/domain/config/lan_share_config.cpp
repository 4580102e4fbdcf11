#include "features/lan/domain/config/lan_share_config.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/session_scope.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/account/identity/domain/profile_space_controller.h"

namespace features::lan {

using core::state::AsyncValue;

LanGlobalConfig LanGlobalConfig::copyWith(const LanConfigUpdate& change, std::optional<bool> password) const {
  LanGlobalConfig next = *this;
  if (change.enabled) next.enabled = *change.enabled;
  if (change.displayName) next.displayName = *change.displayName;
  if (change.shareCompute) next.shareCompute = *change.shareCompute;
  if (change.allowApiKeySharing) next.allowApiKeySharing = *change.allowApiKeySharing;
  if (change.shareKnowledge) next.shareKnowledge = *change.shareKnowledge;
  if (change.shareAnalysisAssetSync) next.shareAnalysisAssetSync = *change.shareAnalysisAssetSync;
  if (change.grpcPort) next.grpcPort = *change.grpcPort;
  if (password) next.hasPassword = *password;
  return next;
}

std::optional<LanConfigUpdate> lanSwitchChange(const QString& key, bool value) {
  LanConfigUpdate change;
  if (key == QLatin1String("enabled")) {
    change.enabled = value;
  } else if (key == QLatin1String("share_compute")) {
    change.shareCompute = value;
  } else if (key == QLatin1String("allow_api_key_sharing")) {
    change.allowApiKeySharing = value;
  } else if (key == QLatin1String("share_knowledge")) {
    change.shareKnowledge = value;
  } else if (key == QLatin1String("share_analysis_asset_sync")) {
    change.shareAnalysisAssetSync = value;
  } else {
    return std::nullopt;
  }
  return change;
}

bool isLanSwitchKey(const QString& key) { return lanSwitchChange(key, false).has_value(); }

QCoro::Task<LanGlobalConfig> LanGlobalConfigGateway::updateConfig(LanConfigUpdate change) {
  if (change.grpcPort || change.displayName) {
    throw core::services::StateError(QStringLiteral("LAN 配置网关不支持端口或名称修改"));
  }
  // One statement per switch, no local table: under clang 16 the sanitizer build finds such a table
  // read out of its scope once the loop's first await has suspended.
  if (change.enabled) co_await updateSwitch(QStringLiteral("enabled"), *change.enabled);
  if (change.shareCompute) co_await updateSwitch(QStringLiteral("share_compute"), *change.shareCompute);
  if (change.shareKnowledge) co_await updateSwitch(QStringLiteral("share_knowledge"), *change.shareKnowledge);
  if (change.shareAnalysisAssetSync) {
    co_await updateSwitch(QStringLiteral("share_analysis_asset_sync"), *change.shareAnalysisAssetSync);
  }
  if (change.allowApiKeySharing) co_await updateSwitch(QStringLiteral("allow_api_key_sharing"), *change.allowApiKeySharing);
  try {
    co_return co_await getConfig();
  } catch (...) {
    throw LanConfigReadBackFailure(std::current_exception());
  }
}

QCoro::Task<void> LanGlobalConfigGateway::setLocalDisplayName(QString displayName) {
  LanConfigUpdate change;
  change.displayName = std::move(displayName);
  (void)co_await updateConfig(std::move(change));
}

const core::state::Provider<bool> lanShareScopeSyncProvider(
    [](core::state::Ref& ref) {
      auto pending = std::make_shared<core::async::Timer>();
      core::state::Ref keep = ref;
      auto schedule = [pending, keep]() mutable {
        pending->cancel();
        *pending = core::async::singleShot(core::async::Duration(0), [keep]() mutable {
          keep.read(lanShareScopeEpochProvider.notifier()).advance();
        });
      };
      ref.listen(identity::activeSpaceIdProvider, [schedule](const QString* previous, const QString& next) mutable {
        if (previous == nullptr || *previous != next) schedule();
      });
      ref.onDispose([pending] { pending->cancel(); });
      return true;
    },
    {.name = "lanShareScopeSyncProvider"});

namespace {

const core::log::TaggedLogger& lanShareLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanShareNotifier"));
  return log;
}

}  // namespace

std::optional<LanGlobalConfig> knownLanConfig(const AsyncValue<LanGlobalConfig>& state) {
  if (state.hasError()) return std::nullopt;
  return state.valueOrNone();
}

std::optional<LanGlobalConfig> LanShareNotifier::settled() const {
  const auto& current = state();
  if (!current.hasValue() || current.isLoading() || current.hasError()) return std::nullopt;
  return current.requireValue();
}

void LanShareNotifier::showUnread(std::exception_ptr failure) {
  setState(AsyncValue<LanGlobalConfig>::error(std::move(failure), QStringLiteral("lanShareConfigProvider")));
}

QCoro::Task<LanGlobalConfig> LanShareNotifier::load() {
  auto loader = ref().read(lanShareConfigLoaderProvider);
  try {
    co_return co_await loader();
  } catch (...) {
    lanShareLog().e(QStringLiteral("读取 LAN 配置失败"), core::log::LogError::of(std::current_exception()));
    throw;
  }
}

QCoro::Task<void> LanShareNotifier::reload(core::state::BuildToken alive) {
  auto next =
      co_await core::state::guard<LanGlobalConfig>([this] { return load(); }, QStringLiteral("lanShareConfigProvider"));
  if (alive.isCurrent()) setState(std::move(next));
}

QCoro::Task<LanGlobalConfig> LanShareNotifier::build() {
  (void)ref().watch(lanShareScopeSyncProvider);
  (void)ref().watch(lanShareScopeEpochProvider);
  // Outside a space the node agent is not asked: there the channel is off.
  if (core::utils::trimmed(ref().read(identity::activeSpaceIdProvider)).isEmpty()) co_return LanGlobalConfig{};
  co_return co_await load();
}

QCoro::Task<void> LanShareNotifier::refresh() {
  if (!signedIn()) co_return;
  const auto alive = token();
  setState(AsyncValue<LanGlobalConfig>::loading());
  co_await reload(alive);
}

namespace {

// The name of what a change sets, for its outcome's text.
QString settingOf(const std::optional<core::i18n::I18nService>& table, const LanConfigUpdate& change) {
  using core::i18n::tr;
  if (change.enabled) return tr(table, QStringLiteral("lan.setting.enabled"), QStringLiteral("LAN 通道"));
  if (change.shareCompute) return tr(table, QStringLiteral("lan.setting.share_compute"), QStringLiteral("共享算力"));
  if (change.allowApiKeySharing) {
    return tr(table, QStringLiteral("lan.setting.allow_api_key_sharing"), QStringLiteral("付费模型算力共享"));
  }
  if (change.shareKnowledge) return tr(table, QStringLiteral("lan.setting.share_knowledge"), QStringLiteral("共享知识库检索"));
  if (change.shareAnalysisAssetSync) {
    return tr(table, QStringLiteral("lan.setting.share_analysis_asset_sync"), QStringLiteral("共享分析资产同步"));
  }
  if (change.grpcPort) return tr(table, QStringLiteral("lan.setting.grpc_port"), QStringLiteral("局域网服务端口"));
  return tr(table, QStringLiteral("lan.setting.display_name"), QStringLiteral("本机名称"));
}

// Whether the configuration holds every field the change sets.
bool holds(const LanGlobalConfig& config, const LanConfigUpdate& change) { return config.copyWith(change) == config; }

}  // namespace

core::feedback::CaughtFailure LanShareNotifier::told(const std::exception_ptr& error, const QString& key,
                                                    const QString& fallback, const QString& setting) {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  const auto failure = core::feedback::caughtFailure(table, error);
  return failure.told(core::i18n::tr(table, key, fallback,
                                     {{QStringLiteral("error"), failure.text}, {QStringLiteral("setting"), setting}}));
}

core::feedback::CaughtFailure LanShareNotifier::notSent(const QString& key, const QString& fallback,
                                                       const QString& setting) {
  if (state().hasError()) return told(state().error()->exception, key, fallback, setting);
  return told(std::make_exception_ptr(core::services::StateError(QStringLiteral("LAN configuration not read yet"))), key,
              fallback, setting);
}

std::optional<core::feedback::CaughtFailure> LanShareNotifier::readBackOutcome(const LanConfigUpdate& change,
                                                                              bool withPassword) {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  const auto& now = state();
  const QString setting = settingOf(table, change);
  if (now.hasError()) {
    if (withPassword && !change.enabled) {
      return told(now.error()->exception, QStringLiteral("lan.password_unconfirmed"),
                  QStringLiteral("全局 LAN 密码已发送，但未能读回配置确认：{error}"), setting);
    }
    return told(now.error()->exception, QStringLiteral("lan.change_unconfirmed"),
                QStringLiteral("{setting}已发送，但未能读回配置确认：{error}"), setting);
  }
  if (!now.hasValue()) return std::nullopt;
  const auto& config = now.requireValue();
  // Taken only when the node agent's own configuration says so.
  if (withPassword && !config.hasPassword) {
    return core::feedback::CaughtFailure{
        core::i18n::tr(table, QStringLiteral("lan.password_not_taken"),
                       QStringLiteral("全局 LAN 密码未生效：读回的配置仍没有密码")),
        core::feedback::AppFeedbackFailureOrigin::service, core::feedback::AppFeedbackMessageForm::bare};
  }
  if (!holds(config, change)) {
    return core::feedback::CaughtFailure{
        core::i18n::tr(table, QStringLiteral("lan.change_not_taken"),
                       QStringLiteral("{setting}未生效：读回的配置中没有这项修改"), {{QStringLiteral("setting"), setting}}),
        core::feedback::AppFeedbackFailureOrigin::service, core::feedback::AppFeedbackMessageForm::bare};
  }
  return std::nullopt;
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::change(LanConfigUpdate change,
                                                                                  ChangeCall call) {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  const QString setting = settingOf(table, change);
  const QString failedKey = QStringLiteral("lan.change_failed");
  const QString failedText = QStringLiteral("{setting}保存失败：{error}");
  const auto previous = settled();
  if (!previous || !signedIn()) co_return notSent(failedKey, failedText, setting);
  const auto alive = token();
  setState(AsyncValue<LanGlobalConfig>::data(previous->copyWith(change)));
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  std::optional<LanGlobalConfig> answered;
  std::exception_ptr unread;
  std::exception_ptr refused;
  try {
    if (call == ChangeCall::displayName) {
      co_await gateway->setLocalDisplayName(change.displayName.value_or(QString()));
    } else {
      answered = co_await gateway->updateConfig(change);
    }
  } catch (const LanConfigReadBackFailure& failure) {
    unread = failure.cause();
  } catch (...) {
    refused = std::current_exception();
  }
  if (!alive.isAlive()) co_return std::nullopt;
  if (unread) {
    lanShareLog().e(QStringLiteral("LAN 配置修改后读回失败"), core::log::LogError::of(unread));
    showUnread(unread);
  } else if (refused) {
    lanShareLog().e(QStringLiteral("LAN 配置修改失败"), core::log::LogError::of(refused));
    // The guess from before the call shows at once; what the node agent holds follows.
    setState(AsyncValue<LanGlobalConfig>::data(*previous));
    co_await reload(alive);
    if (!alive.isAlive()) co_return std::nullopt;
    co_return told(refused, failedKey, failedText, setting);
  } else if (answered) {
    setState(AsyncValue<LanGlobalConfig>::data(*std::move(answered)));
  } else {
    co_await reload(alive);
    if (!alive.isAlive()) co_return std::nullopt;
  }
  co_return readBackOutcome(change, false);
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::toggle(QString key, bool value) {
  const auto switchChange = lanSwitchChange(key, value);
  if (!switchChange) {
    co_return core::feedback::caughtFailure(
        ref().read(core::i18n::effectiveI18nProvider),
        std::make_exception_ptr(core::services::StateError(QStringLiteral("unknown LAN switch ") + key)));
  }
  co_return co_await change(*switchChange, ChangeCall::update);
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::setGrpcPort(int port) {
  LanConfigUpdate portChange;
  portChange.grpcPort = port;
  co_return co_await change(std::move(portChange), ChangeCall::update);
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::setLocalDisplayName(QString displayName) {
  LanConfigUpdate nameChange;
  nameChange.displayName = std::move(displayName);
  co_return co_await change(std::move(nameChange), ChangeCall::displayName);
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::enableWithPassword(QString password) {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  const QString channel = core::i18n::tr(table, QStringLiteral("lan.setting.enabled"), QStringLiteral("LAN 通道"));
  const QString passwordKey = QStringLiteral("lan.password_save_failed");
  const QString passwordText = QStringLiteral("全局 LAN 密码设置失败：{error}");
  const auto previous = settled();
  if (!previous || !signedIn()) {
    password.fill(QChar(0));
    co_return notSent(passwordKey, passwordText, channel);
  }
  const auto alive = token();
  LanConfigUpdate on;
  on.enabled = true;
  setState(AsyncValue<LanGlobalConfig>::data(previous->copyWith(on, true)));
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  bool passwordSet = false;
  std::exception_ptr unread;
  std::exception_ptr refused;
  try {
    co_await gateway->setPassword(password);
    passwordSet = true;
    password.fill(QChar(0));
    (void)co_await gateway->updateConfig(on);
  } catch (const LanConfigReadBackFailure& failure) {
    unread = failure.cause();
  } catch (...) {
    refused = std::current_exception();
  }
  password.fill(QChar(0));
  if (!alive.isAlive()) co_return std::nullopt;
  if (unread) {
    lanShareLog().e(QStringLiteral("LAN 通道开启后读回失败"), core::log::LogError::of(unread));
    showUnread(unread);
    co_return readBackOutcome(on, true);
  }
  if (refused) {
    lanShareLog().e(passwordSet ? QStringLiteral("LAN 密码已设置，通道开启失败") : QStringLiteral("LAN 密码设置失败"),
                    core::log::LogError::of(refused));
    // At once the configuration from before, with the password the node agent took when only the
    // switch failed; then what it holds.
    setState(AsyncValue<LanGlobalConfig>::data(passwordSet ? previous->copyWith({}, true) : *previous));
    co_await reload(alive);
    if (!alive.isAlive()) co_return std::nullopt;
    if (passwordSet) {
      co_return told(refused, QStringLiteral("lan.channel_failed_after_password"),
                     QStringLiteral("全局 LAN 密码已设置，但 LAN 通道未能开启：{error}"), channel);
    }
    co_return told(refused, passwordKey, passwordText, channel);
  }
  co_await reload(alive);
  if (!alive.isAlive()) co_return std::nullopt;
  co_return readBackOutcome(on, true);
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::setPassword(QString password) {
  const QString passwordKey = QStringLiteral("lan.password_save_failed");
  const QString passwordText = QStringLiteral("全局 LAN 密码设置失败：{error}");
  // Offered only over a configuration that was read: an unread one may hold a password already.
  if (state().hasError() || !signedIn()) {
    password.fill(QChar(0));
    co_return notSent(passwordKey, passwordText, QString());
  }
  const auto alive = token();
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  std::exception_ptr refused;
  try {
    co_await gateway->setPassword(password);
  } catch (...) {
    refused = std::current_exception();
  }
  password.fill(QChar(0));
  if (!alive.isAlive()) co_return std::nullopt;
  if (refused) lanShareLog().e(QStringLiteral("LAN 密码设置失败"), core::log::LogError::of(refused));
  // Read again after a failure too: one past its deadline may have been taken.
  co_await reload(alive);
  if (!alive.isAlive()) co_return std::nullopt;
  if (refused) co_return told(refused, passwordKey, passwordText, QString());
  co_return readBackOutcome({}, true);
}

void tellLanPasswordOutcome(core::state::ProviderContainer& scope,
                            const std::optional<core::feedback::CaughtFailure>& failure) {
  tellLanChangeOutcome(scope, failure,
                       core::i18n::tr(scope.read(core::i18n::effectiveI18nProvider), QStringLiteral("lan.password_saved"),
                                      QStringLiteral("全局 LAN 密码已设置")));
}

void tellLanChangeOutcome(core::state::ProviderContainer& scope, const std::optional<core::feedback::CaughtFailure>& failure,
                          const QString& success) {
  auto& feedback = scope.read(core::feedback::appFeedbackProvider.notifier());
  if (failure) {
    core::feedback::postFailure(feedback, *failure);
    return;
  }
  if (!success.isEmpty()) feedback.success(success);
}

QString lanPortSavedText(const std::optional<core::i18n::I18nService>& table, int port) {
  if (port == 0) {
    return core::i18n::tr(table, QStringLiteral("lan.port_saved_auto"), QStringLiteral("局域网服务端口已改为自动分配"));
  }
  return core::i18n::tr(table, QStringLiteral("lan.port_saved"), QStringLiteral("局域网服务端口已设为 {port}"),
                        {{QStringLiteral("port"), port}});
}

QString lanDisplayNameSavedText(const std::optional<core::i18n::I18nService>& table) {
  return core::i18n::tr(table, QStringLiteral("lan.display_name_saved"), QStringLiteral("本机名称已保存"));
}

QString lanChannelOnWithPasswordText(const std::optional<core::i18n::I18nService>& table) {
  return core::i18n::tr(table, QStringLiteral("lan.channel_enabled_with_password"),
                        QStringLiteral("全局 LAN 密码已设置，LAN 通道已开启"));
}

}  // namespace features::lan

namespace features::lan {

const core::state::Provider<std::shared_ptr<LanGlobalConfigGateway>> lanGlobalConfigServiceProvider(
    [](core::state::Ref&) { return grpcLanGlobalConfigGateway(); }, {.name = "lanGlobalConfigServiceProvider"});

const core::state::Provider<LanShareConfigLoader> lanShareConfigLoaderProvider(
    [](core::state::Ref& ref) -> LanShareConfigLoader {
      auto gateway = ref.read(lanGlobalConfigServiceProvider);
      return [gateway] { return gateway->getConfig(); };
    },
    {.name = "lanShareConfigLoaderProvider"});

const core::state::NotifierProvider<LanShareScopeEpochNotifier> lanShareScopeEpochProvider(
    {.name = "lanShareScopeEpochProvider"});

const core::state::AsyncNotifierProvider<LanShareNotifier> lanShareConfigProvider(
    {.name = "lanShareConfigProvider", .sessionScoped = true});

}  // namespace features::lan

#include "features/lan/domain/config/lan_share_config.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/account/auth/domain/auth_status_provider.h"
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
      ref.listen(auth::isLoggedInProvider, [schedule](const bool*, const bool&) mutable { schedule(); });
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
  if (alive.isAlive()) setState(std::move(next));
}

QCoro::Task<LanGlobalConfig> LanShareNotifier::build() {
  (void)ref().watch(lanShareScopeSyncProvider);
  (void)ref().watch(lanShareScopeEpochProvider);
  // Outside a signed-in space the node agent is not asked: there the channel is off.
  if (!ref().read(auth::isLoggedInProvider)) co_return LanGlobalConfig{};
  if (core::utils::trimmed(ref().read(identity::activeSpaceIdProvider)).isEmpty()) co_return LanGlobalConfig{};
  co_return co_await load();
}

QCoro::Task<void> LanShareNotifier::refresh() {
  const auto alive = token();
  setState(AsyncValue<LanGlobalConfig>::loading());
  co_await reload(alive);
}

QCoro::Task<void> LanShareNotifier::toggle(QString key, bool value) {
  const auto change = lanSwitchChange(key, value);
  const auto previous = settled();
  if (!change || !previous) co_return;
  const auto alive = token();
  setState(AsyncValue<LanGlobalConfig>::data(previous->copyWith(*change)));
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  try {
    auto updated = co_await gateway->updateConfig(*change);
    if (alive.isAlive()) setState(AsyncValue<LanGlobalConfig>::data(std::move(updated)));
  } catch (const LanConfigReadBackFailure& failure) {
    if (alive.isAlive()) showUnread(failure.cause());
  } catch (...) {
    // Refused: the configuration from before the change is still the node agent's.
    if (alive.isAlive()) setState(AsyncValue<LanGlobalConfig>::data(*previous));
  }
}

core::feedback::CaughtFailure LanShareNotifier::passwordFailure(const std::exception_ptr& error) {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  const auto failure = core::feedback::caughtFailure(table, error);
  return failure.told(core::i18n::tr(table, QStringLiteral("lan.password_save_failed"),
                                     QStringLiteral("全局 LAN 密码设置失败：{error}"),
                                     {{QStringLiteral("error"), failure.text}}));
}

core::feedback::CaughtFailure LanShareNotifier::notSent() {
  if (state().hasError()) return passwordFailure(state().error()->exception);
  return passwordFailure(
      std::make_exception_ptr(core::services::StateError(QStringLiteral("LAN configuration not read yet"))));
}

std::optional<core::feedback::CaughtFailure> LanShareNotifier::readBackOutcome() {
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  const auto& now = state();
  if (now.hasError()) {
    const auto failure = core::feedback::caughtFailure(table, now.error()->exception);
    return failure.told(core::i18n::tr(table, QStringLiteral("lan.password_unconfirmed"),
                                       QStringLiteral("全局 LAN 密码已发送，但未能读回配置确认：{error}"),
                                       {{QStringLiteral("error"), failure.text}}));
  }
  // Taken only when the node agent's own configuration says so.
  if (now.hasValue() && !now.requireValue().hasPassword) {
    return core::feedback::CaughtFailure{
        core::i18n::tr(table, QStringLiteral("lan.password_not_taken"),
                       QStringLiteral("全局 LAN 密码未生效：读回的配置仍没有密码")),
        core::feedback::AppFeedbackFailureOrigin::service, core::feedback::AppFeedbackMessageForm::bare};
  }
  return std::nullopt;
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::enableWithPassword(QString password) {
  const auto previous = settled();
  if (!previous) {
    password.fill(QChar(0));
    co_return notSent();
  }
  const auto alive = token();
  LanConfigUpdate on;
  on.enabled = true;
  setState(AsyncValue<LanGlobalConfig>::data(previous->copyWith(on, true)));
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  bool passwordSet = false;
  std::exception_ptr unread;
  try {
    co_await gateway->setPassword(password);
    passwordSet = true;
    password.fill(QChar(0));
    (void)co_await gateway->updateConfig(on);
  } catch (const LanConfigReadBackFailure& failure) {
    unread = failure.cause();
  } catch (...) {
    const auto failure = std::current_exception();
    password.fill(QChar(0));
    // Refused: the configuration from before, with the password the node agent took when only
    // the switch failed.
    if (!alive.isAlive()) co_return std::nullopt;
    setState(AsyncValue<LanGlobalConfig>::data(passwordSet ? previous->copyWith({}, true) : *previous));
    if (passwordSet) co_return std::nullopt;
    co_return passwordFailure(failure);
  }
  if (!alive.isAlive()) co_return std::nullopt;
  if (unread) {
    showUnread(unread);
  } else {
    co_await reload(alive);
    if (!alive.isAlive()) co_return std::nullopt;
  }
  co_return readBackOutcome();
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LanShareNotifier::setPassword(QString password) {
  // Offered only over a configuration that was read: an unread one may hold a password already.
  if (state().hasError()) {
    password.fill(QChar(0));
    co_return notSent();
  }
  const auto alive = token();
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  try {
    co_await gateway->setPassword(password);
  } catch (...) {
    // Not set: the configuration shown is still the node agent's.
    password.fill(QChar(0));
    if (!alive.isAlive()) co_return std::nullopt;
    co_return passwordFailure(std::current_exception());
  }
  password.fill(QChar(0));
  if (!alive.isAlive()) co_return std::nullopt;
  co_await reload(alive);
  if (!alive.isAlive()) co_return std::nullopt;
  co_return readBackOutcome();
}

QCoro::Task<void> LanShareNotifier::setGrpcPort(int port) {
  const auto previous = settled();
  if (!previous) co_return;
  const auto alive = token();
  LanConfigUpdate change;
  change.grpcPort = port;
  setState(AsyncValue<LanGlobalConfig>::data(previous->copyWith(change)));
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  try {
    auto updated = co_await gateway->updateConfig(change);
    if (alive.isAlive()) setState(AsyncValue<LanGlobalConfig>::data(std::move(updated)));
  } catch (const LanConfigReadBackFailure& failure) {
    if (alive.isAlive()) showUnread(failure.cause());
  } catch (...) {
    // Refused: the configuration from before the change is still the node agent's.
    if (alive.isAlive()) setState(AsyncValue<LanGlobalConfig>::data(*previous));
  }
}

QCoro::Task<void> LanShareNotifier::setLocalDisplayName(QString displayName) {
  const auto previous = settled();
  if (!previous) co_return;
  const auto alive = token();
  LanConfigUpdate change;
  change.displayName = displayName;
  setState(AsyncValue<LanGlobalConfig>::data(previous->copyWith(change)));
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  try {
    co_await gateway->setLocalDisplayName(displayName);
  } catch (const LanConfigReadBackFailure& failure) {
    if (alive.isAlive()) showUnread(failure.cause());
    co_return;
  } catch (...) {
    // Refused: the configuration from before the change is still the node agent's.
    if (alive.isAlive()) setState(AsyncValue<LanGlobalConfig>::data(*previous));
    co_return;
  }
  if (alive.isAlive()) co_await reload(alive);
}

void tellLanPasswordOutcome(core::state::ProviderContainer& scope,
                            const std::optional<core::feedback::CaughtFailure>& failure) {
  auto& feedback = scope.read(core::feedback::appFeedbackProvider.notifier());
  if (failure) {
    core::feedback::postFailure(feedback, *failure);
    return;
  }
  feedback.success(core::i18n::tr(scope.read(core::i18n::effectiveI18nProvider), QStringLiteral("lan.password_saved"),
                                  QStringLiteral("全局 LAN 密码已设置")));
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

const core::state::AsyncNotifierProvider<LanShareNotifier> lanShareConfigProvider({.name = "lanShareConfigProvider"});

}  // namespace features::lan

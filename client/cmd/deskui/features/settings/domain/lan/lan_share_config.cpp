/*
 * Holds the LAN configuration for the screens and changes it through the gateway. build decides
 * from sign-in and active space whether there is anything to load, and refresh reuses that
 * decision. The switch changes show the expected configuration first, send it, then replace it
 * with what the gateway reads back, or with the previous one on failure. State is set after an
 * await only while the lifetime token still holds.
 */
#include "features/settings/domain/lan/lan_share_config.h"

#include "features/auth/domain/auth_status_provider.h"
#include "features/identity/domain/profile_space_controller.h"

namespace features::settings {

using core::state::AsyncValue;

// These keys must match the branches in toggle: a key listed here without a branch there would be
// sent but not shown at once.
bool isLanSwitchKey(const QString& key) {
  static const QStringList keys{QStringLiteral("enabled"), QStringLiteral("share_compute"),
                                QStringLiteral("allow_api_key_sharing"), QStringLiteral("share_knowledge"),
                                QStringLiteral("share_analysis_asset_sync")};
  return keys.contains(key);
}

QCoro::Task<LanGlobalConfig> LanShareNotifier::load() {
  if (!active_) {
    co_return LanGlobalConfig{};
  }
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  try {
    co_return co_await gateway->getConfig();
  } catch (...) {
    co_return LanGlobalConfig{};
  }
}

QCoro::Task<LanGlobalConfig> LanShareNotifier::build() {
  // Both values are watched, so signing in or out or changing the space runs build again. The
  // result is kept in active_ because refresh calls load without going through build.
  const bool signedIn = ref().watch(auth::isLoggedInProvider);
  const QString space = ref().watch(identity::activeSpaceIdProvider);
  active_ = signedIn && !space.isEmpty();
  co_return co_await load();
}

QCoro::Task<void> LanShareNotifier::refresh() {
  const auto alive = lifetime_.token();
  // While this state stands, toggle and enableWithPassword return without doing anything. It is
  // sure to end if the load does, since load turns every failure into the default configuration.
  setState(AsyncValue<LanGlobalConfig>::loading());
  auto config = co_await load();
  if (alive) setState(AsyncValue<LanGlobalConfig>::data(std::move(config)));
}

QCoro::Task<void> LanShareNotifier::toggle(QString key, bool value) {
  // The current configuration is what a failure falls back to, so a change needs one that is
  // present and not being reloaded.
  if (!isLanSwitchKey(key) || !state().hasValue() || state().isLoading()) {
    co_return;
  }
  const auto alive = lifetime_.token();
  const LanGlobalConfig previous = state().requireValue();
  LanGlobalConfig shown = previous;
  if (key == QLatin1String("enabled")) shown.enabled = value;
  if (key == QLatin1String("share_compute")) shown.shareCompute = value;
  if (key == QLatin1String("allow_api_key_sharing")) shown.allowApiKeySharing = value;
  if (key == QLatin1String("share_knowledge")) shown.shareKnowledge = value;
  if (key == QLatin1String("share_analysis_asset_sync")) shown.shareAnalysisAssetSync = value;
  setState(AsyncValue<LanGlobalConfig>::data(shown));
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  try {
    co_await gateway->updateSwitch(key, value);
    auto reloaded = co_await gateway->getConfig();
    if (alive) setState(AsyncValue<LanGlobalConfig>::data(std::move(reloaded)));
  } catch (...) {
    if (alive) setState(AsyncValue<LanGlobalConfig>::data(previous));
  }
}

QCoro::Task<void> LanShareNotifier::enableWithPassword(QString password) {
  if (!state().hasValue() || state().isLoading()) {
    co_return;
  }
  const auto alive = lifetime_.token();
  const LanGlobalConfig previous = state().requireValue();
  LanGlobalConfig shown = previous;
  shown.enabled = true;
  shown.hasPassword = true;
  setState(AsyncValue<LanGlobalConfig>::data(shown));
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  try {
    // The password goes first: if it is refused, the exception skips the next call and the channel
    // is not switched on without it.
    co_await gateway->setPassword(password);
    co_await gateway->updateSwitch(QStringLiteral("enabled"), true);
    auto reloaded = co_await gateway->getConfig();
    if (alive) setState(AsyncValue<LanGlobalConfig>::data(std::move(reloaded)));
  } catch (...) {
    if (alive) setState(AsyncValue<LanGlobalConfig>::data(previous));
  }
  password.fill(QChar(0));
}

QCoro::Task<void> LanShareNotifier::setPassword(QString password) {
  const auto alive = lifetime_.token();
  auto gateway = ref().read(lanGlobalConfigServiceProvider);
  try {
    co_await gateway->setPassword(password);
    auto reloaded = co_await gateway->getConfig();
    if (alive) setState(AsyncValue<LanGlobalConfig>::data(std::move(reloaded)));
  } catch (...) {
  }
  password.fill(QChar(0));
}

}  // namespace features::settings

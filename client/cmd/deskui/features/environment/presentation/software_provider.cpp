#include "features/environment/presentation/software_provider.h"

#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/environment/domain/environment_providers.h"

namespace features::environment {

const core::state::Provider<bool> softwareSignedInProvider(
    [](core::state::Ref& ref) { return ref.watch(features::auth::isLoggedInProvider); },
    {.name = "softwareSignedInProvider"});

QCoro::Task<SoftwareInfo> SoftwareEnvNotifier::build() {
  // Each node agent that answers is asked again, once (a start without the node agent would
  // otherwise stay "not connected"); so does a new language, whose texts the state carries.
  (void)ref().watch(environmentSourceProvider);
  (void)ref().watch(core::i18n::effectiveI18nProvider);
  const bool signedIn = ref().watch(softwareSignedInProvider);
  auto gateway = ref().watch(softwareEnvironmentGatewayProvider);
  co_return co_await fetch(signedIn, std::move(gateway));
}

QCoro::Task<void> SoftwareEnvNotifier::refresh() {
  auto alive = token();
  const bool signedIn = ref().read(softwareSignedInProvider);
  auto gateway = ref().read(softwareEnvironmentGatewayProvider);
  setState(core::state::AsyncValue<SoftwareInfo>::loading().copyWithPrevious(state(), false));
  auto work = [this, signedIn, gateway] { return fetch(signedIn, gateway); };
  auto next = co_await core::state::guard<SoftwareInfo>(work);
  if (alive.isAlive()) {
    setState(next);
  }
}

QCoro::Task<SoftwareInfo> SoftwareEnvNotifier::fetch(bool signedIn, std::shared_ptr<SoftwareEnvironmentGateway> gateway) {
  auto alive = token();
  if (!signedIn) {
    co_return SoftwareInfo::withoutItems(
        SoftwareEnvironmentState::loginRequired,
        environmentProviderText(ref(), QStringLiteral("environment.software.login_required"),
                                QString::fromUtf8("登录后可查看和管理软件环境")));
  }
  if (!gateway->channelAvailable()) {
    co_return SoftwareInfo::withoutItems(SoftwareEnvironmentState::backendUnavailable,
                                         environmentDisconnectedText(ref()));
  }
  std::exception_ptr failure;
  try {
    co_return co_await gateway->getSoftwareEnvironment();
  } catch (...) {
    failure = std::current_exception();
  }
  // visible-text-ok: log line
  core::log::TaggedLogger(QStringLiteral("SoftProvider")).e(QString::fromUtf8("获取软件环境信息失败"),
                                                            core::log::LogError::of(failure), true);
  if (!alive.isAlive()) {
    co_return SoftwareInfo::withoutItems(SoftwareEnvironmentState::failed, QString());
  }
  co_return SoftwareInfo::withoutItems(SoftwareEnvironmentState::failed, environmentFetchFailedText(ref(), failure));
}

}  // namespace features::environment

namespace features::environment {

const core::state::AsyncNotifierProvider<SoftwareEnvNotifier> softwareEnvProvider({.name = "softwareEnvProvider"});

}  // namespace features::environment

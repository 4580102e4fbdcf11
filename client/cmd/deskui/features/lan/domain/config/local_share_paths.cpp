/*
 * Keeps the list of this machine's shares and changes it through the share service. load() turns
 * the service's entries into the type shown, and serves the first build, refresh() and the re-read
 * after a change. Nothing is shown ahead of the answer: addPath and removePath call the service,
 * read the list again and only then set it. They and refresh() take token() before they suspend,
 * and an answer whose token is no longer current sets no state.
 */
#include "features/lan/domain/config/local_share_paths.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/node_agent_retry.h"
#include "core/services/session_scope.h"
#include "features/lan/domain/config/lan_share_config.h"

namespace features::lan {

using core::state::AsyncValue;

namespace {

// What a change asked while signed out meets: the refusal the node agent would give, with no call.
core::feedback::CaughtFailure signedOutRefusal(core::state::Ref& ref) {
  return core::feedback::caughtFailure(ref.read(core::i18n::effectiveI18nProvider), core::services::signedOutFailure());
}

}  // namespace

QCoro::Task<QList<SharedPathInfo>> LocalSharePathsNotifier::load() {
  auto service = ref().read(lanSharePathServiceProvider);
  const auto entries = co_await service->listSharePaths();
  QList<SharedPathInfo> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.append({e.shareId, e.name, e.localPath, e.isFile, e.suffix});
  co_return out;
}

QCoro::Task<QList<SharedPathInfo>> LocalSharePathsNotifier::build() { co_return co_await load(); }

QCoro::Task<void> LocalSharePathsNotifier::refresh() {
  if (!signedIn()) co_return;
  auto alive = token();
  setState(AsyncValue<QList<SharedPathInfo>>::loading());
  auto work = [this] { return load(); };
  // guard turns an exception from load() into an error state, so a failed read still replaces the
  // loading state set above.
  auto next = co_await core::state::guard<QList<SharedPathInfo>>(work);
  if (alive.isCurrent()) setState(std::move(next));
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LocalSharePathsNotifier::addPath(QString name, QString path,
                                                                                           bool isFile, QString suffix) {
  if (!signedIn()) co_return signedOutRefusal(ref());
  auto alive = token();
  try {
    auto service = ref().read(lanSharePathServiceProvider);
    // The service takes isFile, path, name, while addPath receives name, path, isFile. Both texts
    // are QString, so swapping them would compile.
    co_await service->createSharePath(isFile, path, name, suffix);
    auto list = co_await load();
    if (alive.isCurrent()) setState(AsyncValue<QList<SharedPathInfo>>::data(std::move(list)));
  } catch (...) {
    // This also catches a failure of the listing after the create, so a failure returned here does
    // not prove that the share was not added. The state is set last and so keeps the old list.
    co_return core::feedback::caughtFailure(ref().read(core::i18n::effectiveI18nProvider), std::current_exception());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<core::feedback::CaughtFailure>> LocalSharePathsNotifier::removePath(QString shareId) {
  if (!signedIn()) co_return signedOutRefusal(ref());
  auto alive = token();
  try {
    auto service = ref().read(lanSharePathServiceProvider);
    co_await service->deleteSharePath(shareId);
    // As in addPath, the share may already be gone when this read fails, and the caller then gets
    // a failure.
    auto list = co_await load();
    if (alive.isCurrent()) setState(AsyncValue<QList<SharedPathInfo>>::data(std::move(list)));
  } catch (...) {
    co_return core::feedback::caughtFailure(ref().read(core::i18n::effectiveI18nProvider), std::current_exception());
  }
  co_return std::nullopt;
}

const core::state::Provider<AsyncValue<QList<SharedPathInfo>>> lanSharePathsForSettingsProvider(
    [](core::state::Ref& ref) {
      // Watching the configuration runs this again when the channel is switched. The shares are
      // watched only past the check below, so while the channel is off nothing here causes them to
      // be built.
      const auto config = ref.watch(lanShareConfigProvider);
      // An unread configuration shows its own failure; its shares are not asked for.
      if (const auto known = knownLanConfig(config); !known || !known->enabled) {
        return AsyncValue<QList<SharedPathInfo>>::data({});
      }
      return ref.watch(localSharePathsProvider);
    },
    {.name = "lanSharePathsForSettingsProvider"});

}  // namespace features::lan

namespace features::lan {

const core::state::Provider<std::shared_ptr<LanSharePathService>> lanSharePathServiceProvider(
    [](core::state::Ref&) { return grpcLanSharePathService(); }, {.name = "lanSharePathServiceProvider"});

const core::state::AsyncNotifierProvider<LocalSharePathsNotifier> localSharePathsProvider(
    {.name = "localSharePathsProvider", .retry = core::services::nodeAgentRetry(), .sessionScoped = true});

}  // namespace features::lan

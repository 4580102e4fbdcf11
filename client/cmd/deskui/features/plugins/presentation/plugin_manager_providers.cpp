/*
 * Defines the providers through which the plugin pages load installed plugins, runtime statuses
 * and market lists from the gateway. Loading the installed list also fills a cache from plugin id
 * to worker type, which the status lookup by plugin id depends on. The market lists form a chain:
 * one shared catalogue feeds the official list and the unsearched market list, and the
 * experimental list is drawn from the latter. List and detail loads throw when the service is not
 * connected, whereas status loads give none.
 */
#include "features/plugins/presentation/plugin_manager_providers.h"

#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/plugins/data/grpc_plugin_manager_gateway.h"
#include "features/plugins/presentation/plugin_runtime_store.h"
#include "features/plugins/presentation/plugin_status_watcher.h"

namespace features::plugin_manager {

using core::state::Ref;

// The translations are read, not watched, so a change of language does not by itself rebuild a
// provider that builds an error text here.
QString pmProviderText(Ref& ref, const QString& key, const QString& fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(ref.read(core::i18n::effectiveI18nProvider), key, fallback, args);
}

QString pmProviderText(Ref& ref, const char* key, const char* fallback) {
  return pmProviderText(ref, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// Throws an error with a translated text instead of returning a flag, so a loader that calls it
// first ends in an error before it reaches the gateway.
void requirePluginServiceConnected(Ref& ref) {
  if (!ref.read(core::connection::isConnectedProvider)) {
    throw core::services::StateError(pmProviderText(ref, kPluginServiceNotConnectedKey, kPluginServiceNotConnected));
  }
}

// Gives none for an id that the last loaded installed list did not name, and so for all ids before
// the first load.
std::optional<WorkerType> resolveWorkerType(Ref& ref, const QString& pluginId) {
  const auto cache = ref.read(pluginWorkerTypeCacheProvider);
  const auto found = cache.constFind(pluginId);
  if (found == cache.constEnd()) {
    return std::nullopt;
  }
  return *found;
}

namespace {

QCoro::Task<QList<InstalledPlugin>> loadInstalledPlugins(Ref& ref) {
  requirePluginServiceConnected(ref);
  Ref self = ref;
  auto gateway = ref.read(pluginManagerGatewayProvider);
  // If the wait reports false, the result is an empty list; the gateway is not called and the
  // worker type cache keeps its content.
  if (!co_await core::connection::untilTheAccountIsTold(self)) co_return QList<InstalledPlugin>();
  const auto listed = co_await gateway->listInstalledPlugins();
  // Built from nothing and then set as a whole, so plugins that are no longer listed drop out.
  // Entries without info have no id to file under; they stay in the returned list but not in the
  // cache.
  PluginWorkerTypeCache cache;
  for (const auto& entry : listed) {
    if (entry.hasInfo) {
      cache.insert(entry.plugin.info.pluginId, entry.plugin.info.workerType);
    }
  }
  ref.read(pluginWorkerTypeCacheProvider.notifier()).setState(cache);
  // Read after the gateway has answered, so statuses that the watcher received during the call
  // count. It is not watched: a live change does not reload the list but reaches users of
  // pluginLiveRunStatusProvider.
  const auto live = ref.read(pluginStatusWatcherProvider);
  QList<InstalledPlugin> plugins;
  for (const auto& entry : listed) {
    InstalledPlugin plugin = entry.plugin;
    if (entry.hasInfo) {
      // A live status replaces the listed one. Worker types unknown to the watcher keep the status
      // from the gateway.
      if (const auto status = live.find(plugin.info.workerType); status != live.end()) {
        plugin.status = status->second;
      }
    }
    plugins.append(plugin);
  }
  co_return plugins;
}

QCoro::Task<std::optional<PluginRuntimeStatus>> loadRuntimeStatus(Ref& ref, std::optional<WorkerType> workerType) {
  if (!workerType || !ref.read(core::connection::isConnectedProvider)) {
    co_return std::nullopt;
  }
  auto gateway = ref.read(pluginManagerGatewayProvider);
  // Taken before the request is sent, so it marks when the read began and not when the answer
  // came. The store gets it together with the status.
  const core::state::RecordTicket ticket = core::state::nextRecordTicket();
  std::optional<PluginRuntimeStatus> status;
  try {
    status = co_await gateway->getPluginStatus(*workerType);
  } catch (...) {
    // None reads as "status not known", as while disconnected; no action is taken on it.
    co_return std::nullopt;
  }
  // The status's store builds a device preference on what this read brings.
  if (status) ref.read(pluginRuntimeStoreProvider(*workerType).notifier()).offer(ticket, *status);
  co_return status;
}

// Without a keyword this asks for the whole catalogue.
QCoro::Task<QList<MarketPlugin>> loadMarketPlugins(Ref& ref, std::optional<QString> keyword) {
  requirePluginServiceConnected(ref);
  auto gateway = ref.read(pluginManagerGatewayProvider);
  co_return co_await gateway->listMarketPlugins(keyword);
}

}  // namespace

// The plugins of the signed-in profile, and what is read of them, belong to its session.
const core::state::FutureProvider<QList<InstalledPlugin>> installedPluginsProvider(
    loadInstalledPlugins, {.name = "installedPluginsProvider", .sessionScoped = true});

// Rebuilds when the watcher's statuses change. The fallback in the key is the answer for a worker
// type that the watcher has no status for.
const core::state::Family<core::state::Provider<PluginRunStatus>, LiveRunStatusKey> pluginLiveRunStatusProvider(
    [](Ref& ref, const LiveRunStatusKey& key) {
      const auto live = ref.watch(pluginStatusWatcherProvider);
      const auto found = live.find(key.workerType);
      return found == live.end() ? key.fallback : found->second;
    },
    {.name = "pluginLiveRunStatusProvider"});

const core::state::Family<core::state::FutureProvider<std::optional<PluginRuntimeStatus>>, QString>
    pluginRuntimeStatusProvider(
        [](Ref& ref, const QString& pluginId) {
          // No worker type known for the id: no call at all.
          return loadRuntimeStatus(ref, resolveWorkerType(ref, pluginId));
        },
        {.name = "pluginRuntimeStatusProvider", .sessionScoped = true});

const core::state::Family<core::state::FutureProvider<std::optional<PluginRuntimeStatus>>, WorkerType>
    pluginRuntimeStatusByWorkerTypeProvider(
        [](Ref& ref, const WorkerType& workerType) { return loadRuntimeStatus(ref, workerType); },
        {.name = "pluginRuntimeStatusByWorkerTypeProvider", .sessionScoped = true});

const core::state::FutureProvider<QList<MarketPlugin>> marketPluginCatalogProvider(
    [](Ref& ref) { return loadMarketPlugins(ref, std::nullopt); }, {.name = "marketPluginCatalogProvider"});

const core::state::FutureProvider<QList<MarketPlugin>> marketPluginsProvider(
    [](Ref& ref) -> QCoro::Task<QList<MarketPlugin>> {
      // The search text is stored as typed and trimmed here: "  ocr " asks the gateway for "ocr",
      // while a text of spaces counts as no search.
      const QString keyword = core::utils::trimmed(ref.watch(marketPluginSearchProvider));
      if (!keyword.isEmpty()) {
        co_return co_await loadMarketPlugins(ref, keyword);
      }
      // Waits for the shared catalogue instead of sending a second request for the same list. Its
      // errors come through here as well.
      co_return co_await ref.watch(marketPluginCatalogProvider.future());
    },
    {.name = "marketPluginsProvider"});

// Drawn from the whole catalogue, so the search text has no effect on this list.
const core::state::FutureProvider<QList<MarketPlugin>> v1OfficialMarketPluginsProvider(
    [](Ref& ref) -> QCoro::Task<QList<MarketPlugin>> {
      const auto catalogue = co_await ref.watch(marketPluginCatalogProvider.future());
      co_return projectV1OfficialMarketPlugins(catalogue);
    },
    {.name = "v1OfficialMarketPluginsProvider"});

// Built on the searched list, so it narrows with the keyword, unlike the official list.
const core::state::FutureProvider<QList<MarketPlugin>> experimentalMarketPluginsProvider(
    [](Ref& ref) -> QCoro::Task<QList<MarketPlugin>> {
      const auto plugins = co_await ref.watch(marketPluginsProvider.future());
      co_return experimentalMarketPlugins(plugins);
    },
    {.name = "experimentalMarketPluginsProvider"});

const core::state::Family<core::state::FutureProvider<MarketPluginDetails>, QString> marketPluginDetailsProvider(
    [](Ref& ref, const QString& pluginId) -> QCoro::Task<MarketPluginDetails> {
      // An id with outer spaces is refused, not repaired: " ocr" differs from its trimmed form
      // "ocr" and throws. This comes before the connection check, so a bad id is reported as such
      // even while disconnected.
      if (pluginId.isEmpty() || core::utils::trimmed(pluginId) != pluginId) {
        throw core::services::StateError(pmProviderText(ref, QStringLiteral("plugin_manager.market.details_id_invalid"),
                                                        QStringLiteral("插件详情 ID 非规范")));
      }
      requirePluginServiceConnected(ref);
      auto gateway = ref.read(pluginManagerGatewayProvider);
      co_return co_await gateway->getMarketPluginDetails(pluginId);
    },
    {.name = "marketPluginDetailsProvider", .autoDispose = true});

}  // namespace features::plugin_manager

namespace features::plugin_manager {

// Written by loadInstalledPlugins and read by resolveWorkerType. Being session scoped like the
// installed list, it does not carry one profile's ids into the next session.
const core::state::StateProvider<PluginWorkerTypeCache> pluginWorkerTypeCacheProvider(
    [](core::state::Ref&) { return PluginWorkerTypeCache(); },
    {.name = "_pluginWorkerTypeCacheProvider", .sessionScoped = true});

// The manager page writes the index of the current tab here when the user switches tabs.
const core::state::StateProvider<int> pluginTabIndexProvider([](core::state::Ref&) { return 0; },
                                                             {.name = "pluginTabIndexProvider"});

const core::state::StateProvider<QString> marketPluginSearchProvider([](core::state::Ref&) { return QString(); },
                                                                     {.name = "marketPluginSearchProvider"});

}  // namespace features::plugin_manager

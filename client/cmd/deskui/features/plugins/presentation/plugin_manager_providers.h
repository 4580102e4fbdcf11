#pragma once

// The read side of the plugin manager: the installed list merged with the live run states, the
// whole market catalogue, its official and experimental views, market details, runtime statuses
// per plugin, and the small shared state of the pages. Every provider reads the connection state
// once per computation ("服务未连接" when down) and recomputes on invalidation.

#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "features/plugins/domain/plugin_models.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace features::plugin_manager {

inline constexpr char kPluginServiceNotConnectedKey[] = "plugin_manager.error.service_not_connected";
inline constexpr char kPluginServiceNotConnected[] = "服务未连接";

// A text of the table that lookups use now, for notifiers and providers; the fallback without one.
[[nodiscard]] QString pmProviderText(core::state::Ref& ref, const QString& key, const QString& fallback,
                                     const core::i18n::I18nArgs& args = {});
// The text of a key and fallback pair of constants.
[[nodiscard]] QString pmProviderText(core::state::Ref& ref, const char* key, const char* fallback);

using PluginWorkerTypeCache = QHash<QString, WorkerType>;
using PluginStatusMap = std::map<WorkerType, PluginRunStatus>;

// Plugin id to worker type, from the last installed list.
extern const core::state::StateProvider<PluginWorkerTypeCache> pluginWorkerTypeCacheProvider;
extern const core::state::StateProvider<int> pluginTabIndexProvider;
extern const core::state::StateProvider<QString> marketPluginSearchProvider;

// The cached worker type of a plugin id, or none.
[[nodiscard]] std::optional<WorkerType> resolveWorkerType(core::state::Ref& ref, const QString& pluginId);

extern const core::state::FutureProvider<QList<InstalledPlugin>> installedPluginsProvider;

struct LiveRunStatusKey final {
  WorkerType workerType = WorkerType::WORKER_TYPE_UNSPECIFIED;
  PluginRunStatus fallback = PluginRunStatus::stopped;
  bool operator==(const LiveRunStatusKey&) const = default;
};
[[nodiscard]] inline size_t qHash(const LiveRunStatusKey& key, size_t seed = 0) {
  return ::qHash(static_cast<int>(key.workerType) * 16 + static_cast<int>(key.fallback), seed);
}

// The watcher's status of the worker type, else the fallback.
extern const core::state::Family<core::state::Provider<PluginRunStatus>, LiveRunStatusKey> pluginLiveRunStatusProvider;
// Never an error: none when not connected, unknown, failed or unreadable.
extern const core::state::Family<core::state::FutureProvider<std::optional<PluginRuntimeStatus>>, QString>
    pluginRuntimeStatusProvider;
extern const core::state::Family<core::state::FutureProvider<std::optional<PluginRuntimeStatus>>, WorkerType>
    pluginRuntimeStatusByWorkerTypeProvider;

// The whole catalogue; the search text's result (trimmed) or the catalogue; the official
// projection; the rest, following the search.
extern const core::state::FutureProvider<QList<MarketPlugin>> marketPluginCatalogProvider;
extern const core::state::FutureProvider<QList<MarketPlugin>> marketPluginsProvider;
extern const core::state::FutureProvider<QList<MarketPlugin>> v1OfficialMarketPluginsProvider;
extern const core::state::FutureProvider<QList<MarketPlugin>> experimentalMarketPluginsProvider;
// Released when nothing listens (the details dialog closed).
extern const core::state::Family<core::state::FutureProvider<MarketPluginDetails>, QString>
    marketPluginDetailsProvider;

// Throws core::services::StateError "服务未连接" when the connection is down (read, not watched).
void requirePluginServiceConnected(core::state::Ref& ref);

}  // namespace features::plugin_manager

template <>
struct std::hash<features::plugin_manager::LiveRunStatusKey> {
  size_t operator()(const features::plugin_manager::LiveRunStatusKey& key) const noexcept {
    return features::plugin_manager::qHash(key);
  }
};

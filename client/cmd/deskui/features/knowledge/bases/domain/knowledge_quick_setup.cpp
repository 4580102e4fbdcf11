/*
 * Gets the plugins behind the knowledge engine capabilities running, and remembers whether the
 * setup prompt was already shown. Preparation reads the market, matches a plugin id to each
 * capability, reads the installed list, then starts or installs the plugins one after another.
 * Both lists must be read and every id found before the first plugin is touched. The calls
 * themselves come in through the provided plugin set, while the prompt flag lives in the shared
 * preferences store.
 */
#include "features/knowledge/bases/domain/knowledge_quick_setup.h"

namespace features::knowledge_base {

namespace {

using plugin_manager::InstalledPlugin;
using plugin_manager::MarketPlugin;
using plugin_manager::PluginRunStatus;

KnowledgeEngineSetupException unavailable() { return KnowledgeEngineSetupException(KnowledgeEngineSetupFailure::serviceUnavailable); }

}  // namespace

QString knowledgeEnginePluginId(KnowledgeEngineCapability capability) {
  switch (capability) {
    case KnowledgeEngineCapability::searchableContent: return QStringLiteral("text_embedding");
    case KnowledgeEngineCapability::contentUnderstanding: return QStringLiteral("analysis");
    case KnowledgeEngineCapability::imageTextRecognition: break;
  }
  // Reached by imageTextRecognition and by a value outside the enum, so every path returns an id.
  return QStringLiteral("image_ocr");
}

const core::state::Provider<std::shared_ptr<const KnowledgeEnginePlugins>> knowledgeEnginePluginsProvider(
    [](core::state::Ref&) { return std::make_shared<const KnowledgeEnginePlugins>(); },
    {.name = "knowledgeEnginePluginsProvider"});

// Failures are answered, not raised: the dialog shows each in place of the step that failed.
QCoro::Task<std::optional<KnowledgeEngineSetupException>> prepareKnowledgeEngines(
    std::shared_ptr<const KnowledgeEnginePlugins> plugins, std::function<void(KnowledgeEngineSetupProgress)> onProgress) {
  // A null set or one lacking any of its four calls is answered here, before anything is awaited.
  if (!plugins || !plugins->market || !plugins->installed || !plugins->start || !plugins->install) co_return unavailable();
  QList<MarketPlugin> market;
  bool marketRead = true;
  try {
    market = co_await plugins->market();
  } catch (...) {
    marketRead = false;
  }
  if (!marketRead) co_return unavailable();
  QList<MarketPlugin> found;
  // Missing ids are gathered over the whole loop, so with two absent one answer names both.
  QStringList missing;
  for (const auto capability : kKnowledgeEngineCapabilities) {
    const QString id = knowledgeEnginePluginId(capability);
    const auto it = std::find_if(market.begin(), market.end(), [&](const MarketPlugin& p) { return p.info.pluginId == id; });
    if (it == market.end()) {
      missing.append(id);
    } else {
      // Any gap returns below, so found[i] belongs to kKnowledgeEngineCapabilities[i]; the
      // progress report relies on this shared order.
      found.append(*it);
    }
  }
  if (!missing.isEmpty()) co_return KnowledgeEngineSetupException(KnowledgeEngineSetupFailure::componentUnavailable, missing);
  QList<InstalledPlugin> installed;
  bool installedRead = true;
  try {
    installed = co_await plugins->installed();
  } catch (...) {
    installedRead = false;
  }
  if (!installedRead) co_return unavailable();
  const int total = static_cast<int>(found.size());
  for (int i = 0; i < total; ++i) {
    const MarketPlugin& plugin = found[i];
    bool ok = true;
    try {
      // The market entry's flag picks the branch; the installed list only supplies the run status.
      // A plugin flagged installed but absent from that list counts as not running and is started.
      if (plugin.installed) {
        const auto it = std::find_if(installed.begin(), installed.end(),
                                     [&](const InstalledPlugin& p) { return p.info.pluginId == plugin.info.pluginId; });
        const bool running = it != installed.end() && (it->status == PluginRunStatus::connected ||
                                                       it->status == PluginRunStatus::silent ||
                                                       it->status == PluginRunStatus::starting);
        if (!running) ok = co_await plugins->start(plugin.info.pluginId);
      } else {
        ok = co_await plugins->install(plugin);
      }
    } catch (...) {
      ok = false;
    }
    // The first failure ends the run without undoing earlier steps.
    if (!ok) co_return unavailable();
    // Also told for a plugin that was already running; with a total of 3 the steps read 1, 2, 3.
    if (onProgress) onProgress({kKnowledgeEngineCapabilities[i], i + 1, total});
  }
  co_return std::nullopt;
}

bool KnowledgeQuickSetupPreferences::shouldShowPrompt() const {
  // A flag never stored reads as false, so the prompt is due.
  return !store_.getBool(QString::fromLatin1(kKnowledgeQuickSetupPromptKey)).value_or(false);
}

bool KnowledgeQuickSetupPreferences::markPromptShown() {
  return store_.setBool(QString::fromLatin1(kKnowledgeQuickSetupPromptKey), true);
}

}  // namespace features::knowledge_base

namespace features::knowledge_base {

const core::state::Provider<std::shared_ptr<KnowledgeQuickSetupPreferences>> knowledgeQuickSetupPreferencesProvider(
    [](core::state::Ref&) {
      return std::make_shared<KnowledgeQuickSetupPreferences>(core::persistence::PreferencesStore::shared());
    },
    {.name = "knowledgeQuickSetupPreferencesProvider"});

}  // namespace features::knowledge_base

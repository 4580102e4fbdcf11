#pragma once

// The one-step preparation of the engines a knowledge base needs (text embedding, text analysis,
// image text recognition): find them in the plugin market, install what is missing, start what
// is stopped; and the once-only offer of it on the knowledge base page.

#include "core/persistence/preferences_store.h"
#include "core/state/state.h"
#include "features/plugins/domain/plugin_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace features::knowledge_base {

enum class KnowledgeEngineCapability { searchableContent, contentUnderstanding, imageTextRecognition };
inline constexpr KnowledgeEngineCapability kKnowledgeEngineCapabilities[] = {
    KnowledgeEngineCapability::searchableContent, KnowledgeEngineCapability::contentUnderstanding,
    KnowledgeEngineCapability::imageTextRecognition};
[[nodiscard]] QString knowledgeEnginePluginId(KnowledgeEngineCapability capability);

enum class KnowledgeEngineSetupFailure { serviceUnavailable, componentUnavailable };

class KnowledgeEngineSetupException final : public std::exception {
 public:
  explicit KnowledgeEngineSetupException(KnowledgeEngineSetupFailure failure, QStringList missing = {})
      : failure_(failure), missing_(std::move(missing)) {}
  [[nodiscard]] KnowledgeEngineSetupFailure failure() const { return failure_; }
  // Plugin ids in capability order; empty for an unavailable service.
  [[nodiscard]] const QStringList& missingComponents() const { return missing_; }
  [[nodiscard]] const char* what() const noexcept override { return "knowledge engine setup failed"; }

 private:
  KnowledgeEngineSetupFailure failure_;
  QStringList missing_;
};

struct KnowledgeEngineSetupProgress final {
  KnowledgeEngineCapability capability = KnowledgeEngineCapability::searchableContent;
  int completed = 0;
  int total = 0;
  bool operator==(const KnowledgeEngineSetupProgress&) const = default;
};

// What the preparation needs of the plugin manager. The app gives it by overriding
// knowledgeEnginePluginsProvider in its root scope with that feature's providers and operations;
// the default has no plugin service.
struct KnowledgeEnginePlugins final {
  std::function<QCoro::Task<QList<plugin_manager::MarketPlugin>>()> market;
  std::function<QCoro::Task<QList<plugin_manager::InstalledPlugin>>()> installed;
  std::function<QCoro::Task<bool>(QString)> start;
  // Automatic device preference, no GPU agreement.
  std::function<QCoro::Task<bool>(plugin_manager::MarketPlugin)> install;
};

extern const core::state::Provider<std::shared_ptr<const KnowledgeEnginePlugins>> knowledgeEnginePluginsProvider;

// Steps run one after another; nothing is installed when a component is missing from the market.
// Answers the failure (any unexpected one is serviceUnavailable), none on success; never raises.
QCoro::Task<std::optional<KnowledgeEngineSetupException>> prepareKnowledgeEngines(std::shared_ptr<const KnowledgeEnginePlugins> plugins,
                                          std::function<void(KnowledgeEngineSetupProgress)> onProgress);

inline constexpr auto kKnowledgeQuickSetupPromptKey = "knowledge.quick_setup_prompt.v1.shown";

class KnowledgeQuickSetupPreferences final {
 public:
  explicit KnowledgeQuickSetupPreferences(core::persistence::PreferencesStore& store) : store_(store) {}
  [[nodiscard]] bool shouldShowPrompt() const;
  bool markPromptShown();

 private:
  core::persistence::PreferencesStore& store_;
};

extern const core::state::Provider<std::shared_ptr<KnowledgeQuickSetupPreferences>>
    knowledgeQuickSetupPreferencesProvider;

}  // namespace features::knowledge_base

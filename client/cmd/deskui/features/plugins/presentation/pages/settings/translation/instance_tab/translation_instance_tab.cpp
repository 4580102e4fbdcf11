/*
 * Supplies the translation plugin's part of an instance tab: whether a client exists, what to
 * fetch and how to show it. Loading asks for models, then languages, and returns a closure that
 * stores both; the cards are drawn from those stored lists. Loading uses the client directly, so
 * the connection check must hold first.
 */
#include "features/plugins/presentation/pages/settings/translation/instance_tab/translation_instance_tab.h"

#include "core/i18n/i18n_providers.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/presentation/pages/settings/translation/providers/translation_client_providers.h"

namespace features::plugin_manager {

// The base is constructed before the members, so body() can be passed to cards_ here.
TranslationInstanceTab::TranslationInstanceTab(QWidget* parent)
    : LocalPluginInstanceTab({QStringLiteral("translation_instance_tab"), {2, 5, 10}, "TranslationInstance",
                         &translationHardwareMonitoringClientProvider},
                        parent),
      cards_(QStringLiteral("translation"), QStringLiteral("translate"), body()) {}

bool TranslationInstanceTab::connected(core::state::ProviderContainer& container) const {
  return container.read(translationClientProvider) != nullptr;
}

QCoro::Task<LocalPluginAnswers> TranslationInstanceTab::load(core::state::ProviderContainer& container,
                                                             core::async::LifetimeToken alive) {
  const auto client = container.read(translationClientProvider);
  const auto models = co_await client->getModels();
  // The tab may be gone after the wait; stopping here also skips the language request.
  if (!alive) {
    co_return {};
  }
  const auto languages = co_await client->getSupportedLanguages();
  if (!alive) {
    co_return {};
  }
  // The answers are captured by value because the coroutine's locals end with it. Storing both
  // lists in one step avoids pairing new models with old languages. The closure also captures
  // this, so it may run only while the tab exists.
  co_return [this, models, languages] {
    models_ = models.models;
    languages_ = languages;
  };
}

void TranslationInstanceTab::renderCards() {
  const auto& t = table();
  QList<PluginModelLine> lines;
  // With the text given here, a size label of 7B and a count of 12 give "参数: 7B | 语言: 12 种".
  for (const auto& model : models_) {
    lines.append(PluginModelLine{model.modelId, model.displayName,
                  core::i18n::tr(t, QStringLiteral("plugin_manager.translation.model_details"),
                                 QStringLiteral("参数: {size} | 语言: {count} 种"),
                                 {{QStringLiteral("size"), model.parameterSizeLabel},
                                  {QStringLiteral("count"), model.supportedLanguageCount}})});
  }
  cards_.show(t, core::i18n::tr(t, QStringLiteral("plugin_manager.supported_languages"), QStringLiteral("支持语言")),
              core::i18n::tr(t, QStringLiteral("plugin_manager.count_items"), QStringLiteral("{count} 种"),
                             {{QStringLiteral("count"), languages_.size()}}),
              lines);
}

}  // namespace features::plugin_manager

/*
 * Fetches the speech plugin's models and voices and turns them into an overview of cards. The base
 * class is given the refresh intervals and the hardware monitoring client; this class supplies the
 * connection test, the loading and the drawing. Loading does not write to the members itself but
 * returns a function that does, and renderCards reads only those members.
 */
#include "features/plugins/presentation/pages/settings/tts/instance_tab/tts_instance_tab.h"

#include "core/i18n/i18n_providers.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/presentation/pages/settings/tts/providers/tts_client_providers.h"

namespace features::plugin_manager {

// The base class is constructed before cards_, which is why body() can be passed to it here.
TTSInstanceTab::TTSInstanceTab(QWidget* parent)
    : LocalPluginInstanceTab({QStringLiteral("tts_instance_tab"), {2, 5, 10}, "TTSInstance",
                         &ttsHardwareMonitoringClientProvider},
                        parent),
      cards_(QStringLiteral("tts"), QStringLiteral("record_voice_over"), body()) {}

bool TTSInstanceTab::connected(core::state::ProviderContainer& container) const {
  return container.read(ttsClientProvider) != nullptr;
}

// Uses the client without a null test, so connected() must hold when it is called. Voices are
// requested only after the models have arrived, and an exception from either call goes to the
// caller with both lists unchanged.
QCoro::Task<LocalPluginAnswers> TTSInstanceTab::load(core::state::ProviderContainer& container,
                                                     core::async::LifetimeToken alive) {
  const auto client = container.read(ttsClientProvider);
  auto models = co_await client->getModels();
  if (!alive) {
    co_return {};
  }
  auto voices = co_await client->getVoices();
  if (!alive) {
    co_return {};
  }
  // Both lists are replaced in one step, so models and voices come from the same load.
  co_return [this, models = std::move(models), voices = std::move(voices)] {
    models_ = models;
    voices_ = voices;
  };
}

void TTSInstanceTab::renderCards() {
  const auto& t = table();
  QList<PluginModelLine> lines;
  for (const auto& model : models_) {
    const QString streaming = model.supportsStreaming
                                  ? core::i18n::tr(t, QStringLiteral("plugin_manager.tts.yes"), QStringLiteral("是"))
                                  : core::i18n::tr(t, QStringLiteral("plugin_manager.tts.no"), QStringLiteral("否"));
    lines.append(PluginModelLine{model.modelId, model.displayName,
                  core::i18n::tr(t, QStringLiteral("plugin_manager.tts.model_details"),
                                 QStringLiteral("参数: {size} | 流式: {streaming}"),
                                 {{QStringLiteral("size"), model.parameterSizeLabel},
                                  {QStringLiteral("streaming"), streaming}})});
  }
  // Voices appear only as a number: with 12 of them the fallback text reads "12 个".
  cards_.show(t, core::i18n::tr(t, QStringLiteral("plugin_manager.available_voices"), QStringLiteral("可用音色")),
              core::i18n::tr(t, QStringLiteral("plugin_manager.count_items"), QStringLiteral("{count} 个"),
                             {{QStringLiteral("count"), voices_.size()}}),
              lines);
}

}  // namespace features::plugin_manager

#include "features/plugins/presentation/pages/settings/tts/instance_tab/tts_instance_tab.h"

#include "core/i18n/i18n_providers.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/presentation/pages/settings/tts/providers/tts_client_providers.h"

namespace features::plugin_manager {

TTSInstanceTab::TTSInstanceTab(QWidget* parent)
    : LocalPluginInstanceTab({QStringLiteral("tts_instance_tab"), {2, 5, 10}, "TTSInstance",
                         &ttsHardwareMonitoringClientProvider},
                        parent),
      cards_(QStringLiteral("tts"), QStringLiteral("record_voice_over"), body()) {}

bool TTSInstanceTab::connected(core::state::ProviderContainer& container) const {
  return container.read(ttsClientProvider) != nullptr;
}

QCoro::Task<LocalPluginAnswers> TTSInstanceTab::load(core::state::ProviderContainer& container,
                                                     core::async::LifetimeToken alive) {
  const auto client = container.read(ttsClientProvider);
  const auto models = co_await client->getModels({});
  if (!alive) {
    co_return {};
  }
  const auto voices = co_await client->getVoices({});
  if (!alive) {
    co_return {};
  }
  co_return [this, models, voices] {
    models_ = QList<tts_pb::TTSModelInfo>(models.models().begin(), models.models().end());
    voices_ = QList<tts_pb::VoiceInfo>(voices.voices().begin(), voices.voices().end());
  };
}

void TTSInstanceTab::renderCards() {
  const auto& t = table();
  QList<PluginModelLine> lines;
  for (const auto& model : models_) {
    const auto& d = model.definition();
    const QString streaming = model.supports_streaming()
                                  ? core::i18n::tr(t, QStringLiteral("plugin_manager.tts.yes"), QStringLiteral("是"))
                                  : core::i18n::tr(t, QStringLiteral("plugin_manager.tts.no"), QStringLiteral("否"));
    lines.append(PluginModelLine{QString::fromStdString(d.model_id()), QString::fromStdString(d.display_name()),
                  core::i18n::tr(t, QStringLiteral("plugin_manager.tts.model_details"),
                                 QStringLiteral("参数: {size} | 流式: {streaming}"),
                                 {{QStringLiteral("size"), QString::fromStdString(d.parameter_size_label())},
                                  {QStringLiteral("streaming"), streaming}})});
  }
  cards_.show(t, core::i18n::tr(t, QStringLiteral("plugin_manager.available_voices"), QStringLiteral("可用音色")),
              core::i18n::tr(t, QStringLiteral("plugin_manager.count_items"), QStringLiteral("{count} 个"),
                             {{QStringLiteral("count"), voices_.size()}}),
              lines);
}

}  // namespace features::plugin_manager

#pragma once

// The Config tab of the speech synthesis page: the plugin's voices, emotions and languages. It
// loads when created and on its refresh button and changes nothing in the plugin.

#include <QList>
#include <optional>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/plugin_manager/data/speech_plugins/tts_client.h"

class QStackedLayout;
class QVBoxLayout;

namespace features::plugin_manager {

class TTSConfigTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TTSConfigTab(QWidget* parent = nullptr);

  QCoro::Task<void> loadConfig();
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const QList<tts_pb::VoiceInfo>& voices() const { return voices_; }
  [[nodiscard]] const QList<tts_pb::EmotionInfo>& emotions() const { return emotions_; }
  [[nodiscard]] const QList<tts_pb::TTSLanguageInfo>& languages() const { return languages_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void render();

  QList<tts_pb::VoiceInfo> voices_;
  QList<tts_pb::EmotionInfo> emotions_;
  QList<tts_pb::TTSLanguageInfo> languages_;
  bool loading_ = false;
  std::optional<core::i18n::I18nService> table_;
  QStackedLayout* stack_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  core::async::Lifetime lifetime_;
};

}  // namespace features::plugin_manager

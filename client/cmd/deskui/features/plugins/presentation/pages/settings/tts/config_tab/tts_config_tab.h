/*
 * Declares a scoped widget that keeps the last loaded lists beside the widgets showing them, so a
 * redraw needs no new request. Plain pointers refer to widgets owned by their Qt parents, while
 * the row lists are held by the tab itself.
 */
#pragma once

// The Config tab of the speech synthesis page: the plugin's voices, emotions and languages. It
// loads when created and on its refresh button and changes nothing in the plugin.

#include <QList>
#include <memory>
#include <optional>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/domain/speech_plugins/tts_models.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"

class QStackedLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace features::plugin_manager {

class PluginCard;
class PluginTintChip;

class TTSConfigTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TTSConfigTab(QWidget* parent = nullptr);

  // Suspends at each request and ends quietly when the tab is gone by the time a reply arrives;
  // without a scope or a client it changes nothing.
  QCoro::Task<void> loadConfig();
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const QList<TTSVoiceInfo>& voices() const { return voices_; }
  [[nodiscard]] const QList<TTSEmotionInfo>& emotions() const { return emotions_; }
  [[nodiscard]] const QList<TTSLanguageInfo>& languages() const { return languages_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void render();

  QList<TTSVoiceInfo> voices_;
  QList<TTSEmotionInfo> emotions_;
  QList<TTSLanguageInfo> languages_;
  // True from the start of a load until it ends in success or failure; `render` shows the spinner
  // page meanwhile.
  bool loading_ = false;
  // Empty until the first `updateView`; kept as a member because `loadConfig` renders outside
  // `updateView`, where the table is watched.
  std::optional<core::i18n::I18nService> table_;
  QStackedLayout* stack_ = nullptr;
  PluginCard* voicesCard_ = nullptr;
  QToolButton* refresh_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PluginListRow>> voiceRows_;
  QLabel* noVoices_ = nullptr;
  PluginCard* emotionsCard_ = nullptr;
  QWidget* emotionChips_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PluginTintChip>> emotionRows_;
  QLabel* noEmotions_ = nullptr;
  PluginCard* languagesCard_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PluginListRow>> languageRows_;
  QLabel* noLanguages_ = nullptr;
  // Source of the token with which a suspended `loadConfig` learns that the tab was destroyed.
  core::async::Lifetime lifetime_;
};

}  // namespace features::plugin_manager

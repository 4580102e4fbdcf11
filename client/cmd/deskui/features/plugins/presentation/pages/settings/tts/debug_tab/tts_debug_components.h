#pragma once

// The building blocks of the speech synthesis debug tab: the generation parameters panel, the
// result card that plays the first file, the output folder card, the model, speaker and language
// pickers, the voice clone reference section and the index badge. None calls the plugin; each
// writes the user's choices into what the tab owns.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_models.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace core::audio {
class AudioFilePlayer;
}

namespace features::plugin_manager {

using TTSTable = std::optional<core::i18n::I18nService>;

// A labelled slider over [min, max] in `divisions` steps with its value and hint; side by side
// from 360 wide, the label above below that.
class TTSParamSlider final : public QWidget {
  Q_OBJECT

 public:
  TTSParamSlider(const QString& label, const QString& hint, double value, double min, double max, int divisions,
                 std::function<void(double)> onChanged, QWidget* parent = nullptr);
  [[nodiscard]] QSlider* slider() const { return slider_; }
  [[nodiscard]] QString valueText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int width);
  QLabel* label_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* value_ = nullptr;
  QWidget* row_ = nullptr;
  double min_;
  double max_;
  int divisions_;
  bool wide_ = true;
};

// The collapsible advanced parameters (collapsed when created); every change writes the field
// and calls onChanged.
class GenerationParamsPanel final : public QWidget {
  Q_OBJECT

 public:
  GenerationParamsPanel(GenerationParamsData& data, const TTSTable& table, std::function<void()> onChanged,
                        QWidget* parent = nullptr);
  [[nodiscard]] bool isExpanded() const;
  void setExpanded(bool expanded);
  [[nodiscard]] QString summaryText() const;

 private:
  void refreshSummary();
  GenerationParamsData& data_;
  std::function<void()> onChanged_;
  QToolButton* header_ = nullptr;
  QLabel* summary_ = nullptr;
  QWidget* body_ = nullptr;
};

// The result of a synthesis: its size and path, playback of the file and its folder opened in the
// file manager.
class SynthesisResultCard final : public QWidget {
  Q_OBJECT

 public:
  SynthesisResultCard(const QString& path, qint64 size, const TTSTable& table, QWidget* parent = nullptr);
  ~SynthesisResultCard() override;
  // A new file stops playback.
  void setResult(const QString& path, qint64 size);
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] const QString& path() const { return path_; }
  void playAudio();
  void stopAudio();
  void openDirectory();

 private:
  void render();
  void showPlaybackUnavailable();
  QString path_;
  qint64 size_;
  TTSTable table_;
  bool playing_ = false;
  std::unique_ptr<core::audio::AudioFilePlayer> player_;
  QLabel* sizeValue_ = nullptr;
  QLabel* pathValue_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* open_ = nullptr;
};

// The folder for the WAV files (the system's temporary folder when none is chosen).
class OutputSettingsCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit OutputSettingsCard(QWidget* parent = nullptr);
  void chooseDirectory();

 protected:
  void updateView() override;

 private:
  QLabel* title_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  QLabel* path_ = nullptr;
  QPushButton* choose_ = nullptr;
  QToolButton* clear_ = nullptr;
  QLabel* device_ = nullptr;
};

// The model drop-down; "plugin_manager.tts.models_not_loaded" without models.
[[nodiscard]] QWidget* ttsModelSelector(const QList<TTSModelInfo>& models, int selected, const TTSTable& table,
                                        std::function<void(int)> onChosen, QWidget* parent);
// The speaker drop-down over the voices; writes the chosen voice id into `speaker`.
[[nodiscard]] QWidget* ttsSpeakerPicker(const QList<TTSVoiceInfo>& voices, QString& speaker,
                                        const TTSTable& table, std::function<void()> onChanged, QWidget* parent);
// The language drop-down: an automatic entry ("Auto") and the languages; writes the code.
[[nodiscard]] QWidget* ttsLanguagePicker(const QList<TTSLanguageInfo>& languages, QString& language,
                                         const TTSTable& table, std::function<void()> onChanged, QWidget* parent);
// The batch-wide reference of voice clone mode.
[[nodiscard]] QWidget* ttsVoiceCloneRefSection(TTSDebugInput& input, const TTSTable& table,
                                               std::function<void()> onChanged, QWidget* parent);
// The type label of a model.
[[nodiscard]] QString ttsModelTypeLabel(const TTSTable& table, TTSModelType type);
// The text of a native-language chip.
[[nodiscard]] QString ttsNativeLanguageLabel(const TTSTable& table, const QString& code);

}  // namespace features::plugin_manager

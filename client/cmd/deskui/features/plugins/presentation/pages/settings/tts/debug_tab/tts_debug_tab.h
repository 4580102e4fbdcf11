#pragma once

// The Debug tab of the speech synthesis page: the output folder, the model whose type picks the
// synthesis mode, the batch of that mode, the generation parameters and speed, and one run of
// Synthesize that writes one WAV file per item and offers the first for playback.

#include <QList>
#include <optional>

#include "core/async/lifetime.h"
#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_components.h"

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace features::plugin_manager {

class PluginCard;
class PluginErrorCard;
class TTSBatchEditor;

class TTSDebugTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TTSDebugTab(QWidget* parent = nullptr);

  QCoro::Task<void> loadPluginData();
  QCoro::Task<void> performSynthesis();
  void selectModel(int index);
  [[nodiscard]] TTSDebugInput& input() { return input_; }
  [[nodiscard]] const QList<TTSModelInfo>& models() const { return models_; }
  [[nodiscard]] int selectedModel() const { return selected_; }
  [[nodiscard]] bool isSynthesizing() const { return synthesizing_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const std::optional<QString>& resultPath() const { return resultPath_; }
  [[nodiscard]] qint64 resultSize() const { return resultSize_; }
  // Editor actions, as the add and remove buttons do them.
  void addItem();
  void removeItem(int index);
  // Rebuilds the editor of the current mode.
  void rebuildEditor();
  void buildEditor();
  [[nodiscard]] TTSBatchEditor* batchEditor() const { return batch_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  [[nodiscard]] TTSSynthesisMode mode() const;
  void renderOutcome();
  void renderStart();
  // The batch's cards follow its items; another mode builds its own editor.
  void showItems();

  QList<TTSModelInfo> models_;
  int selected_ = -1;
  QList<TTSVoiceInfo> voices_;
  QList<TTSLanguageInfo> languages_;
  TTSDebugInput input_;
  bool synthesizing_ = false;
  std::optional<QString> error_;
  std::optional<QString> resultPath_;
  qint64 resultSize_ = 0;
  TTSTable table_;
  bool samplesMade_ = false;
  PluginCard* card_ = nullptr;
  QVBoxLayout* editor_ = nullptr;
  TTSBatchEditor* batch_ = nullptr;
  TTSSynthesisMode batchMode_ = TTSSynthesisMode::none;
  QLabel* speedLabel_ = nullptr;
  QSlider* speed_ = nullptr;
  QPushButton* start_ = nullptr;
  PluginErrorCard* errorCard_ = nullptr;
  QVBoxLayout* resultSlot_ = nullptr;
  SynthesisResultCard* result_ = nullptr;
  core::async::Lifetime lifetime_;
};

}  // namespace features::plugin_manager

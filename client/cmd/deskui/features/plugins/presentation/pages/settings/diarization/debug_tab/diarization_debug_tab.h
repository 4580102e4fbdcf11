#pragma once

// The Debug tab of the diarization page: the plugin's voiceprint models, the voiceprint of a
// picked audio file with its bar chart, and the pairwise comparison of every voiceprint extracted
// while the tab lives.

#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_models.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace features::plugin_manager {

class PluginCard;
class PluginErrorCard;
class PluginValueRow;

// The bars of a vector: every s-th value around a mid-line, positive above, negative below.
class EmbeddingBarChart final : public QWidget {
  Q_OBJECT

 public:
  explicit EmbeddingBarChart(std::vector<float> values, QWidget* parent = nullptr);
  void setValues(const std::vector<float>& values);
  [[nodiscard]] int barCount() const { return static_cast<int>(samples_.size()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<float> samples_;
};

class DiarizationDebugTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit DiarizationDebugTab(QWidget* parent = nullptr);

  QCoro::Task<void> loadModels();
  void pickAudioFile();
  // Picks the file without the picker.
  void usePickedFile(const QString& path);
  QCoro::Task<void> extractEmbedding();
  void clearEntries();
  [[nodiscard]] const QList<EmbeddingEntry>& entries() const { return entries_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const std::optional<DiarizationEmbedding>& lastResponse() const { return last_; }
  [[nodiscard]] const QList<DiarizationModelInfo>& models() const { return models_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void renderModels();
  void renderExtract();
  void setupOutcome(QWidget* holder, QVBoxLayout* outcome);
  void renderOutcome();

  bool extracting_ = false;
  bool loadingModels_ = false;
  std::optional<QString> path_;
  std::optional<QString> name_;
  std::optional<DiarizationEmbedding> last_;
  std::optional<QString> error_;
  QList<DiarizationModelInfo> models_;
  QList<EmbeddingEntry> entries_;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* modelsCard_ = nullptr;
  QLabel* noModels_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> modelRows_;
  QToolButton* refresh_ = nullptr;
  QWidget* modelsSpinner_ = nullptr;
  PluginCard* extractCard_ = nullptr;
  QLabel* hint_ = nullptr;
  QLabel* fileName_ = nullptr;
  QPushButton* pick_ = nullptr;
  QPushButton* extract_ = nullptr;
  PluginErrorCard* errorCard_ = nullptr;
  PluginCard* resultCard_ = nullptr;
  QToolButton* copy_ = nullptr;
  QString copied_;
  QList<PluginValueRow*> resultRows_;  // model, dimensions, time, length
  QLabel* previewTitle_ = nullptr;
  EmbeddingBarChart* chart_ = nullptr;
  QLabel* topTen_ = nullptr;
  PluginCard* comparisonCard_ = nullptr;
  QLabel* compareHint_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> pairs_;
  core::async::Generation modelLoads_;
  core::async::Lifetime lifetime_;
};

}  // namespace features::plugin_manager

#pragma once

// The chunk split card: a long text, a language hint, a mode, the maximum chunk size and overlap
// and a spaCy model, one ChunkSplit call, a summary of the chunks and the full result page.

#include <QPlainTextEdit>
#include <optional>

#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_utils.h"
#include "features/plugins/domain/analysis/analysis_chunk_models.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace features::plugin_manager::analysis {

class DictionarySlot;

[[nodiscard]] QWidget* chunkSplitResultSummary(QWidget* context, const AnalysisChunkSplitResult& response);
[[nodiscard]] QWidget* chunkResultPage(QWidget* context, const AnalysisChunkSplitResult& response,
                                       const QString& inputText);

class ChunkSplitCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ChunkSplitCard(QWidget* parent = nullptr);
  [[nodiscard]] QPlainTextEdit* input() const { return input_; }
  [[nodiscard]] const std::optional<QString>& resultText() const { return resultText_; }
  void run();
  void clear();

 protected:
  void updateView() override;

 private:
  void showResult();

  QPlainTextEdit* input_ = nullptr;
  QComboBox* language_ = nullptr;
  QComboBox* mode_ = nullptr;
  QLineEdit* maxChunk_ = nullptr;
  QLineEdit* overlap_ = nullptr;
  QLabel* description_ = nullptr;
  QPushButton* runButton_ = nullptr;
  DictionarySlot* result_ = nullptr;
  std::optional<QString> modelId_;
  int maxChunkSize_ = 500;
  int overlapSize_ = 0;
  bool running_ = false;
  std::optional<QString> resultText_;
  std::optional<AnalysisChunkSplitResult> response_;
  QList<SupportedLanguage> languages_;
};

}  // namespace features::plugin_manager::analysis

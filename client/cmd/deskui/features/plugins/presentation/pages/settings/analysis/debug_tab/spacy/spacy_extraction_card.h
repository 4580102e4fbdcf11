#pragma once

// The spaCy extraction card: entities (Tokenize with entities and keywords), the dependency parse
// and rule-based relations on one text, one task at a time or all three in a row, with counts,
// chips, the first sentences and triples and the fingerprint and model profile of the assets used.

#include <QPlainTextEdit>
#include <optional>

#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_records.h"
#include "features/plugins/domain/analysis/analysis_dependency_models.h"
#include "features/plugins/domain/analysis/analysis_tokenize_models.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace features::plugin_manager::analysis {

class DictionarySlot;

// The text copied by the result's copy button: the three answers' JSON under their names.
[[nodiscard]] QString spacyCopyText(const std::optional<AnalysisTokenizeResult>& tokenize,
                                    const std::optional<AnalysisParseDependenciesResult>& parse,
                                    const std::optional<AnalysisExtractRelationsResult>& relations);

class SpacyExtractionCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  enum class Task { entities, dependencies, relations, all };
  explicit SpacyExtractionCard(QWidget* parent = nullptr);
  [[nodiscard]] QPlainTextEdit* input() const { return input_; }
  [[nodiscard]] const std::optional<QString>& errorText() const { return errorText_; }
  void runTask(Task task);
  void clearAll();

 protected:
  void updateView() override;

 private:
  QCoro::Task<> runTaskBody(Task task);
  void showResult();
  void setRunning(bool running);

  QPlainTextEdit* input_ = nullptr;
  QLineEdit* allowlist_ = nullptr;
  QComboBox* language_ = nullptr;
  QLabel* confidenceValue_ = nullptr;
  QLabel* error_ = nullptr;
  QList<QPushButton*> buttons_;
  DictionarySlot* result_ = nullptr;
  std::optional<QString> modelId_;
  double minConfidence_ = 0;
  bool includeDependencies_ = true;
  bool running_ = false;
  std::optional<AnalysisTokenizeResult> tokenize_;
  std::optional<AnalysisParseDependenciesResult> parse_;
  std::optional<AnalysisExtractRelationsResult> relations_;
  std::optional<QString> errorText_;
  QList<SupportedLanguage> languages_;
};

}  // namespace features::plugin_manager::analysis

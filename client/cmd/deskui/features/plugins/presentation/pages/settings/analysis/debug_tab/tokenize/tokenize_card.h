#pragma once

// The tokenize card of the debug console: a text, the language mode, length limits, a spaCy model
// and the analyses wanted, one Tokenize call, and the result panel with its summary and the full
// result page. One run at a time; a clear or an edit does not stop a run.

#include <QPlainTextEdit>
#include <functional>
#include <optional>

#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_utils.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/providers/debug_providers.h"
#include "features/plugins/domain/analysis/analysis_tokenize_models.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace features::plugin_manager::analysis {

class DictionarySlot;

// The language mode's request language: none for "auto" and "auto_segment".
[[nodiscard]] std::optional<QString> tokenizeLanguageOf(const QString& mode);

class TokenizeResultPanel final : public QWidget {
  Q_OBJECT

 public:
  TokenizeResultPanel(const QString& report, const std::optional<AnalysisTokenizeResult>& response,
                      std::function<QString()> inputText, const TokenizeReportFlags& flags, std::function<void()> onCopy,
                      QWidget* parent = nullptr);
};

// The summary of one response: statistic chips, keywords, entities and a preview of 100 tokens.
[[nodiscard]] QWidget* tokenizeResultSummary(QWidget* context, const AnalysisTokenizeResult& response,
                                             const TokenizeReportFlags& flags);
// The full page: overview, tokens (20 a page), entities, keywords and the raw output.
[[nodiscard]] QWidget* tokenizeResultPage(QWidget* context, const AnalysisTokenizeResult& response,
                                          const QString& inputText);

class TokenizeCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TokenizeCard(std::function<void(const QString&)> onTextChanged, QWidget* parent = nullptr);
  [[nodiscard]] QPlainTextEdit* input() const { return input_; }
  [[nodiscard]] const std::optional<QString>& report() const { return report_; }
  [[nodiscard]] bool busy() const { return busy_; }
  void run();
  void clear();
  void copyReport();

 protected:
  void updateView() override;

 private:
  void showResult();
  QCoro::Task<> runTask(TokenizeDebugOptions options, TokenizeReportFlags flags);

  std::function<void(const QString&)> onTextChanged_;
  QPlainTextEdit* input_ = nullptr;
  QComboBox* languageMode_ = nullptr;
  QLineEdit* minLength_ = nullptr;
  QLineEdit* maxLength_ = nullptr;
  QCheckBox* enforce_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QList<QPushButton*> chips_;
  DictionarySlot* result_ = nullptr;
  std::optional<QString> modelId_;
  bool busy_ = false;
  bool includePos_ = true;
  bool includeStopwords_ = true;
  bool tokenizeFeature_ = true;
  bool keywordsFeature_ = false;
  bool entitiesFeature_ = false;
  bool languageFeature_ = false;
  std::optional<QString> report_;
  std::optional<AnalysisTokenizeResult> response_;
  TokenizeReportFlags shownFlags_;
  QList<SupportedLanguage> languages_;
};

}  // namespace features::plugin_manager::analysis

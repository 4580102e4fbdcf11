#pragma once

// Type, paste or load a text and see its statistics beside it, updated as it changes. The analysis
// runs off the Qt thread; an edit made while one runs starts another once it ends, so the panel
// never stays behind the text.

#include "features/tools/document/presentation/widgets/document_tool_page.h"
#include "features/tools/document/services/document_stats_service.h"

#include <QList>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QGridLayout;
class QProgressBar;

namespace core::widgets {
class WrapLayout;
template <class Row>
class KeyedRowList;
}

namespace features::document_tools {

class DocumentStatsWordChip;

class DocumentStatsPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit DocumentStatsPage(QWidget* parent = nullptr);
  ~DocumentStatsPage() override;

  [[nodiscard]] const std::optional<DocumentStats>& stats() const { return stats_; }
  [[nodiscard]] const std::optional<QList<WordFrequency>>& words() const { return words_; }
  [[nodiscard]] bool isAnalyzing() const { return analyzing_; }
  [[nodiscard]] QPlainTextEdit* input() const { return input_; }

  void loadFile();
  void clear();
  void copyStats();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupInputPanel(QWidget* panel);
  void setupStatsPanel(QWidget* panel);
  void onTextChanged();
  void analyzeText();
  // The builders of the statistics sections.
  void buildCards(QWidget* parent);
  void buildDistribution(QWidget* parent);
  void buildReadingCard(QWidget* parent);
  void renderInsights();

  std::optional<QString> filePath_;
  std::optional<DocumentStats> stats_;
  std::optional<QList<WordFrequency>> words_;
  bool analyzing_ = false;
  bool changedWhileAnalyzing_ = false;
  std::uint64_t textVersion_ = 0;
  // Raised by each pick of a file and by clear(): a file read that a newer one overtook is dropped.
  std::uint64_t filePick_ = 0;

  QToolButton* openFile_ = nullptr;
  QToolButton* copy_ = nullptr;
  QLabel* inputTitle_ = nullptr;
  QLabel* fileName_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QStackedWidget* statsStack_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QLabel* basicTitle_ = nullptr;
  QLabel* distributionTitle_ = nullptr;
  QLabel* readingTitle_ = nullptr;
  QLabel* wordsTitle_ = nullptr;
  QWidget* wordsSection_ = nullptr;
  QWidget* wordChips_ = nullptr;
  core::widgets::WrapLayout* wordFlow_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<DocumentStatsWordChip>> wordChipRows_;
  QGridLayout* cardGrid_ = nullptr;
  struct Card {
    QWidget* box;
    QLabel* label;
    QLabel* value;
  };
  QList<Card> cards_;
  struct DistributionRow {
    QWidget* box;
    QLabel* label;
    QProgressBar* bar;
    QLabel* value;
  };
  QList<DistributionRow> distribution_;
  QWidget* distributionRows_ = nullptr;
  QLabel* readingLabel_ = nullptr;
  QLabel* readingValue_ = nullptr;
  QLabel* longestLabel_ = nullptr;
  QLabel* longestValue_ = nullptr;
  QLabel* averageLabel_ = nullptr;
  QLabel* averageValue_ = nullptr;
  int gridColumns_ = 0;
};

}  // namespace features::document_tools

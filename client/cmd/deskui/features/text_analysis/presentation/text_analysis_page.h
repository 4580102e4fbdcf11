#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace core::widgets {
class LazyTabView;
}

namespace features::text_analysis {

enum class TextAnalysisInitialTab { resources, classifier };

// "TextAnalysisInitialTab." and the member's name.
[[nodiscard]] QString textAnalysisInitialTabName(TextAnalysisInitialTab tab);

// The text analysis workspace: the language resources, the classifier (given the review to open)
// and the LAN asset sync, opened on its resources or its classifier tab. Its first two tabs and the
// dictionary outcome messages come from textAnalysisParts().
class TextAnalysisPage final : public QWidget {
  Q_OBJECT

 public:
  explicit TextAnalysisPage(TextAnalysisInitialTab initialTab = TextAnalysisInitialTab::resources,
                            std::optional<QString> reviewId = std::nullopt, QWidget* parent = nullptr);

  [[nodiscard]] TextAnalysisInitialTab initialTab() const { return initialTab_; }
  [[nodiscard]] const std::optional<QString>& reviewId() const { return reviewId_; }
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }

 private:
  TextAnalysisInitialTab initialTab_;
  std::optional<QString> reviewId_;
  core::widgets::LazyTabView* tabs_ = nullptr;
};

}  // namespace features::text_analysis

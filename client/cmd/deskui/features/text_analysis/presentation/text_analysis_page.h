#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace core::widgets {
class LazyTabView;
}

namespace features::text_analysis {

struct TextAnalysisParts;

enum class TextAnalysisInitialTab { resources, classifier };

// "TextAnalysisInitialTab." and the member's name.
[[nodiscard]] QString textAnalysisInitialTabName(TextAnalysisInitialTab tab);

// The text analysis workspace: the language resources, the classifier (given the review to open)
// and the LAN asset sync, opened on its resources or its classifier tab. Its first two tabs, the
// dictionary outcome messages and the asset sync tab's LAN pieces come from the parts it is made
// with (text_analysis_page_factory.h); without them, placeholders and no LAN pieces.
class TextAnalysisPage final : public QWidget {
  Q_OBJECT

 public:
  explicit TextAnalysisPage(TextAnalysisInitialTab initialTab = TextAnalysisInitialTab::resources,
                            std::optional<QString> reviewId = std::nullopt, QWidget* parent = nullptr);
  TextAnalysisPage(const TextAnalysisParts& parts, TextAnalysisInitialTab initialTab, std::optional<QString> reviewId,
                   QWidget* parent = nullptr);

  [[nodiscard]] TextAnalysisInitialTab initialTab() const { return initialTab_; }
  [[nodiscard]] const std::optional<QString>& reviewId() const { return reviewId_; }
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }

 private:
  TextAnalysisInitialTab initialTab_;
  std::optional<QString> reviewId_;
  core::widgets::LazyTabView* tabs_ = nullptr;
};

}  // namespace features::text_analysis

#pragma once

#include <QWidget>

namespace features::text_analysis {

enum class TextAnalysisInitialTab { resources, classifier };

// The text analysis workspace, opened on its resources or its classifier tab.
class TextAnalysisPage final : public QWidget {
  Q_OBJECT

 public:
  explicit TextAnalysisPage(TextAnalysisInitialTab initialTab = TextAnalysisInitialTab::resources,
                            QWidget* parent = nullptr);

  [[nodiscard]] TextAnalysisInitialTab initialTab() const { return initialTab_; }

 private:
  TextAnalysisInitialTab initialTab_;
};

}  // namespace features::text_analysis

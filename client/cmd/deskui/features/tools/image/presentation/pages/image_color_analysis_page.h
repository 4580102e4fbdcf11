#pragma once

// The colour make-up of one picture: its dominant colours with their shares, brightness,
// saturation, colourfulness, hue and tone, and the warm / cool / neutral split. The analysis runs
// locally; a load number keeps the outcome of an earlier image or count from showing for a later one.

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/services/analysis/image_color_analysis_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace features::image_tools {

class ColorAnalysisResultPanel;

// "#" and two lower-case hex digits per channel.
[[nodiscard]] QString colorAnalysisHex(const QColor& color);
// The share as a percentage with one decimal and "%".
[[nodiscard]] QString colorAnalysisPercent(double ratio);
// The colour bar's weight of a share: its percentage rounded to a whole number.
[[nodiscard]] int colorAnalysisWeight(double ratio);
// (height or 760 when unbounded) × 0.46, clamped to 308..494.
[[nodiscard]] double colorAnalysisCompactPreviewHeight(std::optional<double> maxHeight);

class ImageColorAnalysisPage final : public ImageToolPageBase {
  Q_OBJECT

 public:
  explicit ImageColorAnalysisPage(QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& imagePath() const { return imagePath_; }
  [[nodiscard]] const QList<ColorInfo>& colors() const { return colors_; }
  [[nodiscard]] const std::optional<ColorStats>& stats() const { return stats_; }
  [[nodiscard]] bool isAnalyzing() const { return isAnalyzing_; }
  [[nodiscard]] int colorCount() const { return colorCount_; }

  void selectFile();
  QCoro::Task<> loadImage(QString path);
  QCoro::Task<> analyzeColors();
  void setColorCount(int count);
  void clearImage();
  // Puts the colour's hex code on the clipboard and says so.
  void copyColor(const QColor& color);
  // A tone or hue name of the analysis as shown (names not in the tables unchanged).
  [[nodiscard]] QString translateTone(const QString& tone) const;
  [[nodiscard]] QString translateHue(const QString& hue) const;

  [[nodiscard]] ColorAnalysisResultPanel* resultPanel() const { return panel_; }

 protected:
  QWidget* build() override;
  void refresh() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<QString> imagePath_;
  QList<ColorInfo> colors_;
  std::optional<ColorStats> stats_;
  bool isAnalyzing_ = false;
  bool isDragging_ = false;
  int colorCount_ = 8;
  quint64 run_ = 0;

  QToolButton* clear_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QFrame* emptyCard_ = nullptr;
  QLabel* analyzing_ = nullptr;
  ColorAnalysisResultPanel* panel_ = nullptr;
};

}  // namespace features::image_tools

#pragma once

// The result view of the colour analysis page: the image over a checkerboard with its name and the
// change button, the colour-count choice, and the dominant colours, statistics and distribution.

#include "features/tools/image/services/analysis/image_color_analysis_service.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::image_tools {

class FittedImageView;
class ImageColorAnalysisPage;

// The colour bar: one segment per colour, its width in proportion to the colour's weight.
class ColorShareBar final : public QWidget {
 public:
  explicit ColorShareBar(QWidget* parent = nullptr);
  void setColors(const QList<ColorInfo>& colors);
  [[nodiscard]] QSize sizeHint() const override { return {320, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<ColorInfo> colors_;
};

// A distribution bar: a track and the share of it from the left in the bar's colour at 70 %.
class ColorDistributionTrack final : public QWidget {
 public:
  explicit ColorDistributionTrack(QWidget* parent = nullptr);
  void setShare(double ratio, const QColor& color);
  [[nodiscard]] double share() const { return ratio_; }
  [[nodiscard]] QSize sizeHint() const override { return {240, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double ratio_ = 0;
  QColor color_;
};

class ColorAnalysisResultPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit ColorAnalysisResultPanel(ImageColorAnalysisPage& page, QWidget* parent = nullptr);
  ~ColorAnalysisResultPanel() override;
  // Chips are keyed by their hex code: a colour that stays keeps its chip (and the focus on it).
  void setResult(const QString& imagePath, const QList<ColorInfo>& colors, const std::optional<ColorStats>& stats,
            int colorCount);

  [[nodiscard]] QList<QPushButton*> colorChips() const;
  [[nodiscard]] QStringList statValues() const;
  [[nodiscard]] QStringList distributionValues() const;
  [[nodiscard]] QComboBox* countChoice() const { return count_; }

 private:
  QWidget* section(const QString& title, const QString& icon, QWidget* body);

  ImageColorAnalysisPage& page_;
  FittedImageView* image_ = nullptr;
  QLabel* name_ = nullptr;
  QComboBox* count_ = nullptr;
  QLabel* noColors_ = nullptr;
  ColorShareBar* bar_ = nullptr;
  QWidget* chipHost_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QPushButton>> chips_;
  QWidget* statsSection_ = nullptr;
  QWidget* distributionSection_ = nullptr;
  QList<QLabel*> statValues_;
  QList<QLabel*> distributionValues_;
  QList<ColorDistributionTrack*> tracks_;
};

}  // namespace features::image_tools

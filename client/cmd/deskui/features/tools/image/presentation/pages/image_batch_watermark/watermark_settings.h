#pragma once

// The watermark settings of the two watermark pages: one panel in two variants (the batch page's
// and the single page's differ in sections and in how the sliders step), and the nine-button
// position selector. Stateless: every control shows the page's value and reports changes.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace features::image_tools {

struct WatermarkPanelValues final {
  QString watermarkType = QStringLiteral("text");  // "text" or "image"
  QString text;
  double fontSize = 24;
  QColor textColor = Qt::white;
  double opacity = 0.7;
  bool shadow = true;
  std::optional<QString> watermarkPath;
  double scale = 0.2;
  QString position = QStringLiteral("bottom_right");
  int marginX = 20;
  int marginY = 20;
  QString outputDirMode = QStringLiteral("same");
  QString customOutputDir;
  QString suffix = QStringLiteral("_watermarked");
};

struct WatermarkPanelCallbacks final {
  std::function<void(const QString&)> onWatermarkTypeChanged;
  std::function<void(const QString&)> onTextChanged;
  std::function<void(double)> onFontSizeChanged;
  std::function<void(const QColor&)> onTextColorChanged;
  std::function<void(double)> onOpacityChanged;
  std::function<void(bool)> onShadowChanged;
  std::function<void()> onSelectWatermarkImage;
  std::function<void(double)> onScaleChanged;
  std::function<void(const QString&)> onPositionChanged;
  std::function<void(int)> onMarginXChanged;
  std::function<void(int)> onMarginYChanged;
  std::function<void(const QString&)> onOutputDirModeChanged;
  std::function<void()> onSelectOutputDir;
  std::function<void(const QString&)> onSuffixChanged;
};

enum class WatermarkPanelVariant { batch, single };

// The margin a field's text stands for: its decimal value, or 20 when it does not parse.
[[nodiscard]] int watermarkMarginFromText(const QString& text);

// A 16:9 box of three rows of three position buttons (never "tile"); a tap reports the key,
// also the selected one's.
class WatermarkPositionSelector final : public QWidget {
  Q_OBJECT

 public:
  WatermarkPositionSelector(const QString& position, std::function<void(const QString&)> onPositionChanged,
                            QWidget* parent = nullptr);
  [[nodiscard]] static const QStringList& keys();
  [[nodiscard]] QString selected() const { return position_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return width * 9 / 16; }

 private:
  QString position_;
};

// The settings panel of the variant over the values.
[[nodiscard]] QWidget* buildWatermarkSettingsPanel(const QWidget* context, WatermarkPanelVariant variant,
                                                   const WatermarkPanelValues& values,
                                                   const WatermarkPanelCallbacks& callbacks);

// The colour the services take: alpha = round(opacity × 255), each channel = round(fraction × 255),
// the colour's own alpha ignored.
[[nodiscard]] quint32 watermarkColorArgb(const QColor& color, double opacity);

}  // namespace features::image_tools

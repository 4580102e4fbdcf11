#pragma once

// The effects tool: one image through colour adjustments, a filter, blur and sharpening and a
// border, shown in the live preview (an approximation on a preview-sized copy) and saved through
// the effect service's full chain.

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_effects/effects_actions.h"
#include "features/tools/image/presentation/pages/image_effects/effects_preview.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>

#include <cstdint>

class QLabel;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace features::image_tools {

class ColorPickerTile;
class ControlledSettingTextField;
class SelectSettingTileBase;
class SliderSettingTile;
class SwitchSettingTile;

// A settings row of the effects tabs: the label, a value badge (emphasised away from the middle
// of the range) and a continuous slider.
class EffectsSlider final : public QWidget {
  Q_OBJECT

 public:
  EffectsSlider(const QString& label, double value, double min, double max, int decimals,
                std::function<void(double)> onChanged, QWidget* parent = nullptr);
  void setValue(double value);
  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] QString badgeText() const;
  [[nodiscard]] bool isEmphasised() const;
  [[nodiscard]] QSlider* slider() const { return slider_; }

 private:
  void refresh();
  double value_;
  double min_;
  double max_;
  int decimals_;
  std::function<void(double)> onChanged_;
  QLabel* badge_ = nullptr;
  QSlider* slider_ = nullptr;
  bool syncing_ = false;
};

class ImageEffectsPage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageEffectsPage(int initialTab = 0, QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& selectedPath() const { return selectedPath_; }
  [[nodiscard]] const EffectsPageSettings& settings() const { return settings_; }
  [[nodiscard]] int currentTab() const { return tab_; }
  [[nodiscard]] bool isProcessing() const { return isProcessing_; }
  [[nodiscard]] const QString& outputDir() const { return outputDir_; }
  [[nodiscard]] EffectsPreviewStage* stage() const { return stage_; }

  QCoro::Task<> selectFile();
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  void selectImage(const QString& name, const QString& path);
  void clearSelectedFile();
  void setShowOriginal(bool on);
  void selectOutputDir();
  void resetAll();
  QCoro::Task<> saveImage();

  // The controls' setters (each a state change; the preview follows).
  void change(const std::function<void(EffectsPageSettings&)>& edit, bool structural = false);
  void applyPreset(const QString& preset);
  void setSuffixText(const QString& text);
  void setTab(int index);

  // "高斯模糊：…" for the blur type; empty for another.
  [[nodiscard]] QString blurTypeDescription() const;

 protected:
  ImageToolLayout* buildFrame() override;
  void afterBuild() override;

 private:
  QWidget* buildDropZone();
  // Writes the settings into every control in place.
  void refreshControls();
  QWidget* buildEditorBody();
  QWidget* buildSettingsArea();
  QWidget* buildColorAdjustTab();
  QWidget* buildFiltersTab();
  QWidget* buildBlurSharpenTab();
  QWidget* buildBorderTab();
  QWidget* buildOutputSettings();
  QWidget* tabPage(QList<QWidget*> rows);

  std::optional<QString> selectedPath_;
  // Raised by each pick, drop and clear: a drop still being resolved does not replace a newer choice.
  std::uint64_t choice_ = 0;
  std::optional<QString> selectedName_;
  EffectsPageSettings settings_;
  int tab_ = 0;
  bool showOriginal_ = false;
  QString outputDir_;
  QString suffixText_ = QStringLiteral("_effect");
  bool isProcessing_ = false;
  QImage copy_;
  bool copyFailed_ = false;
  QString copyOf_;

  QPointer<QStackedWidget> content_;
  QPointer<ActionBottomBar> bar_;
  QPointer<QToolButton> reset_;
  QPointer<QLabel> name_;
  QPointer<EffectsPreviewStage> stage_;
  QPointer<QTabWidget> tabs_;
  QList<QPair<double EffectsPageSettings::*, QPointer<EffectsSlider>>> sliders_;
  QList<std::function<void()>> looks_;
  QPointer<SliderSettingTile> intensity_;
  QPointer<SliderSettingTile> blurAmount_;
  QPointer<SelectSettingTileBase> blurType_;
  QPointer<QLabel> blurDescription_;
  QPointer<SliderSettingTile> sharpen_;
  QPointer<QLabel> sharpenNote_;
  QPointer<SwitchSettingTile> borderEnabled_;
  QPointer<QWidget> borderRows_;
  QPointer<SliderSettingTile> borderWidth_;
  QPointer<ColorPickerTile> borderColor_;
  QPointer<SliderSettingTile> borderRadius_;
  QList<QPointer<OutputFolderButton>> folders_;
  QList<QPointer<ControlledSettingTextField>> suffixes_;
};

}  // namespace features::image_tools

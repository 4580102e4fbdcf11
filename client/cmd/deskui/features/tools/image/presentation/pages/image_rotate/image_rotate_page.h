#pragma once

// The rotate and flip tool: one image turned by quarter turns and mirrored, shown live exactly as
// it will be saved (rotation first, then the left-right, then the top-bottom mirror).

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QTransform>

#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace features::image_tools {

class ImageToolPicture;
class SliderSettingTile;

class ImageRotatePage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageRotatePage(QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& selectedPath() const { return selectedPath_; }
  [[nodiscard]] bool hasPreview() const { return !previewImage_.isNull(); }
  [[nodiscard]] int rotation() const { return rotation_; }
  [[nodiscard]] bool flipHorizontal() const { return flipHorizontal_; }
  [[nodiscard]] bool flipVertical() const { return flipVertical_; }
  [[nodiscard]] bool isProcessing() const { return isProcessing_; }
  [[nodiscard]] int quality() const { return quality_; }
  [[nodiscard]] bool hasChanges() const { return rotation_ != 0 || flipHorizontal_ || flipVertical_; }
  // The output's size: the original's, swapped at 90° and 270°.
  [[nodiscard]] QSize outputSize() const;

  QCoro::Task<> selectFile();
  QCoro::Task<> loadImage(QString path);
  void resetTransform();
  void rotate(int delta);
  void setRotation(int degrees);
  void toggleFlipHorizontal();
  void toggleFlipVertical();
  void setQuality(double quality);
  void setOutputDirMode(const QString& mode);
  void selectOutputDir();
  void cancel();
  QCoro::Task<> applyTransform();

  // Rotation clockwise, then the mirrors, about the picture's centre.
  [[nodiscard]] static QTransform transformMatrix(int rotation, bool flipHorizontal, bool flipVertical);
  // "旋转90° + 水平翻转"; empty without a change.
  [[nodiscard]] QString transformDescription() const;

 protected:
  ImageToolLayout* buildFrame() override;
  void afterBuild() override;

 private:
  QWidget* buildDropZone();
  QWidget* buildEditor();
  QWidget* buildSettingsPanel();
  // Writes the state into the rows in place.
  void refreshTransform();

  std::optional<QString> selectedPath_;
  std::optional<QString> fileName_;
  int originalWidth_ = 0;
  int originalHeight_ = 0;
  QImage previewImage_;
  int rotation_ = 0;
  bool flipHorizontal_ = false;
  bool flipVertical_ = false;
  QString outputDirMode_ = QStringLiteral("same");
  QString customOutputDir_;
  int quality_ = 90;
  bool isProcessing_ = false;
  int loadRun_ = 0;

  QPointer<QStackedWidget> content_;
  QPointer<ActionBottomBar> bar_;
  QPointer<QToolButton> reset_;
  QPointer<QLabel> description_;
  QPointer<ImageToolPicture> picture_;
  QPointer<QWidget> quickRow_;
  QPointer<SliderSettingTile> qualityTile_;
  QPointer<OutputLocationSetting> output_;
  QList<QLabel*> originalValues_;
  QList<QLabel*> outputValues_;
  // Buttons whose look follows a value: each with the step that restyles it.
  QList<std::function<void()>> looks_;
};

}  // namespace features::image_tools

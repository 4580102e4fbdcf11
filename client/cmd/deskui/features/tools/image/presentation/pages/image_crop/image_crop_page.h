#pragma once

// The crop tool: one image, a crop window dragged over it (optionally at a locked aspect ratio),
// quality and output place; the crop itself is the crop service's.

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRectF>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace features::image_tools {

class CropEditingArea;
class SliderSettingTile;

class ImageCropPage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageCropPage(QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& selectedPath() const { return selectedPath_; }
  [[nodiscard]] const QRectF& cropRect() const { return cropRect_; }
  [[nodiscard]] const QString& aspectRatioKey() const { return aspectRatioKey_; }
  [[nodiscard]] std::optional<double> aspectRatio() const { return aspectRatio_; }
  [[nodiscard]] bool isProcessing() const { return isProcessing_; }
  [[nodiscard]] bool hasPreview() const { return !previewImage_.isNull(); }
  [[nodiscard]] QSize originalSize() const { return {originalWidth_, originalHeight_}; }

  QCoro::Task<> selectFile();
  QCoro::Task<> loadImage(QString path);
  void resetCrop();
  void setAspectRatio(const QString& key);
  void setCropRect(const QRectF& rect);
  void setQuality(double quality);
  void setOutputDirMode(const QString& mode);
  void selectOutputDir();
  void cancel();
  QCoro::Task<> applyCrop();

  // The ratio of a preset key; none for "free" and unknown keys.
  [[nodiscard]] static std::optional<double> presetRatio(const QString& key);
  // "2400 × 2400" and "(800, 300)" of a normalised rectangle on a width × height image.
  [[nodiscard]] static QString cropSizeText(const QRectF& rect, int width, int height);
  [[nodiscard]] static QString cropPositionText(const QRectF& rect, int width, int height);

 protected:
  ImageToolLayout* buildFrame() override;
  void afterBuild() override;

 private:
  QWidget* buildDropZone();
  QWidget* buildSettingsPanel();
  // Writes the state into the rows in place.
  void refreshCropFigures();

  std::optional<QString> selectedPath_;
  std::optional<QString> fileName_;
  int originalWidth_ = 0;
  int originalHeight_ = 0;
  QImage previewImage_;
  QRectF cropRect_{QPointF(0.1, 0.1), QPointF(0.9, 0.9)};
  QString aspectRatioKey_ = QStringLiteral("free");
  std::optional<double> aspectRatio_;
  QString outputDirMode_ = QStringLiteral("same");
  QString customOutputDir_;
  int quality_ = 90;
  bool isProcessing_ = false;
  int loadRun_ = 0;

  QPointer<QStackedWidget> content_;
  QPointer<ActionBottomBar> bar_;
  QPointer<QToolButton> reset_;
  QPointer<OutputLocationSetting> output_;
  QList<QLabel*> originalValues_;
  QList<QPair<QString, QPointer<QPushButton>>> ratioChips_;
  QPointer<CropEditingArea> area_;
  QPointer<QLabel> cropSize_;
  QPointer<QLabel> cropPosition_;
  QPointer<SliderSettingTile> qualityTile_;
};

}  // namespace features::image_tools

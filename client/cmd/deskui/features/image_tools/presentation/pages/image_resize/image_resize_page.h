#pragma once

// The resize tool: one image in, a target size in pixels, by percentage or by a preset, the
// aspect handling, quality, an optional file-size range and the output place; the resize itself
// is the resize service's.

#include "features/image_tools/presentation/pages/common/image_tool_page_kit.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class QToolButton;

namespace features::image_tools {

class ControlledSettingTextField;
class SliderSettingTile;

class ImageResizePage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  struct State {
    std::optional<QString> selectedPath;
    std::optional<QString> selectedName;
    int originalWidth = 0;
    int originalHeight = 0;
    int targetWidth = 800;
    int targetHeight = 600;
    bool lockAspectRatio = false;
    QString resizeMode = QStringLiteral("fit");
    int quality = 90;
    bool limitFileSize = false;
    QString sizeUnit = QStringLiteral("px");
    double scalePercent = 100;
    QString outputLocation = QStringLiteral("same");
    QString outputDir;
    QString fileSuffix = QStringLiteral("_resized");
    bool isProcessing = false;
    // The texts of the fields, kept across rebuilds.
    QString widthText = QStringLiteral("800");
    QString heightText = QStringLiteral("600");
    QString suffixText = QStringLiteral("_resized");
    QString minimumKiBText;
    QString maximumKiBText;
  };

  explicit ImageResizePage(QWidget* parent = nullptr);

  [[nodiscard]] const State& state() const { return state_; }
  [[nodiscard]] const QImage& previewImage() const { return preview_; }

  QCoro::Task<> selectFile();
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  QCoro::Task<> loadImageFile(QString path, QString name);
  void selectOutputDir();
  QCoro::Task<> applyResize();

  void handleWidthChanged(const QString& text);
  void handleHeightChanged(const QString& text);
  void toggleAspectRatioLock();
  void setScalePercent(double percent);
  void applySizePreset(const QString& presetId);
  void setSizeUnit(const QString& unit);
  void setLimitFileSize(bool on);
  void setOutputLocation(const QString& location);
  void setFileSizeTexts(const QString& minimumKiB, const QString& maximumKiB);
  void setFileSuffix(const QString& suffix);
  void setResizeMode(const QString& mode);
  void setQuality(double quality);
  // The close button of the file bar: back to the drop zone, every setting kept.
  void clearImage();

  // "50%": target width ÷ original width × 100 without decimals; "100%" without an original.
  [[nodiscard]] static QString scaleLabel(int targetWidth, int originalWidth);
  enum class ScaleTone { success, warning, neutral };
  [[nodiscard]] static ScaleTone scaleTone(int targetWidth, int originalWidth);

 protected:
  ImageToolLayout* buildFrame() override;
  void afterBuild() override;

 private:
  QWidget* buildContent();
  QWidget* buildPreviewArea();
  QWidget* buildFileInfoBar();
  QWidget* buildSettingsPanel();
  QWidget* buildTargetSizeRows();
  void syncSizeControllers();
  void setControllerText(ControlledSettingTextField* field, QString& stored, const QString& text);
  void refreshLive();

  State state_;
  QImage preview_;
  bool previewFailed_ = false;
  int loadRun_ = 0;
  QPointer<ControlledSettingTextField> widthField_;
  QPointer<ControlledSettingTextField> heightField_;
  QPointer<SliderSettingTile> percentTile_;
  QPointer<SliderSettingTile> qualityTile_;
  QPointer<QLabel> badge_;
  QPointer<QLabel> pillSize_;
  QPointer<QLabel> pillScale_;
  QPointer<QToolButton> lock_;
  QList<QPair<QString, QPointer<QPushButton>>> presetChips_;
};

}  // namespace features::image_tools

#pragma once

// The resize tool: one image in, a target size in pixels, by percentage or by a preset, the
// aspect handling, quality, an optional file-size range and the output place; the resize itself
// is the resize service's. The frame is built once: every change is written into its rows.

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QStringList>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace features::image_tools {

class ControlledSettingTextField;
class SelectSettingTileBase;
class SliderSettingTile;
class SwitchSettingTile;

class ImageResizePage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  // Why a loaded file cannot be resized; none when it can.
  enum class ImageProblem { none, unreadable, tooLarge };

  struct State {
    std::optional<QString> selectedPath;
    std::optional<QString> selectedName;
    // The picture's own size from its header; 0 × 0 when it could not be read.
    int originalWidth = 0;
    int originalHeight = 0;
    ImageProblem problem = ImageProblem::none;
    QString problemText;  // the plain cause, in the page's language
    bool animated = false;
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
    // The texts of the fields.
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

  // The size the run writes for the loaded picture: the target fitted, filled or stretched as the
  // mode says (the target itself while the picture's size is unknown).
  [[nodiscard]] QSize outputSize() const;

  // "50%": written width ÷ original width × 100 without decimals; "100%" without an original.
  // The pill gives it the width of outputSize(), so that it is the scale of the size beside it.
  [[nodiscard]] static QString scaleLabel(int writtenWidth, int originalWidth);
  enum class ScaleTone { success, warning, neutral };
  [[nodiscard]] static ScaleTone scaleTone(int writtenWidth, int originalWidth);

 protected:
  ImageToolLayout* buildFrame() override;
  void afterBuild() override;

 private:
  QWidget* buildDropZone();
  QWidget* buildPreviewArea();
  QWidget* buildFileInfoBar();
  QWidget* buildSettingsPanel();
  QWidget* buildTargetSizeRows();
  void syncSizeControllers();
  // A change of the target size the user made (typed, slid, picked, locked): a picture whose load
  // was under way meanwhile keeps it.
  void userSetSize(bool byPercent);
  void setControllerText(ControlledSettingTextField* field, QString& stored, const QString& text);
  // Writes the state into every row: texts, values, what shows and what is enabled.
  void refreshLive();
  void arrangePresets(int columns);

  State state_;
  QImage preview_;
  int loadRun_ = 0;
  int sizeEdits_ = 0;
  bool sizeSetByPercent_ = false;
  QPointer<QStackedWidget> content_;
  QPointer<ActionBottomBar> bar_;
  QPointer<QLabel> fileName_;
  QPointer<QLabel> originalSize_;
  QPointer<QLabel> frameNote_;
  QPointer<ImageToolPicture> picture_;
  QPointer<QWidget> pixelRows_;
  QPointer<ControlledSettingTextField> widthField_;
  QPointer<ControlledSettingTextField> heightField_;
  QPointer<SliderSettingTile> percentTile_;
  QPointer<SliderSettingTile> qualityTile_;
  QPointer<SelectSettingTileBase> unitTile_;
  QPointer<SelectSettingTileBase> modeTile_;
  QPointer<SwitchSettingTile> limitTile_;
  QPointer<QWidget> limitFields_;
  QPointer<OutputLocationSetting> output_;
  QPointer<QLabel> badge_;
  QPointer<QLabel> pillSize_;
  QPointer<QLabel> pillScale_;
  QPointer<QToolButton> lock_;
  QPointer<QGridLayout> presetGrid_;
  int presetColumns_ = 0;
  QList<QPair<QString, QPointer<QPushButton>>> presetChips_;
};

}  // namespace features::image_tools

#pragma once

// The single watermark tool: one image, a text or image watermark set up in the side panel and
// previewed over the picture, written as a new file by the watermark service.

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_settings.h"
#include "features/tools/image/presentation/pages/image_watermark/watermark_painter.h"
#include "features/tools/image/services/image_watermark_service.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPair>
#include <QPointer>

#include <exception>

namespace features::image_tools {



struct SingleWatermarkActions final {
  // "jpg", "jpeg", "png", "webp", "gif", "bmp".
  [[nodiscard]] static const QStringList& extensions();
  // (name, path) of the first usable image: a dropped file, or the first of a folder's own entries.
  [[nodiscard]] static std::optional<QPair<QString, QString>> resolveDroppedPathsNow(const QStringList& paths);
  [[nodiscard]] static std::optional<QPair<QString, QString>> firstImageInFolderNow(const QString& folder);
  [[nodiscard]] static std::optional<QString> pickWatermarkImage(const QString& title);
  [[nodiscard]] static TextWatermarkRequest textRequest(const QString& inputPath, const WatermarkPanelValues& values,
                                                        const std::optional<QString>& outputPath);
  [[nodiscard]] static ImageWatermarkRequest imageRequest(const QString& inputPath, const WatermarkPanelValues& values,
                                                          const std::optional<QString>& outputPath);
};

class ImageWatermarkPage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageWatermarkPage(const QString& watermarkType = QStringLiteral("text"), QWidget* parent = nullptr);

  [[nodiscard]] const WatermarkPanelValues& values() const { return values_; }
  [[nodiscard]] const std::optional<QString>& inputPath() const { return inputPath_; }
  [[nodiscard]] bool isProcessing() const { return isProcessing_; }
  [[nodiscard]] WatermarkPreview* preview() const { return preview_; }

  void loadImage(const QString& name, const QString& path);
  void clearImage();
  QCoro::Task<> selectFile();
  QCoro::Task<> selectFolder();
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  void selectWatermarkImage();
  void selectOutputDir();
  QCoro::Task<> applyWatermark();
  // A change of the settings panel (structural ones rebuild the panel).
  void edit(const std::function<void(WatermarkPanelValues&)>& change, bool structural);

 protected:
  ImageToolLayout* buildFrame() override;

 private:
  QWidget* buildContent();
  void loadPicture();
  void loadWatermark();
  // A picture that cannot be used (cut short, damaged, too large, gone) is named when it is chosen.
  void warnUnusable(const std::exception_ptr& problem);

  WatermarkPanelValues values_;
  bool textInitialized_ = false;
  std::optional<QString> inputPath_;
  std::optional<QString> inputName_;
  bool isProcessing_ = false;
  QImage picture_;
  QSize pictureSize_;
  bool pictureFailed_ = false;
  QString pictureOf_;
  QImage watermark_;
  QSize watermarkSize_;
  bool watermarkFailed_ = false;
  QString watermarkOf_;
  int pictureRun_ = 0;
  int watermarkRun_ = 0;
  QPointer<WatermarkPreview> preview_;
};

}  // namespace features::image_tools

#pragma once

// Puts a text, an image or a second video (picture in picture) on a video at an X and Y offset;
// the node agent writes "<name>_watermarked<ext>" beside the input.

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QSlider;

namespace features::video_tools {

class VideoWatermarkPage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  // initialType: "text", "image" or "video" (anything else counts as "text").
  explicit VideoWatermarkPage(const QString& initialType, QWidget* parent = nullptr);

  void pickVideo();
  QCoro::Task<bool> selectVideo(QString path);
  void pickImage();
  void pickPipVideo();
  void setImage(const QString& path);
  void setPipVideo(const QString& path);
  void setType(const QString& type);
  void setText(const QString& text);
  void setFontSize(double size);
  void setPosition(int x, int y);
  QCoro::Task<> process();

  [[nodiscard]] const QString& type() const { return type_; }
  [[nodiscard]] bool canProcess() const;
  [[nodiscard]] const QString& text() const { return text_; }

 protected:
  void render() override;
  void rebuild() override;

 private:
  QWidget* buildPreview();
  QWidget* buildSettings();
  QWidget* buildTypeSettings();
  void refreshPreview();
  void rebuildTypeSettings();
  // Drops the chosen image again, and names it, when it is cut short.
  QCoro::Task<> refuseCutImage(QString path);

  std::optional<QString> inputPath_;
  std::optional<VideoMetadata> metadata_;
  QString type_;
  QString text_ = QStringLiteral("© My Video");
  double fontSize_ = 24.0;
  std::optional<QString> imagePath_;
  std::optional<QString> pipPath_;
  int x_ = 20;
  int y_ = 20;
  QWidget* previewBox_ = nullptr;
  QVBoxLayout* typeColumn_ = nullptr;
  QList<QPushButton*> typeTabs_;
  QLabel* fontLabel_ = nullptr;
  QLabel* xLabel_ = nullptr;
  QLabel* yLabel_ = nullptr;
};

}  // namespace features::video_tools

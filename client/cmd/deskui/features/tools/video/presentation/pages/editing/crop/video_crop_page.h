#pragma once

// Cuts a rectangle out of every frame: a preset ratio or a custom size and offset, drawn over a
// schematic of the frame; the node agent writes "<name>_cropped<ext>". A rectangle that leaves the
// frame is refused here, with the reason, before anything is sent.

#include "features/tools/video/domain/video_crop_parameters.h"
#include "features/tools/video/presentation/pages/editing/video_page_base.h"

#include <QList>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace features::video_tools {

class VideoCropPage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit VideoCropPage(QWidget* parent = nullptr);

  void pickFile();
  QCoro::Task<bool> selectFile(QString path);
  void applyAspectRatio(const QString& key);
  // A custom entry as typed ("width", "height", "x" or "y"); false when it is refused.
  bool enterCustomValue(const QString& field, const QString& text);
  QCoro::Task<> process();

  [[nodiscard]] const VideoCropRect& rect() const { return crop_; }
  [[nodiscard]] const QString& ratioKey() const { return ratio_; }
  [[nodiscard]] bool rectFits() const;
  // Why the rectangle is refused; empty while it fits.
  [[nodiscard]] QString refusal() const;

 protected:
  void render() override;
  void rebuild() override;

 private:
  QWidget* buildPreview();
  QWidget* buildSettingsPanel();
  [[nodiscard]] QString previewResolution() const;

  std::optional<QString> inputPath_;
  std::optional<VideoMetadata> metadata_;
  int videoWidth_ = 0;
  int videoHeight_ = 0;
  VideoCropRect crop_{0, 0, 1920, 1080};
  QString ratio_ = QStringLiteral("original");
  QList<std::pair<QString, QPointer<QLineEdit>>> fields_;
  QLabel* outputText_ = nullptr;
  QLabel* refusalText_ = nullptr;
  // Made with the chosen video; a ratio or a typed value is set on them.
  QList<std::pair<QString, QPointer<QPushButton>>> ratioChips_;
  QPointer<QWidget> customSection_;
  QPointer<QWidget> previewBox_;
  QPointer<QLabel> previewText_;
};

}  // namespace features::video_tools

#pragma once

// The GIF tool: frames gathered by picker, folder or drop, ordered in a list, previewed with
// playback, and written as one animated GIF with the chosen delay, looping and size.

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_gif/gif_frame_sequence.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QLabel;
class QListWidget;
class QIcon;

namespace features::image_tools {

class ImageToolThumbnails;

class ImageGifPage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageGifPage(QWidget* parent = nullptr);

  [[nodiscard]] GifFrameSequence& sequence() { return sequence_; }
  [[nodiscard]] bool isGenerating() const { return generating_; }
  [[nodiscard]] const QString& outputFolder() const { return outputFolder_; }
  // "~40 KB" for two frames.
  [[nodiscard]] QString estimatedSizeText() const;

  QCoro::Task<> addImages();
  QCoro::Task<> addImagesFromFolder();
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  QCoro::Task<> addImageFiles(QStringList paths);
  void selectOutputDir();
  void setFileName(const QString& name) { fileName_ = name; }
  void setLoop(bool on);
  void setLoopCount(int count) { loopCount_ = count; }
  void setResize(bool on);
  QCoro::Task<> createGif();

 protected:
  ImageToolLayout* buildFrame() override;

 private:
  QWidget* buildMainContent();
  QWidget* buildSettingsPanel();
  void onSequenceChanged();
  // The 40 × 40 picture of a frame's row (a plain tile until its thumbnail is decoded).
  [[nodiscard]] QIcon frameIcon(const QString& path, bool current);
  void refreshLive();

  GifFrameSequence sequence_;
  ImageToolThumbnails* thumbnails_ = nullptr;
  bool loop_ = true;
  int loopCount_ = 0;
  bool resize_ = false;
  int targetWidth_ = 480;
  int targetHeight_ = 320;
  QString outputFolder_;
  QString fileName_;
  bool generating_ = false;
  qsizetype shownCount_ = -1;
  QPointer<ImageToolPicture> preview_;
  QPointer<QLabel> counter_;
  QPointer<QLabel> duration_;
  QPointer<QLabel> rate_;
  QPointer<QListWidget> list_;
  QString previewOf_;
  int markedFrame_ = -1;  // the row whose picture carries the current-frame border
};

}  // namespace features::image_tools

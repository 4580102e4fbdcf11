#pragma once

// The GIF tool: frames gathered by picker, folder or drop, ordered in a list, previewed with
// playback, and written as one animated GIF with the chosen delay, looping and size. The page is
// built once per structure (empty, or with frames); every later change is written into its
// widgets in place, and the frame list follows the sequence row by row.

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_gif/gif_frame_sequence.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class QLabel;
class QToolButton;

namespace features::image_tools {

class ActionBottomBar;
class GifFrameListModel;
class GifFrameListView;
class GifSettingsPanel;
class ImageToolThumbnails;

class ImageGifPage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageGifPage(QWidget* parent = nullptr);

  [[nodiscard]] GifFrameSequence& sequence() { return sequence_; }
  [[nodiscard]] const ImageToolThumbnails& thumbnails() const { return *thumbnails_; }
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
  ImageToolLayout* buildEmptyFrame();
  QWidget* buildMainContent();
  QWidget* buildHeader(QWidget* parent);
  QWidget* buildFrameListPane();
  QLayout* buildPlayback(QWidget* parent);
  QWidget* buildSettingsPanel();
  ActionBottomBar* buildBottomBar();
  void onSequenceChanged(const GifFramesChange& change);
  void setGenerating(bool on);
  // Texts, the bar, the play button, the preview and the list's current row from the state.
  void refreshLive();
  void syncCurrentRow();
  // The play or pause look; restyle: also when it shows the state already (a new theme).
  void showPlayButton(bool restyle);

  GifFrameSequence sequence_;
  ImageToolThumbnails* thumbnails_ = nullptr;
  GifFrameListModel* frames_ = nullptr;  // the page's, shown by each frame list built
  bool loop_ = true;
  int loopCount_ = 0;
  bool resize_ = false;
  int targetWidth_ = 480;
  int targetHeight_ = 320;
  QString outputFolder_;
  QString fileName_;
  bool generating_ = false;
  bool shownEmpty_ = true;
  bool syncingRow_ = false;
  QPointer<ImageToolPicture> preview_;
  QPointer<QLabel> chip_;
  QPointer<QLabel> counter_;
  QPointer<QLabel> duration_;
  QPointer<QLabel> estimate_;
  QPointer<QToolButton> play_;
  QPointer<GifFrameListView> list_;
  QPointer<GifSettingsPanel> settings_;
  QPointer<ActionBottomBar> bar_;
  QString previewOf_;
  std::optional<bool> shownPlaying_;
};

}  // namespace features::image_tools

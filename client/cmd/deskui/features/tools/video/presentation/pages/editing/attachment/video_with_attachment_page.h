#pragma once

// The generic page of a video tool with a second file (music, new audio, a subtitle): the caller
// hands in the texts, the extensions and the process callback; the page picks both files, proposes
// a free "<name>_processed<ext>" beside the video, awaits the callback and reports.

#include "features/tools/video/presentation/pages/editing/video_page_base.h"
#include "features/tools/video/presentation/pages/inline_tools/video_inline_tools.h"

namespace features::video_tools {

class StatusIndicator;

class VideoWithAttachmentPage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit VideoWithAttachmentPage(VideoAttachmentTool tool, QWidget* parent = nullptr);

  void pickVideo();
  QCoro::Task<bool> selectVideo(QString path);
  void pickAttachment();
  void selectAttachment(const QString& path);
  QCoro::Task<> process();

  [[nodiscard]] const VideoAttachmentTool& tool() const { return tool_; }
  [[nodiscard]] const std::optional<QString>& videoPath() const { return videoPath_; }
  [[nodiscard]] const std::optional<QString>& attachmentPath() const { return attachmentPath_; }

 protected:
  void render() override;
  void rebuild() override;
  [[nodiscard]] QString cancelWaitingText() const override;

 private:
  void setupBottomBar();
  QWidget* buildAttachmentSelector();
  QWidget* buildSettings();

  VideoAttachmentTool tool_;
  std::optional<QString> videoPath_;
  std::optional<QString> attachmentPath_;
  std::optional<VideoMetadata> metadata_;
  // In the bottom bar, beside the action button.
  StatusIndicator* videoDone_ = nullptr;
  StatusIndicator* attachmentDone_ = nullptr;
};

}  // namespace features::video_tools

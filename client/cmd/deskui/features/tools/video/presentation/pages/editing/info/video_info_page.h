#pragma once

// What the node agent reports of one video: the video and audio streams and the file. It writes
// nothing; a request that is awaited covers the page (there is nothing to cancel).

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

namespace features::video_tools {

// "999 bps", "1000 kbps" (999999), "1.0 Mbps".
[[nodiscard]] QString formatVideoBitrate(std::int64_t bitsPerSecond);
// "1024.0 KB" for 1048575 bytes, like the size formatter.
[[nodiscard]] QString formatVideoInfoSize(std::int64_t bytes);
// "1h 2m 5s", "0m 59s".
[[nodiscard]] QString formatVideoInfoDuration(VideoDuration duration);

class VideoInfoPage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit VideoInfoPage(QWidget* parent = nullptr);

  void pickFile();
  // Takes the file as if picked; false (with the error shown) for a folder or an unreadable path.
  bool selectFile(const QString& path);
  QCoro::Task<> fetchInfo();

  [[nodiscard]] const std::optional<VideoInfoFacts>& info() const { return info_; }
  [[nodiscard]] QString summaryText() const;

 protected:
  void render() override;
  void rebuild() override;

 private:
  QWidget* buildDetails();
  void showInfo();

  std::optional<QString> path_;
  std::optional<std::int64_t> fileSize_;
  bool loading_ = false;
  std::optional<VideoInfoFacts> info_;
};

}  // namespace features::video_tools

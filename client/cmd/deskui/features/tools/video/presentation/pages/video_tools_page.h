#pragma once

#include <QWidget>

namespace features::video_tools {

class VideoToolsFullPage;

// The route "/video-tools": the hub and nothing else.
class VideoToolsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit VideoToolsPage(QWidget* parent = nullptr);
  [[nodiscard]] VideoToolsFullPage* hub() const { return hub_; }

 private:
  VideoToolsFullPage* hub_ = nullptr;
};

}  // namespace features::video_tools

#pragma once

#include <QWidget>

namespace features::video_tools {

// The video tools page; until the area is built it shows what the area will do.
class VideoToolsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit VideoToolsPage(QWidget* parent = nullptr);
};

}  // namespace features::video_tools

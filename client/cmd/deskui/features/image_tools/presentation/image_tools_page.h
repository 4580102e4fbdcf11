#pragma once

#include <QWidget>

namespace features::image_tools {

// The image tools page; until the area is built it shows what the area will do.
class ImageToolsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit ImageToolsPage(QWidget* parent = nullptr);
};

}  // namespace features::image_tools

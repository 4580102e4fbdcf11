#pragma once

#include <QWidget>

namespace features::image_tools {

class ImageToolsFullPage;

// The page of the image tools branch: the hub, whole.
class ImageToolsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit ImageToolsPage(QWidget* parent = nullptr);
  [[nodiscard]] ImageToolsFullPage* hub() const { return hub_; }

 private:
  ImageToolsFullPage* hub_ = nullptr;
};

}  // namespace features::image_tools

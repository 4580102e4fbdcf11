#pragma once

// The Debug tab of the image OCR page: the unified single and batch recognition page.

#include <QWidget>

#include "features/plugins/domain/plugin_models.h"

namespace features::plugin_manager {

class UnifiedRecognitionPage;

class DebugTab final : public QWidget {
  Q_OBJECT

 public:
  explicit DebugTab(const InstalledPlugin& plugin, QWidget* parent = nullptr);
  [[nodiscard]] UnifiedRecognitionPage* page() const { return page_; }

 private:
  UnifiedRecognitionPage* page_ = nullptr;
};

}  // namespace features::plugin_manager

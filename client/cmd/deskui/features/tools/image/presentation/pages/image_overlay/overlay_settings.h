#pragma once

// The overlay page's side panel: the nine anchor positions, the selected layer's opacity (not the
// base's) and the output folder with the file suffix. Rebuilt from the page's state on every
// change; it keeps nothing itself.

#include "features/tools/image/presentation/pages/image_overlay/overlay_models.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace features::image_tools {

struct OverlaySettingsPanelOptions final {
  const QWidget* context = nullptr;  // where the texts are looked up (the page)
  QString position;
  std::optional<int> selected;
  QList<OverlayImage> images;
  QString outputDir;
  QString suffix;
  std::function<void(const QString&)> onPositionChanged;
  std::function<void(double)> onOpacityChanged;  // the slider's value, 0..100
  std::function<void(const QString&)> onSuffixChanged;
  std::function<void()> onSelectOutputDir;
};

class OverlaySettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit OverlaySettingsPanel(OverlaySettingsPanelOptions options, QWidget* parent = nullptr);
  // The nine keys in the grid's reading order.
  [[nodiscard]] static const QStringList& positionKeys();

 private:
  QWidget* buildPositionGrid();
  [[nodiscard]] QString text(const char* key, const char* fallback) const;

  OverlaySettingsPanelOptions options_;
};

}  // namespace features::image_tools

/*
 * Works out the overlay page's geometry without keeping any state. A position key becomes
 * alignment flags, and overlayPreviewRect turns those flags into an offset inside the pane. The
 * other two functions settle how high the layer list is and whether it stands beside the preview.
 */
#include "features/tools/image/presentation/pages/image_overlay/overlay_models.h"

#include "core/layout/app_layout_constraints.h"

#include <algorithm>
#include <cmath>

namespace features::image_tools {

Qt::Alignment overlayDirectionToAlignment(const QString& position) {
  if (position == QLatin1String("topLeft")) return Qt::AlignTop | Qt::AlignLeft;
  if (position == QLatin1String("top")) return Qt::AlignTop | Qt::AlignHCenter;
  if (position == QLatin1String("topRight")) return Qt::AlignTop | Qt::AlignRight;
  if (position == QLatin1String("left")) return Qt::AlignVCenter | Qt::AlignLeft;
  if (position == QLatin1String("right")) return Qt::AlignVCenter | Qt::AlignRight;
  if (position == QLatin1String("bottomLeft")) return Qt::AlignBottom | Qt::AlignLeft;
  if (position == QLatin1String("bottom")) return Qt::AlignBottom | Qt::AlignHCenter;
  if (position == QLatin1String("bottomRight")) return Qt::AlignBottom | Qt::AlignRight;
  return Qt::AlignCenter;
}

int overlayCompactLayerListHeight(std::optional<double> offeredHeight) {
  // An infinite or NaN height is treated like a missing one.
  const double height = offeredHeight && std::isfinite(*offeredHeight) ? *offeredHeight : 560;
  // A height of 400 gives 180, 100 gives 45 and is raised to 64, and 600 gives 270, which the next
  // step cuts to 224.
  const int proportional = static_cast<int>(std::clamp(height * 0.45, 64.0, 320.0));
  return std::clamp(224, 64, std::max(64, proportional));
}

bool overlayListBesidePreview(double width) {
  return core::layout::AppLayoutConstraints::canUseAdaptiveSidePanel(width, 0.26, 240, 320, 560);
}

QRectF overlayPreviewRect(QSizeF pane, QSize image, bool isBase, const QString& position) {
  QSizeF shown(image);
  // A base that already fits is not enlarged, and an empty size is skipped because it has no ratio
  // to keep.
  if (isBase && (shown.width() > pane.width() || shown.height() > pane.height()) && !shown.isEmpty()) {
    shown.scale(pane, Qt::KeepAspectRatio);
  }
  const Qt::Alignment alignment = overlayDirectionToAlignment(position);
  // Centred keys carry neither the left nor the right flag and fall to the last branch. A layer
  // wider than the pane gets a negative x there or at the right: 800 in 400 gives -400 when
  // right-aligned.
  const double x = alignment & Qt::AlignLeft    ? 0.0
                   : alignment & Qt::AlignRight ? pane.width() - shown.width()
                                                : (pane.width() - shown.width()) / 2;
  const double y = alignment & Qt::AlignTop      ? 0.0
                   : alignment & Qt::AlignBottom ? pane.height() - shown.height()
                                                 : (pane.height() - shown.height()) / 2;
  return {QPointF(x, y), shown};
}

}  // namespace features::image_tools

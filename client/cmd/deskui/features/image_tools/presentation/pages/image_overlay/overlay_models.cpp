/*
 * Turns a position key into Qt alignment flags by exact, case-sensitive comparison; a key naming
 * one side is centred on the other axis.
 */
#include "features/image_tools/presentation/pages/image_overlay/overlay_models.h"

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
  // Reached by "center", by an empty text and by any other spelling, such as "topleft".
  return Qt::AlignCenter;
}

}  // namespace features::image_tools

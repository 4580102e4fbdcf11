/*
 * Computes a centred crop by starting from the full frame, shrinking one side to the ratio, then
 * clamping, evening and centring. The order matters: the offsets come from the final even sides.
 */
#include "features/tools/video/domain/video_crop_parameters.h"

#include <algorithm>
#include <cmath>

namespace features::video_tools {

namespace {

int roundHalfAway(double value) { return static_cast<int>(std::round(value)); }

}  // namespace

VideoCropRect videoCropParametersForRatio(const VideoCropRect& current, int frameWidth, int frameHeight,
                                          const QString& ratioKey) {
  if (ratioKey == QLatin1String("custom")) return current;
  const int W = frameWidth;
  const int H = frameHeight;
  int w = W;
  int h = H;
  if (ratioKey == QLatin1String("16:9")) {
    h = roundHalfAway(W * 9.0 / 16.0);
  } else if (ratioKey == QLatin1String("4:3")) {
    // On a 1080x1920 frame this gives 2560, which the clamp cuts back to 1080, so the full frame
    // remains.
    w = roundHalfAway(H * 4.0 / 3.0);
  } else if (ratioKey == QLatin1String("1:1")) {
    w = H;
  } else if (ratioKey == QLatin1String("9:16")) {
    w = roundHalfAway(H * 9.0 / 16.0);
  } else if (ratioKey == QLatin1String("21:9")) {
    h = roundHalfAway(W * 9.0 / 21.0);
  }
  // A frame below 2 pixels keeps its own side rather than an impossible one.
  w = std::clamp(w, std::min(2, W), std::max(2, W));
  h = std::clamp(h, std::min(2, H), std::max(2, H));
  // Integer division drops an odd pixel: 823 becomes 822, and 1 becomes 0.
  w = 2 * (w / 2);
  h = 2 * (h / 2);
  // An odd remainder rounds up and still fits: 1281 wide gives x = 1 and width 1280.
  return {roundHalfAway((W - w) / 2.0), roundHalfAway((H - h) / 2.0), w, h};
}

bool videoCropFitsFrame(const VideoCropRect& rect, int frameWidth, int frameHeight) {
  // The sums are widened first so that a large x plus width cannot overflow int.
  return rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0 &&
         static_cast<long long>(rect.x) + rect.width <= frameWidth &&
         static_cast<long long>(rect.y) + rect.height <= frameHeight;
}

}  // namespace features::video_tools

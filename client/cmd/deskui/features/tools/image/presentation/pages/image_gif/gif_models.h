#pragma once

#include <QString>

namespace features::image_tools {

// One frame of the animation being built. Immutable: a new delay makes a new record. The path
// is the frame's identity within a list.
struct GifFrame final {
  QString path;
  QString name;  // after the last "/"
  int width = 0;  // found at load time, for information only
  int height = 0;
  int delay = 100;  // milliseconds

  [[nodiscard]] GifFrame withDelay(int milliseconds) const {
    GifFrame copy = *this;
    copy.delay = milliseconds;
    return copy;
  }
  friend bool operator==(const GifFrame&, const GifFrame&) = default;
};

}  // namespace features::image_tools

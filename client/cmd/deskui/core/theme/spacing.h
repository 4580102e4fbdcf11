#pragma once

// The spacing scale and the control sizes of the client's views, in device-independent pixels.
// Layout gaps, container insets and the usual icon edges come from here, so that a
// change of scale is one edit; a value off the scale stays a literal where it is used.

#include <QMargins>

namespace core::theme {

// Steps of 4 with the half steps between them.
struct Spacing final {
  static constexpr int none = 0;
  static constexpr int xxs = 2;
  static constexpr int xs = 4;
  static constexpr int sm = 6;
  static constexpr int md = 8;
  static constexpr int mdPlus = 10;
  static constexpr int lg = 12;
  static constexpr int lgPlus = 14;
  static constexpr int xl = 16;
  static constexpr int xlPlus = 20;
  static constexpr int xxl = 24;
  static constexpr int xxxl = 32;
};

// Insets of a container, from steps of the scale.
struct Insets final {
  static constexpr QMargins none{};
  [[nodiscard]] static constexpr QMargins all(int inset) { return {inset, inset, inset, inset}; }
  [[nodiscard]] static constexpr QMargins symmetric(int horizontal, int vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
};

// Edges of Material icons.
struct IconSize final {
  static constexpr int xs = 14;
  static constexpr int sm = 16;
  static constexpr int md = 18;
  static constexpr int lg = 20;
  static constexpr int xl = 22;
  static constexpr int xxl = 24;
};

}  // namespace core::theme

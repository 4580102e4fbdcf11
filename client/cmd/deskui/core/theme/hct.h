#pragma once

// The HCT colour space (CAM16 hue and chroma, CIE L* tone) from which Material colour
// schemes are built. Results match the reference colour utilities bit for bit, so a
// seed gives the same scheme here as in the published tools.

#include <cstdint>

namespace core::theme {

using Argb = std::uint32_t;

namespace color_math {
[[nodiscard]] double linearized(int component);        // 0..255 -> 0..100
[[nodiscard]] int delinearized(double component);      // 0..100 -> 0..255
[[nodiscard]] double yFromLstar(double lstar);
[[nodiscard]] double lstarFromY(double y);
[[nodiscard]] double lstarFromArgb(Argb argb);
[[nodiscard]] Argb argbFromLstar(double lstar);
[[nodiscard]] double sanitizeDegrees(double degrees);
}  // namespace color_math

// CAM16 under the default viewing conditions (D65, 50 L* background, average surround).
struct Cam16 final {
  double hue = 0;
  double chroma = 0;
  double j = 0;
  [[nodiscard]] static Cam16 fromArgb(Argb argb);
};

class Hct final {
 public:
  [[nodiscard]] static Hct fromArgb(Argb argb);
  // The closest displayable colour to the request; chroma gives way first.
  [[nodiscard]] static Hct from(double hue, double chroma, double tone);
  [[nodiscard]] static Argb solveToArgb(double hue, double chroma, double tone);

  [[nodiscard]] double hue() const { return hue_; }
  [[nodiscard]] double chroma() const { return chroma_; }
  [[nodiscard]] double tone() const { return tone_; }
  [[nodiscard]] Argb toArgb() const { return argb_; }

 private:
  explicit Hct(Argb argb);
  double hue_ = 0;
  double chroma_ = 0;
  double tone_ = 0;
  Argb argb_ = 0;
};

}  // namespace core::theme

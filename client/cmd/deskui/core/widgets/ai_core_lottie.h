#pragma once

// The emblem's animation layer: our layered animation (assets/emblem/ai_core.json, Lottie JSON)
// drawn by rlottie, with the named layers that the emblem drives set on every frame. Loading
// can fail (missing or broken asset); the emblem then leaves the layer out.

#include "core/theme/app_theme.h"
#include "core/widgets/ai_core_presentation.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace rlottie {
class Animation;
}

namespace core::widgets {

inline constexpr const char* kAiCoreAnimationPath = ":/assets/animations/ai_core.json";

// What the emblem sets on the animation's layers for one frame.
struct AiCoreLayerValues {
  std::array<int, 4> left{};    // "signal left k" > "signal point" opacity, percent
  std::array<int, 4> right{};   // "signal right k" > "signal point"
  std::array<int, 8> bottom{};  // "signal bottom k" > "signal point"
  int heatOpacity = 0;          // "chip heat glow" > "heat glow"
  core::theme::Argb heatColor = 0xFF625DFF;

  bool operator==(const AiCoreLayerValues&) const = default;
};

// The layer values of a state at an intensity and an overall progress from 0 to 1.
[[nodiscard]] AiCoreLayerValues aiCoreLayerValuesOf(AiCoreState state, double intensity, double progress);

// One key path the emblem drives: layer and content names from the top, what it sets and the
// value of a frame (an opacity in percent, or a colour).
struct AiCoreKeyPath {
  enum class Property { opacity, fillColor, strokeColor };
  QStringList names;
  Property property;
  std::function<int(const AiCoreLayerValues&)> opacity;
  std::function<core::theme::Argb(const AiCoreLayerValues&)> color;
};
// Every key path the emblem sets, each of which the animation must contain.
[[nodiscard]] const std::vector<AiCoreKeyPath>& aiCoreKeyPaths();

class AiCoreLottie final {
 public:
  // Null when the file is missing or not a valid animation.
  [[nodiscard]] static std::shared_ptr<AiCoreLottie> load(const QString& path);
  // The bundled animation, loaded once; null when it cannot be loaded.
  [[nodiscard]] static std::shared_ptr<AiCoreLottie> bundled();

  ~AiCoreLottie();
  [[nodiscard]] std::size_t frameCount() const;
  [[nodiscard]] std::chrono::microseconds duration() const;
  // The frame at a progress from 0 to 1 (the whole timeline) with the given layer values,
  // premultiplied ARGB of the given size. Qt thread only: emblems share one animation.
  [[nodiscard]] QImage render(double progress, QSize size, const AiCoreLayerValues& values) const;

 private:
  explicit AiCoreLottie(std::unique_ptr<rlottie::Animation> animation);
  void bindLayers();

  std::unique_ptr<rlottie::Animation> animation_;
  // Read by the layer callbacks while a frame renders.
  mutable AiCoreLayerValues values_;
  // The last frame drawn: rlottie draws nothing for a repeat of its last frame and size.
  mutable std::size_t lastFrame_ = 0;
  mutable QImage last_;
};

}  // namespace core::widgets

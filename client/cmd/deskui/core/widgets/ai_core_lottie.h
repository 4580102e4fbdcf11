#pragma once

// The emblem's animated layer drawn from the bundled animation: a ring that pulses around
// the chip mark. Loading can fail (missing or broken asset); callers then draw by code.

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace rlottie {
class Animation;
}

namespace core::widgets {

inline constexpr const char* kAiCoreAnimationPath = ":/assets/emblem/ai_core.json";

class AiCoreLottie final {
 public:
  // Null when the file is missing or not a valid animation.
  [[nodiscard]] static std::shared_ptr<AiCoreLottie> load(const QString& path);
  // The bundled animation, loaded once; null when it cannot be loaded.
  [[nodiscard]] static std::shared_ptr<AiCoreLottie> bundled();

  ~AiCoreLottie();
  [[nodiscard]] std::size_t frameCount() const;
  // The frame at a progress from 0 to 1, premultiplied ARGB of the given size.
  [[nodiscard]] QImage render(double progress, QSize size) const;

 private:
  explicit AiCoreLottie(std::unique_ptr<rlottie::Animation> animation);
  std::unique_ptr<rlottie::Animation> animation_;
};

}  // namespace core::widgets

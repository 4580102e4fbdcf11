#pragma once

// The animated emblem of the local AI core: a tile with the brand image, our layered animation
// on top (signal points, heat glow, orbit), a glow in the state's colour and a round state
// badge. It stands still when the platform disables animations, and in high contrast it
// shows the fallback chip icon on a filled surface without animation or glow.

#include "core/async/clock.h"
#include "core/widgets/ai_core_lottie.h"
#include "core/widgets/ai_core_presentation.h"

#include <QImage>
#include <QWidget>

#include <chrono>
#include <memory>

namespace core::widgets {

class AiCoreWidget final : public QWidget {
  Q_OBJECT

 public:
  AiCoreWidget(AiCoreState state, double intensity, int size, const QString& semanticLabel = {},
               QWidget* parent = nullptr, AiCoreBrandSource brandSource = AiCoreBrandSource::raster);

  void setState(AiCoreState state);
  void setIntensity(double intensity);
  [[nodiscard]] AiCoreState state() const { return state_; }
  // The controller's value: progress through the whole animation, 0 to 1.
  [[nodiscard]] double progress() const { return progress_; }
  [[nodiscard]] bool isAnimating() const { return timer_.isActive(); }
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }
  // Whether the animation layer is drawn: once the asset has loaded, and not in high contrast.
  [[nodiscard]] bool drawsAnimationAsset() const;
  // Whether the brand layer is the fallback icon (high contrast, or the brand asset failed).
  [[nodiscard]] bool drawsBrandFallback() const;
  // The animation's full duration: 20 s until the asset has loaded, then the asset's own.
  [[nodiscard]] std::chrono::microseconds fullDuration() const { return fullDuration_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The controller's play: continues from the current frame unless the state is a new one.
  void play();
  void attachAnimation();
  void refreshLabel();
  void paintBrand(QPainter& painter, bool highContrast);
  void paintGlow(QPainter& painter, core::theme::Argb color);

  AiCoreState state_;
  double intensity_;
  int size_;
  QString semanticLabel_;
  AiCoreBrandSource brandSource_;

  // The controller: made on first show, kept while the view lives.
  bool controllerMade_ = false;
  bool played_ = false;
  AiCoreState lastPlayed_ = AiCoreState::idle;
  std::chrono::microseconds fullDuration_{20'000'000};
  double progress_ = 0;
  double startProgress_ = 0;
  core::async::Duration started_{};
  core::async::Timer timer_;
  core::async::Timer loading_;
  std::shared_ptr<AiCoreLottie> lottie_;

  // Drawn once per size and colour.
  QImage brand_;
  QImage glow_;
  quint64 glowKey_ = 0;
};

}  // namespace core::widgets

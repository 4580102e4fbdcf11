#pragma once

// The animated emblem of the local AI core: a tile with the brand mark, a glow in the
// state's colour, signal dots that light as the state says and a round state badge.
// It stands still when the platform disables animations or asks for high contrast.

#include "core/async/clock.h"
#include "core/widgets/ai_core_lottie.h"
#include "core/widgets/ai_core_presentation.h"

#include <QWidget>

#include <memory>

namespace core::widgets {

class AiCoreWidget final : public QWidget {
  Q_OBJECT

 public:
  AiCoreWidget(AiCoreState state, double intensity, int size, const QString& semanticLabel = {},
               QWidget* parent = nullptr);

  void setState(AiCoreState state);
  void setIntensity(double intensity);
  [[nodiscard]] AiCoreState state() const { return state_; }
  // Progress through the animation, 0 to 1.
  [[nodiscard]] double progress() const { return progress_; }
  [[nodiscard]] bool isAnimating() const { return timer_.isActive(); }
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }
  // Whether the pulsing ring comes from the bundled animation; otherwise the frame is all code.
  [[nodiscard]] bool drawsAnimationAsset() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void play(bool restart);
  void refreshLabel();

  AiCoreState state_;
  double intensity_;
  int size_;
  QString semanticLabel_;
  double progress_ = 0;
  double startProgress_ = 0;
  core::async::Duration started_{};
  core::async::Timer timer_;
  bool played_ = false;
  std::shared_ptr<AiCoreLottie> lottie_ = AiCoreLottie::bundled();
};

}  // namespace core::widgets

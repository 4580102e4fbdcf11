#pragma once

// Skeleton placeholders shown while data loads. Blocks are filled with the neutral status
// colour; inside a ShimmerLoading they are painted with a highlight that sweeps across
// from the muted surface colour to the base surface colour (still without motion).

#include "core/async/clock.h"

#include <QFrame>
#include <QWidget>

#include <optional>

namespace core::widgets {

class ShimmerLoading final : public QWidget {
  Q_OBJECT

 public:
  explicit ShimmerLoading(QWidget* child, QWidget* parent = nullptr);
  // Position of the highlight band's centre across the widget, 0 to 1 (and a little past).
  [[nodiscard]] double phase() const { return phase_; }
  [[nodiscard]] bool isAnimating() const { return timer_.isActive(); }
  void setPhase(double phase);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void restart();
  core::async::Timer timer_;
  core::async::Duration started_{};
  double phase_ = 0.35;
};

class ShimmerBox final : public QWidget {
  Q_OBJECT

 public:
  // No width: as wide as the layout allows.
  ShimmerBox(std::optional<int> width, int height, double radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_;
};

class ShimmerListTile final : public QWidget {
 public:
  ShimmerListTile(int leadingSize = 40, int firstBarWidth = 160, int secondBarWidth = 240, QWidget* parent = nullptr);
};

class ShimmerCardTile final : public QFrame {
 public:
  explicit ShimmerCardTile(int height = 72, QWidget* parent = nullptr);
};

class ShimmerGridCard final : public QFrame {
 public:
  explicit ShimmerGridCard(QWidget* parent = nullptr);
};

}  // namespace core::widgets

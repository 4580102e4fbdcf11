#pragma once

// A small indeterminate progress ring for rows and buttons that wait; it turns on the client's
// clock while shown and stands still with reduced motion.

#include "core/async/clock.h"

#include <QWidget>

namespace features::settings {

class BusySpinner final : public QWidget {
  Q_OBJECT

 public:
  // size: the square it draws in; stroke: the ring's width.
  explicit BusySpinner(int size = 20, double stroke = 2, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }
  // Draws in this colour instead of the primary one (on a filled button).
  void setColourOnPrimary(bool onPrimary);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int size_;
  double stroke_;
  bool onPrimary_ = false;
  int angle_ = 0;
  core::async::Timer timer_;
};

}  // namespace features::settings

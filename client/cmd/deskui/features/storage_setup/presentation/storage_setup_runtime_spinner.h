#pragma once

// The busy indicator of the runtime-starting view: the sync icon, 44 px, in the theme's primary
// colour, turning clockwise one full turn every 1200 ms at a constant rate, without end.

#include "core/async/clock.h"

#include <QWidget>

class QVariantAnimation;

namespace features::storage_setup {

class StorageSetupRuntimeSpinner final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 44;
  static constexpr core::async::Duration kTurnDuration{1200};

  explicit StorageSetupRuntimeSpinner(QWidget* parent = nullptr);
  ~StorageSetupRuntimeSpinner() override;

  // Full turns since the spinner was created, 0 to 1 (the clock's time, so tests can drive it).
  [[nodiscard]] double turns() const;
  [[nodiscard]] double angleDegrees() const { return turns() * 360.0; }
  [[nodiscard]] QSize sizeHint() const override { return {kIconSize, kIconSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  core::async::Duration start_;
  // Ticks once per display frame to repaint; the angle itself comes from the clock.
  QVariantAnimation* frames_;
};

}  // namespace features::storage_setup

#pragma once

// One of the audio panel's two channel buttons: its icon and label centred, filled in the primary
// colour while chosen, the fill changing over 200 ms. A press reports its channels, also when it
// is chosen already; only the page's value chooses it.

#include "core/theme/motion_tween.h"

#include <QPushButton>

namespace features::convert_tools {

class ChannelOption final : public QPushButton {
  Q_OBJECT

 public:
  ChannelOption(int channels, QString icon, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  void setSelected(bool selected);
  [[nodiscard]] int channels() const { return channels_; }
  [[nodiscard]] const QString& iconName() const { return icon_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  int channels_;
  QString icon_;
  QString label_;
  bool shownOnce_ = false;
  double fill_ = 0;  // 0 not chosen, 1 chosen, between while it changes
  core::theme::MotionTween tween_;
};

}  // namespace features::convert_tools

#pragma once

// The collapsible how-to card at the top of a tool page: title, description, numbered
// steps (three per row from 720 wide) and an optional action. Expanding and collapsing
// cross-fades the body over 180 ms while its height follows (instant with reduced motion or
// while the card is not shown).

#include "core/theme/motion_tween.h"

#include <QList>
#include <QWidget>

#include <functional>

class QToolButton;
class QGraphicsOpacityEffect;

namespace core::widgets {

struct FeatureGuideStep {
  QString title;
  QString description;
};

// Tooltips left empty are the common ones ("展开", "收起", "关闭"), in the card's language.
struct FeatureGuideCardOptions {
  QString expandTooltip;
  QString collapseTooltip;
  QWidget* action = nullptr;
  std::function<void()> onDismiss;  // the close button shows only with one
  QString dismissTooltip;
  bool initiallyExpanded = true;
};

class FeatureGuideCard final : public QWidget {
  Q_OBJECT

 public:
  FeatureGuideCard(const QString& title, const QString& description, QList<FeatureGuideStep> steps,
                   FeatureGuideCardOptions options = {}, QWidget* parent = nullptr);

  static constexpr core::async::Duration kCrossFade{180};

  [[nodiscard]] bool isExpanded() const { return expanded_; }
  // The state flips at once; the body follows with the cross-fade.
  void setExpanded(bool expanded);
  // How much of the body shows: 0 collapsed, 1 expanded, between while cross-fading.
  [[nodiscard]] double bodyReveal() const;
  // Step geometries (relative to the steps area) for an area width.
  [[nodiscard]] static QList<int> stepWidthsFor(int areaWidth, int stepCount);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void revealTo(double target);
  void applyReveal(double reveal);
  void refreshToggle();

  QWidget* body_ = nullptr;
  QWidget* revealBox_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
  core::theme::MotionTween tween_;
  QToolButton* toggle_ = nullptr;
  FeatureGuideCardOptions options_;
  QString expandTip_;
  QString collapseTip_;
  bool expanded_ = true;
};

}  // namespace core::widgets

/*
 * Places a primary widget and a side panel by hand, side by side when the width allows and stacked
 * otherwise. Resizes and layout requests both end in relayout, which sets the two geometries and
 * then hands the resulting axis to the scope widget around the panel. The scope keeps the axis as
 * a dynamic property, which its own painting reads and which maybeAxisOf finds by walking up the
 * parents from the panel's content.
 */
#include "core/widgets/adaptive_side_panel_layout.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/spacing.h"
#include "core/theme/visual_tokens.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;

namespace core::widgets {

namespace {

constexpr const char* kAxisProperty = "deskuiSidePanelAxis";

// Holds the panel; paints its fill and the divider line on the edge facing the primary area.
class PanelScope final : public QWidget {
 public:
  PanelScope(QWidget* panel, const AdaptiveSidePanelOptions& options, QWidget* parent)
      : QWidget(parent), background_(options.panelBackground), divider_(options.dividerColor) {
    setObjectName(QStringLiteral("adaptive_side_panel_scope"));
    auto* layout = new QVBoxLayout(this);
    const bool decorated = background_ || divider_;
    layout->setContentsMargins(Insets::none);
    if (decorated && divider_) {
      layout->setContentsMargins(1, 0, 0, 0);
    }
    layout->addWidget(panel);
  }
  void setAxis(SidePanelAxis axis) {
    setProperty(kAxisProperty, static_cast<int>(axis));
    // The one-pixel margin leaves the divider uncovered: left of the panel when beside, above it
    // when stacked, the same edges paintEvent fills.
    if (divider_) {
      layout()->setContentsMargins(axis == SidePanelAxis::horizontal ? 1 : 0,
                                   axis == SidePanelAxis::vertical ? 1 : 0, 0, 0);
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!background_ && !divider_) {
      return;
    }
    QPainter p(this);
    if (background_) {
      p.fillRect(rect(), core::theme::toQColor(*background_));
    }
    if (divider_) {
      const auto axis = static_cast<SidePanelAxis>(property(kAxisProperty).toInt());
      const QRect line = axis == SidePanelAxis::horizontal ? QRect(0, 0, 1, height()) : QRect(0, 0, width(), 1);
      p.fillRect(line, core::theme::toQColor(*divider_));
    }
  }

 private:
  std::optional<core::theme::Argb> background_;
  std::optional<core::theme::Argb> divider_;
};

}  // namespace

AdaptiveSidePanelLayout::AdaptiveSidePanelLayout(QWidget* primary, QWidget* sidePanel,
                                                 AdaptiveSidePanelOptions options, QWidget* parent)
    : QWidget(parent), primary_(primary), panel_(sidePanel), options_(options) {
  // Both widgets are reparented, the panel through the scope's layout, so Qt's parent ownership
  // deletes them with this one.
  primary->setParent(this);
  scope_ = new PanelScope(sidePanel, options_, this);
  // Sets the starting axis, vertical, without a signal, so content that asks before the first
  // relayout gets an answer.
  static_cast<PanelScope*>(scope_)->setAxis(axis_);
}

void AdaptiveSidePanelLayout::relayout(QSize size) {
  using core::layout::AppLayoutConstraints;
  const double w = size.width();
  const int h = size.height();
  const int panelWidth = static_cast<int>(std::lround(AppLayoutConstraints::proportionalWidth(
      w, options_.sidePanelWidthFactor, options_.minSidePanelWidth, options_.maxSidePanelWidth)));
  const bool beside = AppLayoutConstraints::canUseAdaptiveSidePanel(
      w, options_.sidePanelWidthFactor, options_.minSidePanelWidth, options_.maxSidePanelWidth,
      options_.minPrimaryWidth, 0);
  const SidePanelAxis axis = beside ? SidePanelAxis::horizontal : SidePanelAxis::vertical;
  if (beside) {
    primary_->setGeometry(0, 0, size.width() - panelWidth, h);
    scope_->setGeometry(size.width() - panelWidth, 0, panelWidth, h);
  } else {
    int panelHeight = 0;
    if (options_.stackedPanelMaxHeight) {
      // The hint is asked of the scope, not the panel, so it includes the divider's margin.
      const int content = scope_->hasHeightForWidth() ? scope_->heightForWidth(size.width())
                                                      : scope_->sizeHint().height();
      panelHeight = std::min(content, *options_.stackedPanelMaxHeight);
    } else {
      // The panel counts as 2 parts against primaryFlex: with a flex of 3 and a height of 600 it
      // gets 600 * 2 / 5 = 240, the primary 360.
      panelHeight = h * 2 / (options_.primaryFlex + 2);
    }
    primary_->setGeometry(0, 0, size.width(), h - panelHeight);
    scope_->setGeometry(0, h - panelHeight, size.width(), panelHeight);
  }
  // Runs after both geometries are set, so slots of axisChanged see the new placement. A first
  // relayout that stays stacked emits nothing.
  if (axis != axis_ || !scope_->property(kAxisProperty).isValid()) {
    axis_ = axis;
    static_cast<PanelScope*>(scope_)->setAxis(axis);
    emit axisChanged(axis);
  }
}

void AdaptiveSidePanelLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout(event->size());
}

bool AdaptiveSidePanelLayout::event(QEvent* event) {
  // There is no QLayout on this widget to react to a changed hint. An empty size is left to the
  // later resize.
  if (event->type() == QEvent::LayoutRequest && !size().isEmpty()) {
    relayout(size());
  }
  return QWidget::event(event);
}

std::optional<SidePanelAxis> AdaptiveSidePanelScope::maybeAxisOf(const QWidget* context) {
  // The search starts at context itself, and with nested panels the innermost one answers.
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    const QVariant v = w->property(kAxisProperty);
    if (v.isValid()) {
      return static_cast<SidePanelAxis>(v.toInt());
    }
  }
  return std::nullopt;
}

}  // namespace core::widgets

#pragma once

// Tool pages' two panes: the side panel sits beside the primary area when the width
// allows, below it otherwise. The panel's content can ask on which axis it sits.

#include "core/theme/hct.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace core::widgets {

enum class SidePanelAxis { horizontal, vertical };

struct AdaptiveSidePanelOptions {
  int primaryFlex = 3;
  double minPrimaryWidth = 560;
  double minSidePanelWidth = 300;
  double maxSidePanelWidth = 380;
  double sidePanelWidthFactor = 0.3;
  std::optional<int> stackedPanelMaxHeight;  // stacked panel sized by content up to this
  std::optional<core::theme::Argb> panelBackground;
  std::optional<core::theme::Argb> dividerColor;
};

class AdaptiveSidePanelLayout final : public QWidget {
  Q_OBJECT

 public:
  AdaptiveSidePanelLayout(QWidget* primary, QWidget* sidePanel, AdaptiveSidePanelOptions options = {},
                          QWidget* parent = nullptr);

  [[nodiscard]] SidePanelAxis axis() const { return axis_; }
  [[nodiscard]] QWidget* primary() const { return primary_; }
  // The scope around the panel (its background and divider).
  [[nodiscard]] QWidget* panelScope() const { return scope_; }
  // Lays out for a width and height without a resize (also what resizeEvent does).
  void relayout(QSize size);

 signals:
  void axisChanged(SidePanelAxis axis);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // A panel whose content changes its height hint (filled in after it was placed) is placed again.
  bool event(QEvent* event) override;

 private:
  QPointer<QWidget> primary_;
  QWidget* scope_ = nullptr;
  QPointer<QWidget> panel_;
  AdaptiveSidePanelOptions options_;
  SidePanelAxis axis_ = SidePanelAxis::vertical;
};

struct AdaptiveSidePanelScope final {
  // The axis of the nearest enclosing side panel; none outside one.
  [[nodiscard]] static std::optional<SidePanelAxis> maybeAxisOf(const QWidget* context);
};

}  // namespace core::widgets

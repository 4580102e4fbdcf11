/*
 * Builds the frame that the PDF tool pages fill: a work area and a settings panel whose column
 * scrolls above a fixed bar. makePdfToolPanes() returns the empty columns, and the caller adds its
 * widgets to them. settingsHeading() and infoBox() make parts for such a column and hand back
 * their label for the caller to set the text.
 */
#include "features/tools/document/presentation/widgets/pdf_tool_layout.h"

#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "features/tools/document/presentation/widgets/document_tool_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// The settings panel paints its fill and the divider towards the work area from the theme in
// effect when it paints: the panes are built before the page is placed under its theme, and the
// theme can change while it is shown.
class PdfToolSettingsPanel final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The divider is one pixel wide and lies on the edge that faces the work area: the left edge
  // when the panes are side by side, the top edge when they are stacked or no axis is known.
  void paintEvent(QPaintEvent*) override {
    const auto& s = core::theme::ThemeContextX::scheme(this);
    QPainter p(this);
    p.fillRect(rect(), core::theme::toQColor(s.surfaceContainerLowest));
    const auto axis = core::widgets::AdaptiveSidePanelScope::maybeAxisOf(this);
    const bool beside = axis && *axis == core::widgets::SidePanelAxis::horizontal;
    p.fillRect(beside ? QRect(0, 0, 1, height()) : QRect(0, 0, width(), 1), core::theme::toQColor(s.outlineVariant));
  }
};

}  // namespace

PdfToolPanes makePdfToolPanes(QWidget* parent, const QString& objectPrefix) {
  PdfToolPanes panes;
  // Both panes are made without a parent and handed to the adaptive layout at the end.
  panes.primary = new QWidget;
  panes.primary->setObjectName(objectPrefix + QStringLiteral("_primary"));
  panes.primaryColumn = new QVBoxLayout(panes.primary);
  panes.primaryColumn->setContentsMargins(Insets::all(Spacing::xxl));
  panes.primaryColumn->setSpacing(Spacing::lg);

  auto* panel = new PdfToolSettingsPanel;
  panel->setObjectName(objectPrefix + QStringLiteral("_settings"));
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(1, 1, 0, 0);  // room for the divider on either axis
  panelColumn->setSpacing(Spacing::none);
  auto* scroll = new QScrollArea(panel);
  // The content follows the width of the viewport, which matters because the horizontal bar is
  // off: anything wider could not be scrolled to.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  panes.settings = new QVBoxLayout(content);
  panes.settings->setContentsMargins(Insets::all(Spacing::xl));
  panes.settings->setSpacing(Spacing::lg);
  scroll->setWidget(content);
  // The stretch gives the spare height to the scrolling part; the bar below it has none and stays
  // at the panel's bottom.
  panelColumn->addWidget(scroll, 1);
  auto* bar = dtBottomBar(panel);
  panes.bottom = new QVBoxLayout(bar);
  panes.bottom->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
  panes.bottom->setSpacing(Spacing::mdPlus);
  panelColumn->addWidget(bar);

  // At a width of 1200 the factor gives a panel of 360; at 1400 it would give 420, which the
  // maximum holds at 380, and at 800 it would give 240, which the minimum raises to 300.
  core::widgets::AdaptiveSidePanelOptions options;
  options.primaryFlex = 3;
  options.minPrimaryWidth = 560;
  options.minSidePanelWidth = 300;
  options.maxSidePanelWidth = 380;
  options.sidePanelWidthFactor = 0.3;
  panes.layout = new core::widgets::AdaptiveSidePanelLayout(panes.primary, panel, options, parent);
  return panes;
}

// title is written without a check, so it must point to a label pointer. The label comes back
// without text.
QWidget* settingsHeading(QWidget* parent, const QString& icon, QLabel** title) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::xs);
  layout->addWidget(dtIconLabel(row, icon, IconTone::primary, 20));
  *title = dtLabel(row, core::theme::TextRole::titleMedium);
  (*title)->setStyleSheet(QStringLiteral("font-weight: 600;"));
  // The bold font is only visual; the role lets assistive tools announce the row as a heading.
  core::widgets::setAccessibleRole(*title, QAccessible::Heading);
  layout->addWidget(*title, 1);
  return row;
}

// Like settingsHeading(), writes the label through text, which must not be null.
QFrame* infoBox(QWidget* parent, const QString& icon, QLabel** text) {
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("dt_info_box"));
  // The theme callback holds a guarded pointer, so a call after the box is gone returns without
  // touching it.
  QPointer<QFrame> b(box);
  auto apply = [b] {
    if (!b) return;
    const auto& status = core::theme::ThemeContextX::statusVisual(b);
    // The selector names the box because QLabel is a QFrame too: a plain QFrame rule would also
    // paint the icon and the text. HexArgb keeps the alpha of the colour.
    b->setStyleSheet(QStringLiteral("QFrame#dt_info_box { background: %1; border-radius: 10px; }")
                         .arg(core::theme::toQColor(status.infoBackground).name(QColor::HexArgb)));
  };
  core::theme::onThemeChange(box, apply);
  // Gives the box its first look without waiting for a theme change.
  apply();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  // Keeps the icon beside the first line when the text wraps.
  row->addWidget(dtIconLabel(box, icon, IconTone::primary, 18), 0, Qt::AlignTop);
  *text = dtLabel(box, core::theme::TextRole::bodySmall);
  (*text)->setWordWrap(true);
  row->addWidget(*text, 1);
  return box;
}

}  // namespace features::document_tools

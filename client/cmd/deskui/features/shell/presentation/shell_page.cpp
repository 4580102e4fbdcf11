/*
 * Lays out the main window's frame and keeps it in step with the window width, the user's sidebar
 * choice, the route and the language. Changes from these sources schedule an update, and
 * updateView() then derives expansion and full bleed and passes them to the sidebar, handle,
 * divider, panel and inset publisher. Width changes enter through setSidebarWidth(), which moves
 * the sidebar at once and leaves the rest to that update. The page paints a gradient over its
 * whole area, and the panel's overlay repeats it at the rounded corner so that the two join
 * without a seam.
 */
#include "features/shell/presentation/shell_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "features/shell/domain/app_shell_layout_metrics.h"
#include "features/shell/domain/navigation_items.h"
#include "features/shell/domain/shell_inset_publisher.h"
#include "features/shell/domain/shell_layout_rules.h"
#include "features/shell/presentation/navigation_sidebar.h"
#include "features/shell/presentation/sidebar_resize_handle.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::shell {

using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

constexpr double kPanelRadius = 24;
constexpr double kPanelBorderWidth = 1.5;

// The body rectangle is given in the painting widget's own coordinates, so a child can draw its
// part of the same gradient by shifting it.
QLinearGradient bodyGradient(const QWidget* context, const QRectF& body) {
  QLinearGradient gradient(body.topLeft(), body.bottomRight());
  const auto colors = ThemeContextX::visual(context).shellGradientColors();
  gradient.setColorAt(0, colors.value(0));
  gradient.setColorAt(0.5, colors.value(1));
  gradient.setColorAt(1, colors.value(2));
  return gradient;
}

// The 1-pixel line between the collapsed sidebar and the content panel.
class ShellHairline final : public QWidget {
 public:
  explicit ShellHairline(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shell_collapsed_divider"));
    setFixedWidth(static_cast<int>(kCollapsedDividerWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), toQColor(ThemeContextX::visual(this).hairline));
  }
};

// Drawn above the panel's content: the body's gradient outside the rounded corner (so pages
// are clipped to the curve, anti-aliased) and the border on the top and left edges.
class PanelEdgeOverlay final : public QWidget {
 public:
  PanelEdgeOverlay(QWidget* body, QWidget* parent) : QWidget(parent), body_(body) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The path covers the corner between the square edge and the curve: from (0, 0) to (24, 0),
    // along the arc to (0, 24) and back.
    QPainterPath outside;
    outside.moveTo(0, 0);
    outside.lineTo(kPanelRadius, 0);
    outside.arcTo(QRectF(0, 0, 2 * kPanelRadius, 2 * kPanelRadius), 90, 90);
    outside.closeSubpath();
    if (body_ != nullptr) {
      // Shifts the body into this widget's coordinates. With the panel at x = 256 the gradient
      // starts at -256, so the corner gets the colours the page paints there. mapTo() needs body_
      // to be an ancestor of this widget.
      const QPoint offset = mapTo(body_, QPoint(0, 0));
      p.fillPath(outside, bodyGradient(this, QRectF(body_->rect()).translated(-offset)));
    }
    // A pen is centred on its path, so the path is moved in by half the width, 0.75, to keep the
    // whole 1.5 stroke inside the widget. The arc's radius shrinks to 23.25 and keeps its centre
    // at (24, 24), in line with the fill.
    const double half = kPanelBorderWidth / 2;
    QPainterPath edge;
    edge.moveTo(half, height());
    edge.lineTo(half, kPanelRadius);
    edge.arcTo(QRectF(half, half, 2 * (kPanelRadius - half), 2 * (kPanelRadius - half)), 180, -90);
    edge.lineTo(width(), half);
    p.setPen(QPen(toQColor(ThemeContextX::visual(this).contentPanelBorder), kPanelBorderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edge);
  }

 private:
  QWidget* body_;
};

}  // namespace

// The rounded panel that holds the top bar and the current page.
class ShellContentPanel final : public QWidget {
 public:
  ShellContentPanel(QWidget* body, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shell_content_panel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    overlay_ = new PanelEdgeOverlay(body, this);
  }

  // The column fills the panel, or is centred and at most maxWidth wide.
  void setColumn(QWidget* column) {
    column_ = column;
    placeColumn();
  }
  void setColumnMaxWidth(int maxWidth) {
    if (maxWidth != maxWidth_) {
      maxWidth_ = maxWidth;
      placeColumn();
    }
  }
  // With no layout, the column's minimum height has to be passed up here. The width is left at 0
  // so that wide content does not stop the panel from shrinking.
  [[nodiscard]] QSize minimumSizeHint() const override {
    return column_ != nullptr ? QSize(0, column_->minimumSizeHint().height()) : QSize(0, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath fill;
    // Only the top left corner is round. The right and bottom sides run one pixel past the widget,
    // where they are cut off, so anti-aliasing leaves no soft line there.
    fill.moveTo(r.left(), r.bottom() + 1);
    fill.lineTo(r.left(), kPanelRadius);
    fill.arcTo(QRectF(0, 0, 2 * kPanelRadius, 2 * kPanelRadius), 180, -90);
    fill.lineTo(r.right() + 1, 0);
    fill.lineTo(r.right() + 1, r.bottom() + 1);
    fill.closeSubpath();
    p.fillPath(fill, toQColor(ThemeContextX::visual(this).contentPanelFill));
  }
  void resizeEvent(QResizeEvent*) override {
    placeColumn();
    overlay_->setGeometry(rect());
    overlay_->raise();
  }
  void childEvent(QChildEvent* event) override {
    QWidget::childEvent(event);
    // Content added later must stay below the edge.
    if (event->added() && overlay_ != nullptr && event->child() != overlay_) {
      overlay_->raise();
    }
  }

 private:
  void placeColumn() {
    if (column_ == nullptr) {
      return;
    }
    // A panel 1444 wide with a limit of 1200 gives a column 1200 wide that starts at 122; a
    // narrower panel is filled.
    const int w = std::min(width(), maxWidth_);
    column_->setGeometry((width() - w) / 2, 0, w, height());
  }

  PanelEdgeOverlay* overlay_ = nullptr;
  QPointer<QWidget> column_;
  int maxWidth_ = QWIDGETSIZE_MAX;
};

ShellPage::ShellPage(core::router::NavigationShell* shell, ShellPageParts parts, QWidget* parent)
    : ConsumerWidget(parent), shell_(shell), sidebarWidth_(kSidebarInitialWidth) {
  setObjectName(QStringLiteral("shell_page"));
  // Holds the focus when the window opens, so that no entry shows a focus ring before the
  // keyboard is used; Tab goes on into the sidebar.
  setFocusPolicy(Qt::ClickFocus);
  // The user's choice cannot be read before the page has a scope, so the width alone decides for
  // now. setupFrame() reads expanded_, so this has to come first.
  expanded_ = features::shell::isSidebarExpanded(std::nullopt, core::layout::BreakpointContextX::windowWidth(this));
  setupFrame(parts);
  if (shell_ != nullptr) {
    connect(shell_, &core::router::NavigationShell::currentIndexChanged, this, [this] { scheduleUpdate(); });
    if (auto* router = shell_->router()) {
      connect(router, &core::router::Router::locationChanged, this, [this] { scheduleUpdate(); });
    }
  }
}

// Defined here because the header only declares ShellInsetPublisher, and deleting it needs the
// full type.
ShellPage::~ShellPage() = default;

void ShellPage::setupFrame(const ShellPageParts& parts) {
  auto* body = new QVBoxLayout(this);
  body->setContentsMargins(Insets::none);
  body->setSpacing(Spacing::none);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::none);
  sidebar_ = new NavigationSidebar(shell_, expanded_, sidebarWidth_, this);
  row->addWidget(sidebar_);
  handle_ = new SidebarResizeHandle(this);
  handle_->setSidebarWidth(sidebarWidth_);
  // Handle and divider share one place in the row: exactly one is shown, and the layout gives the
  // hidden one no room.
  handle_->setVisible(expanded_);
  connect(handle_, &SidebarResizeHandle::widthChangeRequested, this, [this](double width) { setSidebarWidth(width); });
  row->addWidget(handle_);
  divider_ = new ShellHairline(this);
  divider_->setVisible(!expanded_);
  row->addWidget(divider_);

  // The page is passed twice: as the body whose gradient the overlay repeats, and as the parent.
  panel_ = new ShellContentPanel(this, this);
  column_ = new QWidget(panel_);
  column_->setObjectName(QStringLiteral("shell_content_column"));
  column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* columnLayout = new QVBoxLayout(column_);
  columnLayout->setContentsMargins(Insets::none);
  columnLayout->setSpacing(Spacing::none);
  if (parts.topBar) {
    topBar_ = parts.topBar(column_);
    // A factory may also return null, which leaves the slot empty too.
    if (topBar_ != nullptr) {
      columnLayout->addWidget(topBar_);
    }
  }
  if (shell_ != nullptr) {
    columnLayout->addWidget(shell_, 1);
  } else {
    // Without a shell, the stretch keeps the top bar at the top.
    columnLayout->addStretch(1);
  }
  panel_->setColumn(column_);
  row->addWidget(panel_, 1);
  body->addLayout(row, 1);

  if (parts.statusBar) {
    statusBar_ = parts.statusBar(this);
    if (statusBar_ != nullptr) {
      body->addWidget(statusBar_);
    }
  }
  // fullBleed_ is still false, so the column starts with the width limit until the first update
  // knows the route.
  applyColumnWidth();
}

// Turning the panel into a QWidget pointer needs its full type, which the header does not have.
QWidget* ShellPage::contentPanel() const { return panel_; }

// Until this runs there is no publisher, which is why updateView() tests for one.
void ShellPage::attachedToScope() { publisher_ = std::make_unique<ShellInsetPublisher>(*scope()); }

void ShellPage::setSidebarWidth(double width) {
  const double next = clampSidebarWidth(width);
  // Compared after clamping, so dragging on beyond a bound causes no further updates: at 400, a
  // request for 450 becomes 400 and ends here.
  if (next == sidebarWidth_) {
    return;
  }
  sidebarWidth_ = next;
  // The sidebar follows at once (a drag moves it every pointer step); the inset follows the rebuild.
  sidebar_->setExpandedWidth(sidebarWidth_);
  handle_->setSidebarWidth(sidebarWidth_);
  scheduleUpdate();
}

void ShellPage::updateView() {
  const std::optional<bool> choice = watch(navExpandedProvider);
  (void)watch(core::i18n::effectiveI18nProvider);
  expanded_ = features::shell::isSidebarExpanded(choice, core::layout::BreakpointContextX::windowWidth(this));
  const QString path =
      shell_ != nullptr && shell_->router() != nullptr ? shell_->router()->location().path() : QString();
  fullBleed_ = isFullBleedPath(path);
  if (publisher_) {
    publisher_->publishFor(expanded_, sidebarWidth_);
  }
  sidebar_->setExpandedWidth(sidebarWidth_);
  // The first build only settles what the constructor guessed; later changes animate.
  sidebar_->setExpanded(expanded_, built_);
  built_ = true;
  handle_->setSidebarWidth(sidebarWidth_);
  handle_->refreshTexts();
  handle_->setVisible(expanded_);
  divider_->setVisible(!expanded_);
  applyColumnWidth();
}

void ShellPage::applyColumnWidth() {
  panel_->setColumnMaxWidth(fullBleed_ ? QWIDGETSIZE_MAX : static_cast<int>(kContentMaxWidth));
}

void ShellPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), bodyGradient(this, QRectF(rect())));
}

// Focus that is already in the content or a bar is left alone; only a window without focus, or
// with it in the sidebar, gives it to the page.
void ShellPage::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  QWidget* focus = window()->focusWidget();
  if (focus == nullptr || sidebar_->isAncestorOf(focus)) {
    setFocus(Qt::OtherFocusReason);
  }
}

void ShellPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Expansion follows the window's width until the user toggles.
  scheduleUpdate();
}

}  // namespace features::shell

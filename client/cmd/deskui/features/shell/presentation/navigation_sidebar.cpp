/*
 * Draws and runs the collapsible navigation column: a brand block, a scrolling list of entries and
 * a toggle floating over the right edge. setExpanded and setExpandedWidth lead to applyExpansion,
 * which turns the animation value into a width, label visibility and label opacity for the
 * children. Shell and router signals lead to refreshSelection, which moves the highlight. Clicks
 * go the other way: an entry's click passes through tap to the shell or router, and the toggle
 * writes to navExpandedProvider. Entries are numbered by item order in items_, while displayOrder_
 * holds those numbers in on-screen order for the arrow keys.
 */
#include "features/shell/presentation/navigation_sidebar.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/desktop_focus_outline.h"
#include "core/widgets/plain_text.h"
#include "features/shell/domain/shell_layout_rules.h"
#include "features/shell/presentation/shell_animation.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::shell {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using core::theme::withOpacity;

namespace {

// Shared by controller_ and the toggle's chevron, so width and chevron take the same time when
// setExpanded starts both.
constexpr core::async::Duration kExpandDuration{220};
constexpr core::async::Duration kHoverDuration{150};
constexpr int kItemHeight = 44;
constexpr int kListInset = 12;
constexpr int kIconSize = 22;
// The button is 32 wide but its painted tab is kToggleTabWidth, 20: the strip of about 12 on the
// left stays transparent and still takes clicks.
constexpr int kToggleWidth = 32;
constexpr int kToggleHeight = 48;
constexpr int kToggleTabWidth = 20;
constexpr int kLogoIconSize = 40;

// Resolves theme and text scale through context at call time, so callers fetch a font for each
// paint or measurement instead of keeping one. weight replaces the role's own and is cast straight
// to QFont::Weight, so it must lie in Qt's range of 1 to 1000.
QFont roleFont(const QWidget* context, core::theme::TextRole role, int weight) {
  QFont font = core::theme::fontFor(ThemeContextX::theme(context), role, ThemeContextX::textScale(context));
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

// A thin line between two groups of entries.
class SidebarGroupDivider final : public QWidget {
 public:
  explicit SidebarGroupDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(9);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The inset shrinks with the column so the line keeps some length when collapsed: at 56 wide
    // it is 56 / 6 = 9 and the line is 38 long; from 72 wide on it stays at 12.
    const int inset = std::min(12, width() / 6);
    p.fillRect(QRect(inset, height() / 2, width() - 2 * inset, 1), toQColor(ThemeContextX::visual(this).hairline));
  }
};

// Text drawn on one line with an ellipsis at a given opacity (the brand fades with the labels).
class SidebarBrandText final : public QWidget {
 public:
  SidebarBrandText(core::theme::TextRole role, int weight, Qt::Alignment alignment, bool muted, QWidget* parent)
      : QWidget(parent), role_(role), weight_(weight), alignment_(alignment), muted_(muted) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
    core::theme::onThemeChange(this, [this] { updateGeometry(); update(); });
  }
  // The words are painted by hand, so Qt has no label to read them from and the accessible name
  // has to be set along with the text.
  void setText(const QString& text) {
    if (text != text_) {
      text_ = text;
      setAccessibleName(text);
      update();
    }
  }
  [[nodiscard]] QString text() const { return text_; }
  // Clamping comes before the comparison, so 1.3 after 1.0 counts as no change and costs no
  // repaint. That matters because applyExpansion sends an opacity on each animation step.
  void setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity != opacity_) {
      opacity_ = opacity;
      update();
    }
  }
  [[nodiscard]] double opacity() const { return opacity_; }
  // Measured with the same font that paintEvent uses; SidebarLogoSection gives the slogan this
  // height so the line is not cut off.
  [[nodiscard]] int textHeight() const { return QFontMetrics(roleFont(this, role_, weight_)).height(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (opacity_ <= 0) {
      return;
    }
    QPainter p(this);
    p.setOpacity(opacity_);
    const QFont font = roleFont(this, role_, weight_);
    p.setFont(font);
    const auto& scheme = ThemeContextX::scheme(this);
    p.setPen(toQColor(muted_ ? scheme.onSurfaceVariant : scheme.onSurface));
    p.drawText(rect(), alignment_ | Qt::AlignVCenter, QFontMetrics(font).elidedText(text_, Qt::ElideRight, width()));
  }

 private:
  core::theme::TextRole role_;
  int weight_;
  Qt::Alignment alignment_;
  bool muted_;
  QString text_;
  double opacity_ = 1;
};

// The brand mark: a rounded square in the primary-to-tertiary gradient holding a special folder.
class SidebarLogoIcon final : public QWidget {
 public:
  explicit SidebarLogoIcon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigation_brand_icon"));
    setFixedSize(kLogoIconSize, kLogoIconSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    core::widgets::setAccessibleRole(this, QAccessible::Graphic);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = ThemeContextX::scheme(this);
    const QRectF r = QRectF(rect());
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, toQColor(scheme.primary));
    // A scheme always carries a tertiary role; secondary stands in only if it is left unset.
    gradient.setColorAt(1, toQColor(scheme.tertiary != 0 ? scheme.tertiary : scheme.secondary));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(r, 12, 12);
    core::theme::MaterialIcons::paint(p, r.adjusted(9, 9, -9, -9), QStringLiteral("folder_special"),
                                      toQColor(scheme.onPrimary));
  }
};

}  // namespace

// The product's logo, title and slogan; with labels hidden only the logo.
class SidebarLogoSection final : public QWidget {
 public:
  // The three children must exist before relayout, which dereferences them. The Ignored width
  // policy keeps the section from asking for room, so the sidebar's fixed width decides.
  explicit SidebarLogoSection(QWidget* parent) : QWidget(parent) {
    icon_ = new SidebarLogoIcon(this);
    title_ = new SidebarBrandText(core::theme::TextRole::titleLarge, 700, Qt::AlignLeft, false, this);
    title_->setObjectName(QStringLiteral("navigation_brand_title"));
    slogan_ = new SidebarBrandText(core::theme::TextRole::bodySmall, 400, Qt::AlignHCenter, true, this);
    slogan_->setObjectName(QStringLiteral("navigation_brand_slogan"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    relayout();
  }

  void setTexts(const QString& title, const QString& slogan, const QString& logoLabel) {
    title_->setText(title);
    slogan_->setText(slogan);
    icon_->setAccessibleName(logoLabel);
  }
  // Opacity is passed on with each call, but the geometry is redone only when shows flips, since
  // the layout does not depend on opacity.
  void setShowsLabels(bool shows, double opacity) {
    title_->setOpacity(opacity);
    slogan_->setOpacity(opacity);
    if (shows != showsLabels_) {
      showsLabels_ = shows;
      relayout();
    }
  }
  [[nodiscard]] bool showsLabels() const { return showsLabels_; }
  [[nodiscard]] SidebarBrandText* title() const { return title_; }
  [[nodiscard]] SidebarBrandText* slogan() const { return slogan_; }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(); }

 private:
  // Sets the height for the current label state, then places the children by hand. When called
  // from resizeEvent, setFixedHeight may cause another resize; that settles because the height
  // depends on showsLabels_ and the font, not on the current size.
  void relayout() {
    constexpr int top = 20;
    constexpr int side = 16;
    title_->setVisible(showsLabels_);
    slogan_->setVisible(showsLabels_);
    if (!showsLabels_) {
      setFixedHeight(top + kLogoIconSize + 20);
      icon_->move((width() - kLogoIconSize) / 2, top);
      return;
    }
    const int sloganHeight = slogan_->textHeight();
    // Icon and title share the row at y 20, and the slogan starts at 20 + 40 + 8 = 68. At 240 wide
    // the title begins at x 16 + 40 + 12 = 68 and gets 240 - 68 - 16 = 156. The max calls keep
    // widths from going negative in a narrower column.
    setFixedHeight(top + kLogoIconSize + 8 + sloganHeight + 16);
    icon_->move(side, top);
    const int titleX = side + kLogoIconSize + 12;
    title_->setGeometry(titleX, top, std::max(0, width() - titleX - side), kLogoIconSize);
    slogan_->setGeometry(side, top + kLogoIconSize + 8, std::max(0, width() - 2 * side), sloganHeight);
  }

  SidebarLogoIcon* icon_;
  SidebarBrandText* title_;
  SidebarBrandText* slogan_;
  bool showsLabels_ = true;
};

// The tab on the sidebar's right edge that collapses or expands it; its chevron turns
// to point right while collapsed.
class SidebarCollapseToggle final : public QAbstractButton {
 public:
  explicit SidebarCollapseToggle(QWidget* parent)
      : QAbstractButton(parent), turn_(kExpandDuration, [this] { update(); }) {
    setObjectName(QStringLiteral("sidebar_collapse_toggle"));
    setFixedSize(kToggleWidth, kToggleHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint on enter and leave; paintEvent reads underMouse() for the wash and the ink
    // colour.
    setAttribute(Qt::WA_Hover);
  }
  // collapsed: the chevron points right.
  void setCollapsed(bool collapsed, bool animate) {
    if (animate) {
      turn_.animateTo(collapsed ? 1 : 0);
    } else {
      turn_.jumpTo(collapsed ? 1 : 0);
    }
  }
  [[nodiscard]] double turn() const { return turn_.value(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = ThemeContextX::theme(this);
    const auto& scheme = theme.scheme;
    const auto& visual = ThemeContextX::visual(this);
    // The tab drawn is narrower than the button, so it covers little of the entries.
    const QRectF r = QRectF(rect()).adjusted(kToggleWidth - kToggleTabWidth + 0.5, 0.5, 0, -0.5);
    // The path starts and ends one pixel past the right border and is left open, so the stroke
    // shows a top, a rounded left side and a bottom but no line along the sidebar's edge. The arcs
    // run counter-clockwise in Qt's angles: from 90 (top) to 180 (left), then from 180 to 270
    // (bottom).
    QPainterPath path;
    constexpr double radius = 10;
    path.moveTo(r.right() + 1, r.top());
    path.lineTo(r.left() + radius, r.top());
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 90);
    path.lineTo(r.left(), r.bottom() - radius);
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
    path.lineTo(r.right() + 1, r.bottom());
    p.fillPath(path, toQColor(withOpacity(scheme.surfaceContainerHigh, 0.92)));
    if (underMouse() || isDown()) {
      p.fillPath(path, toQColor(theme.interaction.hover));
    }
    QColor edge = toQColor(visual.hairline);
    if (hasFocus()) {
      if (const auto* desk = ThemeContextX::desktopInteraction(this)) {
        edge = toQColor(desk->focusColor);
      } else {
        edge = toQColor(scheme.primary);
      }
    }
    p.setPen(QPen(edge, hasFocus() ? 2 : 1));
    p.drawPath(path);
    // Moving the origin to the tab's centre first makes the chevron turn in place; rotating first
    // would swing it around the widget's corner. Easing is applied here to the raw value: at 0.25
    // the curve gives 4 * 0.25^3 = 0.0625, which is 11.25 degrees.
    p.translate(QPointF(r.center().x() + 1, r.center().y()));
    p.rotate(180 * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(turn_.value()));
    const QColor ink = toQColor(underMouse() ? scheme.primary : scheme.onSurfaceVariant);
    core::theme::MaterialIcons::paint(p, QRectF(-9, -9, 18, 18), QStringLiteral("chevron_left"), ink);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // The base class presses on Space; Enter and Return are added here. click() emits the usual
    // signals and does nothing on a disabled button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }

 private:
  ShellAnimation turn_;
};

// --- NavigationSidebarItem ---

namespace {

// One button node: the label, the selected flag and the press; nothing inside it.
class NavigationSidebarItemAccessible final : public QAccessibleWidget {
 public:
  explicit NavigationSidebarItemAccessible(NavigationSidebarItem* item) : QAccessibleWidget(item, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? entry()->label() : QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    // Starts from the base state to keep flags such as focused and disabled, then adds the
    // selection, which QAccessibleWidget knows nothing about.
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = entry()->isSelected();
    return s;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  // Offers press alone, and doAction ignores other names. Press goes through click(), the same
  // route as the mouse, and so reaches NavigationSidebar::tap.
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      entry()->click();
    }
  }

 private:
  [[nodiscard]] NavigationSidebarItem* entry() const { return static_cast<NavigationSidebarItem*>(widget()); }
};

// Qt asks the installed factories by class name when an object needs an interface. Returning
// nullptr passes the request on, so other widgets keep their usual interfaces. The name is taken
// from the meta-object because it includes the namespaces.
QAccessibleInterface* itemAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(NavigationSidebarItem::staticMetaObject.className()) && object->isWidgetType()) {
    return new NavigationSidebarItemAccessible(static_cast<NavigationSidebarItem*>(object));
  }
  return nullptr;
}

}  // namespace

NavigationSidebarItem::NavigationSidebarItem(NavigationItem item, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), hover_(std::make_unique<ShellAnimation>(kHoverDuration, [this] { update(); })) {
  // Before anything that may ask for the entry's interface (a name change does), so that
  // the first one made is ours.
  static const bool factoryInstalled = [] {
    // The static initialiser runs once per process, however many entries are built, so the factory
    // is not registered again for each.
    QAccessible::installFactory(itemAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(core::debug::MCPDebugKeys::navRoute(item_.route));
  setText(item_.label);
  setAccessibleName(item_.label);
  setFixedHeight(kItemHeight);
  // The layout decides the width and the height is fixed, so a long label cannot widen the column;
  // paintEvent shortens it instead.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  // Reached by Tab and the arrow keys; a click does not move the focus ring.
  setFocusPolicy(Qt::TabFocus);
  setMouseTracking(true);
}

NavigationSidebarItem::~NavigationSidebarItem() = default;

// text() holds the current label, while item_.label stays as it was built. The tooltip is
// refreshed too, because a collapsed entry shows its name there.
void NavigationSidebarItem::setLabel(const QString& label) {
  if (label != text()) {
    setText(label);
    setAccessibleName(label);
    if (showsLabel_) {
      setToolTip({});
    } else {
      core::widgets::setPlainToolTip(this, label);
    }
  }
}

void NavigationSidebarItem::setSelected(bool selected) {
  if (selected != selected_) {
    selected_ = selected;
    update();
    if (QAccessible::isActive()) {
      QAccessible::State changed;
      // This marks which state bit changed, not its new value. A listener reads the value back
      // through state(), so selected_ must already be set when the event goes out.
      changed.selected = true;
      QAccessibleStateChangeEvent event(this, changed);
      QAccessible::updateAccessibility(&event);
    }
  }
}

void NavigationSidebarItem::setShowsLabel(bool shows) {
  if (shows != showsLabel_) {
    showsLabel_ = shows;
    // Icons alone still name their area on hover.
    setToolTip(shows ? QString() : text());
    update();
  }
}

QSize NavigationSidebarItem::sizeHint() const { return {kItemHeight, kItemHeight}; }
QSize NavigationSidebarItem::minimumSizeHint() const { return {0, kItemHeight}; }

void NavigationSidebarItem::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // hovered_ flips at once for callers of isHovered, while hover_ moves gradually towards 1 and
  // drives the painting. leaveEvent does the same back to 0.
  hovered_ = true;
  hover_->animateTo(1);
}

void NavigationSidebarItem::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  hovered_ = false;
  hover_->animateTo(0);
}

void NavigationSidebarItem::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void NavigationSidebarItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& theme = ThemeContextX::theme(this);
  const auto& scheme = theme.scheme;
  const bool selected = selected_;
  const QRectF r = QRectF(rect());
  constexpr double radius = 12;

  // OutCubic rises fast at first: a raw value of 0.5 gives 1 - 0.5^3 = 0.875. The result scales
  // the alpha of the shadow, the base and the wash alike.
  const double hover = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(hover_->value());
  if (hover > 0) {
    // A light shadow under the raised entry.
    p.setPen(Qt::NoPen);
    for (int i = 1; i <= 3; ++i) {
      // Three stacked shapes, each starting a pixel lower, make a soft edge: at full hover their
      // alphas are 7, 4 (from 3.5) and 2 (from 2.33) out of 255.
      p.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(7 * hover / i))));
      p.drawRoundedRect(r.adjusted(1, i, -1, i * 0.5), radius, radius);
    }
  }
  if (selected) {
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(withOpacity(scheme.primaryContainer, 0.4)));
    p.drawRoundedRect(r, radius, radius);
  }
  if (hover > 0) {
    QColor wash = toQColor(theme.interaction.hover);
    wash.setAlphaF(static_cast<float>(wash.alphaF() * 0.5 * hover));
    if (!selected) {
      // Unselected entries lift onto the sidebar's surface so the wash reads on the gradient.
      QColor base = toQColor(scheme.surfaceContainerLow);
      base.setAlphaF(static_cast<float>(0.5 * hover));
      p.setBrush(base);
      p.drawRoundedRect(r, radius, radius);
    }
    p.setBrush(wash);
    p.drawRoundedRect(r, radius, radius);
  }

  const QColor ink = toQColor(selected ? scheme.primary : scheme.onSurfaceVariant);
  const QString icon = selected ? item_.selectedIcon : item_.icon;
  if (!showsLabel_) {
    const QRectF iconRect((r.width() - kIconSize) / 2, (r.height() - kIconSize) / 2, kIconSize, kIconSize);
    core::theme::MaterialIcons::paint(p, iconRect, icon, ink);
    return;
  }
  constexpr double padding = 14;
  const QRectF iconRect(padding, (r.height() - kIconSize) / 2, kIconSize, kIconSize);
  core::theme::MaterialIcons::paint(p, iconRect, icon, ink);
  const QFont font = roleFont(this, core::theme::TextRole::labelLarge, selected ? 700 : 500);
  p.setFont(font);
  p.setPen(ink);
  // The text starts at 14 + 22 + 12 = 48 and leaves 14 free on the right, so an entry 216 wide has
  // 216 - 62 = 154 for it. The lower bound of 0 keeps the elision width valid in an entry narrower
  // than 62.
  const QRectF textRect(iconRect.right() + 12, 0, std::max(0.0, r.width() - iconRect.right() - 12 - padding), r.height());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(font).elidedText(text(), Qt::ElideRight, static_cast<int>(textRect.width())));
}

// --- NavigationSidebar ---

NavigationSidebar::NavigationSidebar(core::router::NavigationShell* shell, bool expanded, double width, QWidget* parent)
    : ConsumerWidget(parent),
      shell_(shell),
      expanded_(expanded),
      width_(clampSidebarWidth(width)),
      controller_(std::make_unique<ShellAnimation>(kExpandDuration, [this] { applyExpansion(); }, expanded ? 1 : 0)) {
  setObjectName(QStringLiteral("navigation_sidebar"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  // These need the column layout above, which they reach through layout(). They must also come
  // before the calls at the end: applyTexts uses toggle_ and logo_, applyExpansion also scroll_,
  // and refreshSelection items_.
  setupLogo();
  setupList();
  setupToggle();
  if (shell_ != nullptr) {
    // Both signals are needed: the location can change inside one branch and still move the
    // highlight, as when returnTo in the query names another area.
    connect(shell_, &core::router::NavigationShell::currentIndexChanged, this, [this] { refreshSelection(); });
    if (auto* router = shell_->router()) {
      connect(router, &core::router::Router::locationChanged, this, [this] { refreshSelection(); });
    }
  }
  applyTexts(std::nullopt);
  applyExpansion();
  refreshSelection();
}

NavigationSidebar::~NavigationSidebar() = default;

void NavigationSidebar::setupLogo() {
  logo_ = new SidebarLogoSection(this);
  layout()->addWidget(logo_);
}

// Builds the entries in two passes. The first makes them in getNavigationItems order, so a
// position in items_ matches the item list; the second wraps them and lays them out by group.
void NavigationSidebar::setupList() {
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("navigation_sidebar_list"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* content = new QWidget(scroll_);
  content->setAutoFillBackground(false);
  content->setAttribute(Qt::WA_TranslucentBackground);
  auto* list = new QVBoxLayout(content);
  list->setSpacing(Spacing::none);

  const auto items = getNavigationItems();
  for (const auto& item : items) {
    auto* entry = new NavigationSidebarItem(item);
    entry->installEventFilter(this);
    // Taken before append, so it is the entry's own position: 0 for the first. items_ must not be
    // reordered afterwards, or clicks would act on the wrong entry.
    const int index = static_cast<int>(items_.size());
    connect(entry, &QAbstractButton::clicked, this, [this, index] { tap(index); });
    items_.append(entry);
  }
  bool first = true;
  for (const auto& section : groupedNavigationItems()) {
    if (!first) {
      list->addWidget(new SidebarGroupDivider(content));
    }
    first = false;
    for (const int index : section.itemIndices) {
      list->addWidget(new core::widgets::DesktopFocusOutline(items_[index], items_[index], 12, content));
      // moveFocus walks this list, so it has to be filled in the same order as the layout.
      displayOrder_.append(index);
    }
  }
  list->addStretch(1);
  // The focus ring's reach is kept around every entry; the list's edges give it back.
  core::theme::onThemeChange(content, [content, list] {
    const auto* desk = ThemeContextX::desktopInteraction(content);
    // With a gap of 2 and a ring of 1.5, for example, reach is ceil(3.5) = 4 and the side margin
    // 12 - 4 = 8. Without desktop settings reach is 0, the margin is the full 12 and a spacing of
    // 4 separates the entries.
    const int reach = desk ? static_cast<int>(std::ceil(desk->focusGap + desk->focusWidth)) : 0;
    list->setContentsMargins(kListInset - reach, 4, kListInset - reach, 16);
    list->setSpacing(desk ? 0 : 4);
  });
  // A thin scroll bar that takes little from the entries.
  core::theme::onThemeChange(scroll_, [this] {
    const auto& scheme = ThemeContextX::scheme(scroll_);
    scroll_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 4px; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 32px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(core::theme::cssColor(withOpacity(scheme.onSurfaceVariant, 0.28))));
  });
  scroll_->setWidget(content);
  layout()->addWidget(scroll_);
  // The list takes the height left under the logo, whose own height is fixed. The cast relies on
  // the constructor having installed a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->setStretchFactor(scroll_, 1);
}

// The toggle is a direct child outside the layout, so placeToggle has to position it. Its first
// state is set without a turn.
void NavigationSidebar::setupToggle() {
  toggle_ = new SidebarCollapseToggle(this);
  toggle_->setCollapsed(!expanded_, false);
  // A click just hands the current state to the provider; expanded_ itself changes later, in
  // setExpanded. Without a scope the click does nothing.
  connect(toggle_, &QAbstractButton::clicked, this, [this] {
    if (scope() != nullptr) {
      read(navExpandedProvider.notifier()).toggle(expanded_);
    }
  });
  placeToggle();
}

QAbstractButton* NavigationSidebar::collapseToggle() const { return toggle_; }

// expanded_ holds the target at once, while controller_ may still be on its way: the toggle's text
// follows the target and the geometry follows the animation. An equal value returns early, so a
// running animation is not started again.
void NavigationSidebar::setExpanded(bool expanded, bool animate) {
  if (expanded == expanded_) {
    return;
  }
  expanded_ = expanded;
  animate = animate && isVisible();
  if (animate) {
    controller_->animateTo(expanded ? 1 : 0);
  } else {
    controller_->jumpTo(expanded ? 1 : 0);
  }
  toggle_->setCollapsed(!expanded, animate);
  scheduleUpdate();  // the toggle's tooltip follows
}

void NavigationSidebar::setExpandedWidth(double width) {
  // Clamped before the comparison, so two different values beyond the same limit count as no
  // change.
  width = clampSidebarWidth(width);
  if (width != width_) {
    width_ = width;
    applyExpansion();
  }
}

double NavigationSidebar::expansionValue() const { return controller_->value(); }
// With an expanded width of 240 this goes from 80 at value 0 to 240 at value 1, and showsLabels
// turns true once it passes the middle, 160.
double NavigationSidebar::currentWidth() const { return sidebarCurrentWidth(width_, controller_->value()); }
bool NavigationSidebar::showsLabels() const { return sidebarShowsLabels(currentWidth(), width_); }
double NavigationSidebar::labelOpacity() const {
  return sidebarLabelOpacity(controller_->value(), controller_->isForward());
}

// Brings the children in line with the animation's current value. controller_ calls it as its
// callback, and setExpandedWidth calls it when the target width moves. Repeating it with nothing
// changed costs little, since the entries and the logo compare before they act.
void NavigationSidebar::applyExpansion() {
  const int w = static_cast<int>(std::lround(currentWidth()));
  // The current width can equal w before any fixed width has been set, so the minimum is compared
  // as well; otherwise the layout could still resize the column.
  if (width() != w || minimumWidth() != w) {
    setFixedWidth(w);
  }
  const bool labels = showsLabels();
  // Icons alone stay centred in the narrow column; the wheel still scrolls it.
  scroll_->setVerticalScrollBarPolicy(labels ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  for (auto* item : items_) {
    item->setShowsLabel(labels);
  }
  logo_->setShowsLabels(labels, labelOpacity());
  placeToggle();
}

void NavigationSidebar::placeToggle() {
  if (toggle_ != nullptr) {
    // Flush with the right edge and centred vertically; raise() keeps it above the scroll area it
    // overlaps. The null check covers a resize that comes before setupToggle.
    toggle_->move(width() - kToggleWidth, (height() - kToggleHeight) / 2);
    toggle_->raise();
  }
}

void NavigationSidebar::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeToggle();
}

// Runs again when the watched table changes or setExpanded schedules it. texts points into the
// local table, so it must not be kept past this call; it is null when there is no table, and the
// labels then use their fallbacks.
void NavigationSidebar::updateView() {
  // Lookups go straight to the table: entry labels carry no placeholders.
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const TextTable* texts = table ? &table->table() : nullptr;
  for (auto* item : items_) {
    item->setLabel(item->item().translatedLabel(texts));
  }
  applyTexts(table);
}

void NavigationSidebar::applyTexts(const std::optional<core::i18n::I18nService>& table) {
  // The wording names what a click would do, judged by the target in expanded_. The accessible
  // name copies it, since the button paints a glyph and has no text.
  toggle_->setToolTip(expanded_ ? core::i18n::tr(table, QStringLiteral("sidebar.collapse"), QString::fromUtf8("收起侧边栏"))
                                : core::i18n::tr(table, QStringLiteral("sidebar.expand"), QString::fromUtf8("展开侧边栏")));
  toggle_->setAccessibleName(toggle_->toolTip());
  logo_->setTexts(core::i18n::tr(table, QStringLiteral("app.title"), QStringLiteral("Corvane")),
                  core::i18n::tr(table, QStringLiteral("app.slogan"), QString::fromUtf8("端侧智能体运行与编排平台")),
                  table ? core::i18n::tr(table, QStringLiteral("app.logo_label"), QString::fromUtf8("Corvane标志"))
                        : QStringLiteral("Corvane"));
}

void NavigationSidebar::refreshSelection() {
  if (shell_ == nullptr || shell_->router() == nullptr) {
    return;
  }
  const auto& location = shell_->router()->location();
  // The path /auth/required alone selects settings, but with returnTo=/llm it selects the AI area,
  // which is why the query goes in along with the path and branch index.
  const int selected = selectedNavIndex(location.path(), shell_->currentIndex(),
                                        location.queryParameter(u"returnTo", QString()));
  const bool moved = selected != selected_;
  selected_ = selected;
  for (int i = 0; i < items_.size(); ++i) {
    items_[i]->setSelected(i == selected_);
  }
  // The posted call reads selected_ when it runs, so after two quick changes both calls scroll to
  // the latest entry. selected_ starts at 0, so opening on the first entry does not count as a
  // move.
  if (moved) {
    // An area opened from elsewhere (a shortcut, a link) shows its entry, once laid out.
    core::async::post(this, [this] { scroll_->ensureWidgetVisible(items_[selected_], 0, 8); });
  }
}

void NavigationSidebar::tap(int index) {
  if (shell_ == nullptr || shell_->router() == nullptr || index < 0 || index >= items_.size()) {
    return;
  }
  auto* router = shell_->router();
  const NavTapAction action = navTapAction(items_[index]->item(), router->location().path());
  if (action.switchBranch && action.branchIndex >= 0) {
    if (shell_->currentIndex() == action.branchIndex) {
      // The area already open, at its root: it leaves any view it stacked above that root.
      shell_->reselectBranch(action.branchIndex);
      return;
    }
    // The open branch stays as it is.
    shell_->goBranch(action.branchIndex);
  } else {
    // Reached when the action asks for no branch switch or gives a negative branch; the route is
    // then opened as a plain navigation.
    router->go(action.route);
  }
}

// Takes Up, Down, Home and End before the entry sees them. Returning true matters: otherwise
// QAbstractButton could move the focus by its own rules, or the scroll area could scroll. Other
// keys go on to the entry, so Enter and Space still press it.
bool NavigationSidebar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* item = qobject_cast<NavigationSidebarItem*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (item != nullptr && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End)) {
      moveFocus(static_cast<int>(items_.indexOf(item)), key);
      return true;
    }
  }
  return ConsumerWidget::eventFilter(watched, event);
}

// Translates the item index into a screen position, steps from there and translates back, because
// the two orders differ. The ends clamp instead of wrapping: Up on the first entry stays at
// position 0, and Down on the last stays at last.
void NavigationSidebar::moveFocus(int fromIndex, int key) {
  const int at = static_cast<int>(displayOrder_.indexOf(fromIndex));
  const int last = static_cast<int>(displayOrder_.size()) - 1;
  int next = at;
  switch (key) {
    case Qt::Key_Up:
      next = std::max(0, at - 1);
      break;
    case Qt::Key_Down:
      next = std::min(last, at + 1);
      break;
    case Qt::Key_Home:
      next = 0;
      break;
    case Qt::Key_End:
      next = last;
      break;
    default:
      break;
  }
  auto* target = items_[displayOrder_[next]];
  target->setFocus(Qt::TabFocusReason);
  scroll_->ensureWidgetVisible(target, 0, 8);
}

}  // namespace features::shell

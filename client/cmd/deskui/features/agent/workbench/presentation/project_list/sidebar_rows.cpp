/*
 * Draws and drives the sidebar's project and task rows on a shared base with hover and focus
 * state, menu, common keys and accessibility. A row keeps a copy of its data: setData compares it,
 * apply refreshes names, icons and tooltips, and paintEvent draws from it. Clicks, keys, menu
 * entries and accessible actions end in callbacks given at construction, so the rows themselves
 * change no project or task. Rows join the nearest focus scope when shown, and its controller
 * finds the first and last by their position on screen.
 */
#include "features/agent/workbench/presentation/project_list/sidebar_rows.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace features::agent {

using core::debug::MCPDebugKeys;
using core::theme::toQColor;

namespace {

// Without a fallback the lookup gets none, and not an empty string. Keys and fallbacks are read as
// UTF-8 because the fallbacks in this code hold Chinese text.
QString text(const QWidget* context, const char* key, const char* fallback = nullptr) {
  return core::i18n::tr(context, QString::fromUtf8(key),
                        fallback ? std::optional<QString>(QString::fromUtf8(fallback)) : std::nullopt);
}

// The position a row has on screen; none while it is not laid out.
std::optional<QPoint> positionOf(const QWidget* node) {
  // A row that is scrolled out of view still counts as visible to Qt and gets a position, so Home
  // and End can reach it.
  if (node == nullptr || !node->isVisible() || node->window() == nullptr) return std::nullopt;
  return node->mapToGlobal(QPoint(0, 0));
}

// Finds the nearest scroll area above the widget. The search starts at the parent, so a widget
// that is a scroll area itself is not its own answer.
QScrollArea* enclosingScrollArea(QWidget* widget) {
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
  }
  return nullptr;
}

QToolButton* iconButton(QWidget* parent, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  // The row is the one stop for Tab. If the button took the focus on a click, the row would lose
  // it and with it the reason to show the button.
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(28, 28);
  button->setIconSize(QSize(18, 18));
  return button;
}

// One button to assistive technology: the parts inside are not announced on their own, and the
// row's menu entries are its custom actions.
class SidebarRowAccessible final : public QAccessibleWidget {
 public:
  explicit SidebarRowAccessible(SidebarRow* row) : QAccessibleWidget(row, QAccessible::Button) {}

  // These three answers have to agree. If one of them told of the tool buttons, a screen reader
  // would meet them as parts of the row.
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // The row adds what only it knows, such as expanded or selected, to the state Qt has worked
    // out.
    row()->addAccessibleState(state);
    return state;
  }
  // The press comes first and the row's own actions follow, so an unpinned task gives press,
  // rename, pin, archive and delete. The names are translated texts and doAction() finds an action
  // by the same text, so they must differ from each other within a row.
  [[nodiscard]] QStringList actionNames() const override {
    QStringList names{pressAction()};
    for (const auto& action : row()->accessibleActions()) names.append(action.name);
    return names;
  }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      row()->press();
      return;
    }
    // The actions are built anew for each call and fit the row as it is now. After a task was
    // pinned, the old name for pinning no longer matches, and the call goes on to the base class.
    for (const auto& action : row()->accessibleActions()) {
      if (action.name == name && action.run) {
        action.run();
        return;
      }
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  [[nodiscard]] SidebarRow* row() const { return static_cast<SidebarRow*>(widget()); }
};

// Qt offers each object that needs an interface to this function. The cast covers the classes
// derived from SidebarRow, and null leaves other objects to Qt's own handling.
QAccessibleInterface* sidebarRowAccessible(const QString&, QObject* object) {
  if (auto* row = qobject_cast<SidebarRow*>(object)) return new SidebarRowAccessible(row);
  return nullptr;
}

// Runs fn after the given number of event loop turns, or at once for 0 or less. With 4, each zero
// timer starts the next one and fn runs in the fourth. The timers are tied to the context, so
// nothing runs once that is destroyed.
void afterTurns(QObject* context, int turns, std::function<void()> fn) {
  if (turns <= 0) {
    fn();
    return;
  }
  QTimer::singleShot(0, context, [context, turns, fn = std::move(fn)]() mutable { afterTurns(context, turns - 1, std::move(fn)); });
}

}  // namespace

void TaskSidebarFocusController::registerNode(QWidget* node) {
  if (node == nullptr) return;
  // A row may register more than once, for example each time it is shown; it is kept a single
  // time.
  for (const auto& n : nodes_) {
    if (n == node) return;
  }
  nodes_.append(node);
}

void TaskSidebarFocusController::unregisterNode(QWidget* node) {
  // Also sweeps out entries whose widget has gone, so the list does not grow with dead rows.
  nodes_.removeIf([node](const QPointer<QWidget>& n) { return n.isNull() || n == node; });
}

// Focuses the first or last row on screen, whatever order the rows registered in. Rows that are
// hidden, disabled or cannot take the focus are passed over, and with none left nothing happens.
void TaskSidebarFocusController::focusBoundary(bool first) {
  struct Placed {
    QWidget* node;
    QPoint position;
  };
  QList<Placed> placed;
  for (const auto& node : nodes_) {
    if (node.isNull() || node->focusPolicy() == Qt::NoFocus || !node->isEnabled()) continue;
    if (const auto position = positionOf(node)) placed.append({node.data(), *position});
  }
  if (placed.isEmpty()) return;
  // Top to bottom, then left to right for rows at the same height. Screen positions are used
  // because the rows can sit in different containers.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.position.y() != b.position.y() ? a.position.y() < b.position.y() : a.position.x() < b.position.x();
  });
  QWidget* target = first ? placed.first().node : placed.last().node;
  target->setFocus(first ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  if (auto* area = enclosingScrollArea(target)) {
    if (QWidget* content = area->widget()) {
      const QPoint top = target->mapTo(content, QPoint(0, 0));
      auto* bar = area->verticalScrollBar();
      // The first row goes to the top edge of the view, the last one to the bottom edge. A last
      // row at 900 with a height of 36 in a view of 320 gives 900 + 36 - 320 = 616. The scroll bar
      // limits values outside its range by itself.
      bar->setValue(first ? top.y() : top.y() + target->height() - area->viewport()->height());
    }
  }
}

// The controller is a child of the scope and is destroyed with it.
TaskSidebarFocusScope::TaskSidebarFocusScope(QWidget* parent)
    : QWidget(parent), controller_(new TaskSidebarFocusController(this)) {}

TaskSidebarFocusController* TaskSidebarFocusScope::maybeOf(const QWidget* widget) {
  // Goes up from the parent to the nearest scope, and gives null for a widget that is in none.
  for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
    if (const auto* scope = qobject_cast<const TaskSidebarFocusScope*>(w)) return scope->controller();
  }
  return nullptr;
}

// Moves the focus to the nearest widget above or below that Tab can reach, anywhere in the window,
// so the walk crosses from one section to the next without knowing them. Returns false and leaves
// the focus alone when there is none; it does not wrap around.
bool moveFocusVertically(QWidget* from, bool down) {
  if (from == nullptr || from->window() == nullptr) return false;
  const QRect origin(from->mapToGlobal(QPoint(0, 0)), from->size());
  QWidget* best = nullptr;
  long bestDistance = std::numeric_limits<long>::max();
  for (QWidget* candidate : from->window()->findChildren<QWidget*>()) {
    if (candidate == from || !candidate->isVisible() || !candidate->isEnabled() ||
        (candidate->focusPolicy() & Qt::TabFocus) == 0) {
      continue;
    }
    const QRect r(candidate->mapToGlobal(QPoint(0, 0)), candidate->size());
    const long dy = down ? r.top() - origin.bottom() : origin.top() - r.bottom();
    // Skips what lies in the other direction or overlaps the start, which includes the parts
    // inside the row itself. For rows that touch, dy is 1, because bottom() is the last pixel
    // inside a rectangle.
    if (dy < 0) continue;
    // The vertical gap decides and the sideways offset only breaks ties. A widget 10 pixels below
    // and 200 to the side scores 100200 and beats one straight below at 12 pixels, which scores
    // 120000.
    const long distance = dy * 10000 + std::abs(r.left() - origin.left());
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  if (best == nullptr) return false;
  best->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  // The target may be outside the visible part of the list; this scrolls just far enough to show
  // it.
  if (auto* area = enclosingScrollArea(best)) area->ensureWidgetVisible(best, 0, 0);
  return true;
}

SidebarRow::SidebarRow(QWidget* parent) : QWidget(parent) {
  // The factory is global to the application, so the first row installs it for all later ones. It
  // has to be there before anyone asks for a row's accessible interface.
  static const bool installed = [] {
    QAccessible::installFactory(sidebarRowAccessible);
    return true;
  }();
  (void)installed;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  // A row keeps its height in a short window; the list scrolls instead of squeezing it.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  core::widgets::setAccessibleRole(this, QAccessible::Button);
  menuButton_ = iconButton(this, QStringLiteral("sidebar-row-menu"));
  auto policy = menuButton_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  menuButton_->setSizePolicy(policy);
  // The menu hangs from the lower left corner of the button, the same place showMenu() uses for
  // the keyboard.
  connect(menuButton_, &QToolButton::clicked, this, [this] {
    openMenuAt(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
  });
}

SidebarRow::~SidebarRow() {
  // The controller can outlive a single row, so the row takes itself off the list.
  if (controller_) controller_->unregisterNode(this);
}

bool SidebarRow::actionsVisible() const { return alwaysShowsActions() || hovered_ || focused_; }

// Brings the menu button in line with hover and focus. It may be called as often as needed,
// because it returns when nothing has changed; actionsShown_ has no value before the first call,
// so that one does set the button.
void SidebarRow::refreshActions() {
  const bool show = actionsVisible();
  if (actionsShown_ == show) return;
  const bool first = !actionsShown_.has_value();
  actionsShown_ = show;
  // Hidden, the button keeps its place; showing and hiding fade unless motion is reduced.
  if (first || core::theme::reducedMotion() || !isVisible()) {
    // Replacing the effect deletes it, and a fade that is still running goes too, because it is a
    // child of the effect.
    menuButton_->setGraphicsEffect(nullptr);
    menuButton_->setVisible(show);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(menuButton_->graphicsEffect());
  // A fade that is turned round half way finds the effect still in place and goes on from its
  // present opacity. A new effect starts at the opposite end: 0 when showing, 1 when hiding.
  if (effect == nullptr) {
    effect = new QGraphicsOpacityEffect(menuButton_);
    effect->setOpacity(show ? 0.0 : 1.0);
    menuButton_->setGraphicsEffect(effect);
  }
  // The button has to be visible during the fade in both directions. When hiding, it is taken away
  // only after the fade has finished.
  menuButton_->setVisible(true);
  auto* fade = new QPropertyAnimation(effect, "opacity", effect);
  fade->setDuration(120);
  fade->setStartValue(effect->opacity());
  fade->setEndValue(show ? 1.0 : 0.0);
  QPointer<QToolButton> button(menuButton_);
  connect(fade, &QPropertyAnimation::finished, this, [this, button, show] {
    // If the pointer came or went in the meantime, a newer fade is in charge and this one must not
    // set the final state.
    if (!button || actionsShown_ != show) return;
    button->setVisible(show);
    // A finished fade leaves no effect behind: it would cost a redirected paint for good.
    button->setGraphicsEffect(nullptr);
  });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs on each show and on a change of parent, because a row may be built before it is placed in
// its scope. It leaves the old controller before it joins the new one, so a row is listed with one
// controller at most.
void SidebarRow::registerWithScope() {
  auto* controller = TaskSidebarFocusScope::maybeOf(this);
  if (controller == controller_) return;
  if (controller_) controller_->unregisterNode(this);
  controller_ = controller;
  if (controller_) controller_->registerNode(this);
}

void SidebarRow::showEvent(QShowEvent* event) {
  registerWithScope();
  QWidget::showEvent(event);
}

bool SidebarRow::event(QEvent* event) {
  switch (event->type()) {
    // These events arrive because the constructor sets WA_Hover. The repaint is needed for the
    // hover background, which refreshActions() does not touch.
    case QEvent::HoverEnter:
      hovered_ = true;
      refreshActions();
      update();
      break;
    case QEvent::HoverLeave:
      hovered_ = false;
      refreshActions();
      update();
      break;
    case QEvent::ParentChange:
      registerWithScope();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void SidebarRow::focusInEvent(QFocusEvent* event) {
  focused_ = true;
  refreshActions();
  update();
  QWidget::focusInEvent(event);
}

void SidebarRow::focusOutEvent(QFocusEvent* event) {
  // The row keeps its button while its own menu is open.
  if (!menu_) focused_ = false;
  refreshActions();
  update();
  QWidget::focusOutEvent(event);
}

void SidebarRow::showMenu() {
  // Counts the row as focused even if the call comes from elsewhere, so the button the menu hangs
  // from is shown.
  focused_ = true;
  refreshActions();
  openMenuAt(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
}

void SidebarRow::openMenuAt(const QPoint& globalPosition) {
  // A row has one menu at a time. The old one deletes itself on close.
  if (menu_) menu_->close();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("sidebar-row-actions"));
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  for (const SidebarMenuEntry& entry : menuEntries()) {
    if (entry.isDivider()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(core::widgets::escapeMnemonics(entry.label));
    // The value is what menuChosen() gets, while the label is only for display and changes with
    // the language.
    action->setData(entry.value);
    if (!entry.key.isEmpty()) action->setObjectName(entry.key);
    if (entry.destructive) {
      action->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("delete_outline"), toQColor(status.error), 18));
    }
    const QString value = entry.value;
    connect(action, &QAction::triggered, this, [this, value] { menuChosen(value); });
  }
  // While the menu was open, the row counted as focused whatever happened, so the real focus is
  // asked for now. The button is refreshed a turn later, because this signal comes before the menu
  // is hidden.
  connect(menu, &QMenu::aboutToHide, this, [this] {
    focused_ = hasFocus();
    QTimer::singleShot(0, this, [this] { refreshActions(); });
  });
  // Stored before popup(), since opening the menu takes the focus from the row and focusOutEvent()
  // checks menu_.
  menu_ = menu;
  menu->popup(globalPosition);
}

void SidebarRow::contextMenuEvent(QContextMenuEvent* event) {
  openMenuAt(event->globalPos());
  event->accept();
}

// Handles the keys both kinds of row share. True means the event is dealt with and the caller must
// stop. The keypad flag is dropped first, so keypad keys work like the others.
bool SidebarRow::handleCommonKey(QKeyEvent* event) {
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) {
    showMenu();
    return true;
  }
  // Combinations with a modifier go to the base class and count as handled, so Ctrl+Left, for
  // instance, does not collapse a project.
  if (mods != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return true;
  }
  if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
    if (controller_) controller_->focusBoundary(event->key() == Qt::Key_Home);
    return true;
  }
  return false;
}

// Selection wins over hover, and the focus ring comes on top of either.
void SidebarRow::paintFrame(QPainter& painter, bool selected) {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  // A row of 200 by 36 gets a box of 196 by 34. The focus ring is set in by one more pixel, so its
  // 2 pixel line stays within the box.
  const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -1);
  QPainterPath path;
  path.addRoundedRect(box, 8, 8);
  if (selected) {
    painter.fillPath(path, toQColor(scheme.secondaryContainer));
    painter.setPen(QPen(toQColor(scheme.primary), 1));
    painter.drawPath(path);
  } else if (hovered_) {
    QColor hover = toQColor(scheme.onSurface);
    hover.setAlphaF(0.06);
    painter.fillPath(path, hover);
  }
  if (hasFocus()) {
    painter.setPen(QPen(toQColor(scheme.primary), 2));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
  }
}

// ---- project row

namespace {

// The folder, open or closed, with a small chevron at its upper start corner (down while expanded)
// and, for the current project, a dot in the primary colour at its lower end corner.
QIcon projectToggleIcon(bool expanded, bool current, const QColor& color, const QColor& primary, qreal ratio) {
  constexpr int kSize = 22;
  // Sized in device pixels but painted in units of 22 by 22. At a ratio of 1.5 the pixmap is 33 by
  // 33 and the icon stays sharp.
  QPixmap pixmap(QSize(kSize, kSize) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  core::theme::MaterialIcons::paint(painter, QRectF(5, 4, 17, 17), expanded ? QStringLiteral("folder_open") : QStringLiteral("folder"),
                                    current ? primary : color);
  core::theme::MaterialIcons::paint(painter, QRectF(0, 0, 12, 12),
                                    expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), color);
  if (current) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary);
    painter.drawEllipse(QRectF(kSize - 6, kSize - 6, 5, 5));
  }
  // The painter has to let go of the pixmap before the icon takes it.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

ProjectSidebarProjectRow::ProjectSidebarProjectRow(ProjectRowData data, std::function<void()> onToggle,
                                                   std::function<void(const QString&)> onAction, QWidget* parent)
    : SidebarRow(parent), data_(std::move(data)), onToggle_(std::move(onToggle)), onAction_(std::move(onAction)) {
  // Set here and not in apply(), so the row keeps this name whatever setData() brings; give it
  // data of the same project only. The buttons get their names in apply(), which is why the toggle
  // starts without one.
  setObjectName(QStringLiteral("project-") + data_.projectId);
  expand_ = iconButton(this, QString());
  expand_->setIconSize(QSize(22, 22));
  connect(expand_, &QToolButton::clicked, this, [this] {
    if (onToggle_) onToggle_();
  });
  apply();
}

void ProjectSidebarProjectRow::setData(ProjectRowData data) {
  // Equal data costs nothing, so the list can hand each row its data again on every refresh.
  if (data == data_) return;
  data_ = std::move(data);
  apply();
}

QSize ProjectSidebarProjectRow::sizeHint() const { return {200, compact() ? 44 : 48}; }

// Brings all that is not painted by hand up to date: names, texts, icons and the size. It runs
// from the constructor, from setData() and after a palette or style change.
void ProjectSidebarProjectRow::apply() {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  expand_->setObjectName(MCPDebugKeys::llmProjectExpand(data_.projectId));
  const QString toggleText = data_.isExpanded ? text(this, "common.collapse") : text(this, "common.expand");
  core::widgets::setPlainToolTip(expand_, toggleText);
  expand_->setAccessibleName(toggleText);
  // The icon is a finished picture with the colours and pixel ratio of this moment, so it has to
  // be drawn again when the theme or the data changes.
  expand_->setIcon(projectToggleIcon(data_.isExpanded, data_.isCurrent, toQColor(scheme.onSurfaceVariant),
                                     toQColor(scheme.primary), devicePixelRatioF()));
  menuButton_->setObjectName(MCPDebugKeys::llmProjectActions(data_.projectId));
  const QString menuText = text(this, "llm.sidebar.project_menu", "项目操作");
  menuButton_->setToolTip(menuText);
  menuButton_->setAccessibleName(menuText);
  menuButton_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_horiz"), toQColor(scheme.onSurfaceVariant), 18));
  core::widgets::setPlainToolTip(this, data_.name);
  // Read aloud as one sentence. With the fallbacks, a current project alpha with two tasks gives
  // 项目 alpha，2 个任务，包含当前任务.
  QString label = core::i18n::tr(this, QStringLiteral("llm.sidebar.project_semantics"), QStringLiteral("项目 {name}，{count} 个任务"),
                                 {{QStringLiteral("name"), data_.name}, {QStringLiteral("count"), data_.taskCount}});
  if (data_.isCurrent) {
    label += QStringLiteral("，") + text(this, "llm.sidebar.contains_current_task", "包含当前任务");
  }
  setAccessibleName(label);
  // The line under the name ("12 messages") is read with the toggle.
  setAccessibleDescription(data_.subtitle.isEmpty() ? toggleText : data_.subtitle + QStringLiteral(" · ") + toggleText);
  refreshActions();
  updateGeometry();
  update();
}

QList<SidebarRow::AccessibleAction> ProjectSidebarProjectRow::accessibleActions() const {
  // The actions capture a copy of the callback and not the row, so they do not depend on the row
  // still being there when they run.
  auto action = onAction_;
  return {{data_.isExpanded ? text(this, "common.collapse") : text(this, "common.expand"), onToggle_},
          {text(this, "project.rename_action"), [action] { if (action) action(QStringLiteral("rename")); }},
          {text(this, "common.delete"), [action] { if (action) action(QStringLiteral("delete")); }}};
}

void ProjectSidebarProjectRow::press() {
  if (onToggle_) onToggle_();
}

void ProjectSidebarProjectRow::addAccessibleState(QAccessible::State& state) const {
  // Expanded and collapsed must be opposites, as a reader takes them from separate flags.
  state.expandable = true;
  state.expanded = data_.isExpanded;
  state.collapsed = !data_.isExpanded;
}

QList<SidebarMenuEntry> ProjectSidebarProjectRow::menuEntries() const {
  return projectMenuEntries(this, data_.projectId);
}

void ProjectSidebarProjectRow::menuChosen(const QString& value) {
  if (onAction_) onAction_(value);
}

void ProjectSidebarProjectRow::keyPressEvent(QKeyEvent* event) {
  // The shared keys come first. What is left below is a key without modifiers.
  if (handleCommonKey(event)) return;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (onToggle_) onToggle_();
      return;
    case Qt::Key_Left:
      // Left on a collapsed project does nothing but is still used up, so it does not reach the
      // widgets around the row.
      if (data_.isExpanded && onToggle_) onToggle_();
      return;
    case Qt::Key_Right:
      if (data_.isExpanded) {
        // The first task lies directly below the open project, so a plain step down reaches it.
        moveFocusVertically(this, true);
      } else {
        if (onToggle_) onToggle_();
        // The tasks appear after the list rebuilt and laid them out, a few turns later.
        afterTurns(this, 4, [self = QPointer<ProjectSidebarProjectRow>(this)] {
          if (self) moveFocusVertically(self, true);
        });
      }
      return;
    case Qt::Key_F2:
      if (onAction_) onAction_(QStringLiteral("rename"));
      return;
    default:
      break;
  }
  // No Up or Down of its own: the list's traversal moves between rows.
  if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
    moveFocusVertically(this, event->key() == Qt::Key_Down);
    return;
  }
  SidebarRow::keyPressEvent(event);
}

void ProjectSidebarProjectRow::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the row cancels the click. The buttons in the row take their own clicks, so
  // pressing the menu button does not also toggle the project.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onToggle_) onToggle_();
  SidebarRow::mouseReleaseEvent(event);
}

// The row has no layout and places its buttons by hand. At 200 by 48 and an inset of 8, the toggle
// is at x 8 and the menu button at 200 - 8 - 28 = 164, both at y 10.
void ProjectSidebarProjectRow::resizeEvent(QResizeEvent* event) {
  const int inset = compact() ? 4 : 8;
  expand_->move(inset, (height() - expand_->height()) / 2);
  menuButton_->move(width() - inset - menuButton_->width(), (height() - menuButton_->height()) / 2);
  SidebarRow::resizeEvent(event);
}

void ProjectSidebarProjectRow::changeEvent(QEvent* event) {
  // Colours and fonts come from the theme, and the icons were drawn with the old ones.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) apply();
  SidebarRow::changeEvent(event);
}

void ProjectSidebarProjectRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A project row is not drawn as selected; the current project is marked by a dot and a bold
  // name.
  paintFrame(painter, false);
  const auto& theme = core::theme::ThemeContextX::theme(this);
  const auto& scheme = theme.scheme;
  const double scale = core::theme::ThemeContextX::textScale(this);
  const int inset = compact() ? 4 : 8;
  const int gap = compact() ? 4 : 8;
  const int left = expand_->geometry().right() + gap;
  const int right = menuButton_->geometry().left() - 4;
  // The names get what the buttons leave. In the 200 pixel row that is from 35 + 8 = 43 to 164 - 4
  // = 160, so 117 pixels. A very narrow row gives 0 and not a negative width.
  const int available = std::max(0, right - left);
  if (data_.isCurrent) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(scheme.primary));
    painter.drawEllipse(QPointF(expand_->geometry().right() - 3, expand_->geometry().bottom() - 4), 3, 3);
  }
  QFont title = core::theme::fontFor(theme, core::theme::TextRole::bodyMedium, scale);
  title.setBold(data_.isCurrent);
  QFont sub = core::theme::fontFor(theme, core::theme::TextRole::bodySmall, scale);
  // Measured after the font was made bold, so the name is shortened for the width it is drawn
  // with.
  const QFontMetrics tm(title);
  const QFontMetrics sm(sub);
  const int total = tm.height() + sm.height();
  const int top = (height() - total) / 2;
  painter.setFont(title);
  painter.setPen(toQColor(scheme.onSurface));
  painter.drawText(QRect(left, top, available, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(data_.name, Qt::ElideRight, available));
  painter.setFont(sub);
  painter.setPen(toQColor(scheme.onSurfaceVariant));
  painter.drawText(QRect(left, top + tm.height(), available, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(data_.subtitle, Qt::ElideRight, available));
  (void)inset;
}

// ---- thread row

TaskSidebarThreadRow::TaskSidebarThreadRow(ThreadRowData data, Callbacks callbacks, QWidget* parent)
    : SidebarRow(parent), data_(std::move(data)), callbacks_(std::move(callbacks)) {
  // The section is part of the name because one task can have several rows, for example in the
  // pinned section and under its project.
  setObjectName(MCPDebugKeys::llmTaskSidebarThread(data_.section, data_.thread.projectId, data_.thread.threadId));
  apply();
}

void TaskSidebarThreadRow::setData(ThreadRowData data) {
  if (data == data_) return;
  data_ = std::move(data);
  apply();
}

QSize TaskSidebarThreadRow::sizeHint() const { return {200, 36}; }

void TaskSidebarThreadRow::apply() {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  menuButton_->setObjectName(
      MCPDebugKeys::llmTaskSidebarThreadMenu(data_.section, data_.thread.projectId, data_.thread.threadId));
  const QString menuText = text(this, "llm.sidebar.task_menu", "任务操作");
  menuButton_->setToolTip(menuText);
  menuButton_->setAccessibleName(menuText);
  menuButton_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_horiz"), toQColor(scheme.onSurfaceVariant), 18));
  const QString title = threadRowTitle(this, data_.thread);
  core::widgets::setPlainToolTip(this, title);
  // Puts title, project, status and unread count into one sentence, because a reader cannot see
  // the icon and the badge that show them.
  setAccessibleName(core::i18n::tr(this, QStringLiteral("llm.sidebar.thread_semantics"),
                                   QStringLiteral("{title}，项目 {project}，{status}，{unread}"),
                                   {{QStringLiteral("title"), title},
                                    {QStringLiteral("project"), data_.projectName},
                                    {QStringLiteral("status"), threadStatusLabel(this, data_.thread.status)},
                                    {QStringLiteral("unread"), threadUnreadText(this, data_.thread.unreadCollaborationCount)}}));
  setAccessibleDescription(data_.selected ? text(this, "llm.sidebar.selected_task", "当前任务") : QString());
  refreshActions();
  update();
}

QList<SidebarRow::AccessibleAction> TaskSidebarThreadRow::accessibleActions() const {
  // A copy, so that the actions can run without the row.
  auto lifecycle = callbacks_.onLifecycleAction;
  const auto run = [lifecycle](ThreadLifecycleAction action) {
    return [lifecycle, action] {
      if (lifecycle) lifecycle(action);
    };
  };
  // The one flag chooses both the label and the action, so a pinned task cannot be offered a label
  // that does the opposite.
  const bool pinned = data_.thread.isPinned;
  return {{core::i18n::tr(this, QStringLiteral("llm.thread_tree.rename"), QStringLiteral("重命名任务")), callbacks_.onRename},
          {text(this, pinned ? "llm.thread_lifecycle.unpin" : "llm.thread_lifecycle.pin"),
           run(pinned ? ThreadLifecycleAction::unpin : ThreadLifecycleAction::pin)},
          {text(this, "llm.thread_lifecycle.archive"), run(ThreadLifecycleAction::archive)},
          {text(this, "llm.thread_lifecycle.delete"), run(ThreadLifecycleAction::deleteThread)}};
}

void TaskSidebarThreadRow::press() {
  if (callbacks_.onSelect) callbacks_.onSelect();
}

void TaskSidebarThreadRow::addAccessibleState(QAccessible::State& state) const {
  state.selectable = true;
  state.selected = data_.selected;
}

QList<SidebarMenuEntry> TaskSidebarThreadRow::menuEntries() const {
  return threadMenuEntries(this, data_.thread.isPinned);
}

void TaskSidebarThreadRow::menuChosen(const QString& value) {
  // Rename opens its own flow and is not a lifecycle action, so it is taken out first. A value
  // that threadMenuAction() does not know does nothing.
  if (value == QLatin1String("rename")) {
    if (callbacks_.onRename) callbacks_.onRename();
    return;
  }
  if (const auto action = threadMenuAction(value); action && callbacks_.onLifecycleAction) {
    callbacks_.onLifecycleAction(*action);
  }
}

void TaskSidebarThreadRow::keyPressEvent(QKeyEvent* event) {
  if (handleCommonKey(event)) return;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    // A task has nothing to expand, so Right opens it just as Return does.
    case Qt::Key_Right:
      if (callbacks_.onSelect) callbacks_.onSelect();
      return;
    case Qt::Key_Down:
    case Qt::Key_Up:
      moveFocusVertically(this, event->key() == Qt::Key_Down);
      return;
    case Qt::Key_Left:
      // The row does not know where its project row is. The callback finds it, which also works
      // for a task in the pinned section.
      if (callbacks_.onFocusProject) callbacks_.onFocusProject();
      return;
    case Qt::Key_F2:
      if (callbacks_.onRename) callbacks_.onRename();
      return;
    default:
      SidebarRow::keyPressEvent(event);
  }
}

void TaskSidebarThreadRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && callbacks_.onSelect) {
    callbacks_.onSelect();
  }
  SidebarRow::mouseReleaseEvent(event);
}

void TaskSidebarThreadRow::resizeEvent(QResizeEvent* event) {
  // The resize does not move the text: paintEvent() reads the button's place and lays out the
  // title from there.
  menuButton_->move(width() - 6 - menuButton_->width(), (height() - menuButton_->height()) / 2);
  SidebarRow::resizeEvent(event);
}

void TaskSidebarThreadRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) apply();
  SidebarRow::changeEvent(event);
}

void TaskSidebarThreadRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintFrame(painter, data_.selected);
  const auto& theme = core::theme::ThemeContextX::theme(this);
  const auto& scheme = theme.scheme;
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const double scale = core::theme::ThemeContextX::textScale(this);
  const int iconX = 12 + data_.indent;
  const int iconY = (height() - 18) / 2;
  QString iconName;
  // The colour for the pinned and chat icons. Running, waiting and failed tasks replace it below.
  QColor colour = toQColor(scheme.onSurfaceVariant);
  switch (threadRowIcon(data_.thread)) {
    case ThreadRowIcon::running: iconName = QStringLiteral("sync"); colour = toQColor(scheme.primary); break;
    case ThreadRowIcon::waitingUser: iconName = QStringLiteral("help_outline"); colour = toQColor(scheme.tertiary); break;
    case ThreadRowIcon::failed: iconName = QStringLiteral("error_outline"); colour = toQColor(status.error); break;
    case ThreadRowIcon::pinned: iconName = QStringLiteral("push_pin"); break;
    case ThreadRowIcon::chat: iconName = QStringLiteral("chat_bubble"); break;
    case ThreadRowIcon::chatOutline: iconName = QStringLiteral("chat_bubble_outline"); break;
  }
  painter.drawPixmap(iconX, iconY, core::theme::MaterialIcons::icon(iconName, colour, 18).pixmap(18, 18));
  // The dot sits on the lower right corner of the icon, so the selection does not rest on the
  // background colour alone.
  if (data_.selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(scheme.primary));
    painter.drawEllipse(QPointF(iconX + 16, iconY + 16), 4, 4);
  }
  // The right edge of what is still free; the badge takes its share from it before the title is
  // measured.
  int right = menuButton_->geometry().left() - 4;
  const int unread = data_.thread.unreadCollaborationCount;
  if (unread > 0) {
    const QFont badgeFont = core::theme::fontFor(theme, core::theme::TextRole::labelSmall, scale);
    const QString count = QString::number(unread);
    const QFontMetrics bm(badgeFont);
    // At least as wide as it is high, so a single digit gives a circle and longer numbers stretch
    // it into a pill.
    const int badgeWidth = std::max(16, bm.horizontalAdvance(count) + 8);
    const QRect badge(right - badgeWidth, (height() - 16) / 2, badgeWidth, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(status.error));
    painter.drawRoundedRect(badge, 8, 8);
    painter.setFont(badgeFont);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, count);
    right = badge.left() - 4;
  }
  const int left = iconX + 18 + 10;
  // In a row of 200 without indent, the menu button is at 166 and the free space ends at 162. A
  // badge of 16 moves that to 142, and with the title starting at 40 it has 102 pixels.
  const int available = std::max(0, right - left);
  const QFont font = core::theme::fontFor(theme, core::theme::TextRole::bodyMedium, scale);
  painter.setFont(font);
  painter.setPen(toQColor(data_.selected ? scheme.onSecondaryContainer : scheme.onSurface));
  painter.drawText(QRect(left, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(threadRowTitle(this, data_.thread), Qt::ElideRight, available));
}

}  // namespace features::agent

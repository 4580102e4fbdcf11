#include "core/widgets/accessible_role.h"
#include "core/widgets/accessible_button.h"
#include "core/widgets/accessible_role_of.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QWidget>

namespace core::widgets {

namespace {

constexpr const char* kRoleProperty = "corvane_accessible_role";
constexpr const char* kCheckedProperty = "corvane_accessible_checked";
constexpr const char* kComboTitleProperty = kComboBoxTitleProperty;

// What a press through the accessibility tree runs, kept as a child of its widget.
class PressHandler final : public QObject {
 public:
  PressHandler(QObject* owner, std::function<void()> press) : QObject(owner), press(std::move(press)) {}
  std::function<void()> press;
};

PressHandler* pressHandlerOf(const QObject* object) {
  for (QObject* child : object->children()) {
    if (auto* handler = dynamic_cast<PressHandler*>(child)) return handler;
  }
  return nullptr;
}

// A button read in another role (a tab of a segmented control): its text names it, it can be
// pressed, and its checked state reads as selected for a tab and as checked otherwise.
class RoleButtonAccessible final : public QAccessibleWidget {
 public:
  RoleButtonAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && text.isEmpty()) {
      text = button()->text();
      text.remove(QLatin1Char('&'));
    }
    return text;
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (button()->isCheckable()) {
      if (role() == QAccessible::PageTab) {
        state.selectable = true;
        state.selected = button()->isChecked();
      } else {
        state.checkable = true;
        state.checked = button()->isChecked();
      }
    }
    state.pressed = button()->isDown();
    return state;
  }

  [[nodiscard]] QStringList actionNames() const override {
    return (menuOnPress() ? QStringList{showMenuAction(), pressAction()} : QStringList{pressAction()}) +
           QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name == pressAction() || (name == showMenuAction() && menuOnPress())) {
      // What a click does: a button whose press pops its menu up opens it (in a later turn, so
      // that the action answers at once).
      if (menuOnPress()) {
        openButtonMenuLater(button());
      } else {
        button()->click();
      }
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  [[nodiscard]] QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
  [[nodiscard]] bool menuOnPress() const {
    if (const auto* tool = qobject_cast<const QToolButton*>(button())) {
      return tool->menu() != nullptr && tool->popupMode() == QToolButton::InstantPopup;
    }
    const auto* push = qobject_cast<const QPushButton*>(button());
    return push != nullptr && push->menu() != nullptr;
  }
};

// A plain widget or a label read in another role (a heading, a tile that acts as a button, a switch
// drawn by hand): a label's text still names it; it can be pressed where its owner says what a
// press does, and a switch's checked state is read.
class RoleWidgetAccessible final : public QAccessibleWidget {
 public:
  RoleWidgetAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && text.isEmpty()) {
      if (const auto* label = qobject_cast<const QLabel*>(object())) {
        text = label->textFormat() == Qt::PlainText ? label->text() : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
      }
    }
    return text;
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (const QVariant checked = object()->property(kCheckedProperty); checked.isValid()) {
      state.checkable = true;
      state.checked = checked.toBool();
    }
    return state;
  }

  [[nodiscard]] QStringList actionNames() const override {
    QStringList names;
    if (pressHandlerOf(object()) != nullptr) {
      names << pressAction();
      if (object()->property(kCheckedProperty).isValid()) names << toggleAction();
    }
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction()) {
      if (auto* handler = pressHandlerOf(object()); handler != nullptr && handler->press && widget()->isEnabled()) {
        handler->press();
        return;
      }
    }
    QAccessibleWidget::doAction(name);
  }
};

// Puts the closed list's selection on the current choice. The toolkit moves that selection only
// while the list is open (and leaves it on the last entry hovered when the list closes unchosen),
// and drop-downs are filled and set with their signals blocked, so it is put right whenever the
// drop-down is read, before a reader reaches the list.
void selectChoice(QObject* object) {
  auto* box = qobject_cast<QComboBox*>(object);  // none once the drop-down is being destroyed
  if (box == nullptr) return;
  QAbstractItemView* view = box->view();
  QItemSelectionModel* selection = view != nullptr ? view->selectionModel() : nullptr;
  if (selection == nullptr || view->isVisible()) return;
  const QModelIndex current = box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex());
  const QModelIndexList selected = selection->selectedIndexes();
  if (!current.isValid()) {
    if (!selected.isEmpty()) selection->clearSelection();
  } else if (selected.size() != 1 || selected.first() != current) {
    selection->select(current, QItemSelectionModel::ClearAndSelect);
  }
}

// A drop-down named by its row's title. The rest is what the toolkit's own drop-down publishes: its
// list as its child (the line edit too, when editable), reachable also while open, and a press that
// opens or closes the list. Over the accessibility bus a drop-down's value text is not published:
// the choice reads as the selected entry of that list.
class TitledComboAccessible final : public QAccessibleWidget {
 public:
  explicit TitledComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    selectChoice(object());
    if (kind == QAccessible::Name) return box()->property(kComboTitleProperty).toString();
    if (kind == QAccessible::Value) return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    return QAccessibleWidget::text(kind);
  }

  [[nodiscard]] int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }

  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    selectChoice(object());
    if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->isEditable()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }

  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == box()->view()) return 0;
    if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
    return -1;
  }

  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
    if (box()->isEditable() && box()->lineEdit() != nullptr &&
        box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y)))) {
      return child(1);
    }
    return nullptr;
  }

  // An editable drop-down's line edit never takes the focus itself; it is the focused part.
  [[nodiscard]] QAccessibleInterface* focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }

  [[nodiscard]] QAccessible::State state() const override {
    selectChoice(object());
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = box()->view() != nullptr && box()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
  }

  [[nodiscard]] QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) {
      if (box()->view()->isVisible()) {
        box()->hidePopup();
      } else if (box()->isEnabled()) {
        box()->showPopup();
      }
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  [[nodiscard]] QComboBox* box() const { return static_cast<QComboBox*>(object()); }
};

// Puts made in place of the interface the toolkit may have made for object already.
template <class Ours>
void replaceMade(QObject* object, QAccessible::Role role, const std::function<QAccessibleInterface*()>& make) {
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object);
  if (made != nullptr && (dynamic_cast<Ours*>(made) == nullptr || made->role() != role)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessible::registerAccessibleInterface(make());
  }
}

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) {
    return nullptr;
  }
  if (auto* box = qobject_cast<QComboBox*>(widget); box != nullptr && box->property(kComboTitleProperty).isValid()) {
    return new TitledComboAccessible(box);
  }
  const QVariant role = widget->property(kRoleProperty);
  auto* button = qobject_cast<QAbstractButton*>(widget);
  if (!role.isValid()) {
    return button != nullptr ? makeButtonAccessible(button) : nullptr;
  }
  if (button != nullptr) {
    return new RoleButtonAccessible(button, static_cast<QAccessible::Role>(role.toInt()));
  }
  return new RoleWidgetAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
}

void installRoleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(roleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

void installAccessibleActions() {
  Q_ASSERT_X(qApp != nullptr, "installAccessibleActions", "the application makes the toolkit's factory first");
  installRoleFactory();
}

std::optional<QAccessible::Role> accessibleRoleSet(const QWidget* widget) {
  const QVariant role = widget != nullptr ? widget->property(kRoleProperty) : QVariant();
  return role.isValid() ? std::optional<QAccessible::Role>(static_cast<QAccessible::Role>(role.toInt())) : std::nullopt;
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  installRoleFactory();
  widget->setProperty(kRoleProperty, static_cast<int>(role));
  // The toolkit's own factory answers for its buttons before any installed one: put ours in
  // place of the interface it made.
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    replaceMade<RoleButtonAccessible>(button, role, [button, role] { return new RoleButtonAccessible(button, role); });
  }
}

void setAccessiblePress(QWidget* widget, std::function<void()> press, QAccessible::Role role) {
  delete pressHandlerOf(widget);
  new PressHandler(widget, std::move(press));
  setAccessibleRole(widget, role);
}

void setAccessibleChecked(QWidget* widget, bool checked) {
  const QVariant before = widget->property(kCheckedProperty);
  widget->setProperty(kCheckedProperty, checked);
  if (before.isValid() && before.toBool() == checked) return;
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
  }
}

void setComboBoxTitle(QComboBox* box, const QString& title) {
  installRoleFactory();
  box->setAccessibleName(title);
  const bool first = !box->property(kComboTitleProperty).isValid();
  box->setProperty(kComboTitleProperty, title);
  if (first) {
    replaceMade<TitledComboAccessible>(box, QAccessible::ComboBox, [box] { return new TitledComboAccessible(box); });
  }
}

void markAccessibleContent(QWidget* widget) { widget->setProperty(kAccessibleContentProperty, true); }

}  // namespace core::widgets

#include "core/widgets/accessible_role.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QWidget>

namespace core::widgets {

namespace {

constexpr const char* kRoleProperty = "corvane_accessible_role";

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
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name == pressAction()) {
      button()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  [[nodiscard]] QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
};

// A label read in another role (a heading, an alert): its text still names it.
class RoleLabelAccessible final : public QAccessibleWidget {
 public:
  RoleLabelAccessible(QLabel* label, QAccessible::Role role) : QAccessibleWidget(label, role) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && text.isEmpty()) {
      const auto* label = static_cast<const QLabel*>(object());
      text = label->textFormat() == Qt::PlainText ? label->text() : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    }
    return text;
  }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) {
    return nullptr;
  }
  const QVariant role = widget->property(kRoleProperty);
  if (!role.isValid()) {
    return nullptr;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    return new RoleButtonAccessible(button, static_cast<QAccessible::Role>(role.toInt()));
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    return new RoleLabelAccessible(label, static_cast<QAccessible::Role>(role.toInt()));
  }
  return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  static const bool installed = [] {
    QAccessible::installFactory(roleFactory);
    return true;
  }();
  (void)installed;
  widget->setProperty(kRoleProperty, static_cast<int>(role));
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    // The toolkit's own factory answers for its buttons before any installed one: put ours in
    // place of the interface it made.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
    if (made != nullptr && (dynamic_cast<RoleButtonAccessible*>(made) == nullptr || made->role() != role)) {
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
      QAccessible::registerAccessibleInterface(new RoleButtonAccessible(button, role));
    }
  }
}

void markAccessibleContent(QWidget* widget) { widget->setProperty(kAccessibleContentProperty, true); }

}  // namespace core::widgets

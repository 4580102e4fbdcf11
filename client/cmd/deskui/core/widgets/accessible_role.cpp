#include "core/widgets/accessible_role.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace core::widgets {

namespace {

constexpr const char* kRoleProperty = "corvane_accessible_role";

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) {
    return nullptr;
  }
  const QVariant role = widget->property(kRoleProperty);
  if (!role.isValid()) {
    return nullptr;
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
}

}  // namespace core::widgets

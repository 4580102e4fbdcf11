#pragma once

// The role setAccessibleRole gave a widget, for code that treats a picture unlike a control.

#include <QAccessible>

#include <optional>

class QWidget;

namespace core::widgets {

[[nodiscard]] std::optional<QAccessible::Role> accessibleRoleSet(const QWidget* widget);

}  // namespace core::widgets

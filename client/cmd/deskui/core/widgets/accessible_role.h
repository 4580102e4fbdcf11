#pragma once

// The role a screen reader announces for a widget Qt knows only as a plain QWidget (a painted
// text, a figure, a chip): without one, a named widget reads as a bare "client" area.

#include <QAccessible>

class QWidget;

namespace core::widgets {

// Takes effect for widgets whose accessible object is not made yet: call it in the constructor.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

}  // namespace core::widgets

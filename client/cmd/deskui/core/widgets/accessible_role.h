#pragma once

// The role a screen reader announces for a widget Qt knows only as a plain QWidget (a painted
// text, a figure, a chip): without one, a named widget reads as a bare "client" area.

#include <QAccessible>

class QWidget;

namespace core::widgets {

// Takes effect for widgets whose accessible object is not made yet: call it in the constructor.
// A button keeps what a button offers (its text as the name, press, its checked state, read as
// selected for a tab).
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Set on a widget whose accessible name is content (a message, a file's name) rather than a text
// of the interface, so that checks of interface texts leave it alone.
inline constexpr const char* kAccessibleContentProperty = "corvane_accessible_content";
void markAccessibleContent(QWidget* widget);

}  // namespace core::widgets

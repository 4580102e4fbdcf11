#pragma once

// The role a screen reader announces for a widget Qt knows only as a plain QWidget (a painted
// text, a figure, a chip): without one, a named widget reads as a bare "client" area.

#include <QAccessible>
#include <QString>

#include <functional>

class QComboBox;
class QWidget;

namespace core::widgets {

// Once, right after the application is made (App's start, every test's main): from then on every
// button's accessible Press and Toggle do what a click does (core/widgets/accessible_button.h),
// and the roles set below are read. Until then the toolkit's own interfaces answer for buttons.
void installAccessibleActions();

// Takes effect for widgets whose accessible object is not made yet: call it in the constructor.
// A button keeps what a button offers (its text as the name, press, its checked state, read as
// selected for a tab).
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// A widget that acts as a button (a tile, a card, a drop zone, a switch drawn by hand): read in
// role and pressable through the accessibility tree, where its press (and toggle, for a
// check box) runs press. Call it in the constructor; keyboard presses stay the widget's own.
void setAccessiblePress(QWidget* widget, std::function<void()> press, QAccessible::Role role = QAccessible::Button);

// The checked state of a switch drawn by hand (a plain widget read as a check box or a button),
// as a screen reader reads it; a change is announced.
void setAccessibleChecked(QWidget* widget, bool checked);

// A drop-down is named by the title of its row (the toolkit names it by its current choice on
// this platform); the current choice stays its value and is the selected entry of its list, which
// stays its child. Takes effect at once, also for one shown.
void setComboBoxTitle(QComboBox* box, const QString& title);
// Set by setComboBoxTitle: a drop-down without it is read by its choice alone.
inline constexpr const char* kComboBoxTitleProperty = "corvane_combo_title";

// Set on a widget whose accessible name is content (a message, a file's name) rather than a text
// of the interface, so that checks of interface texts leave it alone.
inline constexpr const char* kAccessibleContentProperty = "corvane_accessible_content";
void markAccessibleContent(QWidget* widget);

}  // namespace core::widgets

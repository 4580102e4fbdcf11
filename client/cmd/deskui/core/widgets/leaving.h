#pragma once

// What a widget still has to hand over before it goes (a change waiting for its pause, for the
// store that outlives the page) goes while everything around it still stands. A widget's
// destructor is too late: it runs under its owner's ~QWidget, after the owner's own members went.
// So the owners that let widgets go tell them first: the keyed rows (a row whose key went), the
// page stack (a page popped or replaced), the tab view (a tab left), the rebuild of a subtree, a
// dialog's done(), and the window's close before the program quits.
//
//   core::widgets::whenLeaving(panel, [panel] { panel->flush(); });
//
// A hook may run more than once (a window that was to close and stayed); it hands over what is
// pending at that moment.

#include <functional>

class QWidget;

namespace core::widgets {

// Runs hook whenever widget, or a widget above it, is announced as leaving. The hook lives as long
// as widget.
void whenLeaving(QWidget* widget, std::function<void()> hook);

// Tells widget and every widget below it that it leaves: their hooks run now, the deepest first,
// while all of them still live. Owners call it just before they delete or drop what they own.
void announceLeaving(QWidget* widget);

}  // namespace core::widgets

#pragma once

// The accessible interface of every button of the toolkit (push, tool, check box, radio): read
// as the toolkit reads it, with actions that do what a click does. The toolkit's own Toggle flips
// a check box or a radio without clicked(), the signal pages act on, so a screen reader's user
// saw the box change and nothing was chosen or written; and a tool button that opens its menu on
// a press offered a ShowMenu that did nothing.

class QAbstractButton;
class QAccessibleInterface;

namespace core::widgets {

[[nodiscard]] QAccessibleInterface* makeButtonAccessible(QAbstractButton* button);

// Opens the button's menu as a click opens it, in a later turn: the toolkit's call runs the menu
// until it closes, and an action of the accessibility tree answers at once.
void openButtonMenuLater(QAbstractButton* button);

}  // namespace core::widgets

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

}  // namespace core::widgets

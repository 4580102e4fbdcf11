#pragma once

// Enter in a field that has an action of its own (add the tag typed, go to the next field, send
// what is typed) does that action and nothing more. A line edit passes the key on after its
// returnPressed, and its dialog then presses the default button too: a form was saved while a tag
// was being typed, and a field that sends on Enter sent twice.

class QLineEdit;

namespace core::widgets {

// The field keeps Enter and keypad Enter (without modifiers): its returnPressed runs, the key goes
// no further. For the field of an AppTextField, pass its lineEdit().
void keepEnterInField(QLineEdit* field);

}  // namespace core::widgets

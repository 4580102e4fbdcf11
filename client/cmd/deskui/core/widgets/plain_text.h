#pragma once

// Text that comes from outside (the node agent, a peer, a file, the user) is shown exactly as it
// reads: a QLabel's default AutoText and a tooltip both read anything that looks like markup as
// HTML, so "<b>x</b>" in a file name would come out bold and "<img src=…>" would load a picture.
//
// The rule that scripts/check_plain_texts.py holds every source to: a QLabel given anything but a
// literal or a lookup of the text table is plain (plainLabel, setPlainText or its own
// setTextFormat(Qt::PlainText)), and a tooltip given anything else goes through plainToolTip /
// setPlainToolTip. Rich text that must carry outside text escapes each outside piece with
// toHtmlEscaped().
//
// A button, a menu entry or title, a tab and a group box read "&" as a mnemonic: "R&D" shows as
// "RD" with an underlined D and an Alt+D shortcut. Text that is not a literal of the text table
// goes on them through escapeMnemonics. Outside Markdown is shown through outside_markdown.h.

#include <QString>

class QLabel;
class QWidget;

namespace core::widgets {

// A label that never reads its text as markup.
[[nodiscard]] QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);
// Makes label plain and shows text.
void setPlainText(QLabel* label, const QString& text);

// A tooltip that shows text as it reads, line breaks and runs of spaces kept. Text that Qt would
// not take for markup is returned unchanged (so an empty text stays no tooltip); text longer
// than a tooltip can lay out at once shows its start (outside_text.h).
[[nodiscard]] QString plainToolTip(const QString& text);
void setPlainToolTip(QWidget* widget, const QString& text);

// Text for a control that reads "&" as a mnemonic, shown as it reads: every "&" doubled.
[[nodiscard]] QString escapeMnemonics(QString text);

}  // namespace core::widgets

#pragma once

// Single-line text boxes (fields, drop-downs, spin boxes, push buttons) keep their text whole
// when a page gives them less height than the theme's padding asks for: their vertical padding
// drops to nothing, so the text sits centred in the height they have instead of losing its
// bottom ("Trv now"). Boxes that get their natural height keep the theme's padding.

class QWidget;

namespace core::theme {

// The dynamic property the style sheet selects the tight form on.
inline constexpr const char* kTightTextBoxProperty = "tightTextBox";

// Watches every widget of the application from now on; calling it again does nothing.
void fitTextBoxesToHeight();

// Judges one box again (as a resize would); for boxes sized before the watch began.
void refitTextBox(QWidget* box);

[[nodiscard]] bool isTightTextBox(const QWidget* box);

}  // namespace core::theme

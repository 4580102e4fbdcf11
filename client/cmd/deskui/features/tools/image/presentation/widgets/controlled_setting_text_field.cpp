/*
 * Keeps typing and page value apart: edits go out through onChanged_, and setValue compares with
 * the last value the page sent, not with the text on screen.
 */
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"

namespace features::image_tools {

ControlledSettingTextField::ControlledSettingTextField(Options options, QWidget* parent)
    : QLineEdit(options.value, parent), onChanged_(std::move(options.onChanged)), lastWidgetValue_(options.value) {
  setAccessibleName(options.label);
  setPlaceholderText(options.placeholder);
  if (options.validator != nullptr) {
    options.validator->setParent(this);
    setValidator(options.validator);
  }
  // textEdited fires for typing but not for setText(), so setValue does not call back into the
  // page.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (onChanged_) {
      onChanged_(text);
    }
  });
}

void ControlledSettingTextField::setValue(const QString& value) {
  // With a page value of "10" and "12" typed, setValue("10") leaves the typing alone;
  // setValue("12") just records the value and the cursor stays put.
  if (value == lastWidgetValue_) {
    return;
  }
  lastWidgetValue_ = value;
  if (text() == value) {
    return;
  }
  setText(value);
  setCursorPosition(static_cast<int>(value.size()));
}

}  // namespace features::image_tools

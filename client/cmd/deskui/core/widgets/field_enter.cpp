/*
 * Filters a line edit's key presses: a plain Enter is handed to the field directly and then
 * reported as handled, so it does not climb to the dialog.
 */
#include "core/widgets/field_enter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace core::widgets {

namespace {

class FieldEnterFilter final : public QObject {
 public:
  // The field owns its filter.
  explicit FieldEnterFilter(QLineEdit* field) : QObject(field), field_(field) { field->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != field_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keypad Enter carries this modifier by itself; Shift+Enter still passes through.
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier) return false;
    // The field takes the key as it would (its returnPressed), and it stops there.
    static_cast<QObject*>(field_)->event(event);
    // Qt stops passing a key upwards only when it is both handled and accepted.
    event->accept();
    return true;
  }

 private:
  QPointer<QLineEdit> field_;
};

}  // namespace

void keepEnterInField(QLineEdit* field) {
  if (field != nullptr) new FieldEnterFilter(field);
}

}  // namespace core::widgets

/*
 * Gives Qt buttons an accessibility interface that reads role, name, state and actions from the
 * live button at each query and turns actions into clicks or menu openings. actionNames decides
 * what is offered and doAction what is carried out; both rest on hasMenu and pressOpensMenu, so a
 * change to one usually needs the other. Menus open through openButtonMenuLater, which queues the
 * call, so that doAction returns before the menu runs.
 */
#include "core/widgets/accessible_button.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace core::widgets {

namespace {

// "&&" is an ampersand; a lone "&" only marks the mnemonic.
QString withoutMnemonic(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // "Save && E&xit" gives "Save & Exit": a pair yields one ampersand and skips its second half,
    // a lone one is dropped.
    if (text.at(i) == QLatin1Char('&')) {
      if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += text.at(i);
  }
  return out;
}

class ButtonAccessible final : public QAccessibleWidget {
 public:
  explicit ButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button) {
    // Objects connected to this signal are reported as controlled by the button. Checkability is
    // read once, here, so a later setCheckable does not change which signal counts.
    addControllingSignal(button->isCheckable() ? QStringLiteral("toggled(bool)") : QStringLiteral("clicked()"));
  }

  [[nodiscard]] QAccessible::Role role() const override {
    if (const auto* tool = toolButton()) {
      if (tool->menu() == nullptr) return tool->isCheckable() ? QAccessible::CheckBox : QAccessible::PushButton;
      // With DelayedPopup a short click acts and holding the button brings the menu; the other two
      // modes are read as menu buttons.
      return tool->popupMode() == QToolButton::DelayedPopup ? QAccessible::ButtonDropDown : QAccessible::ButtonMenu;
    }
    // Tested before checkability, so a checkable push button with a menu is read as a menu button.
    if (const auto* push = qobject_cast<const QPushButton*>(button()); push != nullptr && push->menu() != nullptr) {
      return QAccessible::ButtonMenu;
    }
    // autoExclusive is on by default for QRadioButton, which makes it a radio button here; a
    // checkable push button that sets it is read the same way.
    if (button()->isCheckable()) return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    return QAccessible::Button;
  }

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    QString text;
    if (kind == QAccessible::Name) {
      // A name set on the widget wins over its label, which is what an icon-only button needs.
      text = widget()->accessibleName();
      if (text.isEmpty()) text = withoutMnemonic(button()->text());
    } else if (kind == QAccessible::Accelerator) {
      // A default push button reports the Enter key in place of the mnemonic in its label.
      if (const auto* push = qobject_cast<const QPushButton*>(button()); push != nullptr && push->isDefault()) {
        text = QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
      } else {
        text = QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
      }
    }
    // Kinds not handled above, and results that came out empty, are left to the base class.
    return text.isEmpty() ? QAccessibleWidget::text(kind) : text;
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const QAbstractButton* b = button();
    state.checkable = b->isCheckable();
    if (b->isChecked()) {
      state.checked = true;
    } else if (const auto* box = qobject_cast<const QCheckBox*>(b); box != nullptr && box->checkState() == Qt::PartiallyChecked) {
      state.checkStateMixed = true;
    }
    state.pressed = b->isDown();
    if (const auto* push = qobject_cast<const QPushButton*>(b)) {
      state.defaultButton = push->isDefault();
      state.hasPopup = push->menu() != nullptr;
    }
    if (const auto* tool = toolButton()) {
      state.hotTracked = tool->autoRaise();
      state.hasPopup = tool->menu() != nullptr;
    }
    return state;
  }

  [[nodiscard]] QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) {
      if (hasMenu()) {
        names << showMenuAction();
        // A split or delayed tool button has a click of its own besides its menu.
        if (!pressOpensMenu()) names << pressAction();
      } else if (role() == QAccessible::RadioButton) {
        names << toggleAction();
      } else {
        // A checkable button offers both names, and doAction runs the same click for either.
        if (button()->isCheckable()) names << toggleAction();
        names << pressAction();
      }
    }
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    // A caller may hold an action name from when the button was enabled, and openButtonMenuLater
    // does not check for that itself.
    if (!widget()->isEnabled()) return;
    // The menu cases must come before the click branch, which would otherwise take the press name
    // and call click() on a button whose press is meant to open the menu.
    if (name == showMenuAction() && hasMenu()) {
      openMenu();
    } else if (name == pressAction() && hasMenu() && pressOpensMenu()) {
      openMenu();
    } else if (name == pressAction() || name == toggleAction()) {
      // A click: the check state moves as a click moves it, and clicked() runs what a click runs.
      button()->click();
    } else {
      QAccessibleWidget::doAction(name);
    }
  }

  [[nodiscard]] QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction() && !button()->shortcut().isEmpty()) return {button()->shortcut().toString()};
    return {};
  }

 private:
  // The static cast holds because the constructor accepts nothing but a QAbstractButton.
  // toolButton() casts at run time and is null for other kinds.
  [[nodiscard]] QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
  [[nodiscard]] QToolButton* toolButton() const { return qobject_cast<QToolButton*>(object()); }

  [[nodiscard]] bool hasMenu() const {
    if (const auto* tool = toolButton()) return tool->menu() != nullptr;
    const auto* push = qobject_cast<const QPushButton*>(button());
    return push != nullptr && push->menu() != nullptr;
  }
  // A push button with a menu and a tool button that pops it up at once open it on a click.
  [[nodiscard]] bool pressOpensMenu() const {
    // Also true for buttons that are no tool button and have no menu, so callers must ask
    // hasMenu() as well.
    const auto* tool = toolButton();
    return tool == nullptr || tool->popupMode() == QToolButton::InstantPopup;
  }
  void openMenu() { openButtonMenuLater(button()); }
};

}  // namespace

// Nothing here keeps or deletes the new interface; it passes to the caller.
QAccessibleInterface* makeButtonAccessible(QAbstractButton* button) { return new ButtonAccessible(button); }

// The button is the receiver of the queued call, so Qt drops the call if the button is destroyed
// first. Buttons that are neither tool nor push buttons are ignored.
void openButtonMenuLater(QAbstractButton* button) {
  if (auto* tool = qobject_cast<QToolButton*>(button)) {
    QMetaObject::invokeMethod(tool, &QToolButton::showMenu, Qt::QueuedConnection);
  } else if (auto* push = qobject_cast<QPushButton*>(button)) {
    QMetaObject::invokeMethod(push, &QPushButton::showMenu, Qt::QueuedConnection);
  }
}

}  // namespace core::widgets

#include "core/widgets/dialog_safety.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace core::widgets {

namespace {

constexpr char kDialogActionRoleProperty[] = "dialogActionRole";

bool isEnterKey(const QKeyEvent* key) {
  const auto mods = key->modifiers() & ~Qt::KeypadModifier;
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

bool usable(const QAbstractButton* button) {
  return button != nullptr && button->isEnabled() && button->isVisibleTo(button->window());
}

}  // namespace

void setDialogActionRole(QAbstractButton* button, DialogActionRole role) {
  if (button != nullptr) {
    button->setProperty(kDialogActionRoleProperty, static_cast<int>(role));
  }
}

DialogActionRole dialogActionRole(const QWidget* button) {
  if (button == nullptr) {
    return DialogActionRole::neutral;
  }
  if (const QVariant role = button->property(kDialogActionRoleProperty); role.isValid()) {
    return static_cast<DialogActionRole>(role.toInt());
  }
  if (button->property("variant").toString() == QLatin1String("danger")) {
    return DialogActionRole::destructive;
  }
  // The dialogs' cancel buttons carry keys such as "space_delete_cancel".
  const QString name = button->objectName();
  if (name.compare(QLatin1String("cancel"), Qt::CaseInsensitive) == 0 ||
      name.endsWith(QLatin1String("_cancel"), Qt::CaseInsensitive) ||
      name.endsWith(QLatin1String("-cancel"), Qt::CaseInsensitive)) {
    return DialogActionRole::cancel;
  }
  return DialogActionRole::neutral;
}

DialogKeyGuard::DialogKeyGuard(QDialog* dialog, DialogKeyOptions options)
    : QObject(dialog), dialog_(dialog), watched_(dialog), options_(std::move(options)) {
  dialog->setProperty("dialogKeyGuard", QVariant::fromValue(static_cast<QObject*>(this)));
  // The dialog itself is where the first focus rests when no action may have it. A widget without
  // a focus policy would make QDialog hand the focus to its default button when it shows.
  if (dialog->focusPolicy() == Qt::NoFocus) {
    dialog->setFocusPolicy(Qt::ClickFocus);
  }
  dialog->installEventFilter(this);
}

void DialogKeyGuard::setUnasked(bool unasked) {
  options_.unasked = unasked;
  if (dialog_ && dialog_->isVisible()) {
    applyFocus();
  }
}

void DialogKeyGuard::setActions(QList<QAbstractButton*> actions) {
  options_.actions = std::move(actions);
}

QList<QAbstractButton*> DialogKeyGuard::actions() const {
  QList<QAbstractButton*> out;
  for (QAbstractButton* a : options_.actions) {
    if (a != nullptr) {
      out.append(a);
    }
  }
  if (out.isEmpty() && dialog_) {
    for (QPushButton* b : dialog_->findChildren<QPushButton*>()) {
      out.append(b);
    }
  }
  return out;
}

QAbstractButton* DialogKeyGuard::defaultAction() const {
  if (options_.unasked) {
    return nullptr;
  }
  const auto list = actions();
  if (list.isEmpty()) {
    return nullptr;
  }
  if (!isDangerousRole(dialogActionRole(list.last()))) {
    return list.last();
  }
  for (QAbstractButton* a : list) {
    if (dialogActionRole(a) == DialogActionRole::cancel) {
      return a;
    }
  }
  return nullptr;
}

void DialogKeyGuard::prepareButtons() {
  if (!dialog_) {
    return;
  }
  // Qt's own default machinery (a focused button becomes the default; the first button becomes
  // it when none is) is off: Enter goes through this guard, and only the default it names looks
  // like one.
  QAbstractButton* chosen = defaultAction();
  for (QPushButton* b : dialog_->findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  if (auto* push = qobject_cast<QPushButton*>(chosen); push != nullptr) {
    push->setDefault(true);
  }
}

void DialogKeyGuard::applyFocus() {
  if (!dialog_) {
    return;
  }
  prepareButtons();
  QWidget* current = dialog_->focusWidget();
  const bool insideDialog = current != nullptr && current != dialog_ && dialog_->isAncestorOf(current);
  if (!options_.unasked && insideDialog) {
    const auto* button = qobject_cast<QAbstractButton*>(current);
    // The content asked for the focus (a field to type in): it keeps it, unless it is a dangerous action.
    if (button == nullptr || !isDangerousRole(dialogActionRole(button))) {
      return;
    }
  }
  QAbstractButton* chosen = defaultAction();
  if (usable(chosen)) {
    chosen->setFocus(Qt::OtherFocusReason);
  } else {
    dialog_->setFocus(Qt::OtherFocusReason);
  }
}

void DialogKeyGuard::holdOpen(bool held) {
  held_ = held;
}

bool DialogKeyGuard::pressEnter() {
  auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
  if (focused != nullptr && dialog_->isAncestorOf(focused)) {
    // The user moved to this button: Enter presses it, as Space does.
    if (usable(focused)) {
      focused->click();
    }
    return true;
  }
  if (QAbstractButton* chosen = defaultAction(); usable(chosen)) {
    chosen->click();
  }
  return true;
}

bool DialogKeyGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != watched_.data()) {
    return QObject::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::Show:
      applyFocus();
      break;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (isEnterKey(key)) {
        return pressEnter();
      }
      if (held_ && key->matches(QKeySequence::Cancel)) {
        emit dismissRequested();
        return true;
      }
      break;
    }
    case QEvent::Close:
      if (held_) {
        event->ignore();
        emit dismissRequested();
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

DialogKeyGuard* guardDialogKeys(QDialog* dialog, DialogKeyOptions options) {
  if (dialog == nullptr) {
    return nullptr;
  }
  if (auto* existing = dialogKeyGuard(dialog); existing != nullptr) {
    existing->setUnasked(options.unasked);
    existing->setActions(std::move(options.actions));
    return existing;
  }
  return new DialogKeyGuard(dialog, std::move(options));
}

DialogKeyGuard* dialogKeyGuard(const QDialog* dialog) {
  if (dialog == nullptr) {
    return nullptr;
  }
  return qobject_cast<DialogKeyGuard*>(dialog->property("dialogKeyGuard").value<QObject*>());
}

}  // namespace core::widgets

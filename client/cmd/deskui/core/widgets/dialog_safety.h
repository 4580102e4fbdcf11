#pragma once

// The keyboard rule of every dialog of the program. A dialog can appear over whatever the user is
// typing, so a key pressed at the moment it opens must never act for them:
//
// * A dialog that comes by itself (an approval, a notice: `unasked`) gives no action the focus and
//   has no default button: Space and Enter do nothing until the user moves to a button.
// * An approving or destructive action is never the default button nor the first focus anywhere.
//   A dialog the user asked for focuses and defaults to its last action (the primary one) when
//   that is safe, else to its cancel action (confirmations default to Cancel).
// * Enter on a focused button presses that button; Enter anywhere else presses the default, if
//   the dialog has one.
//
// ResponsiveDialog (and so AppDialog) applies the rule to itself; a dialog built on QDialog
// directly calls guardDialogKeys once its buttons exist. Actions say what they do with
// setDialogActionRole; a button whose "variant" is "danger" is destructive without saying so, and
// one whose key ends in "_cancel" is the cancel action.
//
// A dialog whose work is running can also be held open (holdOpen): Escape, the window's close and
// a click outside then do nothing but emit DialogKeyGuard::dismissRequested, which such a dialog
// answers by offering to stop the work, with a confirmation.

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QDialog;
class QPushButton;
class QWidget;

namespace core::widgets {

enum class DialogActionRole {
  neutral,      // saves, closes, goes on: safe as the default
  cancel,       // leaves without doing anything
  approve,      // lets something run or go ahead (approve, confirm, install, allow)
  destructive,  // deletes, removes, discards, overwrites
};

void setDialogActionRole(QAbstractButton* button, DialogActionRole role);
[[nodiscard]] DialogActionRole dialogActionRole(const QWidget* button);
[[nodiscard]] inline bool isDangerousRole(DialogActionRole role) {
  return role == DialogActionRole::approve || role == DialogActionRole::destructive;
}

struct DialogKeyOptions {
  bool unasked = false;
  // The actions in their order, the primary one last; empty: every push button of the dialog in
  // focus order.
  QList<QAbstractButton*> actions;
};

class DialogKeyGuard final : public QObject {
  Q_OBJECT

 public:
  DialogKeyGuard(QDialog* dialog, DialogKeyOptions options);

  [[nodiscard]] bool unasked() const { return options_.unasked; }
  void setUnasked(bool unasked);
  void setActions(QList<QAbstractButton*> actions);

  // The button Enter presses when no button has the focus; none for unasked dialogs and when no
  // action is safe.
  [[nodiscard]] QAbstractButton* defaultAction() const;

  // While held, the dialog can only be ended by done(): Escape and closing the window emit
  // dismissRequested instead.
  void holdOpen(bool held);
  [[nodiscard]] bool heldOpen() const { return held_; }

  // Puts the first focus where the rule says; called when the dialog shows, and again when it
  // changes what it is (asked or unasked) while shown.
  void applyFocus();

 signals:
  void dismissRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] QList<QAbstractButton*> actions() const;
  void prepareButtons();
  bool pressEnter();

  QPointer<QDialog> dialog_;
  // The same object, for the event filter: it also sees the dialog's last events, while it is being
  // destroyed and no longer a QDialog to cast to.
  QPointer<QObject> watched_;
  DialogKeyOptions options_;
  bool held_ = false;
};

// Installs the rule on a dialog built on QDialog (ResponsiveDialog has its own); the guard lives
// as long as the dialog.
DialogKeyGuard* guardDialogKeys(QDialog* dialog, DialogKeyOptions options = {});
// The guard of a dialog, if it has one.
[[nodiscard]] DialogKeyGuard* dialogKeyGuard(const QDialog* dialog);

}  // namespace core::widgets

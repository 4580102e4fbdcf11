/*
 * Opens dialogs of several kinds and sends them keys and clicks at once, to prove that nothing is
 * approved, deleted or closed by accident. The first test runs a table of dialogs against Space,
 * Return and keypad Enter; the others take one rule each: Enter in a field, fields with an action
 * of their own, a dialog marked unasked while shown, and a dialog held open. They share the
 * fixture's window as parent and the helpers that name buttons, record clicks and choose where a
 * key goes. A dialog has to be shown and made active before its focus is checked.
 */
#include "core/widgets/dialog_safety.h"

#include "core/theme/app_style.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/field_enter.h"
#include "core/widgets/responsive_dialog.h"
#include "testing/find_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace core::widgets {
namespace {

using deskui_testing::findControl;

class DialogSafetyTest : public ::testing::Test {
 protected:
  // Themes are set before a test builds its first dialog, and the window is shown and active so
  // that a dialog opens over something that could hold the focus.
  void SetUp() override {
    core::theme::ThemeManager::instance().setThemes(core::theme::buildAiCoreLightTheme(core::theme::kDefaultSeedColor),
                                                    core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor));
    window.resize(1100, 760);
    window.show();
    QApplication::setActiveWindow(&window);
  }
  QWidget window;
};

// The key is both the label and the object name; recordClicks reports the object name and the
// table's allowed lists are matched against it.
QPushButton* actionButton(const QString& key, DialogActionRole role) {
  auto* b = new QPushButton(key);
  b->setObjectName(key);
  setDialogActionRole(b, role);
  return b;
}

// Records every click of the dialog's buttons by object name.
QStringList* recordClicks(QDialog* dialog) {
  // The list is freed when the dialog is destroyed, so a caller may read it only while the dialog
  // still lives.
  auto* clicks = new QStringList();
  QObject::connect(dialog, &QObject::destroyed, [clicks] { delete clicks; });
  // Only buttons that exist now are followed, so this is called after the dialog is built. The
  // name is read at the click, so a button renamed in between reports its new one.
  for (auto* b : dialog->findChildren<QAbstractButton*>()) {
    QObject::connect(b, &QAbstractButton::clicked, dialog, [clicks, b] { clicks->append(b->objectName()); });
  }
  return clicks;
}

void pressAtOnce(QDialog* dialog, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // The key goes to the focused widget if that lies in the dialog, else to the one the dialog
  // would focus once active, else to the dialog itself. Without this a key could land in the
  // window behind, and a test would pass without having tried the dialog.
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr || target->window() != dialog) {
    target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
  }
  QTest::keyClick(target, key, mods);
}

// Each case is opened afresh for each key, 9 cases by 3 keys making 27 dialogs, because a key may
// end the dialog and its buttons with it.
TEST_F(DialogSafetyTest, AKeyPressedAsTheDialogOpensDoesOnlyWhatIsSafe) {
  struct Case {
    const char* name;
    std::function<QDialog*(QWidget*)> open;
    // Object names that a key pressed at once may click: empty for none.
    QStringList allowed;
  };
  // Returns an opener instead of a dialog, so that one set of options serves asked and unasked
  // cases alike. The actions are in the dialog's order, the primary one last.
  const auto responsive = [](bool unasked, QList<QWidget*> actions) {
    return [unasked, actions](QWidget* parent) -> QDialog* {
      ResponsiveDialog::Options o;
      o.title = new QLabel(QStringLiteral("Title"));
      o.content = new QLabel(QStringLiteral("Body"));
      o.actions = actions;
      o.unasked = unasked;
      auto* d = new ResponsiveDialog(parent, std::move(o));
      d->setAttribute(Qt::WA_DeleteOnClose);
      d->open();
      return d;
    };
  };
  const Case cases[] = {
      {"unasked approval",
       [&](QWidget* p) {
         return responsive(true, {actionButton("reject", DialogActionRole::neutral),
                                  actionButton("approve", DialogActionRole::approve)})(p);
       },
       {}},
      {"unasked notice",
       [&](QWidget* p) { return responsive(true, {actionButton("close", DialogActionRole::neutral)})(p); }, {}},
      {"asked approval defaults to cancel",
       [&](QWidget* p) {
         return responsive(false, {actionButton("cancel", DialogActionRole::cancel),
                                   actionButton("approve", DialogActionRole::approve)})(p);
       },
       {"cancel"}},
      {"danger variant without a cancel role has no default",
       [&](QWidget* p) {
         // This button is given no role, only the variant, which must be enough to count as
         // destructive. The other one approves, so neither is safe, there is no cancel action to
         // fall back on, and no key may click anything.
         auto* del = new QPushButton(QStringLiteral("delete"));
         del->setObjectName(QStringLiteral("delete"));
         del->setProperty("variant", QStringLiteral("danger"));
         return responsive(false, {actionButton("keep", DialogActionRole::approve), del})(p);
       },
       {}},
      {"asked form defaults to its primary",
       [&](QWidget* p) {
         return responsive(false, {actionButton("cancel", DialogActionRole::cancel),
                                   actionButton("save", DialogActionRole::neutral)})(p);
       },
       {"save"}},
      {"confirm", [](QWidget* p) -> QDialog* {
         return AppDialog::confirm(p, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("go"),
                                   {.cancelKey = "cancel", .confirmKey = "go"});
       }, {"cancel"}},
      {"confirm danger", [](QWidget* p) -> QDialog* {
         auto* d = AppDialog::confirmDanger(p, QStringLiteral("t"), QStringLiteral("m"), {.confirmKey = "delete"});
         // No cancel key was passed, so the first push button found gets the name that the allowed
         // list expects. This relies on the cancel button being created before the confirming one.
         d->findChildren<QPushButton*>().first()->setObjectName(QStringLiteral("cancel"));
         return d;
       }, {"cancel"}},
      {"named danger", [](QWidget* p) -> QDialog* {
         return AppDialog::confirmNamedDanger(p, QStringLiteral("t"), QStringLiteral("m"), QString(),
                                              QStringLiteral("name"), QStringLiteral("name"),
                                              {.cancelKey = "cancel", .confirmKey = "delete"});
       }, {"cancel"}},
      {"plain dialog guarded as unasked", [](QWidget* p) -> QDialog* {
         auto* d = new QDialog(p);
         d->setAttribute(Qt::WA_DeleteOnClose);
         auto* row = new QHBoxLayout(d);
         auto* allow = actionButton("allow", DialogActionRole::approve);
         allow->setDefault(true);  // what an unguarded dialog would have done
         row->addWidget(actionButton("deny", DialogActionRole::neutral));
         row->addWidget(allow);
         // Called once both buttons are in the dialog. The guard has to take the default back from
         // the allow button, or the isDefault check below fails.
         guardDialogKeys(d, {.unasked = true});
         d->open();
         return d;
       }, {}},
  };
  const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
  for (const auto& c : cases) {
    for (Qt::Key key : keys) {
      QDialog* dialog = c.open(&window);
      QPointer<QDialog> alive(dialog);
      QSignalSpy finished(dialog, &QDialog::finished);
      QStringList* clicks = recordClicks(dialog);
      // Activation and one round of events let the dialog settle its first focus before the
      // buttons are checked and the key is sent.
      QApplication::setActiveWindow(dialog);
      QApplication::processEvents();
      // No approving or destructive button is the default or holds the focus.
      for (auto* b : dialog->findChildren<QPushButton*>()) {
        if (isDangerousRole(dialogActionRole(b))) {
          EXPECT_FALSE(b->isDefault()) << c.name << " " << b->objectName().toStdString();
          EXPECT_FALSE(b->hasFocus()) << c.name << " " << b->objectName().toStdString();
        }
      }
      // Key_Enter is the keypad's key and arrives with the keypad modifier, so it is sent that way
      // here too.
      pressAtOnce(dialog, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      QApplication::processEvents();
      // If the key made the dialog go away, its click list went with it; the finished spy below
      // still holds the result.
      const QStringList clicked = alive ? *clicks : QStringList();
      // The allowed list is an upper limit: a case also passes when the key clicks nothing. With
      // {"cancel"}, a click on cancel or none is fine, while one on approve fails.
      for (const QString& name : clicked) {
        EXPECT_TRUE(c.allowed.contains(name)) << c.name << " key " << key << " clicked " << name.toStdString();
      }
      // Where no click is allowed the dialog may not end by another way either.
      if (c.allowed.isEmpty()) {
        EXPECT_EQ(finished.count(), 0) << c.name << " key " << key;
      }
      // The first argument of finished is the result code, so this also catches a dialog that was
      // confirmed without a recorded click.
      for (int i = 0; i < finished.count(); ++i) {
        EXPECT_NE(finished.at(i).at(0).toInt(), AppDialog::kConfirmed) << c.name;
        EXPECT_NE(finished.at(i).at(0).toInt(), int(QDialog::Accepted)) << c.name;
      }
      if (alive) {
        // All checks are done by now, so this result is not looked at; the dialog is removed so
        // that the next key meets only its own.
        alive->done(-1);
        delete alive.data();
      }
    }
  }
}

TEST_F(DialogSafetyTest, EnterInAFieldPressesTheSafeDefaultAndAChosenButtonPressesItself) {
  auto* field = new QLineEdit();
  auto* cancel = actionButton("cancel", DialogActionRole::cancel);
  auto* del = actionButton("delete", DialogActionRole::destructive);
  auto* save = actionButton("save", DialogActionRole::neutral);
  ResponsiveDialog form(&window, {.title = new QLabel(QStringLiteral("T")), .content = field, .actions = {cancel, save}});
  // Focus is asked for before the dialog shows, so this also proves that the first focus chosen by
  // the rule does not override the content's wish.
  field->setFocus();
  QStringList clicked;
  QObject::connect(save, &QPushButton::clicked, [&] { clicked << QStringLiteral("save"); });
  form.show();
  QApplication::setActiveWindow(&form);
  EXPECT_EQ(form.focusWidget(), field);  // the content asked for the focus
  // The field has no action of its own, so Enter falls to the default. Of cancel and save the last
  // is neutral, which makes it save.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(clicked, QStringList{QStringLiteral("save")});
  form.hide();

  // From here cancel points to a new button; the earlier one stays with the form. The primary
  // action is destructive this time, so the focus must go to cancel although it comes first.
  ResponsiveDialog danger(&window, {.title = new QLabel(QStringLiteral("T")), .actions = {cancel = actionButton("c", DialogActionRole::cancel), del}});
  bool deleted = false;
  QObject::connect(del, &QPushButton::clicked, [&] { deleted = true; });
  danger.show();
  QApplication::setActiveWindow(&danger);
  EXPECT_EQ(danger.focusWidget(), cancel);
  // The user moves to the destructive button on purpose: then Enter presses it.
  del->setFocus(Qt::TabFocusReason);
  QTest::keyClick(del, Qt::Key_Return);
  EXPECT_TRUE(deleted);
}

// A field with an action of its own keeps Enter: its action runs once, the default is not
// pressed; one that sends what is typed sends it once. A field without one still presses the
// default, and Shift+Enter is left to the dialog.
TEST_F(DialogSafetyTest, EnterInAFieldWithItsOwnActionDoesThatActionAlone) {
  auto* content = new QWidget;
  auto* column = new QHBoxLayout(content);
  auto* tag = new QLineEdit;
  auto* submit = new QLineEdit;
  auto* plain = new QLineEdit;
  for (auto* field : {tag, submit, plain}) column->addWidget(field);
  auto* cancel = actionButton("cancel", DialogActionRole::cancel);
  auto* save = actionButton("save", DialogActionRole::neutral);
  ResponsiveDialog form(&window, {.title = new QLabel(QStringLiteral("T")), .content = content, .actions = {cancel, save}});
  QStringList done;
  QObject::connect(save, &QPushButton::clicked, [&] { done << QStringLiteral("save"); });
  QObject::connect(tag, &QLineEdit::returnPressed, [&] { done << QStringLiteral("tag:") + tag->text(); });
  // This field submits by clicking save itself. If the dialog pressed its default for the same
  // Enter, save would be recorded twice and the comparison with a single entry would fail.
  QObject::connect(submit, &QLineEdit::returnPressed, [&] { save->click(); });
  keepEnterInField(tag);
  keepEnterInField(submit);
  form.show();
  QApplication::setActiveWindow(&form);
  const struct {
    QLineEdit* field;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QStringList expected;
  } cases[] = {
      {tag, Qt::Key_Return, Qt::NoModifier, {QStringLiteral("tag:a")}},
      {tag, Qt::Key_Enter, Qt::KeypadModifier, {QStringLiteral("tag:a")}},
      {submit, Qt::Key_Return, Qt::NoModifier, {QStringLiteral("save")}},
      {plain, Qt::Key_Return, Qt::NoModifier, {QStringLiteral("save")}},
  };
  tag->setText(QStringLiteral("a"));
  for (const auto& c : cases) {
    // Cleared for each case, so that the exact comparison shows an action run twice or a second
    // one run beside it.
    done.clear();
    c.field->setFocus();
    QTest::keyClick(c.field, c.key, c.modifiers);
    EXPECT_EQ(done, c.expected) << c.field->objectName().toStdString() << " " << c.key;
  }
}

TEST_F(DialogSafetyTest, AnUnaskedDialogShownAsAskedGivesUpItsFocusWhenMarked) {
  // Neutral in spite of its name: an asked dialog would not focus an approving action, and there
  // would be no focus to give up.
  auto* approve = actionButton("approve", DialogActionRole::neutral);
  ResponsiveDialog dialog(&window, {.title = new QLabel(QStringLiteral("T")), .actions = {approve}});
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  EXPECT_EQ(dialog.focusWidget(), approve);
  // Marking a visible dialog must take effect at once: the focus, the default flag and the guard's
  // default action are all withdrawn.
  dialog.setUnasked(true);
  EXPECT_NE(dialog.focusWidget(), approve);
  EXPECT_FALSE(approve->isDefault());
  EXPECT_EQ(dialog.keyGuard()->defaultAction(), nullptr);
}

TEST_F(DialogSafetyTest, AHeldDialogStaysUntilItsWorkEnds) {
  ResponsiveDialog dialog(&window, {.title = new QLabel(QStringLiteral("Installing")),
                                    .actions = {actionButton("close", DialogActionRole::neutral)},
                                    .barrierDismissible = true});
  QSignalSpy asked(&dialog, &ResponsiveDialog::dismissRequested);
  QSignalSpy finished(&dialog, &QDialog::finished);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  dialog.holdOpen(true);
  // Four attempts to leave follow: Escape, reject(), a click near the corner, outside the panel,
  // and close(). Each must emit dismissRequested exactly once, hence the count of 4, and none may
  // finish the dialog.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.reject();
  QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(dialog.close());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(asked.count(), 4);

  // Once released, the same Escape ends the dialog. A count of 1 also shows that no attempt made
  // while it was held was kept for later.
  dialog.holdOpen(false);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace core::widgets

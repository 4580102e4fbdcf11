/*
 * Exercises how ResponsiveDialog behaves while a save runs and when the session it was opened in
 * ends. Each save is tied to a Completer, so a test decides when and how it answers, then reads
 * counters that the continuations raise. The first fixture owns a parent window and opens dialogs
 * as its children; the second adds a provider scope to that window so that a test can change the
 * session. The expectations depend on order: the save starts first, then comes the gesture,
 * destruction or session change, and the answer arrives last.
 */
#include "core/widgets/responsive_dialog.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/state/consumer.h"
#include "core/state/session.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace core::widgets {
namespace {

using core::async::Completer;

// Fixture for the save tests. The widget pointers belong to the dialog open() made last and are
// replaced by the next call, so a test that opens two dialogs can reach only the second one's
// buttons through them.
class DialogSave : public ::testing::Test {
 protected:
  // Also called by a test body to put a new window in place of one it destroyed, so everything
  // here has to bear running more than once.
  void SetUp() override {
    core::theme::ThemeManager::instance().setThemes(core::theme::buildAiCoreLightTheme(core::theme::kDefaultSeedColor),
                                                    core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor));
    window = std::make_unique<QWidget>();
    window->resize(900, 640);
    window->show();
  }

  // A dialog with a field, a cancel button, a save button and one that was off before any save.
  ResponsiveDialog* open() {
    field = new QLineEdit(QStringLiteral("typed"));
    cancel = new QPushButton(QStringLiteral("cancel"));
    off = new QPushButton(QStringLiteral("off"));
    // Off before any save, so a test can tell restoring each button's earlier state from simply
    // enabling all of them.
    off->setEnabled(false);
    save = new QPushButton(QStringLiteral("save"));
    auto* dialog = new ResponsiveDialog(window.get(), {.title = new QLabel(QStringLiteral("Edit")),
                                                       .content = field,
                                                       .actions = {cancel, off, save},
                                                       .barrierDismissible = true});
    // A closed dialog is deleted by Qt, possibly only later from the event loop. Tests that close
    // one therefore hold it in a QPointer rather than a plain pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->open();
    QApplication::setActiveWindow(dialog);
    return dialog;
  }

  // Starts a save that waits for answer.
  QCoro::Task<void> startSave(ResponsiveDialog* dialog, Completer<int>* answer, std::shared_ptr<int> saved,
                              std::shared_ptr<int> failed) {
    // The start function captures the bare Completer pointer, so the Completer must live until
    // start has run. The counters are shared pointers copied into the continuations and stay valid
    // even if a continuation outlives the test's locals.
    return dialog->runSave<int>([answer] { return answer->future(); }, [saved](int v) { *saved = v; },
                                [failed](std::exception_ptr) { ++*failed; });
  }

  // Parent of the dialogs, so resetting it destroys an open dialog at once, without close or
  // reject.
  std::unique_ptr<QWidget> window;
  QLineEdit* field = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* off = nullptr;
  QPushButton* save = nullptr;
};

// Runs each way of dismissing twice on the same dialog: during the save, where it must do nothing,
// and after the failure, where it must close the dialog. The second run proves that the gesture
// really works and that the first was stopped by the save.
TEST_F(DialogSave, WhileASaveRunsNothingButItsAnswerEndsTheDialogAndAFailureKeepsEveryValue) {
  struct Case {
    const char* name;
    std::function<void(ResponsiveDialog*)> dismiss;
  };
  const Case cases[] = {
      {"Escape", [](ResponsiveDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"a click outside", [](ResponsiveDialog* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2)); }},
      {"the window's close", [](ResponsiveDialog* d) { d->close(); }},
      {"reject", [](ResponsiveDialog* d) { d->reject(); }},
      {"the cancel button", [this](ResponsiveDialog*) { cancel->click(); }},
  };
  for (const auto& c : cases) {
    QPointer<ResponsiveDialog> dialog = open();
    // Must stay at zero: a dialog held by holdOpen() announces a dismissal with this signal, but
    // one held by its save stays silent.
    QSignalSpy asked(dialog.data(), &ResponsiveDialog::dismissRequested);
    Completer<int> answer;
    auto saved = std::make_shared<int>(0);
    auto failed = std::make_shared<int>(0);
    (void)startSave(dialog, &answer, saved, failed);
    EXPECT_TRUE(dialog->saving()) << c.name;
    EXPECT_FALSE(save->isEnabled()) << c.name;
    EXPECT_FALSE(cancel->isEnabled()) << c.name;
    c.dismiss(dialog);
    // The field is changed after the save began, so the later check shows that a failure keeps the
    // newest text and does not bring back the value from the start of the save.
    field->setText(QStringLiteral("typed on"));
    QApplication::processEvents();
    ASSERT_TRUE(dialog) << c.name;
    EXPECT_TRUE(dialog->isVisible()) << c.name;
    EXPECT_EQ(asked.count(), 0) << c.name;

    answer.completeError(std::make_exception_ptr(std::runtime_error("refused")));
    QApplication::processEvents();
    ASSERT_TRUE(dialog) << c.name;
    EXPECT_TRUE(dialog->isVisible()) << c.name;
    EXPECT_EQ(*failed, 1) << c.name;
    EXPECT_EQ(*saved, 0) << c.name;
    EXPECT_FALSE(dialog->saving()) << c.name;
    EXPECT_EQ(field->text(), QStringLiteral("typed on")) << c.name;
    EXPECT_TRUE(save->isEnabled()) << c.name;
    EXPECT_TRUE(cancel->isEnabled()) << c.name;
    EXPECT_FALSE(off->isEnabled()) << c.name;  // as it was before the save

    // Held no more: the same gesture closes it now.
    c.dismiss(dialog);
    QApplication::processEvents();
    // Either outcome counts as closed, since WA_DeleteOnClose may or may not have deleted the
    // dialog by now. For the same reason the delete below may get a null pointer, which does
    // nothing.
    EXPECT_TRUE(!dialog || !dialog->isVisible()) << c.name;
    delete dialog.data();
  }
}

// Covers both endings of a successful save. With a continuation the dialog stays open until that
// continuation closes it; without one, runSave accepts the dialog itself.
TEST_F(DialogSave, ASavedAnswerGoesToItsContinuationOrAcceptsTheDialog) {
  auto* dialog = open();
  QSignalSpy finished(dialog, &QDialog::finished);
  Completer<int> answer;
  auto saved = std::make_shared<int>(0);
  auto failed = std::make_shared<int>(0);
  (void)startSave(dialog, &answer, saved, failed);
  // A second save while one runs is refused and starts nothing.
  bool secondStarted = false;
  (void)dialog->runSave<void>([&secondStarted]() -> QCoro::Task<void> {
    // The outer lambda is an ordinary function that returns a task, so this flag is set as soon as
    // start is called, even if the task is never awaited.
    secondStarted = true;
    return []() -> QCoro::Task<void> { co_return; }();
  });
  EXPECT_FALSE(secondStarted);
  answer.complete(5);
  // Checked without running the event loop, so the continuation has to run within complete().
  EXPECT_EQ(*saved, 5);
  EXPECT_EQ(finished.count(), 0);  // the continuation decides

  QPointer<ResponsiveDialog> plain = open();
  QSignalSpy accepted(plain.data(), &QDialog::accepted);
  Completer<void> done;
  (void)plain->runSave<void>([&done] { return done.future(); });
  done.complete();
  EXPECT_EQ(accepted.count(), 1);
  delete dialog;
  QApplication::processEvents();
}

// The lambda throws before there is any task to await. detail::startSave calls it inside a
// coroutine, which turns the exception into a failed save, so nothing is thrown at the caller of
// runSave.
TEST_F(DialogSave, AStartThatThrowsFailsTheSave) {
  QPointer<ResponsiveDialog> dialog = open();
  auto failed = std::make_shared<int>(0);
  (void)dialog->runSave<void>([]() -> QCoro::Task<void> { throw std::runtime_error("no channel"); }, {},
                              [failed](std::exception_ptr) { ++*failed; });
  QApplication::processEvents();
  EXPECT_EQ(*failed, 1);
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(dialog->saving());
  EXPECT_TRUE(dialog->isVisible());
  delete dialog.data();
}

// The window that owns the dialog goes during the save: the answer finds nobody to continue.
TEST_F(DialogSave, AnAnswerAfterTheDialogWentContinuesNothing) {
  // Both kinds of late answer are tried, as success and failure reach the dialog through separate
  // continuations.
  for (const bool fails : {false, true}) {
    QPointer<ResponsiveDialog> dialog = open();
    Completer<int> answer;
    auto saved = std::make_shared<int>(0);
    auto failed = std::make_shared<int>(0);
    auto ended = std::make_shared<bool>(false);
    // This coroutine is called on the spot and its lambda object is gone after the statement. The
    // task and the flag are therefore passed as parameters, which are kept in the coroutine frame,
    // and not as captures.
    auto following = [](QCoro::Task<void> save, std::shared_ptr<bool> out) -> QCoro::Task<void> {
      co_await save;
      *out = true;
    }(startSave(dialog, &answer, saved, failed), ended);
    window.reset();
    EXPECT_FALSE(dialog);
    if (fails) {
      answer.completeError(std::make_exception_ptr(std::runtime_error("late")));
    } else {
      answer.complete(9);
    }
    EXPECT_TRUE(*ended);  // the save's task still ends for whoever awaits it
    EXPECT_EQ(*saved, 0);
    EXPECT_EQ(*failed, 0);
    // The window was destroyed above, and the next pass needs one to open its dialog on.
    SetUp();
  }
}

// A plain widget is in no ResponsiveDialog, so runDialogSave uses the widget itself as the owner.
// The first half destroys the form before the answer and expects no continuation; the second keeps
// its form alive and expects exactly one, on the same counter.
TEST_F(DialogSave, AFormOutsideADialogKeepsTheOwnerGuard) {
  auto form = std::make_unique<QWidget>();
  Completer<void> answer;
  auto saved = std::make_shared<int>(0);
  (void)runDialogSave<void>(form.get(), [&answer] { return answer.future(); }, [saved] { ++*saved; }, {});
  form.reset();
  answer.complete();
  EXPECT_EQ(*saved, 0);

  auto shown = std::make_unique<QWidget>();
  Completer<void> second;
  (void)runDialogSave<void>(shown.get(), [&second] { return second.future(); }, [saved] { ++*saved; }, {});
  second.complete();
  EXPECT_EQ(*saved, 1);
}


// Stands for the signed-in session and starts as session 1; an empty optional means signed out.
const core::state::StateProvider<std::optional<core::state::SessionScope>> dialogSession(
    [](core::state::Ref&) { return std::optional<core::state::SessionScope>(core::state::SessionScope{1}); },
    {.name = "dialogSession"});

// Watches the provider instead of reading it once, so that a later setState also reaches whatever
// depends on the session scope.
std::optional<core::state::SessionScope> followDialogSession(core::state::Ref& ref) { return ref.watch(dialogSession); }

// The window's scope, whose session the test signs in and out of.
class DialogSession : public DialogSave {
 protected:
  // The base creates the window, so it has to run before the scope can be attached to it.
  void SetUp() override {
    DialogSave::SetUp();
    core::state::attachScope(*window, scope);
  }
  // Detaches while both still exist: scope is a member of this derived class and is destroyed
  // before the base's window.
  void TearDown() override { core::state::detachScope(*window); }
  void session(std::optional<core::state::SessionScope> next) {
    scope.read(dialogSession.notifier()).setState(next);
    // Lets the reactions to the change run before returning, so callers can check the dialog
    // straight away.
    core::async::drainEvents();
    QApplication::processEvents();
  }
  core::state::ProviderContainer scope{{core::state::sessionScopeProvider.overrideWith(followDialogSession)}};
};

// Each row names the session at opening, the next one and whether the dialog must end. Leaving or
// switching the session ends a dialog, while one opened signed out, or marked outlivesSession,
// stays.
TEST_F(DialogSession, ADialogOpenedInASessionEndsWithItUnansweredAndOthersStay) {
  using Session = std::optional<core::state::SessionScope>;
  const struct {
    const char* name;
    Session openedIn;
    Session next;
    bool outlives;
    bool ends;
  } cases[] = {
      {"a sign-out", core::state::SessionScope{1}, std::nullopt, false, true},
      {"another account", core::state::SessionScope{1}, core::state::SessionScope{2}, false, true},
      {"opened signed out, then a sign-in", std::nullopt, core::state::SessionScope{2}, false, false},
      {"the sign-in dialog at a sign-out", core::state::SessionScope{1}, std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session(c.openedIn);
    auto* confirm = new QPushButton(QStringLiteral("delete"));
    QPointer<ResponsiveDialog> dialog =
        new ResponsiveDialog(window.get(), {.content = new QLabel(QStringLiteral("Delete?")),
                                            .actions = {confirm},
                                            .outlivesSession = c.outlives});
    int confirmed = 0;
    QObject::connect(confirm, &QPushButton::clicked, dialog, [&confirmed] { ++confirmed; });
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    dialog->holdOpen(true);  // even a dialog that holds itself open
    dialog->open();
    session(c.next);
    // click() works on a button that is not visible, so hiding the dialog would not by itself keep
    // the action from running.
    confirm->click();
    QApplication::processEvents();
    // The dialog can still be asked here because WA_DeleteOnClose is not set on it, unlike those
    // from open().
    EXPECT_EQ(!dialog->isVisible(), c.ends);
    EXPECT_EQ(dialog->endedWithSession(), c.ends);
    EXPECT_EQ(confirmed, c.ends ? 0 : 1) << "its action ran after the session ended";
    if (c.ends) {
      ASSERT_EQ(finished.count(), 1);
      EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
    }
    delete dialog.data();
  }
}

TEST_F(DialogSession, ASaveAnsweredAfterTheSessionEndedContinuesNothing) {
  auto* dialog = open();
  QPointer<ResponsiveDialog> alive(dialog);
  // Keeps the dialog alive past its end. Otherwise its deletion could be what silences the answer,
  // and the endedWithSession_ check in runSave would go untested.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  Completer<int> answer;
  auto saved = std::make_shared<int>(0);
  auto failed = std::make_shared<int>(0);
  auto saving = startSave(dialog, &answer, saved, failed);
  session(std::nullopt);
  // The end of the session closes the dialog even though the running save holds it open against
  // the user.
  ASSERT_FALSE(dialog->isVisible());
  answer.complete(7);
  core::async::drainEvents();
  EXPECT_EQ(*saved, 0) << "the save of the last session acted";
  EXPECT_EQ(*failed, 0);
  delete alive.data();
}

}  // namespace
}  // namespace core::widgets

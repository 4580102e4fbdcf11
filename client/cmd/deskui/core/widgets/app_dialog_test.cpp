/*
 * Drives real dialogs over a top-level window and checks what users and callers get: the reported
 * result, sizes, label fitting, scrolling and the scrim behind the surface. The fixture installs
 * the themes and shows a 1280 x 800 window, then each test opens a dialog on it and acts through
 * its buttons, field or mouse. Results arrive either through the done callback, at once, or
 * through an awaited task, which needs the event loop to run. Tests about compositing pin that
 * setting before they build a dialog, because it is read during construction.
 */
#include "core/async/frame.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_action_button.h"

#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_manager.h"
#include "core/theme/window_compositing.h"
#include "core/widgets/popup_corners.h"
#include "core/widgets/responsive_dialog.h"
#include "testing/find_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace core::widgets {
namespace {

using deskui_testing::findControl;

class AppDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The theme manager is a shared instance, so the themes are set before any dialog asks it for
    // fonts and colours.
    core::theme::ThemeManager::instance().setThemes(core::theme::buildAiCoreLightTheme(core::theme::kDefaultSeedColor),
                                                    core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor));
    window.resize(1280, 800);
    window.show();
  }
  QWidget window;
  // Two levels: the outer optional says whether done has run at all, the inner one is its answer.
  // An outer value holding an empty inner one means the dialog closed without a choice.
  std::optional<std::optional<bool>> result;
  AppDialog::Done record() {
    return [this](std::optional<bool> r) { result = r; };
  }
};

// The rows follow window height minus 180, held between min and preferred. 600 gives 420, 441
// gives 261, 440 lands exactly on the minimum of 260, and 900 would give 720 but stops at the
// preferred 480.
TEST(ResponsiveDialog, MaxHeightRule) {
  const struct {
    int window, min, preferred, expected;
  } cases[] = {{400, 260, 480, 260}, {600, 260, 480, 420}, {900, 260, 480, 480}, {440, 260, 480, 260},
               {441, 260, 480, 261}, {700, 260, 320, 320}, {800, 260, 360, 360}};
  for (const auto& c : cases) {
    EXPECT_EQ(responsiveDialogMaxHeightForWindow(c.window, c.min, c.preferred), c.expected) << c.window;
  }
}

TEST_F(AppDialogTest, ConfirmReportsTrueFalseOrNothing) {
  auto* dialog = AppDialog::confirm(&window, QStringLiteral("删除会话"), QStringLiteral("确定吗？"),
                                    QStringLiteral("继续"), {.cancelKey = "cancel_k", .confirmKey = "confirm_k"},
                                    record());
  // In the 1280 wide window the content gets 640; the compact case further down follows the
  // window's width instead.
  EXPECT_EQ(dialog->contentWidth(), 640);
  auto* confirm = findControl<QPushButton>(dialog, QStringLiteral("confirm_k"));
  ASSERT_NE(confirm, nullptr);
  // A confirmation starts on Cancel.
  EXPECT_EQ(dialog->focusWidget(), findControl<QPushButton>(dialog, QStringLiteral("cancel_k")));
  // click() runs the whole chain before it returns: done(10), the finished signal, resultOf, then
  // the recorder. The result can therefore be read on the next line without running the event
  // loop.
  confirm->click();
  EXPECT_EQ(result, std::optional<std::optional<bool>>(true));

  // Cleared so the earlier true cannot stand in for a callback that never came.
  result.reset();
  auto* second = AppDialog::confirm(&window, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("ok"),
                                    {.cancelKey = "cancel_k"}, record());
  findControl<QPushButton>(second, QStringLiteral("cancel_k"))->click();
  EXPECT_EQ(result, std::optional<std::optional<bool>>(false));

  result.reset();
  auto* third = AppDialog::confirm(&window, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("ok"), {}, record());
  // A click outside does not close a confirmation.
  QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(result.has_value());
  // reject() finishes with a code that is neither kConfirmed (10) nor kCancelled (11), so resultOf
  // maps it to no value. The check that the outer optional is set comes first, to tell this from a
  // callback that never ran.
  third->reject();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
}

TEST_F(AppDialogTest, AwaitedResultEndsWhenTheDialogIsDestroyedUnfinished) {
  auto* confirmed = AppDialog::confirm(&window, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("ok"), {});
  std::optional<std::optional<bool>> first;
  // The coroutine lambda captures nothing, since captures live in the lambda object and not in the
  // coroutine's frame. It gets the addresses of the locals as arguments, so those must stay alive
  // until the wait has ended.
  auto waitFirst = core::async::bindFrame(
      [](auto* confirmed, auto* first) -> QCoro::Task<> { *first = co_await AppDialog::result(*confirmed); },
      &confirmed, &first);
  // The wait starts before done() is called: dialogFinished connects to the finished signal and
  // would not hear one sent earlier.
  auto firstTask = waitFirst();
  confirmed->done(AppDialog::kConfirmed);
  // The code is handed over in a posted call, so first is still empty right after done(); this
  // macro runs the event loop until it is set.
  QTRY_VERIFY(first.has_value());
  EXPECT_EQ(*first, std::optional<bool>(true));

  auto* dropped = AppDialog::confirm(&window, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("ok"), {});
  std::optional<std::optional<bool>> second;
  auto waitSecond = core::async::bindFrame(
      [](auto* dropped, auto* second) -> QCoro::Task<> { *second = co_await AppDialog::result(*dropped); },
      &dropped, &second);
  auto secondTask = waitSecond();
  // Deleting the open dialog skips both buttons. Whether the waiter hears a finish from the
  // destructor or the -1 sent on destruction, resultOf turns it into no value, and the wait still
  // ends.
  delete dropped;
  QTRY_VERIFY(second.has_value());
  EXPECT_FALSE(second->has_value());
}

TEST_F(AppDialogTest, InfoClosesOnOutsideClickAndWidthFollowsWindow) {
  window.resize(599, 700);
  bool closed = false;
  // info() wraps this callback and drops the answer, so it runs for every way of closing, not just
  // for the button.
  auto* dialog = AppDialog::info(&window, QStringLiteral("提示"), QStringLiteral("已保存"), QStringLiteral("确定"),
                                 [&closed] { closed = true; });
  // A compact window: the content, the surface's padding and the edge distance fit inside it.
  EXPECT_EQ(dialog->contentWidth(), 599 - 2 * 20 - 2 * 24);
  // The point (2, 2) is inside the 20 pixel edge distance, so it hits the barrier and not the
  // surface. info() sets barrierDismissible, which confirm() leaves unset.
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(closed);
}

TEST_F(AppDialogTest, NamedDangerEnablesOnlyOnExactName) {
  auto* dialog = AppDialog::confirmNamedDanger(&window, QStringLiteral("删除项目"), QStringLiteral("不可恢复"),
                                               QStringLiteral("Alpha Project"), QStringLiteral("输入“Alpha Project”以确认"),
                                               QStringLiteral("name_k"), {.confirmKey = "delete_k"}, record());
  auto* field = findControl<QLineEdit>(dialog, QStringLiteral("name_k"));
  auto* confirm = findControl<QPushButton>(dialog, QStringLiteral("delete_k"));
  ASSERT_NE(field, nullptr);
  ASSERT_NE(confirm, nullptr);
  // The steps cover wrong case, a trailing space, a missing letter and an emptied field. A match
  // comes before the broken ones, so the button must also switch off again. The last row must
  // match, because click() on a disabled button does nothing.
  const struct {
    const char* typed;
    bool enabled;
  } steps[] = {{"alpha project", false}, {"Alpha Project ", false}, {"Alpha Project", true}, {"Alpha Projec", false},
               {"", false},              {"Alpha Project", true}};
  for (const auto& s : steps) {
    field->setText(QString::fromUtf8(s.typed));
    EXPECT_EQ(confirm->isEnabled(), s.enabled) << s.typed;
  }
  confirm->click();
  EXPECT_EQ(result, std::optional<std::optional<bool>>(true));

  // With an empty name the empty field equals it, so comparison alone would count as a match; the
  // button has to stay disabled.
  auto* empty = AppDialog::confirmNamedDanger(&window, QStringLiteral("t"), QStringLiteral("m"), QString(),
                                              QStringLiteral("l"), QStringLiteral("empty_k"), {.confirmKey = "x_k"});
  findControl<QLineEdit>(empty, QStringLiteral("empty_k"))->setText(QString());
  EXPECT_FALSE(findControl<QPushButton>(empty, QStringLiteral("x_k"))->isEnabled());
  empty->reject();
}

TEST_F(AppDialogTest, LongButtonLabelsElideInPlainDialogsAndWrapInNamedDanger) {
  window.resize(599, 700);  // content 567 wide
  QString longLabel;
  // Six copies make 78 characters without a space, too long for one line, so the label must be cut
  // or broken inside the text.
  for (int i = 0; i < 6; ++i) {
    longLabel += QStringLiteral("永久删除全部会话记录与附件");
  }
  auto* plain = AppDialog::confirmDanger(&window, QStringLiteral("t"), QStringLiteral("m"),
                                         {.confirmLabel = longLabel, .confirmKey = "long_k"});
  // Lets the pending layout run, so the widths, heights and shown text below are final.
  QApplication::processEvents();
  auto* cut = findControl<DialogActionButton>(plain, QStringLiteral("long_k"));
  ASSERT_NE(cut, nullptr);
  EXPECT_LE(cut->width(), 567);
  EXPECT_TRUE(cut->shownText().endsWith(QStringLiteral("…")));
  EXPECT_FALSE(cut->shownText().contains(QLatin1Char('\n')));
  // Only the drawn text is shortened. text() keeps the whole label and the tooltip offers it to
  // the user.
  EXPECT_EQ(cut->text(), longLabel);
  EXPECT_EQ(cut->toolTip(), longLabel);
  // The short label beside it is shown whole.
  auto* cancel = plain->findChildren<DialogActionButton*>().first();
  EXPECT_EQ(cancel->shownText(), QStringLiteral("取消"));
  EXPECT_TRUE(cancel->toolTip().isEmpty());
  // Kept as the height of a one-line button for the wrapped case below. It is read before
  // reject(), after which the dialog deletes itself and its buttons with it.
  const int oneLine = cut->height();
  plain->reject();

  auto* named = AppDialog::confirmNamedDanger(&window, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("n"),
                                              QStringLiteral("l"), QStringLiteral("name_k"),
                                              {.confirmLabel = longLabel, .confirmKey = "named_k"});
  QApplication::processEvents();
  auto* wrapped = findControl<DialogActionButton>(named, QStringLiteral("named_k"));
  ASSERT_NE(wrapped, nullptr);
  EXPECT_LE(wrapped->width(), 567);
  EXPECT_TRUE(wrapped->shownText().contains(QLatin1Char('\n')));
  EXPECT_FALSE(wrapped->shownText().contains(QStringLiteral("…")));
  // Wrapping may only insert line breaks: taking them out must give back the label with no
  // character lost.
  EXPECT_EQ(QString(wrapped->shownText()).remove(QLatin1Char('\n')), longLabel);
  EXPECT_GT(wrapped->height(), oneLine);
  named->reject();
}

TEST_F(AppDialogTest, LongMessageScrollsWithinMaximum) {
  window.resize(1000, 600);
  QString longText;
  // About 1840 characters: enough to overflow the box, yet not so many that messageArea switches
  // to OutsideTextView, which has no widget of the name looked up below.
  for (int i = 0; i < 80; ++i) {
    longText += QStringLiteral("这是一段很长的说明文字，用来检查对话框的滚动。");
  }
  auto* dialog = AppDialog::confirm(&window, QStringLiteral("t"), longText, QStringLiteral("ok"), {}, record());
  auto* scroll = findControl<QScrollArea>(dialog, QStringLiteral("app_dialog_message_scroll"));
  ASSERT_NE(scroll, nullptr);
  // The 600 high window would allow 420, so the preferred 320 is the limit that applies.
  EXPECT_LE(scroll->maximumHeight(), 320);
  QApplication::processEvents();
  EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
  dialog->reject();
}

// A form taller than a low window: the dialog stays inside the window, its title and buttons
// stay on screen clear of each other, and the form scrolls between them. A short form in a tall
// window keeps its whole height without a scroll bar.
TEST_F(AppDialogTest, TallContentFitsALowWindow) {
  struct Case {
    QSize window;
    int contentHeight;
    bool scrolls;
  };
  // The first form cannot fit a 660 high window and must scroll; the second needs 300 of 850 and
  // must not.
  for (const Case& c : {Case{{1000, 660}, 1100, true}, Case{{1280, 850}, 300, false}}) {
    window.resize(c.window);
    auto* content = new QWidget;
    content->setMinimumHeight(c.contentHeight);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    // Built directly on the stack, not through the AppDialog functions, which set WA_DeleteOnClose
    // and would be wrong for an object the scope destroys.
    ResponsiveDialog dialog(&window, {.title = new QLabel(QStringLiteral("Title")),
                                      .content = content,
                                      .actions = {cancel, save},
                                      .semanticLabel = QStringLiteral("Dialog")});
    dialog.show();
    QApplication::processEvents();
    EXPECT_LE(dialog.height(), c.window.height()) << c.window.height();
    // Surface, button and scroll area are all mapped to the dialog's coordinates, since their own
    // positions are relative to different parents.
    const QRect surface(dialog.surface()->mapTo(&dialog, QPoint(0, 0)), dialog.surface()->size());
    EXPECT_TRUE(dialog.rect().contains(surface)) << c.window.height();
    const QRect saveAt(save->mapTo(&dialog, QPoint(0, 0)), save->size());
    EXPECT_TRUE(surface.contains(saveAt)) << c.window.height();
    auto* body = content->parentWidget()->parentWidget();  // viewport, then its scroll area
    ASSERT_NE(qobject_cast<QScrollArea*>(body), nullptr);
    const QRect bodyAt(body->mapTo(&dialog, QPoint(0, 0)), body->size());
    EXPECT_LE(bodyAt.bottom(), saveAt.top()) << c.window.height();
    EXPECT_EQ(content->height() > body->height(), c.scrolls) << c.window.height();
    dialog.close();
  }
}

// The picture of a covered window that was never shown delivers that window's pending resize,
// which must not ask for a new picture again (it did, until the stack ran out).
TEST_F(AppDialogTest, OpaqueScrimOverAWindowNeverShown) {
  // Pinned before the dialog is built and, being declared first, released after it is destroyed.
  core::theme::ScopedTranslucentWindows pin(false);
  QWidget hidden;
  hidden.resize(900, 640);
  ResponsiveDialog dialog(&hidden, {.title = new QLabel(QStringLiteral("Title")), .semanticLabel = "Dialog"});
  dialog.show();
  QApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible());
  // A hidden widget only notes its new size, so this leaves another resize event pending while the
  // dialog is open.
  hidden.resize(1000, 700);
  QApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible());
}

// Without a compositor a see-through window shows black: the scrim is drawn opaque over a
// picture of the covered window, and looks as it does where one runs.
TEST_F(AppDialogTest, ScrimIsOpaqueWithoutACompositor) {
  // Makes the window paint its palette colour, which gives the picture under the scrim a known
  // value.
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0x20, 0xA0, 0x60));
  window.setPalette(palette);
  for (const bool compositor : {false, true}) {
    core::theme::ScopedTranslucentWindows pin(compositor);
    ResponsiveDialog dialog(&window, {.title = new QLabel(QStringLiteral("Title")), .semanticLabel = "Dialog"});
    // Checked before show(): the choice is made in the constructor.
    EXPECT_EQ(dialog.translucentScrim(), compositor);
    EXPECT_EQ(dialog.testAttribute(Qt::WA_TranslucentBackground), compositor);
    dialog.show();
    QApplication::processEvents();
    // grab() renders the dialog alone, so a see-through scrim keeps its partial alpha here. The
    // pixel (4, 4) lies outside the surface, on the scrim.
    const QImage shot = dialog.grab().toImage();
    const QColor corner = shot.pixelColor(4, 4);
    if (compositor) {
      EXPECT_LT(corner.alpha(), 255);
    } else {
      EXPECT_EQ(corner.alpha(), 255);
      // The scrim over the covered window, as a compositor would blend it.
      QImage blended(1, 1, QImage::Format_ARGB32_Premultiplied);
      blended.fill(QColor(0x20, 0xA0, 0x60));
      QPainter painter(&blended);
      const auto scrim = core::theme::ThemeContextX::scheme(&dialog).scrim;
      // A scrim colour with full alpha is drawn at 0.32 opacity, any other keeps its own alpha.
      // With opaque black, for example, the green channel 160 would become about 109.
      painter.fillRect(blended.rect(), core::theme::toQColor((scrim >> 24) == 0xFF ? core::theme::withOpacity(scrim, 0.32) : scrim));
      painter.end();
      const QColor expected = blended.pixelColor(0, 0);
      EXPECT_NEAR(corner.red(), expected.red(), 3);
      EXPECT_NEAR(corner.green(), expected.green(), 3);
      EXPECT_NEAR(corner.blue(), expected.blue(), 3);
    }
    dialog.close();
  }
}

// What changes behind an open dialog (a recording's timer, a bar that went idle) shows through
// its scrim; a picture taken once at the opening showed the old state until the dialog closed.
TEST_F(AppDialogTest, TheOpaqueScrimFollowsTheCoveredWindow) {
  core::theme::ScopedTranslucentWindows pin(false);
  auto* behind = new QWidget(&window);
  behind->setAutoFillBackground(true);
  // Covers the corner, so the pixel sampled at (4, 4) shows this widget through the scrim.
  behind->setGeometry(0, 0, 40, 40);
  const auto paint = [behind](QColor colour) {
    QPalette palette = behind->palette();
    palette.setColor(QPalette::Window, colour);
    behind->setPalette(palette);
  };
  paint(Qt::red);
  behind->show();
  ResponsiveDialog dialog(&window, {.title = new QLabel(QStringLiteral("Title")), .semanticLabel = "Dialog"});
  dialog.show();
  QApplication::processEvents();
  const auto corner = [&dialog] { return dialog.grab().toImage().pixelColor(4, 4); };
  // The scrim darkens the colours, so the test compares channels with each other and not with
  // exact values.
  EXPECT_GT(corner().red(), corner().green());
  paint(Qt::green);
  // The picture is refreshed from the event loop some time after the repaint, so this grabs again
  // and again for up to two seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return corner().green() > corner().red(); }, 2000));
  dialog.close();
}

TEST(PopupCorners, CutByAWindowShapeWithoutACompositor) {
  for (const bool compositor : {false, true}) {
    core::theme::ScopedTranslucentWindows pin(compositor);
    QWidget popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    applyPopupCorners(&popup, 12);
    popup.resize(200, 120);
    popup.show();  // a hidden widget hears of its size when it shows
    EXPECT_EQ(popup.testAttribute(Qt::WA_TranslucentBackground), compositor);
    const QRegion shape = popup.mask();
    // An empty mask means no shape is set: with a compositor the transparent background makes the
    // round corners, without one the mask has to.
    EXPECT_EQ(shape.isEmpty(), compositor);
    if (!compositor) {
      // With radius 12 the outermost corner pixels are cut away, while the centre and the middle
      // of the top edge stay.
      EXPECT_FALSE(shape.contains(QPoint(0, 0)));
      EXPECT_FALSE(shape.contains(QPoint(199, 119)));
      EXPECT_TRUE(shape.contains(QPoint(100, 60)));
      EXPECT_TRUE(shape.contains(QPoint(100, 0)));
      // The mask must be rebuilt on resize: x = 250 lies beyond the old width of 200 and would
      // stay cut off under the first shape.
      popup.resize(300, 80);
      EXPECT_TRUE(popup.mask().contains(QPoint(250, 40)));
    }
  }
}

}  // namespace
}  // namespace core::widgets

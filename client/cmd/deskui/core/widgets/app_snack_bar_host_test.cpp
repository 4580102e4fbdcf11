#include "core/widgets/app_snack_bar_host.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/state/consumer.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/responsive_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>

namespace core::widgets {
namespace {

using core::async::Duration;
using std::chrono::seconds;

class AppSnackBarHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::theme::setReducedMotion(false);
    window.resize(1280, 800);
    window.show();
  }
  void TearDown() override { core::theme::setReducedMotion(false); }

  [[nodiscard]] double opacityOf(const AppSnackBar* bar) const {
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
  }

  core::async::FakeClock fake;
  core::async::ScopedClockOverride use{fake};
  QWidget window;
  AppSnackBarHost host{&window};
};

TEST_F(AppSnackBarHostTest, ShowsOneAtATimeInOrderEachForItsTime) {
  QPointer<AppSnackBar> first = AppSnackBar::info(&window, QStringLiteral("已复制"));
  QPointer<AppSnackBar> second = AppSnackBar::warning(&window, QStringLiteral("磁盘空间不足"));
  host.enqueue(first);
  host.enqueue(second);
  EXPECT_EQ(host.current(), first);
  EXPECT_EQ(host.queuedCount(), 1);
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(opacityOf(first), 0.0);
  fake.advance(AppSnackBarHost::kTransition);
  EXPECT_EQ(opacityOf(first), 1.0);

  // Its 3 s count from when it has come in; then it fades out and the next comes in.
  fake.advance(Duration(seconds(3)) - Duration(1));
  EXPECT_FALSE(host.isLeaving());
  fake.advance(Duration(1));
  EXPECT_TRUE(host.isLeaving());
  fake.advance(AppSnackBarHost::kTransition);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(host.current(), second);

  fake.advance(AppSnackBarHost::kTransition + Duration(seconds(5)) + AppSnackBarHost::kTransition);
  EXPECT_EQ(host.current(), nullptr);
  EXPECT_EQ(host.queuedCount(), 0);
}

TEST_F(AppSnackBarHostTest, BarWithActionStaysUntilItsActionIsUsed) {
  int pressed = 0;
  QPointer<AppSnackBar> bar = AppSnackBar::error(
      &window, QStringLiteral("节点代理没有响应"), {.action = SnackBarAction{QStringLiteral("重试"), [&] { ++pressed; }}});
  host.enqueue(bar);
  fake.advance(Duration(seconds(60)));
  ASSERT_EQ(host.current(), bar);
  bar->findChild<QPushButton*>(QStringLiteral("app_snack_bar_action"))->click();
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(host.isLeaving());
  fake.advance(AppSnackBarHost::kTransition);
  EXPECT_EQ(host.current(), nullptr);
}

TEST_F(AppSnackBarHostTest, SwipingDownDismissesAndAShortDragSnapsBack) {
  for (const int distance : {10, 40}) {
    QPointer<AppSnackBar> bar = AppSnackBar::info(&window, QStringLiteral("已保存"),
                                                  {.action = SnackBarAction{QStringLiteral("撤销"), {}}});
    host.enqueue(bar);
    fake.advance(AppSnackBarHost::kTransition);
    const QPoint rest = bar->pos();
    const QPointF at(20, 20);
    const QPointF globalAt = bar->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, globalAt, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    const QPointF to = at + QPointF(0, distance);
    const QPointF globalTo = globalAt + QPointF(0, distance);
    QMouseEvent move(QEvent::MouseMove, to, globalTo, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, globalTo, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    if (distance < 24) {
      EXPECT_FALSE(host.isLeaving());
      EXPECT_EQ(bar->pos(), rest);
      host.removeCurrent();
    } else {
      EXPECT_TRUE(host.isLeaving());
      fake.advance(AppSnackBarHost::kTransition);
    }
    EXPECT_EQ(host.current(), nullptr) << distance;
  }
}

TEST_F(AppSnackBarHostTest, FeedbackHideThenShowReplacesTheBarOverTheContentArea) {
  host.setContentLeftInset(240);
  core::feedback::FeedbackSnack error;
  error.severity = core::feedback::AppFeedbackSeverity::error;
  error.title = QStringLiteral("连接失败");
  error.message = QStringLiteral("节点代理没有响应");
  error.diagnosticId = QStringLiteral("VT-2002");
  error.guidanceLines = {QStringLiteral("数据状态"), QStringLiteral("自动重试")};
  error.actionLabel = QStringLiteral("重试");  // without a callback: no button, and it times out
  host.hideCurrent();
  host.show(error);
  AppSnackBar* bar = host.current();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->kind(), SnackBarKind::error);
  EXPECT_EQ(bar->lines(), (QStringList{QStringLiteral("连接失败"), QStringLiteral("节点代理没有响应"),
                                       QStringLiteral("数据状态"), QStringLiteral("自动重试"), QStringLiteral("VT-2002")}));
  EXPECT_EQ(bar->findChild<QPushButton*>(), nullptr);
  fake.advance(AppSnackBarHost::kTransition);
  EXPECT_EQ(bar->geometry().left(), 480);
  EXPECT_EQ(bar->geometry().width(), 560);
  EXPECT_EQ(bar->geometry().bottom() + 1, 800 - 48);

  // The bar follows the window and the inset.
  window.resize(900, 700);
  EXPECT_EQ(bar->geometry().left(), 290);
  host.setContentLeftInset(0);
  EXPECT_EQ(bar->geometry().left(), 170);

  // The listener's replace: hide the current one, show the next; the next waits for the leave.
  core::feedback::FeedbackSnack ok;
  ok.severity = core::feedback::AppFeedbackSeverity::success;
  ok.message = QStringLiteral("已保存");
  host.hideCurrent();
  host.show(ok);
  EXPECT_EQ(host.current(), bar);
  fake.advance(AppSnackBarHost::kTransition);
  ASSERT_NE(host.current(), nullptr);
  EXPECT_EQ(host.current()->kind(), SnackBarKind::success);
}

TEST_F(AppSnackBarHostTest, ReducedMotionShowsAndHidesAtOnce) {
  core::theme::setReducedMotion(true);
  QPointer<AppSnackBar> first = AppSnackBar::success(&window, QStringLiteral("已导出"));
  QPointer<AppSnackBar> second = AppSnackBar::info(&window, QStringLiteral("已复制"));
  host.enqueue(first);
  host.enqueue(second);
  EXPECT_EQ(opacityOf(first), 1.0);
  host.hideCurrent();
  EXPECT_EQ(host.current(), second);
  EXPECT_EQ(opacityOf(second), 1.0);
  QSignalSpy changed(&host, &AppSnackBarHost::currentChanged);
  host.clear();
  EXPECT_EQ(host.current(), nullptr);
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(AppSnackBarHostTest, PresentsTheFeedbackListenersEvents) {
  core::state::ProviderContainer container;
  core::feedback::AppFeedbackListener listener(container, &host);
  listener.setLocation(QStringLiteral("/"));
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  feedback.error(QStringLiteral("保存失败"), QStringLiteral("无法写入"), QStringLiteral("vt-2002"), std::nullopt,
                 core::feedback::AppFeedbackDataState::unchanged, core::feedback::AppFeedbackRetryState::notAutomatic);
  core::async::drainEvents();
  ASSERT_NE(host.current(), nullptr);
  const QStringList lines = host.current()->lines();
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines.first(), QStringLiteral("无法写入"));
  EXPECT_EQ(lines.last(), QStringLiteral("VT-2002"));

  // A newer event replaces the bar on screen once it has left.
  feedback.success(QStringLiteral("已保存"));
  core::async::drainEvents();
  fake.advance(AppSnackBarHost::kTransition);
  ASSERT_NE(host.current(), nullptr);
  EXPECT_EQ(host.current()->kind(), SnackBarKind::success);

  // Navigating hides it.
  listener.setLocation(QStringLiteral("/settings"));
  core::async::drainEvents();
  fake.advance(AppSnackBarHost::kTransition);
  EXPECT_EQ(host.current(), nullptr);
}

// A failure posted from a modal dialog shows over it, not under it, and is not used up unseen:
// its time runs only while it can be seen, in full again where it comes to stand.
TEST_F(AppSnackBarHostTest, AFailureFromAModalDialogShowsOverItUntilItCanBeRead) {
  core::state::ProviderContainer container;
  core::feedback::AppFeedbackListener listener(container, &host);
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  const auto posted = [] {
    core::async::drainEvents();
    QApplication::processEvents();
  };
  auto* exportButton = new QPushButton(QStringLiteral("导出"));
  QObject::connect(exportButton, &QPushButton::clicked, [&feedback] { feedback.localError(QStringLiteral("无法写入文件夹：/ro")); });
  QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(&window, {.actions = {exportButton}});
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  posted();
  exportButton->click();
  posted();
  QPointer<AppSnackBar> bar = host.current();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget(), dialog.data());
  EXPECT_TRUE(bar->isVisible());
  fake.advance(AppSnackBarHost::kTransition);
  const QPoint middle = bar->geometry().center();
  EXPECT_TRUE(dialog->rect().contains(bar->geometry()));
  const QWidget* top = dialog->childAt(middle);
  EXPECT_TRUE(top == bar || bar->isAncestorOf(top)) << "covered by " << (top ? top->objectName().toStdString() : "nothing");

  // Closed a second later: the bar stands on the window, for its full time from there.
  fake.advance(Duration(seconds(1)));
  dialog->close();
  posted();
  ASSERT_EQ(host.current(), bar);
  EXPECT_EQ(bar->parentWidget(), &window);
  EXPECT_TRUE(bar->isVisible());
  fake.advance(Duration(seconds(5)) - Duration(1));
  EXPECT_FALSE(host.isLeaving());
  fake.advance(Duration(1));
  EXPECT_TRUE(host.isLeaving());
  fake.advance(AppSnackBarHost::kTransition);
  EXPECT_EQ(host.current(), nullptr);

  // A bar on the window moves onto a dialog that opens over it.
  feedback.info(QStringLiteral("已复制"));
  posted();
  fake.advance(AppSnackBarHost::kTransition);
  bar = host.current();
  ASSERT_NE(bar, nullptr);
  auto* over = new ResponsiveDialog(&window, {});
  over->setAttribute(Qt::WA_DeleteOnClose);
  over->open();
  posted();
  EXPECT_EQ(bar->parentWidget(), over);
  EXPECT_TRUE(bar->isVisible());
  over->close();
  posted();
  host.clear();

  // A hidden window uses up no time; shown again, the bar has its whole time.
  window.hide();
  feedback.warning(QStringLiteral("磁盘空间不足"));
  posted();
  fake.advance(Duration(seconds(60)));
  ASSERT_NE(host.current(), nullptr);
  EXPECT_FALSE(host.isLeaving());
  window.show();
  posted();
  fake.advance(Duration(seconds(5)) - Duration(1));
  EXPECT_FALSE(host.isLeaving());
  fake.advance(Duration(1));
  EXPECT_TRUE(host.isLeaving());
}

// A page's bottom bar and its result banner are kept clear: the bar moves up above them, its side
// margins as they were, and down again when the banner goes; a banner that arrives later lifts it.
TEST_F(AppSnackBarHostTest, StandsClearOfThePagesBottomBarAndResultBanner) {
  host.setContentLeftInset(240);
  auto* bottomBar = new QWidget(&window);
  bottomBar->setGeometry(240, 700, 1040, 100);
  auto* start = new QPushButton(QStringLiteral("开始拆分"), bottomBar);
  start->setGeometry(700, 24, 300, 52);
  auto* banner = new QWidget(&window);
  banner->setGeometry(240, 500, 1040, 80);
  keepSnackBarsClearOf(bottomBar);
  keepSnackBarsClearOf(banner);
  bottomBar->show();
  core::theme::setReducedMotion(true);

  const auto shownAt = [&] { return QRect(host.current()->mapTo(&window, QPoint(0, 0)), host.current()->size()); };
  const QRect buttonAt(start->mapTo(&window, QPoint(0, 0)), start->size());
  host.enqueue(AppSnackBar::success(&window, QStringLiteral("拆分完成"),
                                    {.action = SnackBarAction{QStringLiteral("打开文件夹"), [] {}}}));
  ASSERT_NE(host.current(), nullptr);
  const QMargins margin = host.margin();
  EXPECT_EQ(shownAt().left(), margin.left());
  EXPECT_EQ(shownAt().width(), 1280 - margin.left() - margin.right());
  EXPECT_FALSE(shownAt().intersects(bottomBar->geometry()));
  EXPECT_FALSE(shownAt().intersects(buttonAt));
  EXPECT_GT(shownAt().bottom(), banner->geometry().bottom()) << "no higher than the bottom bar asks";

  banner->show();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(shownAt().intersects(banner->geometry()));
  EXPECT_FALSE(shownAt().intersects(bottomBar->geometry()));
  EXPECT_EQ(shownAt().left(), margin.left());

  banner->hide();
  QCoreApplication::sendPostedEvents();
  EXPECT_GT(shownAt().top(), banner->geometry().bottom());
  EXPECT_FALSE(shownAt().intersects(bottomBar->geometry()));

  // Without anything to keep clear of, the bar stands where its margin puts it.
  bottomBar->hide();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(shownAt().bottom(), 800 - margin.bottom() - 1);
}

// A marked panel holds the bar off all of it, also where an opaque child (a card that fills its
// background, as a scroll area's viewport does by default) covers it whole: Qt's visible region of
// the panel leaves that part out.
TEST_F(AppSnackBarHostTest, AMarkedPanelCountsWhatItsChildrenCover) {
  core::theme::setReducedMotion(true);
  auto* panel = new QWidget(&window);
  panel->setGeometry(880, 0, 400, 800);
  auto* card = new QWidget(panel);
  card->setAutoFillBackground(true);
  card->setGeometry(panel->rect().adjusted(0, 0, -4, 0));
  keepSnackBarsClearOf(panel);
  panel->show();
  host.enqueue(AppSnackBar::success(&window, QStringLiteral("视频裁剪完成")));
  ASSERT_NE(host.current(), nullptr);
  const QRect bar(host.current()->mapTo(&window, QPoint(0, 0)), host.current()->size());
  EXPECT_FALSE(bar.intersects(panel->geometry())) << bar.x() << "+" << bar.width();
  EXPECT_EQ(snackBarShownPart(panel, &window), panel->geometry());
}

// Any enabled control stays usable under a bar, marked or not: an outlined button, a field, a
// choice; a disabled one, a scroll bar and a large editor may be covered.
TEST_F(AppSnackBarHostTest, StandsClearOfEveryEnabledControlButNotOfWhatCannotBeUsed) {
  core::theme::setReducedMotion(true);
  const QMargins margin = host.margin();
  // Where a bar stands with nothing in its way: its bottom row, across the window.
  const QRect row(margin.left(), 800 - margin.bottom() - 52, 1280 - margin.left() - margin.right(), 52);
  const auto make = [this](const char* kind) -> QWidget* {
    const QString k = QString::fromLatin1(kind);
    if (k == QLatin1String("field")) return new QLineEdit(&window);
    if (k == QLatin1String("choice")) return new QComboBox(&window);
    if (k == QLatin1String("scroll bar")) return new QScrollBar(Qt::Horizontal, &window);
    if (k == QLatin1String("editor")) return new QPlainTextEdit(&window);
    return new QPushButton(QStringLiteral("复制"), &window);
  };
  const struct {
    const char* kind;
    bool enabled;
    QRect at;
    bool keptClear;
  } cases[] = {
      {"button", true, QRect(600, row.top() + 4, 120, 40), true},
      {"field", true, QRect(300, row.top() + 10, 400, 36), true},
      {"choice", true, QRect(900, row.top(), 200, 40), true},
      {"button", false, QRect(600, row.top() + 4, 120, 40), false},
      {"scroll bar", true, QRect(0, row.top() + 20, 1280, 14), false},
      {"editor", true, QRect(0, 100, 1280, 700), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.enabled ? "" : " (disabled)"));
    QWidget* control = make(c.kind);
    control->setGeometry(c.at);
    control->setEnabled(c.enabled);
    control->show();
    host.enqueue(AppSnackBar::info(&window, QStringLiteral("二维码识别完成")));
    ASSERT_NE(host.current(), nullptr);
    const QRect bar(host.current()->mapTo(&window, QPoint(0, 0)), host.current()->size());
    EXPECT_EQ(bar.intersects(c.at), !c.keptClear);
    host.removeCurrent();
    delete control;
  }
}

// What a person looks at stays in sight: a picture the page previews and a heading; an icon beside a
// text does not hold a bar off, nor a picture as large as the page. Where a crowded page leaves no
// room clear of its controls, the bar covers one of them before a preview.
TEST_F(AppSnackBarHostTest, StandsClearOfWhatThePersonLooksAt) {
  core::theme::setReducedMotion(true);
  const QMargins margin = host.margin();
  const int rowTop = 800 - margin.bottom() - 52;
  const auto picture = [this](QSize size) {
    auto* label = new QLabel(&window);
    QPixmap pixmap(size);
    pixmap.fill(Qt::darkCyan);
    label->setPixmap(pixmap);
    return static_cast<QWidget*>(label);
  };
  const auto graphic = [this] {
    auto* preview = new QWidget(&window);
    setAccessibleRole(preview, QAccessible::Graphic);
    return preview;
  };
  const auto heading = [this](core::theme::TextRole role) {
    auto* label = new QLabel(QStringLiteral("拼接预览"), &window);
    core::theme::setTextRole(label, role);
    return static_cast<QWidget*>(label);
  };
  const struct {
    const char* what;
    std::function<QWidget*()> make;
    QRect at;
    bool keptClear;
  } cases[] = {
      {"a preview drawn by the page", graphic, QRect(340, rowTop - 200, 600, 280), true},
      {"a picture shown by a label", [&] { return picture({400, 240}); }, QRect(440, rowTop - 180, 400, 240), true},
      {"a heading", [&] { return heading(core::theme::TextRole::titleMedium); }, QRect(560, rowTop + 10, 160, 28), true},
      {"an icon", [&] { return picture({24, 24}); }, QRect(620, rowTop + 12, 24, 24), false},
      {"body text", [&] { return heading(core::theme::TextRole::bodyMedium); }, QRect(560, rowTop + 10, 160, 28), false},
      {"a picture the size of the page", graphic, QRect(0, 0, 1280, 800), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget* shown = c.make();
    shown->setGeometry(c.at);
    shown->show();
    host.enqueue(AppSnackBar::info(&window, QStringLiteral("已保存")));
    ASSERT_NE(host.current(), nullptr);
    const QRect bar(host.current()->mapTo(&window, QPoint(0, 0)), host.current()->size());
    EXPECT_EQ(bar.intersects(c.at), !c.keptClear) << bar.x() << "," << bar.y();
    host.removeCurrent();
    delete shown;
  }

  // A row of buttons across the bottom and a preview above it: the bar covers a button, not the preview.
  QList<QWidget*> crowd;
  for (int x = 0; x < 1280; x += 128) {
    auto* button = new QPushButton(QStringLiteral("设置"), &window);
    button->setGeometry(x, rowTop - 60, 120, 112);
    button->show();
    crowd.append(button);
  }
  QWidget* preview = graphic();
  preview->setGeometry(340, 0, 600, rowTop - 70);
  preview->show();
  host.enqueue(AppSnackBar::info(&window, QStringLiteral("已保存")));
  ASSERT_NE(host.current(), nullptr);
  const QRect bar(host.current()->mapTo(&window, QPoint(0, 0)), host.current()->size());
  EXPECT_TRUE(snackBarCrowded(host.current()));
  EXPECT_FALSE(bar.intersects(preview->geometry()));
  host.removeCurrent();
  qDeleteAll(crowd);
  delete preview;
}

// Where a 560 × 52 bar at the bottom of a 1000 × 700 surface stands beside what it keeps clear of.
TEST(SnackBarClearPlace, StepsAsideRisesOrNarrowsToCoverNothing) {
  const QRect placed(220, 600, 560, 52);
  const auto heightFor = [](int width) { return width < 560 ? 72 : 52; };
  const struct {
    const char* name;
    QList<QRect> blocked;
    QRect expected;
  } cases[] = {
      {"nothing in the way", {QRect(0, 0, 1000, 100)}, placed},
      {"a bottom bar across: above it", {QRect(0, 620, 1000, 80)}, QRect(220, 620 - 8 - 52, 560, 52)},
      {"a side panel down the right: aside, same row", {QRect(700, 0, 300, 700)}, QRect(700 - 8 - 560, 600, 560, 52)},
      {"a button under its middle, too little room beside: above it", {QRect(300, 590, 400, 60)},
       QRect(220, 590 - 8 - 52, 560, 52)},
      {"a panel leaving 400 beside it: narrower and taller, same bottom", {QRect(424, 0, 576, 700)},
       QRect(16, 600 + 52 - 72, 424 - 8 - 16, 72)},
      {"nothing free: above what it covers, on the surface", {QRect(0, 40, 1000, 660)}, QRect(220, 0, 560, 52)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(snackBarClearPlace(placed, c.blocked, 16, 984, 320, heightFor), c.expected) << c.name;
  }
}

TEST(AppSnackBarHostApp, OneProcessWideHostThatGoesWithItsWindow) {
  EXPECT_EQ(AppSnackBarHost::app(), nullptr);
  auto window = std::make_unique<QWidget>();
  AppSnackBarHost* host = AppSnackBarHost::attach(window.get());
  EXPECT_EQ(AppSnackBarHost::attach(window.get()), host);
  EXPECT_EQ(AppSnackBarHost::app(), host);
  EXPECT_EQ(host->window(), window.get());
  QWidget other;
  AppSnackBarHost* second = AppSnackBarHost::attach(&other);
  EXPECT_EQ(AppSnackBarHost::app(), second);
  AppSnackBarHost::attach(window.get());
  window.reset();
  EXPECT_EQ(AppSnackBarHost::app(), nullptr);
  // The other window's host keeps working on its own.
  core::feedback::FeedbackSnack snack;
  snack.message = QStringLiteral("m");
  second->show(snack);
  EXPECT_NE(second->current(), nullptr);
}

}  // namespace
}  // namespace core::widgets

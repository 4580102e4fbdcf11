/*
 * Drives the task monitor's rows, panels, page and graph dialog with made-up task events and
 * checks what they show and which calls reach a test gateway. Events go into the map that the
 * widgets read through the scope on their host; clicks go out to the gateway, which can hold or
 * fail a call. Nothing moves until the test clock is advanced and the event queues are drained, so
 * a check is only valid after feed() or settle(). start() must run before the first event, and a
 * widget must be mounted on the host to find its theme, texts and data.
 */
#include "features/task_monitor/presentation/task_monitor_page.h"

#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/responsive_dialog.h"
#include "features/task_monitor/presentation/task_graph_dialog.h"
#include "features/task_monitor/presentation/task_panels.h"
#include "features/task_monitor/presentation/unified_task_tile.h"
#include "features/task_monitor/testing/task_map_fixture.h"
#include "testing/find_control.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

namespace features::task_monitor {
namespace {

using deskui_testing::findControl;
using deskui_testing::findControls;
using testing::eventOf;
using testing::task;
using S = MonitorTaskStatus;
using C = TaskCategory;

// Members are built in the order they are declared: texts is loaded before scope takes it into its
// override. They go in reverse, so host and the widgets still on it are destroyed before the scope
// they are attached to.
class TaskScreensTest : public testing::TaskMapFixture {
 protected:
  // Loading is waited for here, so the English texts are in place before a widget asks for one.
  // The checks below compare with those exact words.
  TaskScreensTest()
      : texts(core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_EN_US))),
        scope(container, {core::i18n::effectiveI18nProvider.overrideWithValue(
                             std::optional<core::i18n::I18nService>(texts))}) {
    // Theme and scope are set on the host before a test mounts anything, since a mounted widget
    // gets them through its parent.
    core::theme::ThemeScope::set(&host, std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::lightThemeFor(
                                            core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)));
    core::state::attachScope(host, scope);
    // The provider can also deliver an empty value, which is skipped; errors therefore holds one
    // entry for each message shown to the user, and a test can count them.
    feedback_ = scope.listen(core::feedback::appFeedbackProvider,
                             [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                               if (e) errors.append(e->message);
                             });
    host.resize(900, 700);
  }
  // Listens to the task map for the rest of the test, as sub_ keeps the subscription; draining
  // then lets the start-up work finish. Each fixture test calls it first.
  void start() {
    sub_ = scope.listen(unifiedTaskMapProvider, [](const TaskMap&) {});
    core::async::drainEvents();
  }
  // Sends the whole list before the clock moves, so the events are handled together, then advances
  // by 100 and settles. On return both the map and the mounted widgets reflect them.
  void feed(const QList<TaskEventInfo>& events) {
    for (const auto& e : events) send(e);
    advance(100);
    settle();
  }
  // Runs what is due without moving the time on. One round is not enough, because a finished async
  // step can change a widget, which in turn posts Qt events or starts further work; four rounds
  // let such chains run out.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      clock.advance(core::async::Duration(0));
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }
  // Hands the widget to the host, which owns it from then on. setParent() hides a widget, hence
  // the explicit show(), and the host has no layout, hence the explicit size. Widgets mounted
  // earlier stay on the host unless the test deletes them.
  template <class W>
  W* mount(W* widget) {
    widget->setParent(&host);
    widget->resize(host.size());
    host.show();
    widget->show();
    settle();
    return widget;
  }
  // Names the buttons a row offers, without the task id: "task_retry_f1" gives "task_retry".
  // isHidden() looks at the button's own state, so a button counts even when something around it
  // is not on screen.
  [[nodiscard]] QStringList buttonsOf(QWidget* tile) const {
    QStringList out;
    for (auto* b : tile->findChildren<QToolButton*>()) {
      if (!b->isHidden()) out << b->objectName().section(QLatin1Char('_'), 0, 1);
    }
    return out;
  }

  core::i18n::I18nService texts;
  core::state::ProviderContainer scope;
  QWidget host;
  core::state::ProviderSubscription feedback_;
  core::state::ProviderSubscription sub_;
  QStringList errors;
};

TEST_F(TaskScreensTest, RowsShowProgressRetryScheduleOrFailureAndTheirButtons) {
  start();
  auto retrying = task("r1", S::retrying);
  retrying.retryCount = 3;
  // Given in local time, so that the row reads 09:05:03 in whatever time zone the test runs.
  retrying.nextRetryAt = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 3), Qt::LocalTime);
  // Has neither a retry time nor a count, which gives the waiting text with 0 retries instead of a
  // clock time.
  auto waiting = task("r2", S::retrying);
  auto failed = task("f1", S::failed);
  // Two causes are set at once; the row is expected to show the document's own reason, not the one
  // from errorType.
  failed.documentFailureReason = DocumentFailureReason::encryptedFile;
  failed.errorType = TaskErrorType::permanentAuth;
  auto over = task("p1", S::processing);
  // Progress outside 0 to 100 is shown as it came: 150 reads "150.0%" and the -5 below reads
  // "-5.0%".
  over.progress = 150;
  auto paused = task("z1", S::paused);
  paused.progress = -5;
  feed({eventOf(retrying), eventOf(waiting), eventOf(failed), eventOf(over), eventOf(paused)});

  struct Case {
    const char* id;
    QString text;
    QStringList buttons;
  } const cases[] = {
      {"r1", "Retry at 09:05:03 · 3 retries so far", {"task_graph", "task_cancel"}},
      {"r2", "Waiting to retry · 0 retries so far", {"task_graph", "task_cancel"}},
      {"f1", "The file is encrypted; remove its password first",
       {"task_graph", "task_error", "task_retry", "task_delete"}},
      {"p1", "150.0%", {"task_graph", "task_cancel"}},
      {"z1", "-5.0%", {"task_graph"}},
  };
  for (const auto& c : cases) {
    auto* tile = mount(new UnifiedTaskTile(c.id));
    QStringList shown;
    // A row's text may sit in a plain label or in an elided one, so both kinds are gathered before
    // looking for the expected words.
    for (auto* label : tile->findChildren<QLabel*>()) shown << label->text();
    for (auto* text : tile->findChildren<core::widgets::ElidedText*>()) shown << text->text();
    EXPECT_TRUE(shown.contains(c.text)) << c.id << ": " << shown.join(" | ").toStdString();
    EXPECT_EQ(buttonsOf(tile), c.buttons) << c.id;
    delete tile;
  }
  // A row whose task left the map takes no space.
  auto* gone = mount(new UnifiedTaskTile("absent"));
  EXPECT_TRUE(gone->isHidden());
}

TEST_F(TaskScreensTest, ARowRunsOneActionAtATimeAndReportsARefusalOnce) {
  start();
  feed({eventOf(task("f1", S::failed))});
  auto* tile = mount(new UnifiedTaskTile("f1"));
  // The gateway's answer now waits for this completer, which keeps the action running long enough
  // to look at the busy row.
  gateway->hold = std::make_shared<core::async::Completer<void>>();
  findControl<QToolButton>(tile, "task_retry_f1")->click();
  settle();
  EXPECT_TRUE(tile->isBusy());
  EXPECT_TRUE(buttonsOf(tile).isEmpty());  // only the spinner
  // Set while the call is still held: the gateway throws it once the hold is completed, so the
  // refusal arrives after the row has shown its spinner.
  gateway->failure = std::make_exception_ptr(core::services::StateError("gRPC service unavailable"));
  gateway->hold->complete();
  settle();
  EXPECT_FALSE(tile->isBusy());
  // One click makes one call: a refused action is not sent again by itself, and the retry button
  // comes back for the user to decide.
  EXPECT_EQ(gateway->count("retry"), 1);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().startsWith("The action failed: ")) << errors.first().toStdString();
  EXPECT_TRUE(findControl<QToolButton>(tile, "task_retry_f1"));
  // The task keeps its status: the row changes no map.
  EXPECT_EQ(scope.read(unifiedTaskByIdProvider("f1"))->status, S::failed);
}

TEST_F(TaskScreensTest, DeleteAsksFirstAndACancelledAnswerSendsNothing) {
  start();
  auto t = task("c1", S::completed);
  feed({eventOf(t)});
  auto* tile = mount(new UnifiedTaskTile("c1"));
  // The refusing answer comes first. The count adds up over both rounds, so 0 and then 1 shows
  // that only the confirmed one was sent.
  for (const bool confirm : {false, true}) {
    findControl<QToolButton>(tile, "task_delete_c1")->click();
    settle();
    auto* dialog = host.findChild<core::widgets::ResponsiveDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Closes the dialog with its result code directly, which tests the row's reaction without
    // depending on the dialog's buttons.
    dialog->done(confirm ? core::widgets::AppDialog::kConfirmed : core::widgets::AppDialog::kCancelled);
    settle();
    EXPECT_EQ(gateway->count("delete"), confirm ? 1 : 0);
  }
  // Accepted, the row stays until an event drops the task.
  EXPECT_FALSE(tile->isHidden());
}

TEST_F(TaskScreensTest, ChipsCountTheOpenTabAndKeepTheirChoice) {
  start();
  feed({eventOf(task("m1", S::processing, C::meetingTranscription)), eventOf(task("m2", S::queued, C::meetingTranscription)),
        eventOf(task("m3", S::pending, C::meetingTranscription)), eventOf(task("o1", S::completed, C::ocr)),
        eventOf(task("p1", S::paused, C::ocr))});
  auto* page = mount(new TaskMonitorPage(std::nullopt, 0));
  // A hidden badge reads as an empty string, so "" below means that the chip shows no count at
  // all.
  const auto badge = [page](const char* slug) {
    auto* label = findControl<QLabel>(page, QStringLiteral("task_category_%1_count").arg(slug));
    return label->isHidden() ? QString() : label->text();
  };
  // The unspecified chip stands for all categories: processing, queued and pending make 3. The
  // completed task belongs to the other tab and the paused one to neither.
  EXPECT_EQ(badge("unspecified"), "3");
  EXPECT_EQ(badge("ocr"), "");
  EXPECT_EQ(badge("other"), "");
  findControl<QToolButton>(page, "task_category_ocr")->click();
  findControl<QToolButton>(page, "task_category_ocr")->click();  // a second tap keeps it
  settle();
  EXPECT_EQ(scope.read(selectedCategoryProvider), C::ocr);
  // Changing the tab moves the chips to the other status group but leaves the chosen category
  // alone, since both tabs share it.
  page->tabs()->setCurrentIndex(1);
  settle();
  EXPECT_EQ(page->categoryBar()->countScope(), TaskCountScope::terminal);
  EXPECT_EQ(badge("ocr"), "1");  // the paused one counts nowhere
  EXPECT_EQ(scope.read(selectedCategoryProvider), C::ocr);
}

TEST_F(TaskScreensTest, AKnowledgeBaseLinkSetsTheFiltersAndClearFilterResetsThem) {
  start();
  feed({eventOf(task("k1", S::processing, C::knowledgeBase))});
  // The id has 16 characters, so the filter line shows its first 12, "kb-012345678", and three
  // dots. The link also picks the knowledge-base category and opens the finished tab.
  auto* page = mount(new TaskMonitorPage(QStringLiteral("kb-0123456789abc"), 1));
  settle();
  EXPECT_EQ(page->selectedTabIndex(), 1);
  EXPECT_EQ(scope.read(selectedCategoryProvider), C::knowledgeBase);
  auto* line = findControl<QLabel>(page, "task_monitor_kb_filter");
  EXPECT_EQ(line->text(), "Knowledge base: kb-012345678...");
  findControl<QToolButton>(page, "task_monitor_clear_filter")->click();
  settle();
  EXPECT_EQ(scope.read(selectedCategoryProvider), C::unspecified);
  EXPECT_FALSE(scope.read(selectedKnowledgeBaseIdProvider).has_value());
  EXPECT_TRUE(map().isEmpty());  // refreshed: empty until the events come again
  // The first stream was opened by start(), the second by the refresh that comes with clearing the
  // filter.
  EXPECT_EQ(gateway->streams.size(), 2u);
}

TEST_F(TaskScreensTest, AGroupCardShowsFiftyRowsAndSaysHowManyMore) {
  start();
  QList<TaskEventInfo> events;
  auto root = task("root", S::processing, C::knowledgeBase);
  events.append(eventOf(root, KnowledgeBaseDetail{.embeddedCount = 12, .totalChunkCount = 40,
                                                  .knowledgeBaseName = QStringLiteral("Handbook")}));
  // With the root and the file task below, these 118 children make 120 tasks in the group, well
  // over the 50 rows a card shows.
  for (int i = 0; i < 118; ++i) {
    events.append(eventOf(task(QStringLiteral("e%1").arg(i), S::queued, C::embedding, i, QStringLiteral("root"))));
  }
  events.append(eventOf(task("file", S::processing, C::fileProcessing, {}, QStringLiteral("root"))));
  feed(events);
  auto* panel = mount(new ActiveTasksPanel());
  auto* card = findControl<TaskGroupCard>(panel, "task_group_kb_root");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->tiles()->taskIds().size(), 50);
  // The total counts the root as well: 1 + 118 + 1 = 120.
  EXPECT_EQ(card->notice()->text(), "Showing 50 of 120");
  EXPECT_EQ(findControl<QLabel>(card, "task_group_kb_root_trailing")->text(), "12/40 chunks");
  // A file-processing task stands in the plain section, not only in its card.
  auto* processing = findControl<QWidget>(panel, "task_monitor_section_processing");
  ASSERT_NE(processing, nullptr);
  EXPECT_NE(findControl<UnifiedTaskTile>(processing, "task_tile_file"), nullptr);
  // Folding must hide the notice together with the rows, or the card would still speak of rows
  // that nobody sees.
  card->setExpanded(false);
  EXPECT_TRUE(card->tiles()->isHidden());
  EXPECT_TRUE(card->notice()->isHidden());
}

// A progress event or a new task changes the rows it concerns: every row stays the same widget,
// the focused button keeps the focus and the list keeps its scroll position.
TEST_F(TaskScreensTest, AChangeKeepsTheRowsTheFocusAndTheScrollPosition) {
  start();
  // A widget only reports focus while its window is the active one, so without this the focus
  // checks below would fail.
  QApplication::setActiveWindow(&host);
  struct Case {
    const char* name;
    S status;
    const char* button;  // the button of the middle row that holds the focus
  } const cases[] = {{"active", S::processing, "task_cancel_"}, {"finished", S::completed, "task_delete_"}};
  for (const auto& c : cases) {
    QList<TaskEventInfo> events;
    // Fewer than a batch of finished rows, so that the new one shows beside them all.
    for (int i = 0; i < 25; ++i) {
      // Both cases use the ids t0 to t24, so in the second round these events turn the active
      // tasks of the first into finished ones.
      events.append(eventOf(task(QStringLiteral("t%1").arg(i), c.status, C::other, i)));
    }
    feed(events);
    QWidget* panel = c.status == S::processing ? static_cast<QWidget*>(mount(new ActiveTasksPanel()))
                                               : static_cast<QWidget*>(mount(new CompletedTasksPanel()));
    const auto tileOf = [panel](const QString& id) {
      return findControl<UnifiedTaskTile>(panel, QStringLiteral("task_tile_") + id);
    };
    // A QPointer turns null when its widget is deleted, so a row that was thrown away and built
    // anew is noticed instead of leaving a dangling pointer.
    QList<QPointer<UnifiedTaskTile>> tiles;
    for (auto* t : panel->findChildren<UnifiedTaskTile*>()) tiles.append(t);
    ASSERT_GE(tiles.size(), 20) << c.name;
    QPointer<UnifiedTaskTile> tile = tiles[10];
    const QString id = tile->taskId();
    QPointer<QToolButton> button = findControl<QToolButton>(tile, QString::fromLatin1(c.button) + id);
    ASSERT_NE(button, nullptr) << c.name;
    auto* bar = panel->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << c.name;
    // A third of the way down leaves room on both sides; at either end a jump could be hidden by
    // the bar's limits.
    bar->setValue(bar->maximum() / 3);
    const int scroll = bar->value();
    button->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(button->hasFocus()) << c.name;

    // The number in the id is also the task's time, so "t10" gets 10 again. The update then keeps
    // its place in the list and only its content differs.
    auto changed = task(id, c.status, C::other, id.mid(1).toInt());
    changed.progress = 42;
    changed.displayName = QStringLiteral("renamed");
    // An update and an insertion arrive together. The new task's time, 99, is later than the 0 to
    // 24 of the others.
    feed({eventOf(changed), eventOf(task("new", c.status, C::other, 99))});

    for (const auto& kept : tiles) {
      ASSERT_FALSE(kept.isNull()) << c.name;
      // The lookup by name must return the very same widget, not an equal one made in its place.
      EXPECT_EQ(tileOf(kept->taskId()), kept.data()) << c.name;
    }
    ASSERT_FALSE(button.isNull()) << c.name;
    EXPECT_TRUE(button->hasFocus()) << c.name;
    EXPECT_EQ(bar->value(), scroll) << c.name;
    EXPECT_EQ(tile->accessibleName(), "renamed") << c.name;
    delete panel;
  }
}

// What reaches a row and everything in it, or a list around the rows: paints, re-layouts,
// resizes and moves.
class Touches final : public QObject {
 public:
  // Watches the widget and, unless told otherwise, the children it has at this moment; children
  // added later are not counted. Qt drops the filter by itself when this object is destroyed.
  explicit Touches(QWidget* widget, bool withChildren = true) {
    widget->installEventFilter(this);
    if (!withChildren) return;
    for (auto* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
  }
  int paints = 0;
  int layouts = 0;
  int moves = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Paint:
        ++paints;
        break;
      // A layout request means that something inside asked to be arranged again, a resize that it
      // was given another size. Either one shows that the layout was touched.
      case QEvent::LayoutRequest:
      case QEvent::Resize:
        ++layouts;
        break;
      case QEvent::Move:
        ++moves;
        break;
      default:
        break;
    }
    // The events are only counted; returning false lets them go on to their widget.
    return false;
  }
};

// One task's progress repaints its own row only: the list is not laid out again (its rows are as
// tall at every width, so none is measured again), and no other row is repainted or moved.
TEST_F(TaskScreensTest, OneRowsProgressLeavesTheOtherRowsAsTheyAre) {
  start();
  QList<TaskEventInfo> events;
  // Waiting tasks: their icons stand still, so whatever paints comes from the event.
  for (int i = 0; i < 30; ++i) events.append(eventOf(task(QStringLiteral("t%1").arg(i), S::queued, C::other, i)));
  feed(events);
  auto* panel = mount(new ActiveTasksPanel());
  auto* list = panel->findChild<QScrollArea*>()->widget();
  // If the height depended on the width, a change in one row could make the list measure its rows
  // again.
  EXPECT_FALSE(list->hasHeightForWidth());
  const QStringList ids = panel->findChild<TaskTileList*>()->taskIds();
  ASSERT_EQ(ids.size(), 30);
  struct Case {
    const char* name;
    int changed;
    double progress;
  };
  // The indexes point into the ids as listed, so 2 is the third row from the top and 29 the last
  // of 30, beyond the part on screen.
  for (const Case& c : {Case{"in sight, the third", 2, 37.5}, Case{"out of sight, the last", 29, 100}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Touches>> touches;
    for (const auto& id : ids) {
      // New counters for each case, made after the panel has settled, so neither its first paint
      // nor the previous case is counted.
      touches.push_back(std::make_unique<Touches>(findControl<UnifiedTaskTile>(panel, QStringLiteral("task_tile_") + id)));
    }
    // The list and the box around the rows are watched without their children, because the changed
    // row is free to lay itself out and repaint.
    Touches scrolled(list, false);
    Touches rows(panel->findChild<TaskTileList*>(), false);
    auto changed = task(ids[c.changed], S::queued, C::other, ids[c.changed].mid(1).toInt());
    changed.progress = c.progress;
    feed({eventOf(changed)});

    auto* row = findControl<UnifiedTaskTile>(panel, QStringLiteral("task_tile_") + ids[c.changed]);
    QStringList shown;
    for (auto* label : row->findChildren<QLabel*>()) shown << label->text();
    // Proves that the event did reach its row, also the one out of sight; without this, zero
    // counts elsewhere would say nothing.
    EXPECT_TRUE(shown.contains(progressPercentText(c.progress))) << shown.join(" | ").toStdString();
    for (int i = 0; i < 30; ++i) {
      if (i == c.changed) continue;
      SCOPED_TRACE(i);
      EXPECT_EQ(touches[i]->layouts, 0);
      EXPECT_EQ(touches[i]->paints, 0);
      EXPECT_EQ(touches[i]->moves, 0);
    }
    EXPECT_EQ(scrolled.layouts, 0);
    EXPECT_EQ(rows.layouts, 0);
  }
  delete panel;
}

// The plain sections follow the task list, not each event: a group's progress leaves their rows
// alone, a change of status moves a row to the other section.
TEST_F(TaskScreensTest, SectionsFollowAStatusChangeAndStayThroughAGroupsProgress) {
  start();
  // Each call describes the same group task at the same time, 50, with only its progress changed.
  const auto kb = [](double progress) {
    auto t = task("kb", S::processing, C::knowledgeBase, 50);
    t.progress = progress;
    return eventOf(t, KnowledgeBaseDetail{.knowledgeBaseName = QStringLiteral("Handbook")});
  };
  feed({kb(10), eventOf(task("p1", S::processing, C::other, 1)), eventOf(task("p2", S::processing, C::other, 2)),
        eventOf(task("w1", S::queued, C::other, 3))});
  auto* panel = mount(new ActiveTasksPanel());
  const auto idsIn = [panel](const char* section) {
    return findControl<QWidget>(panel, QString::fromLatin1(section))->findChild<TaskTileList*>()->taskIds();
  };
  // Later tasks come first: p2 with time 2 stands before p1 with 1. The group's own task is in its
  // card and not in this section.
  EXPECT_EQ(idsIn("task_monitor_section_processing"), (QStringList{"p2", "p1"}));
  EXPECT_EQ(idsIn("task_monitor_section_waiting"), (QStringList{"w1"}));
  QPointer<UnifiedTaskTile> p1 = findControl<UnifiedTaskTile>(panel, QStringLiteral("task_tile_p1"));
  QPointer<UnifiedTaskTile> w1 = findControl<UnifiedTaskTile>(panel, QStringLiteral("task_tile_w1"));

  feed({kb(60)});
  auto* card = findControl<TaskGroupCard>(panel, "task_group_kb_kb");
  ASSERT_NE(card, nullptr);
  // The bar counts in tenths of a percent, so 60 becomes 600.
  EXPECT_EQ(card->findChild<QProgressBar*>()->value(), 600);
  EXPECT_EQ(idsIn("task_monitor_section_processing"), (QStringList{"p2", "p1"}));
  EXPECT_EQ(findControl<UnifiedTaskTile>(panel, QStringLiteral("task_tile_p1")), p1.data());

  // The same id and time with a new status: p2 leaves the processing section and lands below w1,
  // whose time 3 is later than its 2.
  feed({eventOf(task("p2", S::queued, C::other, 2))});
  EXPECT_EQ(idsIn("task_monitor_section_processing"), (QStringList{"p1"}));
  EXPECT_EQ(idsIn("task_monitor_section_waiting"), (QStringList{"w1", "p2"}));
  // The two rows that did not change section must outlive the move of the third.
  EXPECT_FALSE(p1.isNull());
  EXPECT_FALSE(w1.isNull());
  delete panel;
}

// A group card's header folds and unfolds from the keyboard and through the accessibility tree.
TEST_F(TaskScreensTest, AGroupHeaderIsPressedByKeyboardAndThroughTheTree) {
  start();
  feed({eventOf(task("root", S::processing, C::knowledgeBase),
                KnowledgeBaseDetail{.knowledgeBaseName = QStringLiteral("Handbook")}),
        eventOf(task("e1", S::queued, C::embedding, 1, QStringLiteral("root")))});
  auto* panel = mount(new ActiveTasksPanel());
  QApplication::setActiveWindow(&host);
  auto* card = findControl<TaskGroupCard>(panel, "task_group_kb_root");
  ASSERT_NE(card, nullptr);
  auto* header = findControl<QWidget>(card, "task_group_kb_root_header");
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->focusPolicy() & Qt::TabFocus);
  header->setFocus();
  // The card starts unfolded, so the first press folds it and the accessible press below unfolds
  // it again; both ways lead to the same switch.
  QTest::keyClick(header, Qt::Key_Space);
  EXPECT_FALSE(card->isExpanded());
  // The interface belongs to Qt's accessibility cache and must not be deleted here.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(header);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  ASSERT_NE(iface->actionInterface(), nullptr);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(card->isExpanded());
}

TEST_F(TaskScreensTest, ClearHistoryPurgesTheActiveSpaceOnlyOnceConfirmed) {
  start();
  feed({eventOf(task("c1", S::completed, C::ocr)), eventOf(task("c2", S::failed, C::embedding)),
        eventOf(task("run", S::processing))});
  auto* panel = mount(new CompletedTasksPanel());
  EXPECT_EQ(findControl<QLabel>(panel, "task_monitor_history_count")->text(), "2 finished tasks");
  // Clearing the display drops c1 and c2 from the local map and keeps the running task; the purge
  // count of 0 shows that the server is not asked.
  findControl<QToolButton>(panel, "task_monitor_clear_display")->click();
  settle();
  EXPECT_EQ(map().ids(), QStringList{"run"});
  EXPECT_EQ(gateway->count("purge"), 0);

  feed({eventOf(task("c3", S::completed))});
  // The failing round goes first, since c3 has to survive it to be purged in the second. The
  // failure stays set until it is replaced, hence the explicit nullptr.
  for (const bool fails : {true, false}) {
    gateway->failure = fails ? std::make_exception_ptr(core::services::StateError("gRPC service unavailable")) : nullptr;
    findControl<QToolButton>(panel, "task_monitor_clear_history")->click();
    settle();
    auto* confirm = findControl<QPushButton>(&host, "task_monitor_clear_history_confirm");
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    settle();
    EXPECT_EQ(map().contains("c3"), fails);
  }
  // Both rounds reached the gateway, the refused one too, so the count is 2.
  EXPECT_EQ(gateway->count("purge"), 2);
  EXPECT_EQ(gateway->calls.back().spaceId, "s1");
}

TEST_F(TaskScreensTest, FinishedRowsAreMadeAsTheListScrolls) {
  start();
  QList<TaskEventInfo> events;
  for (int i = 0; i < 80; ++i) events.append(eventOf(task(QStringLiteral("c%1").arg(i), S::completed, C::ocr, i)));
  feed(events);
  auto* panel = mount(new CompletedTasksPanel());
  EXPECT_EQ(findControl<QLabel>(panel, "task_monitor_history_count")->text(), "80 finished tasks");
  // The label already counts all 80 tasks while only the first batch of rows exists.
  EXPECT_EQ(panel->builtRows(), CompletedTasksPanel::kRowBatch);
  auto* scroll = panel->findChild<QScrollArea*>();
  // Jumping to the end makes further rows, which moves the end, so the maximum is read anew each
  // time. The limit of 10 rounds makes a list that stops growing fail the check below instead of
  // looping forever.
  for (int i = 0; i < 10 && panel->builtRows() < 80; ++i) {
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
  }
  EXPECT_EQ(panel->builtRows(), 80);
}

TEST_F(TaskScreensTest, TheGraphDrawsLayersInOrderAndListsEdgesByKind) {
  start();
  auto node = [](const QString& id, int layer, bool root = false) {
    TaskGraphNodeInfo n;
    n.task = task(id, S::processing, C::knowledgeBase);
    n.task.displayName = id.toUpper();
    n.layer = layer;
    n.isRoot = root;
    return n;
  };
  // The nodes come unsorted and with gaps in their layers. The dialog is expected to sort them to
  // 0, 2, 5 and to draw no empty layers between.
  gateway->graph.nodes = {node("a", 5), node("b", 0, true), node("c", 2)};
  gateway->graph.edges = {{"b", "c", TaskGraphEdgeType::parentChild},
                          {"c", "ghost", TaskGraphEdgeType::dependency},
                          {"a", "b", TaskGraphEdgeType::unspecified}};
  auto* dialog = mount(new TaskGraphDialog("b", ""));
  settle();
  QStringList layers;
  for (auto* w : dialog->findChildren<QWidget*>()) {
    // The prefix is 17 characters long, so what remains is the layer number.
    if (w->objectName().startsWith("task_graph_layer_")) layers << w->objectName().mid(17);
  }
  EXPECT_EQ(layers, (QStringList{"0", "2", "5"}));
  // One chevron stands between two neighbouring layers: three layers give two.
  EXPECT_EQ(findControls<QLabel>(dialog, "task_graph_chevron").size(), 2);
  auto* deps = findControl<QListWidget>(dialog, "task_graph_dependency_edges");
  auto* parents = findControl<QListWidget>(dialog, "task_graph_parent_edges");
  ASSERT_TRUE(deps && parents);
  ASSERT_EQ(deps->count(), 1);
  EXPECT_EQ(deps->item(0)->text(), "C -> ghost");
  ASSERT_EQ(parents->count(), 1);
  EXPECT_EQ(parents->item(0)->text(), "B -> C");
  EXPECT_EQ(graphSpaceName(""), "public");

  // Fetched once per root and space.
  auto* again = mount(new TaskGraphDialog("b", ""));
  settle();
  EXPECT_EQ(gateway->count("graph"), 1);
  delete again;
  // The next dialog has another root and space, so it cannot use the graph fetched before and gets
  // this empty one.
  gateway->graph = {};
  auto* empty = mount(new TaskGraphDialog("lonely", "s1"));
  settle();
  EXPECT_NE(findControl<QLabel>(empty, "task_graph_empty"), nullptr);
  EXPECT_EQ(findControl<QWidget>(empty, "task_graph_edges"), nullptr);
}

TEST_F(TaskScreensTest, TheOpenedGraphWindowHasItsTitleAndShowsTheFetchedGraph) {
  start();
  TaskGraphNodeInfo root;
  root.task = task("r", S::completed, C::knowledgeBase);
  root.isRoot = true;
  gateway->graph.nodes = {root};
  // Mounting a blank widget shows the host, which gives the dialog a visible window to open over.
  mount(new QWidget);
  auto* window = showTaskGraphDialog(&host, "r", "space-team");
  settle();
  ASSERT_NE(window, nullptr);
  auto* content = window->findChild<TaskGraphDialog*>();
  ASSERT_NE(content, nullptr);
  auto* body = content->findChild<QStackedWidget*>();
  ASSERT_NE(body, nullptr);
  // Searches only the page in front, so the graph must really be showing and not merely exist
  // behind another page.
  EXPECT_EQ(body->currentWidget()->findChild<QScrollArea*>(QStringLiteral("task_graph_layers")) != nullptr, true);
  EXPECT_EQ(gateway->count("graph"), 1);
  bool titled = false;
  for (auto* label : content->findChildren<QLabel*>()) titled = titled || label->text() == QLatin1String("Task graph");
  EXPECT_TRUE(titled);
  // Closed and settled while the host is still alive, so that no closing work is left for the
  // fixture's destruction.
  window->close();
  settle();
}

TEST(TaskMonitorPageTexts, ShortensLongKnowledgeBaseNames) {
  // Twelve characters are the longest text shown whole; the thirteenth below brings the cut.
  EXPECT_EQ(shortKnowledgeBaseName("abcdefghijkl"), "abcdefghijkl");
  EXPECT_EQ(shortKnowledgeBaseName("abcdefghijklm"), "abcdefghijkl...");
}

}  // namespace
}  // namespace features::task_monitor

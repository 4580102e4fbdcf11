// The task sidebar on the fake chat session: what the sections show, the keyboard walk, the task
// actions with their confirmation and feedback, the project rename and the delete flow.

#include "core/widgets/app_dialog.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/project_list/project_list.h"
#include "features/agent/workbench/presentation/project_list/sidebar_rows.h"
#include "features/agent/workbench/presentation/project_list/sidebar_task_actions.h"
#include "features/agent/workbench/presentation/project_list/testing/sidebar_fixture.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::feedback::AppFeedbackSeverity;
using testing::sidebarProject;
using testing::SidebarHarness;
using testing::task;

// Takes its own copy of the task, so a caller's task stays as it was. The pin time counts back
// from a fixed moment instead of the clock: 5 minutes ago gives 1'799'999'700 on each run.
ChatThread pinned(ChatThread t, int minutesAgo) {
  t.isPinned = true;
  t.pinnedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000 - minutesAgo * 60);
  return t;
}

// The harness with a real ProjectList in its window. A test fills the fakes with load() first and
// then calls build(), so the sidebar comes up with its data in place; a failure that should show
// at once is scripted between the two.
struct Sidebar : SidebarHarness {
  ProjectList* list = nullptr;
  int creates = 0;

  // Call it once for each Sidebar, since the window can hold only one top layout. The window owns
  // the list through its parent. It is shown before the spin because headings() looks only at
  // visible labels, and a child is not visible until its window is.
  void build() {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    list = new ProjectList([this] { ++creates; }, &window);
    column->addWidget(list);
    window.show();
    spin();
  }

  // Object names of the sections' headings, in layout order.
  QStringList headings() const {
    QStringList out;
    for (auto* label : list->focusScope()->findChildren<QLabel*>()) {
      if (label->objectName().startsWith("llm_task_sidebar_section_") && label->isVisible()) out.append(label->objectName());
    }
    // findChildren says nothing about the order on screen, so the names are sorted by position.
    // y() is relative to the parent, which makes the headings comparable only while they share
    // one, and the lookup by name needs each name to be unique.
    std::sort(out.begin(), out.end(), [this](const QString& a, const QString& b) {
      return list->focusScope()->findChild<QLabel*>(a)->y() < list->focusScope()->findChild<QLabel*>(b)->y();
    });
    return out;
  }

  // Asks the application and not the list, so a focus that left the sidebar shows up as well. It
  // is null when nothing has the focus.
  QWidget* focused() const { return QApplication::focusWidget(); }
};

TEST(ProjectList, EmptyListShowsTheProjectsHeadingAndTheNewProjectButtonOnly) {
  Sidebar s;
  s.load({});
  s.build();
  EXPECT_EQ(s.headings(), QStringList{"llm_task_sidebar_section_projects"});
  auto* add = s.list->findChild<QPushButton*>("llm_new_project_empty");
  ASSERT_NE(add, nullptr);
  add->click();
  EXPECT_EQ(s.creates, 1);
}

TEST(ProjectList, SectionsStackPinnedProjectsRecentAndHighlightPerProject) {
  Sidebar s;
  auto a = sidebarProject("a", "Alpha", "/work/alpha/");
  auto b = sidebarProject("b", "Beta");
  // Task a1 is pinned and has to turn up twice, in the pinned section and under its project.
  // Project a is the current one, b is not.
  s.load({{a, {pinned(task("a", "a1", "Plan"), 5), task("a", "a2", "Draft")}}, {b, {task("b", "b1", "Notes")}}}, "a");
  s.build();
  EXPECT_EQ(s.headings(), (QStringList{"llm_task_sidebar_section_pinned", "llm_task_sidebar_section_projects",
                                       "llm_task_sidebar_section_recent"}));
  ASSERT_NE(s.list->projectRow("a"), nullptr);
  // The row is named after the last folder of "/work/alpha/", with the closing slash ignored, and
  // not after the title "Alpha".
  EXPECT_EQ(s.list->projectRow("a")->data().name, "alpha");
  EXPECT_EQ(s.list->projectRow("a")->data().taskCount, 2);
  EXPECT_TRUE(s.list->projectRow("a")->data().isCurrent);
  // Each project highlights the task the list keeps for it, at the same time.
  const auto selectedIn = [&](const QString& projectId) {
    QStringList ids;
    for (auto* row : s.list->threadTree(projectId)->rows()) {
      if (row->data().selected) ids.append(row->data().thread.threadId);
    }
    return ids;
  };
  EXPECT_EQ(selectedIn("a"), QStringList{"a1"});
  // Project b is not current, yet its tree still marks b1, so the highlight in a tree does not
  // depend on the current project.
  EXPECT_EQ(selectedIn("b"), QStringList{"b1"});
  // In the sections only the current project's task is selected.
  const auto pinnedRows = s.list->sectionRows("pinned");
  ASSERT_EQ(pinnedRows.size(), 1);
  EXPECT_TRUE(pinnedRows.first()->data().selected);
  for (auto* row : s.list->sectionRows("recent")) EXPECT_FALSE(row->data().selected) << row->data().thread.threadId.toStdString();

  // Collapsing hides the tasks under the project but keeps its pinned entry.
  s.list->projectRow("a")->expandButton()->click();
  s.spin();
  // A collapsed project has no tree at all, so threadTree() gives null and not an empty tree. Code
  // that walks the rows of a project has to check this first.
  EXPECT_EQ(s.list->threadTree("a"), nullptr);
  EXPECT_EQ(s.list->sectionRows("pinned").size(), 1);
  EXPECT_FALSE(s.list->projectRow("a")->data().isExpanded);
}

// One of two task lists fails. The sidebar must still show both projects, mark the whole as
// partial and offer a retry for the one that failed.
TEST(ProjectList, FailedTaskListShowsItsRetryAndTheMessageCountSubtitle) {
  Sidebar s;
  auto a = sidebarProject("a", "Alpha");
  a.messageCount = 7;
  s.load({{a, {}}, {sidebarProject("b", "Beta"), {task("b", "b1", "x")}}});
  // Set between load and build, so the sidebar comes up with the tasks of a failed and those of b
  // present.
  s.session.fakes.threads->userThreadFailures = {"a"};
  s.build();
  ASSERT_NE(s.list->projectRow("a"), nullptr);
  EXPECT_EQ(s.list->projectRow("a")->data().taskCount, 0);
  // The subtitle is made from the project's own messageCount of 7, so it can be shown although the
  // tasks of the project could not be read.
  EXPECT_EQ(s.list->projectRow("a")->data().subtitle, QStringLiteral("7 条消息"));
  EXPECT_NE(s.list->findChild<QWidget*>("llm_task_sidebar_partial"), nullptr);
  auto* retry = s.list->findChild<QToolButton*>("llm_project_task_retry_a");
  ASSERT_NE(retry, nullptr);
  // The failure has to be lifted before the click, or the retry would run into it again.
  s.session.fakes.threads->userThreadFailures.clear();
  retry->click();
  s.spin();
  // The list was read and is empty, which gives a tree with no rows. The task count is 0 in both
  // states, so the missing retry button is what tells an empty project from a failed one.
  EXPECT_EQ(s.list->threadTree("a")->rows().size(), 0);
  EXPECT_EQ(s.list->findChild<QToolButton*>("llm_project_task_retry_a"), nullptr);
}

// A refresh must update rows in place. If the list built new ones, the focused widget would be
// destroyed and the keyboard user would lose the place.
TEST(ProjectList, ANewTaskKeepsTheRowsTheFocusedTaskAndTheScroll) {
  Sidebar s;
  QList<ChatThread> tasks;
  for (int i = 0; i < 40; ++i) tasks.append(task("a", QStringLiteral("a%1").arg(i), QStringLiteral("Task %1").arg(i)));
  s.load({{sidebarProject("a", "Alpha"), tasks}, {sidebarProject("b", "Beta"), {task("b", "b1", "Notes")}}}, "a");
  // 40 tasks do not fit into 320 pixels, which gives the scroll bar a range to work with.
  s.window.resize(360, 320);
  s.build();
  QApplication::setActiveWindow(&s.window);
  const auto rowsOf = [&] {
    // QPointer turns null when its row is deleted. A plain pointer could compare equal by chance
    // if a new row got the same address.
    QList<QPointer<QWidget>> out;
    for (auto* row : s.list->threadTree("a")->rows()) out.append(row);
    out.append(s.list->projectRow("a"));
    out.append(s.list->projectRow("b"));
    return out;
  };
  const auto before = rowsOf();
  // 40 task rows and the two project rows, with the project rows at indexes 40 and 41.
  ASSERT_EQ(before.size(), 42);
  auto* focusedRow = s.list->threadTree("a")->rows().at(30);
  focusedRow->setFocus();
  auto* scroll = s.list->findChild<QScrollArea*>("llm_project_list_scroll");
  // Half way down, so that a jump to the top and a jump to the end would both change the value.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
  const int position = scroll->verticalScrollBar()->value();
  ASSERT_GT(position, 0);

  // One title changes in the middle and one task is added at the end, so the refresh has both to
  // update a row and to insert one.
  tasks[3].title = QStringLiteral("Renamed");
  tasks.append(task("a", "a40", "Fresh"));
  // The fake gets the new list before the provider is invalidated, so the reading that follows
  // finds it.
  s.session.fakes.threads->userThreads.insert("a", tasks);
  s.session.container.invalidate(projectTaskListProvider("a"));
  s.spin();
  const auto after = rowsOf();
  ASSERT_EQ(after.size(), 43);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(after[i].data(), before[i].data()) << i;
  // The new task takes index 40, which moves the two project rows from 40 and 41 to 41 and 42.
  // They must still be the same widgets.
  EXPECT_EQ(after[41].data(), before[40].data());
  EXPECT_EQ(after[42].data(), before[41].data());
  EXPECT_EQ(s.list->threadTree("a")->rows().at(3)->data().thread.title, QStringLiteral("Renamed"));
  EXPECT_EQ(s.focused(), focusedRow);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
}

// The walk goes through the collapsed and expanded project, its tasks, the pinned section and both
// ends. Arrow keys between rows move the focus during the key press; a step that toggles a project
// or opens a task needs a spin before its result can be seen.
TEST(ProjectList, KeyboardWalksRowsAcrossSections) {
  Sidebar s;
  s.load({{sidebarProject("a", "Alpha"), {pinned(task("a", "a1", "Plan"), 1), task("a", "a2", "Draft")}},
          {sidebarProject("b", "Beta"), {task("b", "b1", "Notes")}}});
  s.build();
  auto* rowA = s.list->projectRow("a");
  auto* rowB = s.list->projectRow("b");

  // Arrow Left collapses an expanded project; again does nothing.
  rowA->setFocus();
  QTest::keyClick(rowA, Qt::Key_Left);
  s.spin();
  EXPECT_FALSE(rowA->data().isExpanded);
  QTest::keyClick(rowA, Qt::Key_Left);
  s.spin();
  // A second Left must not act as a toggle and open the project again.
  EXPECT_FALSE(rowA->data().isExpanded);
  // Arrow Right expands it and moves to its first task.
  QTest::keyClick(rowA, Qt::Key_Right);
  // The row moves the focus four timer turns after it toggled, so the spin has to last longer than
  // that.
  s.spin();
  ASSERT_TRUE(rowA->data().isExpanded);
  auto* first = qobject_cast<TaskSidebarThreadRow*>(s.focused());
  ASSERT_NE(first, nullptr);
  // Task a1 also has a row in the pinned section, so the id alone would not prove that the focus
  // went to the project's tree.
  EXPECT_EQ(first->data().section, "project_a");
  EXPECT_EQ(first->data().thread.threadId, "a1");
  // Down goes to the next task, Left back to the project.
  QTest::keyClick(first, Qt::Key_Down);
  auto* second = qobject_cast<TaskSidebarThreadRow*>(s.focused());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->data().thread.threadId, "a2");
  QTest::keyClick(second, Qt::Key_Left);
  EXPECT_EQ(s.focused(), rowA);
  // A task of the pinned section goes to its project row in the projects section.
  auto* pinnedRow = s.list->sectionRows("pinned").first();
  pinnedRow->setFocus();
  QTest::keyClick(pinnedRow, Qt::Key_Left);
  EXPECT_EQ(s.focused(), rowA);
  // Home and End reach the first and last laid-out rows of the whole sidebar.
  QTest::keyClick(rowB, Qt::Key_End);
  auto* last = qobject_cast<TaskSidebarThreadRow*>(s.focused());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->data().section, "recent");
  QTest::keyClick(last, Qt::Key_Home);
  EXPECT_EQ(s.focused(), pinnedRow);
  QTest::keyClick(pinnedRow, Qt::Key_Home);
  EXPECT_EQ(s.focused(), pinnedRow);  // no wrap
  // Enter on a task opens it.
  QTest::keyClick(last, Qt::Key_Return);
  s.spin();
  const auto current = currentProjectValue(s.session.container.read(currentProjectProvider));
  // Opening a task is seen in the current project, which now carries the id of that task.
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->threadId, last->data().thread.threadId);
}

TEST(ProjectList, ShiftF10OpensTheRowMenuAndPlainF10DoesNot) {
  Sidebar s;
  s.load({{sidebarProject("a", "Alpha"), {task("a", "a1", "Plan"), task("a", "a2", "Draft")}}});
  s.build();
  auto* row = s.list->threadTree("a")->rows().last();  // not the selected one
  EXPECT_FALSE(row->actionsVisible());
  row->setFocus();
  EXPECT_TRUE(row->actionsVisible());  // focus shows it
  // Without Shift the key passes through the row unused, and no menu may appear.
  QTest::keyClick(row, Qt::Key_F10);
  EXPECT_EQ(row->openMenu(), nullptr);
  QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_NE(row->openMenu(), nullptr);
  QStringList entries;
  // Separators carry no value and are left out, which leaves the commands in the order the user
  // sees them.
  for (QAction* a : row->openMenu()->actions()) {
    if (!a->isSeparator()) entries.append(a->data().toString());
  }
  EXPECT_EQ(entries, (QStringList{"rename", "pin", "archive", "delete"}));
  // The menu was opened with popup() and would stay open past the test; closing it also deletes
  // it.
  row->openMenu()->close();
}

// Checks the row as a screen reader meets it: one button without children, whose menu entries can
// be run by name without opening the menu.
TEST(ProjectList, RowsAreOneButtonEachWithTheirMenuAsActions) {
  Sidebar s;
  s.load({{sidebarProject("a", "Alpha"), {task("a", "a1", "Plan"), task("a", "a2", "Draft")}}}, "a");
  s.build();
  auto* projectA11y = QAccessible::queryAccessibleInterface(s.list->projectRow("a"));
  ASSERT_NE(projectA11y, nullptr);
  EXPECT_EQ(projectA11y->role(), QAccessible::Button);
  EXPECT_EQ(projectA11y->childCount(), 0);
  EXPECT_TRUE(projectA11y->state().expanded);
  EXPECT_TRUE(projectA11y->text(QAccessible::Name).contains(QStringLiteral("包含当前任务")));
  auto* rowA11y = QAccessible::queryAccessibleInterface(s.list->threadTree("a")->rows().last());
  ASSERT_NE(rowA11y, nullptr);
  ASSERT_NE(rowA11y->actionInterface(), nullptr);
  const QStringList names = rowA11y->actionInterface()->actionNames();
  ASSERT_EQ(names.size(), 5);  // press, rename, pin, archive, delete
  EXPECT_FALSE(rowA11y->state().selected);
  EXPECT_TRUE(rowA11y->text(QAccessible::Name).contains(QStringLiteral("无未读")));
  // Run by its name, as assistive technology does. Archive needs no question, so the call reaches
  // the fake after one spin.
  rowA11y->actionInterface()->doAction(names.at(3));  // archive
  s.spin();
  ASSERT_EQ(s.session.fakes.threads->lifecycleCalls.size(), 1);
  EXPECT_EQ(s.session.fakes.threads->lifecycleCalls.first().action, ThreadLifecycleAction::archive);
  // Queried again and not kept across the archive, which may have changed the rows. Index 1 is the
  // first action after the press, and for an expanded project that is collapse.
  projectA11y = QAccessible::queryAccessibleInterface(s.list->projectRow("a"));
  projectA11y->actionInterface()->doAction(projectA11y->actionInterface()->actionNames().at(1));  // collapse
  s.spin();
  EXPECT_FALSE(s.list->projectRow("a")->data().isExpanded);
}

TEST(ProjectList, TaskActionsAskOnlyBeforeDeletingAndReportTheOutcome) {
  Sidebar s;
  auto open = task("a", "a1", "Plan");
  s.load({{sidebarProject("a", "Alpha"), {open, task("a", "a2", "Draft")}}}, "a");
  s.build();
  // A reference, so the later size checks see calls that are added after this line.
  auto& calls = s.session.fakes.threads->lifecycleCalls;

  mutateSidebarTask(s.list, open, ThreadLifecycleAction::pin);
  s.spin();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls.last().action, ThreadLifecycleAction::pin);
  EXPECT_EQ(s.messages(AppFeedbackSeverity::success).size(), 1);

  // Delete asks; cancelling sends nothing.
  mutateSidebarTask(s.list, open, ThreadLifecycleAction::deleteThread);
  s.spin();
  auto* ask = SidebarHarness::dialog({});
  ASSERT_NE(ask, nullptr);
  ask->done(core::widgets::AppDialog::kCancelled);
  s.spin();
  // Still only the pin from before.
  EXPECT_EQ(calls.size(), 1);

  // A refused change shows the error; the same thread and action keep their request id.
  s.session.fakes.threads->lifecycleFailure = [] { throw testing::FakeFailure("refused"); };
  mutateSidebarTask(s.list, open, ThreadLifecycleAction::archive);
  s.spin();
  mutateSidebarTask(s.list, open, ThreadLifecycleAction::archive);
  s.spin();
  // One pin and two archives. Index 0 is the pin, 1 and 2 are the refused archive and its repeat;
  // the id must outlive the failure for the repeat to count as the same request.
  ASSERT_EQ(calls.size(), 3);
  EXPECT_EQ(calls[1].requestId, calls[2].requestId);
  EXPECT_EQ(s.messages(AppFeedbackSeverity::error).size(), 2);
}

TEST(ProjectList, TaskRenameSendsTheTitleAsTypedAndNothingWhenBlank) {
  Sidebar s;
  const auto t = task("a", "a1", "Plan");
  s.load({{sidebarProject("a", "Alpha"), {t}}});
  s.build();
  // Runs one whole rename through the dialog. An ASSERT inside returns from this lambda only, so
  // after a failure the test goes on with its next save.
  const auto save = [&](const QString& typed) {
    renameSidebarTask(s.list, t);
    s.spin();
    auto* dialog = SidebarHarness::dialog("llm_thread_rename");
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>("llm_thread_rename_field");
    EXPECT_EQ(field->maxLength(), kTaskTitleMaxLength);
    field->setText(typed);
    dialog->findChild<QPushButton*>("llm_thread_rename_confirm")->click();
    s.spin();
  };
  save("Plan");  // unchanged still renames
  save("   ");
  save("  Plan B ");
  const auto& renames = s.session.fakes.threads->renames;
  // Three saves and two renames, because the blank one sends nothing. Spaces at both ends are cut,
  // so "  Plan B " arrives as "Plan B".
  ASSERT_EQ(renames.size(), 2);
  EXPECT_EQ(renames[0].second, "Plan");
  EXPECT_EQ(renames[1].second, "Plan B");
  // A refused rename says so.
  s.session.fakes.threads->renameFailure = [] { throw testing::FakeFailure("refused"); };
  save("Other");
  EXPECT_EQ(s.messages(AppFeedbackSeverity::error).size(), 1);
}

TEST(ProjectList, ProjectRenameSendsTrimmedNewTitlesAndUndoesARefusal) {
  Sidebar s;
  const auto a = sidebarProject("a", "Alpha");
  s.load({{a, {}}}, "a");
  s.build();
  QStringList sent;
  bool refuse = false;
  // The title is recorded before the refusal is thrown, so sent also holds titles that were turned
  // down. Otherwise the answer is the project with its new title.
  s.session.fakes.projects->updateTitle = [&](QString id, QString title) {
    sent.append(title);
    if (refuse) throw testing::FakeFailure("refused");
    auto p = a;
    p.id = id;
    p.title = title;
    return p;
  };
  const auto confirm = [&](const QString& typed) {
    // The project is read anew for each rename, so the flow starts from the title it has by then.
    // This needs a current project, which the load above provides.
    s.list->handleProjectAction("rename", *currentProjectValue(s.session.container.read(currentProjectProvider)));
    s.spin();
    auto* dialog = SidebarHarness::dialog("llm_project_rename");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("llm_project_rename_field")->setText(typed);
    dialog->findChild<QPushButton*>("llm_project_rename_confirm")->click();
    s.spin();
  };
  // An unchanged project title is not sent, unlike an unchanged task title.
  confirm("Alpha");
  confirm("   ");
  EXPECT_TRUE(sent.isEmpty());
  confirm("  Gamma ");
  EXPECT_EQ(sent, QStringList{"Gamma"});
  EXPECT_EQ(currentProjectValue(s.session.container.read(currentProjectProvider))->title, "Gamma");
  EXPECT_TRUE(s.messages(AppFeedbackSeverity::error).isEmpty());

  refuse = true;
  confirm("Delta");
  // After the refusal both places that hold the title, the current project and the list, must be
  // back at "Gamma" and not at "Delta".
  EXPECT_EQ(currentProjectValue(s.session.container.read(currentProjectProvider))->title, "Gamma");
  EXPECT_EQ(s.session.container.read(projectListProvider).valueOrNone()->first().title, "Gamma");
  EXPECT_EQ(s.messages(AppFeedbackSeverity::error).size(), 1);
  // Covers the accepted rename too: a rename by hand does not announce itself with this message.
  for (const auto& e : s.feedback) EXPECT_NE(e.message, QStringLiteral("标题已更新"));
}

TEST(ProjectList, LocalRenameNamesFromTheLastRequestAndNeverClaimsARefusedTitle) {
  Sidebar s;
  auto a = sidebarProject("a", "Alpha");
  s.session.fakes.threads->pages.insert(
      "a1", {StoredMessagePage{.messages = {testing::stored(testing::question("m1", "1. “Summarise the Q3 figures”"))}}});
  // Project b is current, so naming a has to make a current first.
  s.load({{a, {task("a", "a1", "Plan")}}, {sidebarProject("b", "Beta"), {}}}, "b");
  s.build();
  QStringList sent;
  bool refuse = true;
  s.session.fakes.projects->updateTitle = [&](QString id, QString title) {
    sent.append(title);
    if (refuse) throw testing::FakeFailure("refused");
    auto p = a;
    p.id = id;
    p.title = title;
    return p;
  };
  // Reads the project from the provider on each call, since the local copy a keeps its first
  // title. An empty project comes back when a is not in the list.
  const auto project = [&] {
    const auto projects = s.session.container.read(projectListProvider);
    for (const auto& p : *projects.valueOrNone()) {
      if (p.id == "a") return p;
    }
    return ChatProject{};
  };
  s.list->handleProjectAction("ai_rename", project());
  s.spin();
  // The project became current with its task, and the refusal is an error, not "title updated".
  EXPECT_EQ(currentProjectValue(s.session.container.read(currentProjectProvider))->id, "a");
  // The list number and the curly quotes around the request are gone from the title: 1. “Summarise
  // the Q3 figures” is sent as Summarise the Q3 figures.
  EXPECT_EQ(sent, QStringList{"Summarise the Q3 figures"});
  EXPECT_EQ(s.messages(AppFeedbackSeverity::error).size(), 1);
  EXPECT_TRUE(s.messages(AppFeedbackSeverity::success).isEmpty());
  EXPECT_EQ(project().title, "Alpha");

  refuse = false;
  s.list->handleProjectAction("ai_rename", project());
  s.spin();
  // The whole list is compared, so the refused attempt before it cannot have left a success
  // message either.
  EXPECT_EQ(s.messages(AppFeedbackSeverity::success), QStringList{QStringLiteral("标题已更新")});
  EXPECT_EQ(project().title, "Summarise the Q3 figures");
}

// A local naming that stores nothing never says the title was updated: no request to name it from,
// a request without words, or a project list not read, where nothing is sent.
TEST(ProjectList, LocalRenameThatStoresNoTitleSaysSoAndNotTitleUpdated) {
  struct Case {
    const char* name;
    std::optional<QString> request;  // none: the task holds only an answer
    bool listRead;
  };
  const Case cases[] = {
      {"no request", std::nullopt, true},
      {"a request without words", QStringLiteral("\"'“”"), true},
      {"the project list not read", QStringLiteral("Summarise the Q3 figures"), false},
  };
  for (const auto& c : cases) {
    // Puts the name of the case into each failure message, as the three cases share the same
    // checks.
    SCOPED_TRACE(c.name);
    Sidebar s;
    auto a = sidebarProject("a", "Alpha");
    // Names the task whose messages are read for the title.
    a.threadId = "a1";
    const auto message = c.request ? testing::question("m1", *c.request) : testing::answer("m1", "Sure.");
    s.session.fakes.threads->pages.insert("a1", {StoredMessagePage{.messages = {testing::stored(message)}}});
    if (c.listRead) {
      s.load({{a, {task("a", "a1", "Plan")}}}, "a");
    } else {
      // The held gate keeps the project list unread. load() is not used here, so the tasks are put
      // into the fake by hand.
      s.session.fakes.projects->listGate.hold();
      s.session.fakes.threads->userThreads.insert("a", {task("a", "a1", "Plan")});
      (void)s.session.container.read(projectListProvider);
      s.spin();
    }
    QStringList sent;
    s.session.fakes.projects->updateTitle = [&](QString id, QString title) {
      sent.append(title);
      auto p = a;
      p.id = id;
      p.title = title;
      return p;
    };
    // Called directly with the window as its context; no list is built in this test.
    auto naming = localProjectRename(&s.window, a);
    s.spin();
    // Finished even while the project list is still held, so the naming must not wait for it.
    EXPECT_TRUE(naming.isReady());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(s.messages(AppFeedbackSeverity::success).isEmpty());
    EXPECT_EQ(s.messages(AppFeedbackSeverity::warning).size(), 1);
    // Lets the held reading end before the harness is destroyed.
    s.session.fakes.projects->listGate.release();
    s.spin();
  }
}

// Runs the delete flow up to the report: confirms the name and picks a disposition.
void confirmDeletion(Sidebar& s, const ChatProject& project, bool deleteFiles) {
  // Two dialogs follow each other, and each appears only after a spin. An ASSERT that fails here
  // returns from the helper alone, and the calling test goes on.
  s.list->handleProjectAction("delete", project);
  s.spin();
  auto* named = SidebarHarness::dialog({});
  ASSERT_NE(named, nullptr);
  named->done(core::widgets::AppDialog::kConfirmed);
  s.spin();
  auto* files = SidebarHarness::dialog("llm_project_delete_files");
  ASSERT_NE(files, nullptr);
  // Without the flag the choice is left as the dialog presents it.
  if (deleteFiles) {
    auto* choice = files->findChild<QRadioButton*>("llm_project_delete_disposition_delete_managed");
    ASSERT_NE(choice, nullptr);
    choice->click();
  }
  auto* execute = files->findChild<QPushButton*>("llm_project_delete_execute_" + project.id);
  ASSERT_NE(execute, nullptr);
  execute->click();
  s.spin();
}

TEST(ProjectDeletion, RetryResendsTheSameRequestUntilTheReportCompletes) {
  Sidebar s;
  auto a = sidebarProject("a", "Alpha");
  a.workspace.ownership = WorkspaceOwnership::managed;
  s.load({{a, {}}, {sidebarProject("b", "Beta"), {}}}, "a");
  s.build();
  auto& fake = *s.session.fakes.projects;
  // Only the first deletion gets this scripted answer, which asks for a retry. The second one has
  // to complete for the last checks to hold.
  fake.purgeAnswers = {ProjectPurgeReport{.status = ProjectPurgeStatus::partial,
                                          .projectId = "a",
                                          .resources = {{.kind = 1, .outcome = 2}, {.kind = 5, .outcome = 6}},
                                          .blockers = {{.kind = 1, .count = 2}},
                                          .retryRequired = true}};
  // The files can be deleted here only because the workspace is managed; for a folder the user
  // selected, that choice is not offered.
  confirmDeletion(s, a, true);
  auto* report = SidebarHarness::dialog("llm_project_purge_result");
  ASSERT_NE(report, nullptr);
  report->findChild<QPushButton*>("llm_project_purge_retry")->click();
  s.spin();
  ASSERT_EQ(fake.deletions.size(), 2);
  // The retry must repeat the first request with its id and its choice about the files, and not
  // start a new deletion.
  EXPECT_EQ(fake.deletions[0].requestId, fake.deletions[1].requestId);
  EXPECT_FALSE(QUuid::fromString(fake.deletions[0].requestId).isNull());
  EXPECT_EQ(fake.deletions[1].disposition, ProjectWorkspaceDisposition::deleteManaged);
  // Completed: the project left the list and the next one is current.
  EXPECT_EQ(currentProjectValue(s.session.container.read(currentProjectProvider))->id, "b");
  EXPECT_EQ(s.list->projectRow("a"), nullptr);
}

TEST(ProjectDeletion, UserWorkspaceOffersOnlyKeepAndAReportWithoutRetryOnlyCloses) {
  Sidebar s;
  auto a = sidebarProject("a", "Alpha");
  a.workspace.ownership = WorkspaceOwnership::userSelected;
  s.load({{a, {}}});
  s.build();
  // Blocked with no retryRequired, so the report has nothing to offer but closing.
  s.session.fakes.projects->purge = ProjectPurgeReport{.status = ProjectPurgeStatus::blocked, .projectId = "a"};
  s.list->handleProjectAction("delete", a);
  s.spin();
  SidebarHarness::dialog({})->done(core::widgets::AppDialog::kConfirmed);
  s.spin();
  auto* files = SidebarHarness::dialog("llm_project_delete_files");
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->findChild<QRadioButton*>("llm_project_delete_disposition_delete_managed"), nullptr);
  EXPECT_NE(files->findChild<QLabel*>("llm_project_delete_user_workspace_note"), nullptr);
  files->findChild<QPushButton*>("llm_project_delete_execute_a")->click();
  s.spin();
  auto* report = SidebarHarness::dialog("llm_project_purge_result");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->findChild<QPushButton*>("llm_project_purge_retry"), nullptr);
  ASSERT_EQ(s.session.fakes.projects->deletions.size(), 1);
  // No choice was clicked, so keeping the files is what the flow sends by itself.
  EXPECT_EQ(s.session.fakes.projects->deletions[0].disposition, ProjectWorkspaceDisposition::keep);
}

TEST(ProjectDeletion, NothingIsDeletedWhileARunGeneratesAndAFailedCallIsShown) {
  Sidebar s;
  const auto a = sidebarProject("a", "Alpha");
  s.load({{a, {}}});
  s.build();
  // Sets the state directly, so no run has to be started. The delete command then shows a notice
  // where it would otherwise ask.
  s.session.container.read(isGeneratingProvider.notifier()).setState(true);
  s.list->handleProjectAction("delete", a);
  s.spin();
  auto* info = SidebarHarness::dialog({});
  ASSERT_NE(info, nullptr);
  info->reject();
  s.spin();
  // Closing the notice ends the flow: no question follows and nothing is sent.
  EXPECT_EQ(SidebarHarness::dialog({}), nullptr);
  EXPECT_TRUE(s.session.fakes.projects->deletions.isEmpty());

  s.session.container.read(isGeneratingProvider.notifier()).setState(false);
  s.session.fakes.projects->deleteFailure = [] { throw testing::FakeFailure("down"); };
  confirmDeletion(s, a, false);
  // The fake records the call although it fails. The project must stay in the sidebar, since
  // nothing was deleted.
  EXPECT_EQ(s.session.fakes.projects->deletions.size(), 1);
  EXPECT_EQ(s.messages(AppFeedbackSeverity::error).size(), 1);
  EXPECT_NE(s.list->projectRow("a"), nullptr);
}

}  // namespace
}  // namespace features::agent

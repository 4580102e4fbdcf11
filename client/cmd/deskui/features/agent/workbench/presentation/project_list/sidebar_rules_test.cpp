// The sidebar's rules without widgets: names, subtitles, the task icon, menus and which parts
// the sections show for each state of the projection.

#include "features/agent/workbench/presentation/project_list/sidebar_rules.h"
#include "features/agent/workbench/presentation/project_list/testing/sidebar_fixture.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_dialog.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::sidebarProject;
using testing::task;

// The rows cover the two ways to reach the title: a path that is blank after trimming, and a root
// path that has no last folder. The others check that a trailing slash and outer spaces do not end
// up in the name.
TEST(SidebarRules, ProjectIsNamedByItsWorkspaceFolderElseItsTitle) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {{"", "Title"},
               {"   ", "Title"},
               {"/home/ana/reports", "reports"},
               {"/home/ana/reports/", "reports"},
               {"  /srv/site  ", "site"},
               {"/", "Title"}};
  for (const auto& c : cases) {
    EXPECT_EQ(projectDirectoryName(sidebarProject("p", "Title", c.path)), QString::fromUtf8(c.expected)) << c.path;
  }
}

// The context is null, so the expected strings spell out the fallback texts passed in
// projectSubtitle.
TEST(SidebarRules, SubtitleAddsTheBranchOnlyForAReadyOrDirtyGitWorkspace) {
  auto project = sidebarProject("p", "T", "/w");
  project.messageCount = 4;
  const QString base = QStringLiteral("4 条消息");
  EXPECT_EQ(projectSubtitle(nullptr, project), base);  // git off
  project.workspace.gitEnabled = true;
  const struct {
    WorkspaceGitState state;
    const char* branch;
    QString expected;
  } cases[] = {{WorkspaceGitState::ready, "main", base + " · main"},
               {WorkspaceGitState::ready, "", base + " · git"},
               {WorkspaceGitState::dirty, "dev", base + " · dev · 2 changes"},
               {WorkspaceGitState::error, "main", base},
               {WorkspaceGitState::unknown, "main", base},
               {WorkspaceGitState::disabled, "main", base}};
  // The change count is set for all rows, so the ready row also proves that a count is ignored
  // unless the workspace is dirty.
  project.workspace.changedFiles = 2;
  for (const auto& c : cases) {
    project.workspace.gitState = c.state;
    project.workspace.currentBranch = QString::fromUtf8(c.branch);
    EXPECT_EQ(projectSubtitle(nullptr, project), c.expected) << static_cast<int>(c.state);
  }
}

// The pinned rows with active and failed prove that the run state wins, and the pinned idle row
// proves that the pin shows when no run state claims the icon. The last row has an empty id and so
// expects the outline icon.
TEST(SidebarRules, TaskIconShowsTheRunStateBeforeThePin) {
  const struct {
    ThreadRunStatus status;
    bool pinned;
    const char* id;
    ThreadRowIcon expected;
  } cases[] = {{ThreadRunStatus::active, true, "t", ThreadRowIcon::running},
               {ThreadRunStatus::waitingUser, false, "t", ThreadRowIcon::waitingUser},
               {ThreadRunStatus::failed, true, "t", ThreadRowIcon::failed},
               {ThreadRunStatus::idle, true, "t", ThreadRowIcon::pinned},
               {ThreadRunStatus::completed, false, "t", ThreadRowIcon::chat},
               {ThreadRunStatus::unspecified, false, "", ThreadRowIcon::chatOutline}};
  for (const auto& c : cases) {
    auto t = task("p", QString::fromUtf8(c.id), "x");
    t.status = c.status;
    t.isPinned = c.pinned;
    // The status word is printed on failure because the rows are otherwise hard to tell apart.
    EXPECT_EQ(threadRowIcon(t), c.expected) << threadStatusWord(c.status).toStdString();
  }
  EXPECT_EQ(threadStatusWord(ThreadRunStatus::waitingUser), "waiting_user");
  EXPECT_EQ(threadStatusWord(ThreadRunStatus::unspecified), "unknown");
  EXPECT_EQ(threadUnreadText(nullptr, 0), QStringLiteral("无未读"));
  EXPECT_EQ(threadUnreadText(nullptr, 3), QStringLiteral("3 条未读"));
}

TEST(SidebarRules, MenusOfferTheirEntriesInOrderAndOnlyKnownValuesAct) {
  QStringList values;
  for (const auto& e : threadMenuEntries(nullptr, false)) values.append(e.value);
  // The empty string is the divider, which separates delete from the other entries. The order is
  // part of the expectation, not just the set of values.
  EXPECT_EQ(values, (QStringList{"rename", "pin", "archive", "", "delete"}));
  values.clear();
  for (const auto& e : threadMenuEntries(nullptr, true)) values.append(e.value);
  // Pinning swaps one entry in place, so "unpin" stands at index 1, where "pin" stood before.
  EXPECT_EQ(values.at(1), "unpin");
  const auto project = projectMenuEntries(nullptr, "My Project");
  EXPECT_EQ(project.last().value, "delete");
  EXPECT_TRUE(project.last().destructive);
  // The project id "My Project" appears in the automation key in lower case with an underscore for
  // the space.
  EXPECT_EQ(project.last().key, "llm_project_delete_action_my_project");

  EXPECT_EQ(threadMenuAction("pin"), ThreadLifecycleAction::pin);
  EXPECT_EQ(threadMenuAction("unpin"), ThreadLifecycleAction::unpin);
  EXPECT_EQ(threadMenuAction("archive"), ThreadLifecycleAction::archive);
  EXPECT_EQ(threadMenuAction("delete"), ThreadLifecycleAction::deleteThread);
  // "rename" is a real menu value without a lifecycle action, while "restore" is not in this menu
  // at all. Both must give none, so that a caller does not mistake them for a lifecycle change.
  EXPECT_EQ(threadMenuAction("rename"), std::nullopt);
  EXPECT_EQ(threadMenuAction("restore"), std::nullopt);
}

// Each rejected task breaks one condition of isProjectTreeTask: not a user thread, a parent,
// archived, another project, or an empty id. A failure therefore points to a single condition.
TEST(SidebarRules, TreeKeepsOnlyActiveRootUserTasksOfItsProjectInOrder) {
  auto agent = task("p", "agent", "a");
  agent.isUserThread = false;
  auto child = task("p", "child", "c");
  child.parentThreadId = "t1";
  auto archived = task("p", "old", "o");
  archived.lifecycle = ThreadLifecycle::archived;
  // "t2" stands before "t1" on purpose: the result must follow the input order, and a sort by id
  // would fail the test.
  const QList<ChatThread> all{task("p", "t2", "b"), agent, child, archived, task("q", "other", "x"), task("p", "", "no id"),
                              task("p", "t1", "a")};
  QStringList ids;
  for (const auto& t : projectTreeTasks(all, "p")) ids.append(t.threadId);
  EXPECT_EQ(ids, (QStringList{"t2", "t1"}));
}

// The value holds one pinned entry, one recent entry and one failed project, so each list and the
// partial warning can be told apart in the plan.
TEST(SidebarRules, SectionsDropPinnedAndRecentWhileTheProjectionHasFailed) {
  ThreadSidebarProjection value;
  value.pinnedEntries = {ThreadSidebarEntry{sidebarProject("p", "P"), task("p", "a", "A")}};
  value.recentEntries = {ThreadSidebarEntry{sidebarProject("p", "P"), task("p", "b", "B")}};
  value.failedProjectIds = {"q"};
  using V = core::state::AsyncValue<ThreadSidebarProjection>;

  const auto loaded = planSidebarSections(V::data(value));
  EXPECT_EQ(loaded.pinned.size(), 1);
  EXPECT_EQ(loaded.recent.size(), 1);
  EXPECT_TRUE(loaded.showPartialWarning);
  EXPECT_FALSE(loaded.showProgress);

  // A first load has no earlier value, so progress is the sole thing to show.
  const auto first = planSidebarSections(V::loading());
  EXPECT_TRUE(first.showProgress);
  EXPECT_TRUE(first.pinned.isEmpty());
  EXPECT_FALSE(first.showProjectionError);

  // The error state also carries the earlier value, so the empty lists come from the error rule in
  // planSidebarSections and not from a missing value.
  const auto failedWithEarlier =
      planSidebarSections(V::error(std::make_exception_ptr(std::runtime_error("x"))).copyWithPrevious(V::data(value), false));
  EXPECT_TRUE(failedWithEarlier.showProjectionError);
  EXPECT_TRUE(failedWithEarlier.pinned.isEmpty());
  EXPECT_TRUE(failedWithEarlier.recent.isEmpty());
}

// Checks which buttons the task management dialog offers for a lifecycle state. An unspecified
// state is treated like an active one, and a deleted task offers no pin button although the row
// marks it as pinned.
TEST(ThreadLifecycleRules, EachStateOffersItsButtons) {
  const struct {
    ThreadLifecycle state;
    bool pinned;
    QStringList words;
  } cases[] = {{ThreadLifecycle::active, false, {"pin", "archive"}},
               {ThreadLifecycle::unspecified, true, {"unpin", "archive"}},
               {ThreadLifecycle::archived, false, {"pin", "unarchive", "delete"}},
               {ThreadLifecycle::archived, true, {"unpin", "unarchive", "delete"}},
               {ThreadLifecycle::deleted, true, {"restore", "purge"}}};
  for (const auto& c : cases) {
    auto t = task("p", "t", "x");
    t.lifecycle = c.state;
    t.isPinned = c.pinned;
    QStringList words;
    for (const auto& b : threadLifecycleTileButtons(t)) words.append(b.word);
    EXPECT_EQ(words, c.words) << static_cast<int>(c.state);
  }
  auto deleted = task("p", "t", "x");
  deleted.lifecycle = ThreadLifecycle::deleted;
  // The last button of a deleted task has no ThreadLifecycleAction, so code that handles the
  // buttons must cope with an empty action.
  EXPECT_EQ(threadLifecycleTileButtons(deleted).last().action, std::nullopt);
}

}  // namespace
}  // namespace features::agent

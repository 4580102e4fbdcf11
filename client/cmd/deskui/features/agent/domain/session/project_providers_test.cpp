/*
 * Exercises the project list, the current project and the sidebar projection against the fake
 * gateways of a chat session. A test scripts pages, threads and store answers in the fakes, drives
 * the notifiers, then reads the providers back to see what was published. The scripted fakes can
 * be changed between calls, so the order of setup and load decides which read sees which data. The
 * later tests check the coding switch and the sidebar functions on plain values, without a
 * session.
 */
#include "features/agent/domain/session/project_providers.h"

#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/domain/session/thread_query_providers.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::ChatSession;
using testing::FakeFailure;

ChatProject project(const QString& id, const QString& title = "T") {
  ChatProject p;
  p.id = id;
  p.title = title;
  p.isDefaultTitle = false;
  return p;
}

// Without bytes the id stands in for the encoded form, so two snapshots of one id count as the
// same content. Pass different bytes to make them conflict.
ProjectSnapshot snap(const ChatProject& p, const QByteArray& bytes = {}) {
  return ProjectSnapshot{p, bytes.isEmpty() ? p.id.toUtf8() : bytes};
}

// An active user thread with no update time, pin or parent; tests set those fields where the case
// depends on them.
ChatThread thread(const QString& projectId, const QString& id, int messages = 0) {
  return ChatThread{.threadId = id,
                    .projectId = projectId,
                    .isUserThread = true,
                    .version = 1,
                    .messageCount = messages,
                    .lifecycle = ThreadLifecycle::active};
}

class ProjectListTest : public ::testing::Test {
 protected:
  // Settles after the await, because the tests look at the current project as well as the returned
  // list.
  QList<ChatProject> load() {
    auto value = core::async::blockingWait(s.container.read(projectListProvider.future()));
    s.settle();
    return value;
  }
  std::optional<ChatProject> current() { return currentProjectValue(s.container.read(currentProjectProvider)); }
  ProjectListNotifier& list() { return s.container.read(projectListProvider.notifier()); }
  ChatSession s;
};

// Project a arrives on both pages with equal bytes, so three snapshots make two entries. It takes
// the id and the count of 4 from a1, the first of its threads; b has no threads and stays without
// one.
TEST_F(ProjectListTest, LoadCarriesEachProjectsFirstThreadAndSelectsTheFirstProject) {
  s.fakes.projects->pages = {ProjectPage{.projects = {snap(project("a"))}, .nextPageToken = "t1"},
                             ProjectPage{.projects = {snap(project("a")), snap(project("b"))}}};
  s.fakes.threads->userThreads.insert("a", {thread("a", "a1", 4), thread("a", "a2")});
  const auto loaded = load();
  ASSERT_EQ(loaded.size(), 2);
  EXPECT_EQ(loaded[0].threadId, "a1");
  EXPECT_EQ(loaded[0].messageCount, 4);
  EXPECT_TRUE(loaded[1].threadId.isEmpty());
  ASSERT_TRUE(current());
  EXPECT_EQ(current()->id, "a");
}

TEST_F(ProjectListTest, LoadFailures) {
  struct Case {
    QList<ProjectPage> pages;
    const char* message;
  };
  // The second case returns to t1 after t2, so comparing a token with just the one before it would
  // miss the loop. In the last case the two projects are equal and only the bytes differ, "one"
  // against "two", which shows that the conflict is judged on the encoded form.
  const QList<Case> cases{
      {{ProjectPage{.success = false}}, "listProjects returned an unsuccessful response"},
      {{ProjectPage{.nextPageToken = "t1"}, ProjectPage{.nextPageToken = "t2"}, ProjectPage{.nextPageToken = "t1"}},
       "listProjects returned a repeated page token"},
      {{ProjectPage{.nextPageToken = " t1 "}, ProjectPage{.nextPageToken = " "}}, "listProjects returned a blank page token"},
      {{ProjectPage{.projects = {snap(project("a"), "one"), snap(project("a"), "two")}}},
       "listProjects returned conflicting snapshots for one project"},
  };
  for (const Case& c : cases) {
    // A new session for each case, so that neither the pages nor the error of one case reaches the
    // next.
    ChatSession session;
    session.fakes.projects->pages = c.pages;
    // The subscription starts the load, and the failure is then read off the provider's value
    // instead of being rethrown by an awaited future.
    auto follow = session.container.listen(projectListProvider, [](const auto&) {});
    session.settle();
    const auto value = session.container.read(projectListProvider);
    ASSERT_TRUE(value.hasError()) << c.message;
    EXPECT_EQ(value.error()->message(), c.message);
  }
}

TEST_F(ProjectListTest, ReloadKeepsTheShownThreadWhileItIsStillActive) {
  s.fakes.projects->pages = {ProjectPage{.projects = {snap(project("a"))}}};
  s.fakes.threads->userThreads.insert("a", {thread("a", "a1"), thread("a", "a2")});
  load();
  // Picks the second thread by hand: a load that just took the first one would go back to a1, and
  // the next check would fail.
  s.container.read(currentProjectProvider.notifier()).setProject(current()->copyWith({.threadId = "a2"}));
  core::async::blockingWait(list().refresh());
  EXPECT_EQ(current()->threadId, "a2");
  // Now a2 is gone from the listing, so the refresh has to fall back to a1.
  s.fakes.threads->userThreads.insert("a", {thread("a", "a1")});
  core::async::blockingWait(list().refresh());
  EXPECT_EQ(current()->threadId, "a1");
}

TEST_F(ProjectListTest, StaleRefreshesPublishNothing) {
  s.fakes.projects->pages = {ProjectPage{.projects = {snap(project("a"))}}};
  load();
  s.fakes.projects->pages = {ProjectPage{.projects = {snap(project("b"))}}};
  // Refused by the caller's authority.
  core::async::blockingWait(list().refreshForAuthority([] { return false; }));
  EXPECT_EQ(s.container.read(projectListProvider).requireValue()[0].id, "a");
  // Overtaken by a newer refresh, and overlapping a local change.
  s.fakes.projects->listGate.hold();
  // The refresh starts while the gate is held, the upsert changes the list in the meantime, and
  // only then does the listing go through. Its answer, project b, must be dropped: the list still
  // holds a, with the new project put ahead of it.
  auto older = list().refresh();
  list().upsertProject(project("local"));
  s.fakes.projects->listGate.release();
  core::async::blockingWait(older);
  const auto ids = s.container.read(projectListProvider).requireValue();
  ASSERT_EQ(ids.size(), 2);
  EXPECT_EQ(ids[0].id, "local");
}

TEST_F(ProjectListTest, ReplacingTheCurrentProjectKeepsItsThread) {
  s.fakes.projects->pages = {ProjectPage{.projects = {snap(project("a", "Old"))}}};
  s.fakes.threads->userThreads.insert("a", {thread("a", "a1", 6)});
  load();
  // The answer carries no thread and a message count of 0, so the a1 and 6 expected below can only
  // come from the copy it replaces.
  s.fakes.projects->updateTitle = [](QString id, QString title) { return project(id, title); };
  core::async::blockingWait(list().retitleProject("a", "New"));
  ASSERT_TRUE(current());
  EXPECT_EQ(current()->title, "New");
  EXPECT_EQ(current()->threadId, "a1");
  EXPECT_EQ(current()->messageCount, 6);
  EXPECT_FALSE(current()->isDefaultTitle);
  EXPECT_EQ(s.container.read(projectListProvider).requireValue()[0].threadId, "a1");
}

// The node agent stores another title than the one asked: not stored as asked, and the list and
// the current project show the one it holds.
TEST_F(ProjectListTest, ATitleKeptOtherwiseIsToldAndTheHeldOneShows) {
  s.fakes.projects->pages = {ProjectPage{.projects = {snap(project("a", "Old"))}}};
  load();
  // Answers "Held" whatever was asked. The result therefore has to come from comparing the answer
  // with the requested title, not from the call having succeeded.
  s.fakes.projects->updateTitle = [](QString id, QString) { return project(id, "Held"); };
  EXPECT_EQ(core::async::blockingWait(list().retitleProject("a", "New")), ProjectRetitle::keptOther);
  EXPECT_EQ(s.container.read(projectListProvider).requireValue()[0].title, "Held");
  ASSERT_TRUE(current());
  EXPECT_EQ(current()->title, "Held");
}

TEST_F(ProjectListTest, RefusedTitleUpdateIsReportedAndKeepsTheOldTitle) {
  s.fakes.projects->pages = {ProjectPage{.projects = {snap(project("a", "Old"))}}};
  load();
  // The refusal is an exception that must pass through the notifier to its caller, with the listed
  // title left as it was.
  s.fakes.projects->updateTitle = [](QString, QString) -> ChatProject { throw FakeFailure("refused"); };
  EXPECT_THROW(core::async::blockingWait(list().retitleProject("a", "New")), FakeFailure);
  EXPECT_EQ(s.container.read(projectListProvider).requireValue()[0].title, "Old");
}

TEST_F(ProjectListTest, CreateAndDelete) {
  s.fakes.projects->pages = {ProjectPage{.projects = {snap(project("a")), snap(project("b"))}}};
  load();
  // The created project names no thread, so the thread id expected below has to be added while
  // creating.
  s.fakes.projects->created = project("c");
  core::async::blockingWait(list().createProject("prov", "", "/w"));
  EXPECT_EQ(current()->id, "c");
  EXPECT_EQ(current()->threadId, "new-thread-1");
  EXPECT_EQ(s.container.read(projectListProvider).requireValue()[0].id, "c");

  // A blocked purge is a normal answer, not an exception, and must leave the project listed and
  // current.
  s.fakes.projects->purge = {.status = ProjectPurgeStatus::blocked};
  core::async::blockingWait(list().deleteProject("c", "req", ProjectWorkspaceDisposition::keep));
  EXPECT_EQ(current()->id, "c");
  // Stays in force for the next deletions too: c goes and a, the first one left, becomes current;
  // after a and b there is no current project.
  s.fakes.projects->purge = {.status = ProjectPurgeStatus::completed};
  core::async::blockingWait(list().deleteProject("c", "req", ProjectWorkspaceDisposition::keep));
  EXPECT_EQ(current()->id, "a");
  core::async::blockingWait(list().deleteProject("a", "req", ProjectWorkspaceDisposition::keep));
  core::async::blockingWait(list().deleteProject("b", "req", ProjectWorkspaceDisposition::keep));
  EXPECT_FALSE(current());
}

TEST_F(ProjectListTest, VoiceProjectUsesOneThreadRequestIdAndChecksTheSpace) {
  s.fakes.projects->pages = {ProjectPage{}};
  load();
  s.fakes.projects->voiceProject = project("voice");
  // The resolver takes the provider id first and the expected space second, the reverse of
  // resolveVoiceInteractionProject. Both are strings, so the compiler does not notice a swap.
  auto resolve = s.container.read(voiceInteractionProjectResolverProvider);
  core::async::blockingWait(resolve("prov", "space-1"));
  core::async::blockingWait(resolve("prov", "space-1"));
  // The request id is built from the project id alone, so repeated turns send the same one.
  EXPECT_EQ(s.fakes.threads->createRequestIds,
            (QStringList{"voice-interaction-thread:voice", "voice-interaction-thread:voice"}));
  EXPECT_THROW(core::async::blockingWait(resolve("prov", "other-space")), std::runtime_error);
}

TEST(CodingSetting, NeedsAConnectedAgentProjectWithAGitWorkspace) {
  ChatProject p;
  p.agentMode = AgentMode::agent;
  p.workspace.path = "/w";
  // A dirty tree still counts as a usable git workspace. The cases below each change one thing
  // from this accepted project.
  p.workspace.gitState = WorkspaceGitState::dirty;
  EXPECT_TRUE(codingSettingAvailable(p, true));
  EXPECT_FALSE(codingSettingAvailable(p, false));
  for (auto state : {WorkspaceGitState::unknown, WorkspaceGitState::disabled, WorkspaceGitState::error}) {
    ChatProject q = p;
    q.workspace.gitState = state;
    EXPECT_FALSE(codingSettingAvailable(q, true));
  }
  ChatProject blank = p;
  // A path of spaces counts as no path.
  blank.workspace.path = "  ";
  EXPECT_FALSE(codingSettingAvailable(blank, true));
}

TEST(ThreadSidebarProjection, SortsCapsAndFilters) {
  QList<ChatProject> projects{project("a"), project("b")};
  QHash<QString, QList<ChatThread>> threads;
  QList<ChatThread> many;
  for (int i = 0; i < 10; ++i) {
    ChatThread t = thread("a", QString("t%1").arg(i));
    // Times rise with i, so t9 (1009) is the newest although it was added last; the projection has
    // to sort to put it first.
    t.updatedAt = QDateTime::fromSecsSinceEpoch(1000 + i, Qt::UTC);
    many.append(t);
  }
  // This one has only a pin time (10) and the next only an update time (50); the later of the two
  // is expected first.
  ChatThread pinnedOld = thread("a", "pin-old");
  pinnedOld.isPinned = true;
  pinnedOld.pinnedAt = QDateTime::fromSecsSinceEpoch(10, Qt::UTC);
  ChatThread pinnedRecent = thread("a", "pin-recent");
  pinnedRecent.isPinned = true;
  pinnedRecent.updatedAt = QDateTime::fromSecsSinceEpoch(50, Qt::UTC);
  // Rows that test the filters: a child thread, an archived one, one of project b filed under a,
  // and t0 a second time.
  ChatThread child = thread("a", "child");
  child.parentThreadId = "t0";
  ChatThread archived = thread("a", "archived");
  archived.lifecycle = ThreadLifecycle::archived;
  ChatThread foreign = thread("b", "foreign");
  ChatThread undated = thread("b", "undated");
  // A copy, not a reference, since appending to the list may move its elements.
  const ChatThread repeated = many[0];
  many << pinnedOld << pinnedRecent << child << archived << foreign << repeated;
  threads.insert("a", many);
  threads.insert("b", {undated});
  const auto projection = buildThreadSidebarProjection(projects, threads);
  ASSERT_EQ(projection.pinnedEntries.size(), 2);
  EXPECT_EQ(projection.pinnedEntries[0].thread.threadId, "pin-recent");
  ASSERT_EQ(projection.recentEntries.size(), kSidebarRecentLimit);
  EXPECT_EQ(projection.recentEntries[0].thread.threadId, "t9");
  // The cap keeps it out, not the missing date: a1 in the failed-tasks test below has no update
  // time either and is still listed.
  for (const auto& entry : projection.recentEntries) EXPECT_NE(entry.thread.threadId, "undated");
}

TEST(ThreadSidebarProjection, NewTaskRoute) {
  using V = core::state::AsyncValue<QList<ChatProject>>;
  // A list that is still loading blocks the route, while a loaded empty one asks for a workspace
  // to be created. A current project that the list does not hold is not used: the user has to
  // choose.
  EXPECT_EQ(resolveSidebarNewTaskRoute(std::nullopt, V::loading()).kind, SidebarNewTaskRouteKind::blocked);
  EXPECT_EQ(resolveSidebarNewTaskRoute(std::nullopt, V::data({})).kind, SidebarNewTaskRouteKind::createWorkspace);
  EXPECT_EQ(resolveSidebarNewTaskRoute(project("gone"), V::data({project("a")})).kind,
            SidebarNewTaskRouteKind::chooseWorkspace);
  EXPECT_EQ(resolveSidebarNewTaskRoute(project("a"), V::data({project("a")})).kind, SidebarNewTaskRouteKind::useCurrent);
}

TEST_F(ProjectListTest, SidebarProjectionReportsProjectsWhoseTasksFailed) {
  s.fakes.projects->pages = {ProjectPage{.projects = {snap(project("a")), snap(project("b"))}}};
  s.fakes.threads->userThreads.insert("a", {thread("a", "a1")});
  load();
  // Set after the load, so the failure meets the projection's own read of the threads. It must
  // cost only b's tasks: a1 still shows, and b is named as failed.
  s.fakes.threads->userThreadFailures = {"b"};
  const auto projection = core::async::blockingWait(s.container.read(threadSidebarProjectionProvider.future()));
  EXPECT_EQ(projection.failedProjectIds, QStringList{"b"});
  ASSERT_EQ(projection.recentEntries.size(), 1);
  const auto ancestry = core::async::blockingWait(s.container.read(threadAncestryProvider(QString()).future()));
  EXPECT_TRUE(ancestry.isEmpty());
}

}  // namespace
}  // namespace features::agent

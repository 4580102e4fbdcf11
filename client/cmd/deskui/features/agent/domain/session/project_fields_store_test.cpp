// A chat project's title and provider through the store of its fields: written on the project as
// read, never overtaken by a list read that started before the answer, and a refused one keeps
// what is stored and says what was not kept.

#include "features/agent/domain/session/project_fields_store.h"

#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::state::RecordRefusal;
using testing::ChatSession;
using testing::FakeFailure;

ChatProject titledProject(const QString& id, const QString& title, const QString& provider = "prov-a") {
  ChatProject p;
  p.id = id;
  p.title = title;
  p.providerId = provider;
  p.isDefaultTitle = false;
  return p;
}

// A session with one listed project, "a", titled "Old" on prov-a. The fakes are set before the
// list is first read, because that read already calls them.
struct ProjectFieldsScope {
  ChatSession s;
  ProjectFieldsScope() {
    s.fakes.projects->pages = {ProjectPage{.projects = {ProjectSnapshot{titledProject("a", "Old"), "a"}}}};
    s.fakes.projects->updateTitle = [](QString id, QString title) { return titledProject(id, title); };
    // This fake answers with the title "Old" whatever was renamed before, so a test that switches
    // the provider after a rename has to replace it.
    s.fakes.projects->updateProvider = [](QString id, QString provider) { return titledProject(id, "Old", provider); };
    (void)core::async::blockingWait(s.container.read(projectListProvider.future()));
    s.settle();
  }
  ChatProjectFieldsStore& store() { return s.container.read(chatProjectFieldsStoreProvider(QStringLiteral("a")).notifier()); }
  // What the record shows, which may include a change still under way; the stored fields are
  // checked separately.
  ChatProjectFields shown() { return store().record().shown().value_or(ChatProjectFields{}); }
  QString listedTitle() { return s.container.read(projectListProvider).requireValue()[0].title; }
};

TEST(ProjectFields, ATitleGoesOnTheProjectAsReadAndAListReadStartedBeforeItsAnswerNeverLandsOverIt) {
  ProjectFieldsScope f;
  EXPECT_EQ(f.store().record().stored, (ChatProjectFields{"Old", "prov-a"})) << "the list read is the store's";
  // Holding the write keeps the rename unanswered, so the next check sees the new title shown
  // while the answer is still out.
  f.s.fakes.projects->writeGate.hold();
  auto rename = f.s.container.read(projectListProvider.notifier()).retitleProject("a", "New");
  f.s.settle();
  EXPECT_EQ(f.shown().title, "New");
  // A refresh that starts before the answer and brings the old title.
  f.s.fakes.projects->listGate.hold();
  auto refresh = f.s.container.read(projectListProvider.notifier()).refresh();
  f.s.settle();
  // The order matters here: the rename is answered first and the older list read afterwards, which
  // still brings "Old" from the fake's page.
  f.s.fakes.projects->writeGate.release();
  f.s.settle();
  EXPECT_EQ(core::async::blockingWait(rename), ProjectRetitle::stored);
  f.s.fakes.projects->listGate.release();
  core::async::blockingWait(refresh);
  f.s.settle();
  // The list's offer carries a ticket taken before the rename was answered, so it does not replace
  // the stored title.
  EXPECT_EQ(f.store().record().stored, (ChatProjectFields{"New", "prov-a"}));
  // The refresh also drops its list, because the rename's answer raised the list revision after
  // the refresh had noted it.
  EXPECT_EQ(f.listedTitle(), "New");

  // A provider switch after it goes on the title as stored: only the provider is sent.
  QStringList titles;
  // Records each title sent, so that the empty list below proves the switch made no title call.
  f.s.fakes.projects->updateTitle = [&titles](QString id, QString title) {
    titles << title;
    return titledProject(id, title);
  };
  // Answers with "New" because the store takes both fields from the answer; the fixture's "Old"
  // would undo the rename in the record.
  f.s.fakes.projects->updateProvider = [](QString id, QString provider) { return titledProject(id, "New", provider); };
  const auto change = core::async::blockingWait(
      f.store().change([](ChatProjectFields& fields) { fields.providerId = QStringLiteral("prov-b"); }));
  EXPECT_TRUE(change.saved());
  EXPECT_TRUE(titles.isEmpty());
  EXPECT_EQ(f.store().record().stored, (ChatProjectFields{"New", "prov-b"}));
}

TEST(ProjectFields, ARefusedWriteKeepsWhatIsStoredAndSaysWhatWasNotKept) {
  // Each case changes only the field that is refused, so nothing is taken and the stored fields
  // stay as they were.
  const struct {
    const char* name;
    bool titleRefused;
    bool providerRefused;
    RecordRefusal refusal;
    ChatProjectFields storedAfter;
  } cases[] = {
      {"the title is refused", true, false, RecordRefusal::failed, {"Old", "prov-a"}},
      {"the provider is refused", false, true, RecordRefusal::failed, {"Old", "prov-a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a session of its own, so a refused write cannot colour the next one.
    ProjectFieldsScope f;
    if (c.titleRefused) f.s.fakes.projects->updateTitle = [](QString, QString) -> ChatProject { throw FakeFailure("refused"); };
    if (c.providerRefused) {
      f.s.fakes.projects->updateProvider = [](QString, QString) -> ChatProject { throw FakeFailure("refused"); };
    }
    const auto change = core::async::blockingWait(f.store().change([&c](ChatProjectFields& fields) {
      if (c.titleRefused) fields.title = QStringLiteral("New");
      if (c.providerRefused) fields.providerId = QStringLiteral("prov-b");
    }));
    f.s.settle();
    EXPECT_EQ(change.refusal, c.refusal);
    EXPECT_TRUE(change.error);
    EXPECT_EQ(f.store().record().stored, c.storedAfter) << "the stored fields show again";
    // The record keeps the refused fields beside the stored ones; the next check makes sure they
    // are the ones asked for in vain, not a copy of what is stored.
    ASSERT_TRUE(f.store().record().notKept);
    EXPECT_NE(*f.store().record().notKept, c.storedAfter);
    // The project list never took up the refused change.
    EXPECT_EQ(f.listedTitle(), "Old");
  }
}

TEST(ProjectFields, AProjectThatCannotBeReadIsNotWritten) {
  // A bare session without the fixture: no list is read, so nothing has been offered to the store
  // and it must fetch the project itself.
  ChatSession s;
  int writes = 0;
  s.fakes.projects->updateTitle = [&writes](QString id, QString title) {
    ++writes;
    return titledProject(id, title);
  };
  // The fetch fails, so there is no record to compare the new title with.
  s.fakes.projects->getFailure = [] { throw FakeFailure("unreadable"); };
  auto& store = s.container.read(chatProjectFieldsStoreProvider(QStringLiteral("gone")).notifier());
  const auto change = core::async::blockingWait(store.change([](ChatProjectFields& f) { f.title = QStringLiteral("New"); }));
  EXPECT_EQ(change.refusal, RecordRefusal::notRead);
  // The refusal alone would not show that the gateway was left alone; the counter does.
  EXPECT_EQ(writes, 0);
}

}  // namespace
}  // namespace features::agent

/*
 * Checks the knowledge base value type and the list notifier against a fake gateway. The model
 * tests cover size texts and copyWith. The fixture tests drive the notifier through a provider
 * container and compare the held list with the number of gateway reads, which tells a local edit
 * from a reload. The last test adds a session that follows a test account, to show what a sign-out
 * and a new sign-in do to the list.
 */
#include "features/knowledge/bases/domain/knowledge_base_list.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "features/account/identity/testing/session_test_support.h"
#include "features/knowledge/bases/testing/fake_knowledge_base_gateway.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

using testing::FakeKnowledgeBaseGateway;
using ListValue = core::state::AsyncValue<QList<KnowledgeBase>>;

KnowledgeBase base(const QString& id) {
  KnowledgeBase kb;
  kb.id = id;
  kb.name = id;
  return kb;
}

QStringList ids(const ListValue& value) {
  QStringList out;
  for (const auto& kb : value.requireValue()) out.append(kb.id);
  return out;
}

TEST(KnowledgeBaseModel, FormattedSizeSteps) {
  // The cases sit on both sides of each unit boundary. The unit is chosen from the byte count
  // before rounding: 1048575 is still below 1 MB, and 1048575 / 1024 = 1023.999 prints as "1024.0
  // KB".
  const std::pair<qint64, const char*> cases[] = {
      {0, "0 B"},          {512, "512 B"},         {1023, "1023 B"},       {1024, "1.0 KB"},
      {1536, "1.5 KB"},    {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},    {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},
  };
  for (const auto& [bytes, text] : cases) {
    KnowledgeBase kb;
    kb.totalSizeBytes = bytes;
    EXPECT_EQ(kb.formattedSize(), QString::fromLatin1(text)) << bytes;
  }
}

TEST(KnowledgeBaseModel, CopyWithKeepsWhatIsNotGivenAndDropsTheDeclarationWithSharingOff) {
  KnowledgeBase kb = base("kb-1");
  kb.embeddingConfig = EmbeddingConfig{"bge", 1024};
  kb.documentType = "contract";
  kb.enableNetworkSharing = true;
  kb.networkSharingDeclaration = NetworkSharingDeclaration{};
  kb.documentCount = 7;

  KnowledgeBaseChanges changes;
  changes.name = "Renamed";
  changes.enableNetworkSharing = false;
  // Given on purpose along with sharing off: the declaration must be dropped even when the changes
  // carry one.
  changes.networkSharingDeclaration = NetworkSharingDeclaration{};
  const auto next = kb.copyWith(changes);
  EXPECT_EQ(next.name, "Renamed");
  EXPECT_EQ(next.embeddingConfig, kb.embeddingConfig);
  EXPECT_EQ(next.documentType, "contract");
  EXPECT_FALSE(next.networkSharingDeclaration);
  EXPECT_EQ(next.documentCount, 7);

  // With sharing on and no declaration given, the one kb already holds must survive. This copies
  // from kb again, because next has lost its declaration.
  changes.enableNetworkSharing = true;
  changes.networkSharingDeclaration.reset();
  EXPECT_TRUE(kb.copyWith(changes).networkSharingDeclaration);
}

class KnowledgeBaseList : public ::testing::Test {
 protected:
  std::shared_ptr<FakeKnowledgeBaseGateway> gateway = std::make_shared<FakeKnowledgeBaseGateway>();
  // Declared after gateway because members are initialised in order and this initialiser reads it.
  core::state::ProviderContainer container{{knowledgeBaseGatewayProvider.overrideWithValue(
      std::static_pointer_cast<KnowledgeBaseGateway>(gateway))}};

  KnowledgeBaseListNotifier& list() { return container.read(knowledgeBaseListProvider.notifier()); }
  // Waits for the current build to finish and returns the state it left. Waiting on the future
  // rethrows a failed build's exception, which is swallowed so that tests can inspect the error
  // value.
  ListValue settled() {
    try {
      (void)core::async::blockingWait(container.read(knowledgeBaseListProvider.future()));
    } catch (...) {
      // The failed state is what the test looks at.
    }
    return container.read(knowledgeBaseListProvider);
  }
};

TEST_F(KnowledgeBaseList, EditsTheLoadedListInPlaceOfReloading) {
  gateway->bases = {base("a"), base("b"), base("c")};
  EXPECT_EQ(ids(settled()), (QStringList{"a", "b", "c"}));

  KnowledgeBaseChanges values;
  values.name = "new";
  const auto created = core::async::blockingWait(list().createKnowledgeBase(values));
  EXPECT_EQ(ids(container.read(knowledgeBaseListProvider)), (QStringList{created.id, "a", "b", "c"}));

  values.name = "B2";
  (void)core::async::blockingWait(list().updateKnowledgeBase("b", values));
  const auto afterUpdate = container.read(knowledgeBaseListProvider).requireValue();
  // The list is now created, a, b, c, so "b" sits at index 2.
  EXPECT_EQ(afterUpdate[2].name, "B2");
  EXPECT_EQ(afterUpdate.size(), 4);

  core::async::blockingWait(list().deleteKnowledgeBase("a"));
  // An unknown id still goes to the gateway, but removes nothing from the held list.
  core::async::blockingWait(list().deleteKnowledgeBase("missing"));
  EXPECT_EQ(ids(container.read(knowledgeBaseListProvider)), (QStringList{created.id, "b", "c"}));
  EXPECT_EQ(gateway->deleted, (QList<QString>{"a", "missing"}));
  // One read in total, the first build: the create, the update and both deletes patched the list
  // without reloading.
  EXPECT_EQ(gateway->listCalls, 1);
}

TEST_F(KnowledgeBaseList, FailuresLeaveTheStateAndAFailedListStaysFailed) {
  // Has to be set before the first read, since that read starts the build that is meant to fail.
  // One setting fails one call, so it is set again before each later failure.
  gateway->failNext = std::make_exception_ptr(std::runtime_error("down"));
  EXPECT_TRUE(settled().hasError());

  // Creating while the list shows an error still creates, and leaves the error.
  KnowledgeBaseChanges values;
  values.name = "x";
  const auto created = core::async::blockingWait(list().createKnowledgeBase(values));
  EXPECT_FALSE(created.id.isEmpty());
  EXPECT_TRUE(container.read(knowledgeBaseListProvider).hasError());

  // Refresh never throws: success replaces the error, a failure becomes it again.
  core::async::blockingWait(list().refresh());
  // The base created during the error shows up now, because refresh reads what the gateway holds.
  EXPECT_EQ(ids(container.read(knowledgeBaseListProvider)), (QStringList{created.id}));
  gateway->failNext = std::make_exception_ptr(std::runtime_error("down"));
  // Unlike refresh, an update hands its failure to the caller, and the list keeps its previous
  // content.
  EXPECT_THROW(core::async::blockingWait(list().updateKnowledgeBase(created.id, values)), std::runtime_error);
  EXPECT_EQ(ids(container.read(knowledgeBaseListProvider)), (QStringList{created.id}));
  gateway->failNext = std::make_exception_ptr(std::runtime_error("down"));
  core::async::blockingWait(list().refresh());
  EXPECT_TRUE(container.read(knowledgeBaseListProvider).hasError());
}

// A restart while the page is open: the list shows what the new node agent holds.
TEST_F(KnowledgeBaseList, TheNodeAgentBackReadsTheListAgain) {
  gateway->bases = {base("old")};
  EXPECT_EQ(ids(settled()), QStringList{"old"});
  gateway->bases = {base("new-1"), base("new-2")};
  auto& returns = container.read(core::connection::nodeAgentReturnsProvider.notifier());
  // The list's build watches this count, so changing its value is what makes the build run again;
  // replacing gateway->bases alone would not.
  returns.setState(returns.state() + 1);
  EXPECT_EQ(ids(settled()), (QStringList{"new-1", "new-2"}));
  EXPECT_EQ(gateway->listCalls, 2);
}

const core::state::StateProvider<features::auth::AuthStatus> testAccount(
    [](core::state::Ref&) { return features::identity::testing::testSignedIn(); }, {.name = "testAccount"});

// The bases belong to the session: a sign-out takes them away at once, nothing is read while
// signed out (a return of the node agent included), and a sign-in reads them anew.
TEST(KnowledgeBaseListSession, LeavesWithTheSignOutAndIsReadAgainOnTheNextSignIn) {
  auto gateway = std::make_shared<FakeKnowledgeBaseGateway>();
  auto overrides = features::identity::testing::sessionFollowing(testAccount);
  overrides.push_back(
      knowledgeBaseGatewayProvider.overrideWithValue(std::static_pointer_cast<KnowledgeBaseGateway>(gateway)));
  core::state::ProviderContainer container(std::move(overrides));
  gateway->bases = {base("mine")};
  // Declared before the subscription that writes to it, so it is destroyed after it.
  ListValue shown;
  auto follow = container.listen(knowledgeBaseListProvider, [&](const ListValue& value) { shown = value; },
                                 {.fireImmediately = true});
  // The session follows the account status a turn later; the list follows the session.
  const auto settle = [&] {
    // The first pass lets the session take up the account change, the second waits for the list
    // build that the session change starts. The last drain delivers what is still queued before
    // shown is compared.
    for (int i = 0; i < 2; ++i) {
      core::async::drainEvents();
      (void)core::async::blockingWait(container.read(knowledgeBaseListProvider.future()));
    }
    core::async::drainEvents();
  };
  settle();
  EXPECT_EQ(ids(shown), QStringList{"mine"});

  container.read(testAccount.notifier()).setState(features::auth::AuthStatus::signedOut());
  settle();
  EXPECT_TRUE(ids(shown).isEmpty()) << "the last session's bases stayed";
  auto& returns = container.read(core::connection::nodeAgentReturnsProvider.notifier());
  returns.setState(returns.state() + 1);
  // Returns early while signed out, without setting the loading state or calling the gateway.
  core::async::blockingWait(container.read(knowledgeBaseListProvider.notifier()).refresh());
  settle();
  EXPECT_TRUE(ids(shown).isEmpty());
  // Still the single read from the first sign-in: neither the raised count nor the refresh got
  // through to the gateway.
  EXPECT_EQ(gateway->listCalls, 1) << "read while signed out";

  gateway->bases = {base("theirs")};
  auto other = features::identity::testing::testSignedIn();
  // A different user id makes this another account, so the bases shown next must not be the first
  // one's.
  other.userId = QStringLiteral("u2");
  container.read(testAccount.notifier()).setState(other);
  settle();
  EXPECT_EQ(ids(shown), QStringList{"theirs"});
  // The new sign-in costs exactly one more read.
  EXPECT_EQ(gateway->listCalls, 2);
}

}  // namespace
}  // namespace features::knowledge_base

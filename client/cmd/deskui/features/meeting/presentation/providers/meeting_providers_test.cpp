/*
 * Drives the meeting feature's providers end to end against a scripted gateway and checks what the
 * page would see. A test queues replies, gates or failures on the fake gateway, then starts work
 * by changing the selection, calling a notifier or flipping a connection or sign-in switch. After
 * that it compares the rendered rows, the recorded page tokens and the posted feedback. A reply
 * has to be queued before the call that takes it gets to run, so the order of queueing, triggering
 * and waiting matters in each scenario. The transcript cache is shared by the whole process, which
 * is why the fixture empties it before a test starts.
 */
#include "features/meeting/presentation/providers/meeting_providers.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/testing/session_test_support.h"
#include "features/meeting/presentation/providers/utterance_lru_cache.h"
#include "features/meeting/testing/fake_meeting_gateway.h"

#include <gtest/gtest.h>

#include <grpcpp/support/status.h>

namespace features::meeting {
namespace {

using core::async::blockingWait;
using core::async::drainEvents;
using testing::FakeMeetingGateway;

// Leaves isPartial at its default, so the result counts as a stored, final line; live() builds on
// this and sets the flag.
UtteranceItem wireUtterance(const char* id, int sequence, const char* text, const char* meeting = "m1") {
  UtteranceItem u;
  u.utteranceId = QString::fromUtf8(id);
  u.meetingId = QString::fromUtf8(meeting);
  u.sequence = sequence;
  u.text = QString::fromUtf8(text);
  return u;
}

// What a failure's text names follows from its type: a public failure's text its id and guidance,
// the client's words and a gRPC error's text nothing; a fixed text of the table nothing either.
TEST(MeetingFailure, TheTextSaysWhatItNames) {
  using core::feedback::AppFeedbackMessageForm;
  // Each row pairs an exception type with the form its text must take. Both gRPC rows carry code
  // 13, yet only the public failure explains itself, so the form cannot be derived from the code
  // alone.
  const struct {
    const char* name;
    std::exception_ptr error;
    AppFeedbackMessageForm form;
  } cases[] = {
      {"state error", std::make_exception_ptr(core::services::StateError(QStringLiteral("录制已停止"))), AppFeedbackMessageForm::bare},
      {"common public failure",
       std::make_exception_ptr(core::services::CommonPublicFailure(1402, core::services::CommonPublicFailureKind::plugin, false)),
       AppFeedbackMessageForm::explainsItself},
      {"grpc public failure",
       std::make_exception_ptr(core::services::GrpcPublicFailure(13, core::services::GrpcPublicFailureKind::internal, false, false)),
       AppFeedbackMessageForm::explainsItself},
      {"grpc status", std::make_exception_ptr(core::services::GrpcStatusError(13, "boom")), AppFeedbackMessageForm::bare},
      {"other", std::make_exception_ptr(std::runtime_error("boom")), AppFeedbackMessageForm::bare},
  };
  // Each failure goes through the plain and the localised path. The form has to be the same on
  // both, and meetingFailure() must carry exactly the text of meetingFailureText().
  for (const auto& c : cases) {
    const auto failure = meetingFailure(c.error);
    EXPECT_EQ(failure.form, c.form) << c.name;
    EXPECT_EQ(failure.text, meetingFailureText(c.error)) << c.name;
    EXPECT_EQ(localizedMeetingFailure(std::nullopt, c.error).form, c.form) << c.name;
  }
  // A failure the page words itself ("cannot reach the local service") names nothing.
  const auto unreachable = std::make_exception_ptr(core::services::GrpcStatusError(14, "UNAVAILABLE: refused"));
  // Code 14 is gRPC's UNAVAILABLE. Its text is replaced by a fixed sentence of the page, so the
  // form is bare even though the error came from the wire.
  EXPECT_EQ(localizedMeetingFailure(std::nullopt, unreachable).form, AppFeedbackMessageForm::bare);
}

// A line as an event brings it: partial means it is still being recognised and may grow or be
// replaced under the same id.
UtteranceItem live(const char* id, int sequence, const char* text, bool partial, const char* meeting = "m1") {
  auto item = wireUtterance(id, sequence, text, meeting);
  item.isPartial = partial;
  return item;
}

// Tests that pass a token expect hasMore() to hold after this page; tests that leave it out expect
// the reading to end here.
UtterancePage page(std::vector<UtteranceItem> utterances, const char* next = "") {
  return {std::nullopt, std::move(utterances), QString::fromUtf8(next)};
}

// Renders each row as sequence, mark and text, with "~" for a partial line and ":" for a final
// one: "2~late" against "2:world!". One comparison thus covers order, duplicates, partial state
// and text, but not ids or the edited flag.
QStringList texts(const UtteranceRows& rows) {
  QStringList out;
  for (int i = 0; i < rows.size(); ++i) {
    out << QString::number(rows.at(i).sequence) + (rows.at(i).isPartial ? QStringLiteral("~") : QStringLiteral(":")) +
               rows.at(i).text;
  }
  return out;
}

class MeetingStateTest : public ::testing::Test {
 protected:
  // Without this, lines cached for "m1" or "m2" by an earlier test could be merged into the pages
  // of the next one, and results would depend on test order.
  MeetingStateTest() { utteranceLruCache().clearForTesting(); }

  // A state without a value reads as an empty list, so an emptiness check through this helper does
  // not tell a failed read from a meeting without lines.
  UtteranceRows rows() {
    const auto value = container.read(utteranceListProvider);
    return value.hasValue() ? *value.valueOrNone() : UtteranceRows();
  }
  UtteranceListNotifier& store() { return container.read(utteranceListProvider.notifier()); }
  MeetingListNotifier& meetings() { return container.read(meetingListProvider.notifier()); }
  // Waits for the new meeting's first page, so that page must be queued beforehand. Tests that
  // need to act while the page is still on its way set the selection directly instead.
  void select(const char* id) {
    container.read(selectedMeetingIdProvider.notifier()).setState(QString::fromLatin1(id));
    settle();
  }
  // Rethrows the failure of the build it waits for; LoadFailuresTellTheUser relies on that.
  UtteranceRows settle() { return blockingWait(container.read(utteranceListProvider.future())); }
  // Holds the latest event only, so a check after several failures must look at the message to
  // know which one it sees.
  std::optional<core::feedback::AppFeedbackEvent> lastFeedback() { return container.read(core::feedback::appFeedbackProvider); }

  // Declared before the container because the container's initialiser uses it. The typed pointer
  // stays with the test for scripting, while the provider hands out the same object as a
  // MeetingGateway.
  std::shared_ptr<FakeMeetingGateway> gateway = std::make_shared<FakeMeetingGateway>();
  core::state::ProviderContainer container{
      {meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
       features::auth::isLoggedInProvider.overrideWithValue(true)}};
};

// Without a selection the build yields an empty list and an edit is turned down locally; the empty
// call log proves that neither reached the gateway.
TEST_F(MeetingStateTest, NothingSelectedAsksNothing) {
  EXPECT_TRUE(settle().isEmpty());
  EXPECT_FALSE(store().hasMore());
  EXPECT_FALSE(blockingWait(store().editUtterance(QStringLiteral("u1"), QStringLiteral("x"))));
  EXPECT_TRUE(gateway->calls.empty());
}

// A live item is matched by id first: the three later versions of u2 overwrite its row, even after
// it became final. An unknown id gets a row of its own, placed by sequence, and u2b with the equal
// sequence 2 lands behind the final u2.
TEST_F(MeetingStateTest, LiveLinesGrowInPlaceAndFinalLinesReplaceTheirRow) {
  gateway->utterancePages.push_back(page({wireUtterance("u1", 1, "hello")}));
  select("m1");
  std::vector<int> inserted;
  auto subscription = store().onInserted().listen([&](const int& at) { inserted.push_back(at); });
  store().appendFromEvent(live("u2", 2, "wo", true));
  store().appendFromEvent(live("u2", 2, "world", true));
  store().appendFromEvent(live("u2", 2, "world.", false));
  store().appendFromEvent(live("u2", 2, "world!", false));  // a refinement of the final line
  store().appendFromEvent(live("u2b", 2, "late", true));    // after the final one: a row of its own
  store().appendFromEvent(live("u0", 0, "first", false));   // before everything
  EXPECT_EQ(texts(rows()), (QStringList{"0:first", "1:hello", "2:world!", "2~late"}));
  drainEvents();
  // Only new rows report a position, so six events give three. Each position holds at the time of
  // its insertion: u2b went in at 2 and moved to 3 when u0 was put at 0.
  EXPECT_EQ(inserted, (std::vector<int>{1, 2, 0}));
}

// Items are filed under their own meeting id, whatever is selected; only those of the selected
// meeting touch the published list or report an insertion.
TEST_F(MeetingStateTest, LinesOfAnotherMeetingWaitInTheCacheForItsPage) {
  gateway->utterancePages.push_back(page({}));
  select("m1");
  std::vector<int> inserted;
  auto subscription = store().onInserted().listen([&](const int& at) { inserted.push_back(at); });
  store().appendFromEvent(live("a", 1, "stored", false, "m2"));
  store().appendFromEvent(live("b", 2, "being said", true, "m2"));
  store().appendFromEvent(live("c", 3, "also stored", true, "m2"));
  drainEvents();
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_TRUE(inserted.empty());
  // The page holds 1 and 3; the cache brings back the partial 2 only.
  gateway->utterancePages.push_back(page({wireUtterance("a", 1, "stored"), wireUtterance("c", 3, "also stored")}));
  // Line c was cached as partial but is on the page as stored, so the page's version wins and it
  // shows as "3:" rather than "3~". Line b is kept because it is partial and its id is not on the
  // page.
  select("m2");
  EXPECT_EQ(texts(rows()), (QStringList{"1:stored", "2~being said", "3:also stored"}));
}

TEST_F(MeetingStateTest, LinesFinishedWhileTheFirstPageLoadsStay) {
  // The page was read before lines 2 and 3 were stored; their live events come during the load.
  auto gate = gateway->gate(QStringLiteral("getUtterances"));
  gateway->utterancePages.push_back(page({wireUtterance("u1", 1, "stored")}));
  // The selection is set directly because select() would wait for a build that cannot finish while
  // the gate is closed.
  container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m1"));
  drainEvents();
  store().appendFromEvent(live("u2", 2, "half", true));
  store().appendFromEvent(live("u2", 2, "said and done", false));
  store().appendFromEvent(live("u3", 3, "done too", false));
  store().appendFromEvent(live("u4", 4, "still talking", true));
  // Arrives during the load but belongs to m2, so the running build of m1 must not fold it in.
  store().appendFromEvent(live("x", 1, "elsewhere", false, "m2"));
  gate->complete();
  EXPECT_EQ(texts(settle()), (QStringList{"1:stored", "2:said and done", "3:done too", "4~still talking"}));
  // The next load, with the stored lines on its page, lists each once.
  gateway->utterancePages.push_back(
      page({wireUtterance("u1", 1, "stored"), wireUtterance("u2", 2, "said and done"), wireUtterance("u3", 3, "done too")}));
  container.invalidate(utteranceListProvider);
  EXPECT_EQ(texts(settle()), (QStringList{"1:stored", "2:said and done", "3:done too", "4~still talking"}));
}

TEST_F(MeetingStateTest, EarlierPagesSortInAndNeverListALineTwice) {
  gateway->utterancePages.push_back(page({wireUtterance("u5", 5, "e"), wireUtterance("u6", 6, "f")}, "t2"));
  select("m1");
  EXPECT_TRUE(store().hasMore());
  // A line stored meanwhile moves the page: u5 comes again.
  gateway->utterancePages.push_back(page({wireUtterance("u4", 4, "d"), wireUtterance("u5", 5, "e")}));
  // The page brings 4 and 5 onto a list of 5 and 6. The repeated u5 is dropped by its id and u4 is
  // sorted in front, which gives 4, 5, 6.
  blockingWait(store().loadMore());
  EXPECT_EQ(texts(rows()), (QStringList{"4:d", "5:e", "6:f"}));
  EXPECT_FALSE(store().hasMore());
  ASSERT_EQ(gateway->utteranceRequests.size(), 2U);
  EXPECT_EQ(gateway->utteranceRequests[1].second, QStringLiteral("t2"));
  // Once the last page was read, asking for more is a quiet no-op: the request count stays at 2.
  blockingWait(store().loadMore());
  EXPECT_EQ(gateway->utteranceRequests.size(), 2U);
}

TEST_F(MeetingStateTest, AnUtterancePageNamingItsTokenAgainEndsTheLinesPlainly) {
  gateway->utterancePages.push_back(page({wireUtterance("u5", 5, "e")}, "t2"));
  select("m1");
  // The page was asked for with "t2" and names "t2" as its continuation. Following it would ask
  // for the same page forever, so the cursor refuses the page as a whole, its new line u4
  // included.
  gateway->utterancePages.push_back(page({wireUtterance("u4", 4, "d")}, "t2"));
  blockingWait(store().loadMore());
  // The refused page adds nothing, asks for nothing more and says why.
  EXPECT_EQ(texts(rows()), (QStringList{"5:e"}));
  // The repeated token ends the paging although the page did name a continuation.
  EXPECT_FALSE(store().hasMore());
  ASSERT_TRUE(lastFeedback());
  EXPECT_TRUE(lastFeedback()->message.contains(QStringLiteral("重复返回了已经读过的一页"))) << lastFeedback()->message.toStdString();
  blockingWait(store().loadMore());
  EXPECT_EQ(gateway->utteranceRequests.size(), 2U);
}

TEST_F(MeetingStateTest, APageOfAMeetingLeftMeanwhileIsDropped) {
  gateway->utterancePages.push_back(page({wireUtterance("u5", 5, "e")}, "t2"));
  select("m1");
  auto gate = gateway->gate(QStringLiteral("getUtterances"));
  // A QCoro task starts running when it is called, so the request for m1's second page is already
  // held at the gate when the selection changes below.
  auto more = store().loadMore();
  gateway->utterancePages.push_back(page({wireUtterance("x9", 9, "other")}));  // the first page of m2
  container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m2"));
  drainEvents();
  // Put at the front so that the call held first gets m1's line, and not m2's x9 should that still
  // be queued.
  gateway->utterancePages.push_front(page({wireUtterance("u4", 4, "d")}));  // the held page of m1
  gate->complete();
  // The overtaken call ends normally: a dropped page is not a failure for its caller. The task is
  // moved because it cannot be copied.
  blockingWait(std::move(more));
  EXPECT_EQ(texts(settle()), (QStringList{"9:other"}));
}

TEST_F(MeetingStateTest, LoadFailuresTellTheUser) {
  UtterancePage refused;
  // The refusal travels inside a reply that arrived, not as a thrown gRPC error. The store turns
  // it into a StateError, posts a text and fails the build.
  refused.error = voice::nodeError(vantrel::client::common::ERROR_CODE_NOT_FOUND);
  gateway->utterancePages.push_back(refused);
  container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m1"));
  EXPECT_THROW(settle(), core::services::StateError);
  ASSERT_TRUE(lastFeedback());
  EXPECT_TRUE(lastFeedback()->message.startsWith(QStringLiteral("加载发言记录失败：")));
  // A live line replaces the error with a list of that line alone.
  store().appendFromEvent(live("u1", 1, "hi", true));
  EXPECT_EQ(texts(rows()), (QStringList{"1~hi"}));

  gateway->utterancePages.push_back(page({wireUtterance("u1", 1, "hi")}, "t2"));
  container.invalidate(utteranceListProvider);
  settle();
  // Here the call itself fails, and on a further page. loadMore() swallows that after posting its
  // own text, and the different prefix below shows that the feedback is not the one left from the
  // first failure.
  gateway->failNext[QStringLiteral("getUtterances")] =
      std::make_exception_ptr(core::services::GrpcStatusError(grpc::Status(grpc::UNAVAILABLE, "down")));
  blockingWait(store().loadMore());
  ASSERT_TRUE(lastFeedback());
  EXPECT_TRUE(lastFeedback()->message.startsWith(QStringLiteral("加载更多发言失败：")));
  EXPECT_TRUE(store().hasMore());  // the same page is asked again next time
}

TEST_F(MeetingStateTest, EditsChangeTheLineOnlyWhenAccepted) {
  gateway->utterancePages.push_back(page({wireUtterance("u1", 1, "helo")}));
  select("m1");
  // Queued for the first edit only; the second finds no scripted reply and the fake accepts it.
  MeetingReply refused{voice::nodeError(vantrel::client::common::ERROR_CODE_CONFLICT)};
  gateway->edits.push_back(refused);
  EXPECT_FALSE(blockingWait(store().editUtterance(QStringLiteral("u1"), QStringLiteral("hello "))));
  EXPECT_EQ(rows().at(0).text, QStringLiteral("helo"));
  EXPECT_TRUE(blockingWait(store().editUtterance(QStringLiteral("u1"), QStringLiteral("hello "))));
  EXPECT_EQ(rows().at(0).text, QStringLiteral("hello "));  // as typed, not trimmed
  EXPECT_TRUE(rows().at(0).isEdited);
  // The result tells whether the gateway accepted the edit, not whether a row changed: an id that
  // is not listed still gives true.
  EXPECT_TRUE(blockingWait(store().editUtterance(QStringLiteral("gone"), QStringLiteral("x"))));
}

// With 0 to 19 stored the cache is full. Reading 0 makes 1 the least recently used, so storing 20
// evicts 1 and the size stays at 20. A cache that went by insertion order alone would evict 0.
TEST(UtteranceLruCacheTest, KeepsTwentyMeetingsAndAReadCountsAsUse) {
  UtteranceLruCache cache;
  for (int i = 0; i < 20; ++i) cache.set(QString::number(i), UtteranceRows());
  (void)cache.get(QStringLiteral("0"));
  cache.set(QStringLiteral("20"), UtteranceRows());
  EXPECT_EQ(cache.size(), 20U);
  EXPECT_TRUE(cache.contains(QStringLiteral("0")));
  EXPECT_FALSE(cache.contains(QStringLiteral("1")));
}

MeetingInfo wireMeeting(const char* id) {
  MeetingInfo m;
  m.id = QString::fromUtf8(id);
  m.title = QStringLiteral("title ") + m.id;
  return m;
}

// The new meeting goes to the front without disturbing the cursor, so the next page is still asked
// with "p2". That page repeats b, which must not be listed twice.
TEST_F(MeetingStateTest, MeetingPagesCreationAndDeletion) {
  MeetingListPage first{std::nullopt, {wireMeeting("a"), wireMeeting("b")}, QStringLiteral("p2")};
  gateway->meetingPages.push_back(first);
  ASSERT_EQ(blockingWait(container.read(meetingListProvider.future())).size(), 2);
  EXPECT_TRUE(meetings().hasMore());
  const auto created = blockingWait(meetings().createMeeting(QStringLiteral("c"), QString()));
  ASSERT_TRUE(created);
  // The new meeting pushed "b" onto the next page.
  MeetingListPage second{std::nullopt, {wireMeeting("b"), wireMeeting("d")}, QString()};
  gateway->meetingPages.push_back(second);
  blockingWait(meetings().loadMore());
  QStringList ids;
  const auto listed = container.read(meetingListProvider);
  for (const auto& m : *listed.valueOrNone()) ids << m.id;
  EXPECT_EQ(ids, (QStringList{"new-c", "a", "b", "d"}));
  EXPECT_FALSE(meetings().hasMore());
  EXPECT_EQ(gateway->meetingTokens.back(), QStringLiteral("p2"));
  EXPECT_TRUE(blockingWait(meetings().deleteMeeting(QStringLiteral("a"))));
  // As with edits, the gateway's acceptance decides the result: deleting a meeting that is not
  // listed succeeds and removes nothing, so the four rows only lose a.
  EXPECT_TRUE(blockingWait(meetings().deleteMeeting(QStringLiteral("zz"))));
  EXPECT_EQ(container.read(meetingListProvider).valueOrNone()->size(), 3);
  // A refused deletion returns false and leaves the row in place; removing it before the reply
  // would lose a meeting that still exists.
  MeetingReply refused{voice::nodeError(vantrel::client::common::ERROR_CODE_FORBIDDEN)};
  gateway->deletes.push_back(refused);
  EXPECT_FALSE(blockingWait(meetings().deleteMeeting(QStringLiteral("b"))));
  EXPECT_EQ(container.read(meetingListProvider).valueOrNone()->size(), 3);
}

// A node agent that ignores the token and answers the first page again (which meanwhile holds one
// more meeting, or one more line): the page names that token again, adds nothing to either list
// and ends it with the plain text, no diagnostic id, and no further page is asked for.
TEST_F(MeetingStateTest, APageNamingItsTokenAgainEndsTheListPlainly) {
  gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("a")}, QStringLiteral("p2")});
  (void)blockingWait(container.read(meetingListProvider.future()));
  gateway->meetingPages.push_back(
      MeetingListPage{std::nullopt, {wireMeeting("c"), wireMeeting("a")}, QStringLiteral("p2")});
  blockingWait(meetings().loadMore());
  const auto listed = container.read(meetingListProvider).valueOrNone();
  // Meeting c is new to the list and still not added: the repeated token makes the whole page
  // invalid, not just its known entries.
  ASSERT_EQ(listed->size(), 1);
  EXPECT_EQ(listed->first().id, QStringLiteral("a"));
  EXPECT_FALSE(meetings().hasMore());
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->message,
            QStringLiteral("加载更多会议失败：本地服务重复返回了已经读过的一页，列表未能读完。"));
  EXPECT_FALSE(lastFeedback()->diagnosticId);

  gateway->utterancePages.push_back(page({wireUtterance("u5", 5, "e"), wireUtterance("u6", 6, "f")}, "t2"));
  select("m1");
  // The same for lines: u7 would be new but goes with its page.
  gateway->utterancePages.push_back(page({wireUtterance("u6", 6, "f"), wireUtterance("u7", 7, "g")}, "t2"));
  blockingWait(store().loadMore());
  EXPECT_EQ(texts(rows()), (QStringList{"5:e", "6:f"}));
  EXPECT_FALSE(store().hasMore());
  EXPECT_TRUE(lastFeedback()->message.startsWith(QStringLiteral("加载更多发言失败：本地服务")));
  blockingWait(store().loadMore());
  EXPECT_EQ(gateway->utteranceRequests.size(), 2U);
}

// Drives the overridden connection state. The override watches it, so flipping it inside a
// container looks like the node agent leaving or coming back; the value lives in that container,
// so each test starts connected.
const core::state::StateProvider<bool> testConnected([](core::state::Ref&) { return true; });

// A node agent that comes back is asked for the list again, as many pages as had been read; the
// selection stays while its meeting is still listed there.
TEST(MeetingListAfterReturn, IsReadAgainAsFarAsItWasReadAndKeepsOnlyAListedSelection) {
  auto gateway = std::make_shared<FakeMeetingGateway>();
  core::state::ProviderContainer container{
      {meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
       features::auth::isLoggedInProvider.overrideWithValue(true),
       core::connection::isConnectedProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testConnected); })}};
  const auto ids = [&] {
    QStringList out;
    for (const auto& m : container.read(meetingListProvider).valueOrNone().value_or(QList<MeetingInfo>())) out << m.id;
    return out;
  };
  // Plays one loss and return of the connection and gives the number of list pages asked
  // meanwhile. The drain between the two changes lets the loss be noticed before the return; the
  // repeated drains let a chain of pages, each asked only after the previous reply, run to its
  // end.
  const auto comeBack = [&] {
    const auto asked = gateway->meetingTokens.size();
    container.read(testConnected.notifier()).setState(false);
    drainEvents();
    container.read(testConnected.notifier()).setState(true);
    for (int i = 0; i < 10; ++i) drainEvents();
    return gateway->meetingTokens.size() - asked;
  };
  const auto selected = [&] { return container.read(selectedMeetingIdProvider); };

  gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("a"), wireMeeting("b")}, QStringLiteral("p2")});
  (void)blockingWait(container.read(meetingListProvider.future()));
  gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("c")}, QString()});
  blockingWait(container.read(meetingListProvider.notifier()).loadMore());
  // Meeting c sits on the second page, so a decision about the selection after the first page
  // alone would wrongly clear it.
  container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("c"));

  // The new listing hands out its own token "q2". Reading on has to follow it, since "p2" belonged
  // to the listing before the loss.
  gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("a"), wireMeeting("b")}, QStringLiteral("q2")});
  gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("c"), wireMeeting("d")}, QString()});
  EXPECT_EQ(comeBack(), 2U);
  EXPECT_EQ(gateway->meetingTokens.back(), QStringLiteral("q2"));
  EXPECT_EQ(ids(), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(selected(), std::optional<QString>(QStringLiteral("c")));

  container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("d"));
  gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("a")}, QString()});
  // Two pages had been read, but the new listing ends after one, so only one is asked for.
  EXPECT_EQ(comeBack(), 1U);
  EXPECT_EQ(ids(), QStringList{"a"});
  // Meeting d is no longer listed, and keeping it selected would leave the page on a meeting the
  // list cannot show.
  EXPECT_FALSE(selected()) << "still selected, a meeting the node agent no longer lists";
}

// The selected meeting's lines, read from the node agent that went, are read again from the first
// page through the cursor as far as they had been read; until the new read lands the lines shown
// stay, and a read that fails keeps them and says so.
TEST(MeetingListAfterReturn, TheSelectedTranscriptIsReadAgainThroughItsCursorAndKeptUntilItLands) {
  auto gateway = std::make_shared<FakeMeetingGateway>();
  core::state::ProviderContainer container{
      {meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
       features::auth::isLoggedInProvider.overrideWithValue(true),
       core::connection::isConnectedProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testConnected); })}};
  std::vector<core::feedback::AppFeedbackEvent> notices;
  // Collects every notice, since the provider itself holds only the latest. The subscription must
  // be kept in a variable to stay alive for the whole test.
  auto said = container.listen(core::feedback::appFeedbackProvider, [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
    if (e) notices.push_back(*e);
  });
  const auto shown = [&] {
    const auto value = container.read(utteranceListProvider);
    return value.hasValue() ? texts(*value.valueOrNone()) : QStringList{QStringLiteral("<none>")};
  };
  // Queues a list page naming m1 first: the return reads the meeting list too, and the transcript
  // is read again only if its meeting is still listed.
  const auto comeBack = [&] {
    gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("m1")}, QString()});
    container.read(testConnected.notifier()).setState(false);
    drainEvents();
    container.read(testConnected.notifier()).setState(true);
    for (int i = 0; i < 10; ++i) drainEvents();
  };
  gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("m1")}, QString()});
  (void)blockingWait(container.read(meetingListProvider.future()));
  container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m1"));
  gateway->utterancePages.push_back(page({wireUtterance("u1", 1, "a"), wireUtterance("u2", 2, "b")}, "t2"));
  (void)blockingWait(container.read(utteranceListProvider.future()));
  gateway->utterancePages.push_back(page({wireUtterance("u3", 3, "c")}));
  // Brings the depth to two pages, which is what the read after the return has to reach again.
  blockingWait(container.read(utteranceListProvider.notifier()).loadMore());
  ASSERT_EQ(shown(), (QStringList{"1:a", "2:b", "3:c"}));

  const auto asked = gateway->utteranceRequests.size();
  auto held = gateway->gate(QStringLiteral("getUtterances"));
  gateway->utterancePages.push_back(page({wireUtterance("u1", 1, "a, edited"), wireUtterance("u2", 2, "b")}, "r2"));
  gateway->utterancePages.push_back(page({wireUtterance("u3", 3, "c"), wireUtterance("u4", 4, "d")}));
  comeBack();
  // Just one request while the gate is closed: the second page needs the token "r2", which only
  // the first reply carries.
  ASSERT_EQ(gateway->utteranceRequests.size(), asked + 1) << "the transcript was not read again";
  EXPECT_EQ(gateway->utteranceRequests.back().second, std::nullopt);
  // The new read runs beside the published state instead of rebuilding the provider, which would
  // show the page as loading.
  EXPECT_FALSE(container.read(utteranceListProvider).isLoading());
  EXPECT_EQ(shown(), (QStringList{"1:a", "2:b", "3:c"})) << "the lines shown went before the new read landed";
  held->complete();
  for (int i = 0; i < 10; ++i) drainEvents();
  ASSERT_EQ(gateway->utteranceRequests.size(), asked + 2);
  EXPECT_EQ(gateway->utteranceRequests.back().second, std::optional<QString>(QStringLiteral("r2")));
  // Both pages replace the old lines together: the edited text of u1 and the new u4 appear without
  // leftovers or duplicates from the earlier read.
  EXPECT_EQ(shown(), (QStringList{"1:a, edited", "2:b", "3:c", "4:d"}));
  EXPECT_FALSE(container.read(utteranceListProvider.notifier()).hasMore());

  // The new node agent cannot answer: the lines stay, and that is said.
  notices.clear();
  // Only the transcript call fails; the meeting list still answers, so the selection stays and the
  // failure concerns the lines alone.
  gateway->failNext[QStringLiteral("getUtterances")] =
      std::make_exception_ptr(core::services::GrpcStatusError(grpc::Status(grpc::UNAVAILABLE, "gone")));
  comeBack();
  EXPECT_EQ(shown(), (QStringList{"1:a, edited", "2:b", "3:c", "4:d"}));
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
}

const core::state::StateProvider<bool> testSignedIn([](core::state::Ref&) { return true; });

// The meetings and the transcript belong to the session: signed out they leave, and nothing is read
// behind the sign-in prompt, also when the node agent comes back meanwhile; signed in again they are.
TEST(MeetingListAfterReturn, NothingIsReadWhileSignedOutAndTheSessionsListsLeaveWithIt) {
  auto gateway = std::make_shared<FakeMeetingGateway>();
  // Supplies the session's overrides, tied to the switch above. The gateway and connection
  // overrides join the same list because the container takes them all at construction.
  auto overrides = features::identity::testing::sessionFollowing(testSignedIn);
  overrides.push_back(meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)));
  overrides.push_back(
      core::connection::isConnectedProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testConnected); }));
  core::state::ProviderContainer container{std::move(overrides)};
  // Both lists stay observed for the whole test, as on an open page, so a read they start by
  // themselves would show in the gateway's counters.
  auto listening = container.listen(meetingListProvider, [](const auto&) {});
  auto lines = container.listen(utteranceListProvider, [](const auto&) {});
  gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("m1")}, QString()});
  (void)blockingWait(container.read(meetingListProvider.future()));
  container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m1"));
  gateway->utterancePages.push_back(page({wireUtterance("u1", 1, "a")}));
  ASSERT_EQ(texts(blockingWait(container.read(utteranceListProvider.future()))), QStringList{"1:a"});

  container.read(testSignedIn.notifier()).setState(false);
  for (int i = 0; i < 5; ++i) drainEvents();
  // Signed out, both builds finish with an empty list rather than failing or staying pending.
  EXPECT_TRUE(blockingWait(container.read(meetingListProvider.future())).isEmpty());
  EXPECT_TRUE(blockingWait(container.read(utteranceListProvider.future())).isEmpty());
  // Counted after the sign-out has settled, so that any later increase must come from the
  // reconnect or the explicit refresh below.
  const auto listed = gateway->meetingTokens.size();
  const auto read = gateway->utteranceRequests.size();
  container.read(testConnected.notifier()).setState(false);
  drainEvents();
  container.read(testConnected.notifier()).setState(true);
  for (int i = 0; i < 10; ++i) drainEvents();
  blockingWait(container.read(meetingListProvider.notifier()).refresh());
  EXPECT_EQ(gateway->meetingTokens.size(), listed) << "the list was read while signed out";
  EXPECT_EQ(gateway->utteranceRequests.size(), read) << "a transcript was read while signed out";

  gateway->meetingPages.push_back(MeetingListPage{std::nullopt, {wireMeeting("m1")}, QString()});
  gateway->utterancePages.push_back(page({wireUtterance("u1", 1, "a")}));
  container.read(testSignedIn.notifier()).setState(true);
  EXPECT_EQ(blockingWait(container.read(meetingListProvider.future())).size(), 1);
  // One request only: the reconnect that happened while signed out must not add a second read of
  // its own.
  EXPECT_EQ(gateway->meetingTokens.size(), listed + 1);
}

TEST_F(MeetingStateTest, AnUnreachableNodeAgentBlocksThePageAndOtherFailuresShowText) {
  gateway->failNext[QStringLiteral("listMeetings")] =
      std::make_exception_ptr(core::services::GrpcStatusError(grpc::Status(grpc::UNAVAILABLE, "connect failed")));
  const auto failed = container.read(meetingListProvider);
  (void)failed;
  // The build turns the raw gRPC error into the blocking exception, so listeners of the list see a
  // block and not a status code.
  EXPECT_THROW(blockingWait(container.read(meetingListProvider.future())), MeetingAccessBlockedException);
  const auto error = container.read(meetingListProvider).error()->exception;
  // The caller supplies the space id; the error itself knows nothing about it.
  const auto block = meetingAccessBlockFromError(error, QStringLiteral("space-1"));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->reason, core::access::AccessBlockReason::nodeAgentUnavailable);
  EXPECT_EQ(block->spaceId, QStringLiteral("space-1"));

  MeetingListPage refused;
  refused.error = voice::nodeError(vantrel::client::common::ERROR_CODE_INVALID_REQUEST);
  gateway->meetingPages.push_back(refused);
  // refresh() does not throw: the failure ends up in the provider's state and in the feedback,
  // with the same text in both places.
  blockingWait(meetings().refresh());
  const auto state = container.read(meetingListProvider);
  ASSERT_TRUE(state.hasError());
  // A refused request is not an access block, so the page can show its text instead of being
  // replaced as a whole.
  EXPECT_FALSE(meetingAccessBlockFromError(state.error()->exception));
  EXPECT_FALSE(meetingUserVisibleError(state.error()->exception).isEmpty());
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->message, meetingUserVisibleError(state.error()->exception));

  // Creating while the list failed gives a list of the new meeting alone.
  ASSERT_TRUE(blockingWait(meetings().createMeeting(QStringLiteral("x"), QString())));
  EXPECT_EQ(container.read(meetingListProvider).valueOrNone()->size(), 1);
}

TEST(MeetingErrorModel, TextsAndKeys) {
  // Takes the exception as its concrete type, since the error model tells failures apart by type
  // and a copy through a base class would lose it.
  const auto failure = [](auto e) { return std::make_exception_ptr(e); };
  struct Case {
    std::exception_ptr error;
    std::optional<QString> key;
    QString text;
  };
  // Known prefixes are stripped: "Bad state: broken" leaves "broken", while "Exception: " leaves
  // nothing and falls back to the general text, which keeps the result from being empty. Only the
  // three gRPC codes here have a key for the table.
  for (const auto& c : std::vector<Case>{
           {failure(core::services::StateError(QStringLiteral("加载失败了"))), std::nullopt, QStringLiteral("加载失败了")},
           {failure(std::runtime_error("Exception: ")), std::nullopt, QStringLiteral("操作失败，请稍后重试。")},
           {failure(std::runtime_error("Bad state: broken")), std::nullopt, QStringLiteral("broken")},
           {failure(core::services::GrpcStatusError(grpc::Status(grpc::DEADLINE_EXCEEDED, "slow"))),
            QStringLiteral("meeting.error.timeout"), QStringLiteral("请求超时，请稍后重试。")},
           {failure(core::services::GrpcStatusError(grpc::Status(grpc::UNAVAILABLE, "x"))),
            QStringLiteral("meeting.error.backend_unavailable"), QStringLiteral("无法连接本地处理服务，请稍后重试。")},
           {failure(core::services::GrpcStatusError(grpc::Status(grpc::UNAUTHENTICATED, "x"))),
            QStringLiteral("meeting.error.unauthenticated"), QStringLiteral("请先登录账号，然后重新加载当前页面。")},
       }) {
    EXPECT_EQ(meetingUserVisibleErrorKey(c.error), c.key) << c.text.toStdString();
    EXPECT_EQ(meetingUserVisibleError(c.error), c.text);
  }
  const auto signedOut = meetingAccessBlockFromError(
      failure(core::services::GrpcStatusError(grpc::Status(grpc::UNAUTHENTICATED, "x"))));
  ASSERT_TRUE(signedOut);
  // The block for a signed-out user carries no message, so code that shows a block must not count
  // on having one.
  EXPECT_TRUE(signedOut->message.isEmpty());
  // Without a table the fallback is used: {error} has an argument and becomes "E", {other} has
  // none and stays as written.
  EXPECT_EQ(meetingText(std::nullopt, QStringLiteral("k"), QStringLiteral("失败：{error} {other}"),
                        {{QStringLiteral("error"), QStringLiteral("E")}}),
            QStringLiteral("失败：E {other}"));
}

}  // namespace
}  // namespace features::meeting

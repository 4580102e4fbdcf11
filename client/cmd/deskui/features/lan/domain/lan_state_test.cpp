/*
 * Drives the LAN watches, the peer search, the audit listing, the relay switches and the merging
 * of peer pages against fakes, with no node agent and no real waiting. A test listens to a
 * provider and drains the event loop so that its stream opens, then feeds events, errors or an end
 * into the newest fake stream, moves the fake clock, and reads the provider's state or the
 * gateway's call counts. The order matters: streams.last() means the stream opened latest, so a
 * step that reopens a watch changes where later events go. A fake answer left unset stays pending
 * until complete() or failNext(), which is how a test places a late answer after a newer event.
 */
#include "features/lan/domain/compute_providers.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/domain/peer_directory_paging.h"
#include "features/lan/testing/fake_lan_gateways.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace features::lan_sharing {
namespace {

using namespace std::chrono_literals;
using core::state::AsyncValue;
using testing::testPeer;

// Gives a test its own clock, gateways and provider container. Members are destroyed in reverse
// order, so the container, declared last, goes before the gateways and the clock that its
// providers use; keep it last when adding a member.
class LanStateTest : public ::testing::Test {
 protected:
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  testing::FakeLanNodesGateway nodes;
  testing::FakeLanComputeGateway compute;
  testing::FakeP2PMonitorGateway monitor;
  // Held by pointer so that a test can destroy the container halfway through and then let late
  // answers arrive.
  std::unique_ptr<core::state::ProviderContainer> container = std::make_unique<core::state::ProviderContainer>(
      std::vector<core::state::Override>{lanNodesServiceProvider.overrideWithValue(testing::shared<LanNodesGateway>(nodes)),
                                         lanComputeServiceProvider.overrideWithValue(testing::shared<LanComputeGateway>(compute)),
                                         p2pMonitorServiceProvider.overrideWithValue(testing::shared<P2PMonitorGateway>(monitor))});

  // Falls back to an empty list when the provider holds no value, so an empty result here does not
  // tell "no peers" from "nothing read yet"; check hasValue() where that matters.
  QList<LanPeerInfo> peers() { return container->read(lanPeersProvider).valueOrNone().value_or(QList<LanPeerInfo>()); }
  LanPeersNotifier& peerNotifier() { return container->read(lanPeersProvider.notifier()); }
  // The node agent back after an outage or a restart, as the connector publishes it.
  void nodeAgentBack() {
    // Counting up gives a value that differs from the last one, so two calls in one test are two
    // returns and the watches see a change both times.
    auto& returns = container->read(core::connection::nodeAgentReturnsProvider.notifier());
    returns.setState(returns.state() + 1);
    // The reaction of the watches has to run before the caller counts openings.
    core::async::drainEvents();
  }
};

TEST_F(LanStateTest, PeerWatchFollowsEventsAndKeepsThemOverOlderListings) {
  // The subscription must stay in scope for the whole test: it is what keeps the provider watched.
  auto sub = container->listen(lanPeersProvider, [](const auto&) {});
  core::async::drainEvents();
  ASSERT_EQ(nodes.streams.opens, 1);
  EXPECT_TRUE(container->read(lanPeersProvider).hasValue()) << "the first state is data, not loading";
  nodes.streams.last().add({LanPeerEventType::snapshot, {testPeer("a"), testPeer("b")}});
  // The offline event names b alone; a stays, and b keeps its entry, now marked offline, so the
  // size checked below is still two.
  nodes.streams.last().add({LanPeerEventType::offline, {testPeer("b")}});
  ASSERT_EQ(peers().size(), 2);
  EXPECT_FALSE(peers()[1].online);

  // A broken stream lists once; the listing is dropped when the stream it stood in for speaks first.
  nodes.streams.last().addError(std::make_exception_ptr(std::runtime_error("broken")));
  // One break sets off two things: a fallback listing, counted here, and a timer for the reopen,
  // checked next.
  EXPECT_EQ(nodes.listCalls, 1);
  EXPECT_TRUE(peerNotifier().reconnectPending());
  // Without the guard on the generation this listing would replace a and b by a single peer.
  nodes.listing.complete({testPeer("from-listing")});
  EXPECT_EQ(peers().size(), 2) << "the stream of this generation already delivered";

  // The refresh opens a new stream and starts a listing that has no answer ready, so the state
  // stays loading until one is given.
  auto refreshing = peerNotifier().refresh();
  EXPECT_TRUE(container->read(lanPeersProvider).isLoading());
  nodes.streams.last().add({LanPeerEventType::snapshot, {testPeer("c")}});
  // The stream spoke first with c, so "late" is dropped, yet the refresh still completes; a
  // refresh that waited for its listing to be applied would hang in the next line.
  nodes.listing.complete({testPeer("late")});
  core::async::blockingWait(refreshing);
  ASSERT_EQ(peers().size(), 1);
  EXPECT_EQ(peers()[0].peerId, "c");
  EXPECT_FALSE(container->read(lanPeersProvider).isLoading());
}

// Follows one row of reopens through its waits. The error asks for 5 s and the end of the same
// stream for 10 s, the reopened stream's end for 20 s.
TEST_F(LanStateTest, PeerWatchReconnectSchedule) {
  auto sub = container->listen(lanPeersProvider, [](const auto&) {});
  core::async::drainEvents();
  // Listings now answer at once with no peers, so the fallbacks after a break do not stay pending
  // and the test is about the timing alone.
  nodes.listing.ready = QList<LanPeerInfo>{};
  // An error and then the end: two schedules, the second replaces the first with twice the wait.
  nodes.streams.last().addError(std::make_exception_ptr(std::runtime_error("x")));
  nodes.streams.last().close();
  EXPECT_EQ(peerNotifier().reconnectDelay(), 10s);
  // Stopping 1 ms short proves two things: the wait is the full 10 s, and the 5 s timer set by the
  // error is gone, as it would have fired by now.
  clock.advance(9999ms);
  EXPECT_EQ(nodes.streams.opens, 1);
  clock.advance(1ms);
  EXPECT_EQ(nodes.streams.opens, 2) << "reopened after 10 s";
  // The reopening ran, but the row goes on until the stream stays open a clean stretch.
  nodes.streams.last().close();
  EXPECT_EQ(peerNotifier().reconnectDelay(), 20s);

  // A timer that fires while a refresh runs does nothing.
  nodes.listing.ready.reset();
  auto refreshing = peerNotifier().refresh();
  // Taken after the refresh began, so it already counts the stream the refresh opened; a further
  // one could come from the timer alone.
  const int opens = nodes.streams.opens;
  clock.advance(20s);
  EXPECT_EQ(nodes.streams.opens, opens);
  nodes.listing.complete({});
  core::async::blockingWait(refreshing);
}

// An opening that fails counts in opens and in the row. The first fails in the build and waits 5
// s, the second fails at 5 s and waits 10 s, and the third, 15 s after the start, gets through and
// delivers.
TEST_F(LanStateTest, PeerWatchStartedWithoutChannelTriesAgain) {
  nodes.streams.failOpens = 2;
  nodes.listing.ready = QList<LanPeerInfo>{};
  auto sub = container->listen(lanPeersProvider, [](const auto&) {});
  core::async::drainEvents();
  EXPECT_EQ(nodes.streams.opens, 1);
  EXPECT_TRUE(peerNotifier().reconnectPending()) << "no channel yet is not the end of the watch";
  clock.advance(5s);
  EXPECT_EQ(nodes.streams.opens, 2);
  clock.advance(10s);
  EXPECT_EQ(nodes.streams.opens, 3);
  nodes.streams.last().add({LanPeerEventType::snapshot, {testPeer("up")}});
  EXPECT_EQ(peers().size(), 1);
}

// Leaves a listing pending and a reopen timer running, destroys the container, and then lets the
// listing, a stream event and the timer arrive. The notifier is gone by then, so its callbacks
// must have been cut off; the test passes by reaching its end with no second opening.
TEST_F(LanStateTest, PeerWatchDisposalDropsLateResults) {
  {
    auto sub = container->listen(lanPeersProvider, [](const auto&) {});
    core::async::drainEvents();
    // The end of the stream is what starts both the fallback listing and the timer that outlive
    // the container below.
    nodes.streams.last().close();
  }
  container.reset();
  nodes.listing.complete({testPeer("late")});
  nodes.streams.last().add({LanPeerEventType::snapshot, {testPeer("late")}});
  clock.advance(60s);
  EXPECT_EQ(nodes.streams.opens, 1);
}

// Checks which request a text turns into, then how results and message change over a find, an
// empty answer and a failure.
TEST_F(LanStateTest, PeerSearchChoosesAddressOrNodeId) {
  auto& search = container->read(peerSearchProvider.notifier());
  // The chosen mode is network so that the local requests for node ids are seen to come from the
  // text and not from the setting.
  search.setMode(PeerSearchMode::network);
  nodes.search.ready = PeerSearchResult{{testPeer("x")}, false};
  const struct {
    const char* text;
    bool address;
  } cases[] = {{"192.168.1.10:7000", true}, {"192.168.1.10", true}, {"999.1.1.1", true}, {"node-abc", false}, {"192.168.1", false}};
  for (const auto& c : cases) {
    auto t = search.search(QString::fromLatin1(c.text));
    core::async::blockingWait(t);
    const auto& sent = nodes.searches.back();
    EXPECT_EQ(sent.mode, c.address ? PeerSearchMode::network : PeerSearchMode::local) << c.text;
    EXPECT_EQ(sent.address.isEmpty(), !c.address) << c.text;
  }
  // An answer without peers is not a failure of the call, but it is told through the same
  // errorMsg, with the fixed text kPeerNotFound.
  nodes.search.ready = PeerSearchResult{};
  auto none = search.search("nobody");
  core::async::blockingWait(none);
  EXPECT_EQ(container->read(peerSearchProvider).errorMsg, QString::fromLatin1(kPeerNotFound));
  nodes.search.ready = PeerSearchResult{{testPeer("y")}, true};
  auto found = search.search("y");
  core::async::blockingWait(found);
  EXPECT_FALSE(container->read(peerSearchProvider).errorMsg.has_value()) << "a later find drops the earlier message";
  nodes.search.ready.reset();
  nodes.search.fail = true;
  auto failed = search.search("z");
  core::async::blockingWait(failed);
  const auto state = container->read(peerSearchProvider);
  ASSERT_TRUE(state.results.has_value());
  // y comes from the search before; the failed one for z adds its message beside those results
  // instead of clearing them.
  EXPECT_EQ(state.results->first().peerId, "y") << "a failure keeps the previous results";
  EXPECT_TRUE(state.errorMsg.has_value());
  search.clear();
  EXPECT_EQ(container->read(peerSearchProvider).query, "z");
  // z was sent in local mode because it is no address, yet the state still says network: the mode
  // used for one search is not written back over the user's choice.
  EXPECT_EQ(container->read(peerSearchProvider).mode, PeerSearchMode::network);
  EXPECT_FALSE(container->read(peerSearchProvider).results.has_value());
}

// Covers the compute watch's two sources, statuses carried by events and statuses read on request,
// and then its reopen schedule.
TEST_F(LanStateTest, ComputeWatchFirstStatusReadsAndReconnects) {
  auto sub = container->listen(computeStatusProvider, [](const auto&) {});
  core::async::drainEvents();
  ComputeStatus on;
  on.enabled = true;
  compute.streams.last().add({on});
  core::async::drainEvents();
  EXPECT_TRUE(container->read(computeStatusProvider).requireValue().enabled);
  // A status-less event has the status read again; an older read never overwrites a newer status.
  compute.streams.last().add({std::nullopt});
  ComputeStatus newer = on;
  newer.remoteNodes.append(ComputeNodeInfo{});
  compute.streams.last().add({newer});
  // The pending read now answers with an empty status. It was asked before the newer event, so it
  // is dropped and the one remote node stays.
  compute.status.complete(ComputeStatus{});
  EXPECT_EQ(container->read(computeStatusProvider).requireValue().remoteNodes.size(), 1);
  // Error then end: 5 s replaced by 10 s.
  compute.streams.last().addError(std::make_exception_ptr(std::runtime_error("x")));
  compute.streams.last().close();
  clock.advance(9999ms);
  EXPECT_EQ(compute.streams.opens, 1);
  clock.advance(1ms);
  EXPECT_EQ(compute.streams.opens, 2);
  // This second stream ends without having sent a status, so the enabled status from the first
  // stream gives way to the empty one.
  compute.streams.last().close();
  core::async::drainEvents();
  EXPECT_FALSE(container->read(computeStatusProvider).requireValue().enabled) << "a failed attempt yields the empty status";
}

// A watch that cannot open still yields a value, the empty status, so a screen is not left loading
// while the retry waits its 5 s. The failed opening counts, hence two openings after the retry.
TEST_F(LanStateTest, ComputeWatchWithoutChannelIsEmptyAndRetried) {
  compute.streams.failOpens = 1;
  auto sub = container->listen(computeStatusProvider, [](const auto&) {});
  core::async::drainEvents();
  EXPECT_FALSE(container->read(computeStatusProvider).requireValue().enabled);
  clock.advance(5s);
  EXPECT_EQ(compute.streams.opens, 2);
}

// Walks the whole schedule of 5, 10, 20, 40 and then 60 s, and then shows what ends a row: a
// stream that stayed open for a minute, not one that delivered a snapshot.
TEST_F(LanStateTest, P2PWatchDelaysGrowAndASnapshotDoesNotResetThem) {
  auto sub = container->listen(p2pStatusProvider, [](const auto&) {});
  core::async::drainEvents();
  EXPECT_TRUE(container->read(p2pStatusProvider).isLoading());
  // Unlike the peer watch, this one is loading until something arrives; an end with nothing
  // received replaces loading by the default snapshot.
  monitor.streams.last().close();
  core::async::drainEvents();
  EXPECT_TRUE(container->read(p2pStatusProvider).requireValue().panelHidden()) << "the default snapshot";
  for (auto wait : {5s, 10s, 20s}) {
    clock.advance(wait - 1ms);
    // Read 1 ms before the wait is over. An opening that came too early would be counted here
    // already, and the last millisecond would then add none and fail the check.
    const int before = monitor.streams.opens;
    clock.advance(1ms);
    EXPECT_EQ(monitor.streams.opens, before + 1) << wait.count();
    monitor.streams.last().close();
  }
  // The third pass of the loop closed its stream with a 40 s wait pending; this opens the stream
  // that the snapshot goes to.
  clock.advance(40s);
  // A snapshot of the reopened stream is shown, but one event is no clean stretch.
  P2PStatus running;
  running.isRunning = true;
  monitor.streams.last().add(running);
  EXPECT_TRUE(container->read(p2pStatusProvider).requireValue().isRunning);
  monitor.streams.last().close();
  // Doubling 40 would give 80, so the cap of 60 s applies; had the snapshot started a new row,
  // this would be 5 s.
  EXPECT_EQ(container->read(p2pStatusProvider.notifier()).reconnectDelay(), 60s);
  // Runs the capped wait out and opens the stream; the minute after it is the clean stretch.
  clock.advance(60s);
  // Open a clean minute: the next break starts a new row.
  clock.advance(60s);
  // The next opening is set to fail before the close, so that the reopen 5 s later meets a node
  // agent that cannot be reached.
  monitor.streams.failOpens = 1;
  monitor.streams.last().close();
  EXPECT_EQ(container->read(p2pStatusProvider.notifier()).reconnectDelay(), 5s);
  clock.advance(5s);
  EXPECT_TRUE(container->read(p2pStatusProvider.notifier()).reconnectPending()) << "a failed start is retried too";
}

// Each LAN watch against a node agent that sends one event and then ends every stream: the
// reopens slow down to their cap, the row ends after ten with a notice, what was shown stays, and
// the watch goes on every 60 s beside it while the page shows; the retry and the node agent back
// (also while a wait runs) reopen at once in a new row.
TEST_F(LanStateTest, EveryLanWatchEndsARowOfReopensWithANotice) {
  struct Watch {
    const char* name;
    // Returns the subscription so that the loop can hold it while it works on this watch and close
    // it afterwards.
    std::function<core::state::ProviderSubscription()> listen;
    std::function<int()> opens;
    // One event before the end shows that a delivery alone does not start a new row.
    std::function<void()> eventThenEnd;
    std::function<bool()> stopped;
  };
  nodes.listing.ready = QList<LanPeerInfo>{};
  compute.status.ready = ComputeStatus{};
  const Watch watches[] = {
      {"peers", [this] { return container->listen(lanPeersProvider, [](const auto&) {}); },
       [this] { return nodes.streams.opens; },
       [this] {
         nodes.streams.last().add({LanPeerEventType::snapshot, {testPeer("a")}});
         nodes.streams.last().close();
       },
       [this] { return peerNotifier().hasStopped(); }},
      {"compute", [this] { return container->listen(computeStatusProvider, [](const auto&) {}); },
       [this] { return compute.streams.opens; },
       [this] {
         ComputeStatus on;
         on.enabled = true;
         compute.streams.last().add({on});
         compute.streams.last().close();
       },
       [this] { return container->read(computeStatusProvider.notifier()).hasStopped(); }},
      {"p2p", [this] { return container->listen(p2pStatusProvider, [](const auto&) {}); },
       [this] { return monitor.streams.opens; },
       [this] {
         P2PStatus running;
         running.isRunning = true;
         monitor.streams.last().add(running);
         monitor.streams.last().close();
       },
       [this] { return container->read(p2pStatusProvider.notifier()).hasStopped(); }},
  };
  for (const auto& w : watches) {
    auto sub = w.listen();
    core::async::drainEvents();
    // Counted from here, after the first opening, so the numbers below are reopens.
    const int first = w.opens();
    QList<qint64> waits;
    // The bound stops the test from running for ever when a watch does not end its row; the checks
    // after the loop then fail instead.
    for (int i = 0; i < 100 && !w.stopped(); ++i) {
      w.eventThenEnd();
      core::async::drainEvents();
      // The time left until the next timer, so advancing by it lands exactly on the reopen.
      const auto due = clock.nextDue();
      if (!due) break;
      waits << due->count() / 1000;
      clock.advance(*due);
      core::async::drainEvents();
    }
    // The last wait is the first past the row.
    EXPECT_EQ(waits, (QList<qint64>{5, 10, 20, 40, 60, 60, 60, 60, 60, 60, 60})) << w.name;
    // Ten reopens belong to the row. The end of the tenth stream sets stopped() in the middle of a
    // pass, and that pass still records and runs one more 60 s wait, which makes eleven.
    EXPECT_EQ(w.opens() - first, 11) << w.name;
    EXPECT_TRUE(w.stopped()) << w.name;
    if (QByteArray(w.name) == "peers") {
      // The fallback listing answers with no peers, but each stream had sent its snapshot before
      // it ended, so that listing is dropped and the peer stays.
      EXPECT_EQ(peers().size(), 1) << "the peers shown stay";
    }
    const auto notice = container->read(core::feedback::appFeedbackProvider);
    ASSERT_TRUE(notice.has_value()) << w.name;
    EXPECT_EQ(notice->severity, core::feedback::AppFeedbackSeverity::error) << w.name;
    // The call opened past the row stays open: nothing more is asked.
    clock.advance(10min);
    EXPECT_EQ(w.opens() - first, 11) << w.name;
    // The notice's retry follows again.
    ASSERT_TRUE(notice->hasAction()) << w.name;
    (*notice->onAction)();
    core::async::drainEvents();
    EXPECT_EQ(w.opens() - first, 12) << w.name;
    EXPECT_FALSE(w.stopped()) << w.name;
    w.eventThenEnd();
    core::async::drainEvents();
    EXPECT_EQ(*clock.nextDue(), 5s) << w.name << ": a new row";
    clock.advance(5s);
    core::async::drainEvents();
    // The node agent back cuts a running wait short: the watch reopens at once, in a new row.
    w.eventThenEnd();
    core::async::drainEvents();
    // Second break of the row that the retry began: 5 s was used up above, so 10 s is running when
    // the node agent returns.
    EXPECT_EQ(*clock.nextDue(), 10s) << w.name;
    const int waiting = w.opens();
    nodeAgentBack();
    // Reopened without the clock having moved, so it was the return and not the 10 s timer.
    EXPECT_EQ(w.opens(), waiting + 1) << w.name;
    w.eventThenEnd();
    core::async::drainEvents();
    EXPECT_EQ(*clock.nextDue(), 5s) << w.name << ": a new row";
    // And after the end of a row, with no retry pressed.
    for (int i = 0; i < 100 && !w.stopped(); ++i) {
      // Waits first and breaks the stream afterwards, the reverse of the loop above, because a 5 s
      // wait is already running here. The loop therefore leaves as soon as the row ends, with the
      // wait past the row still pending, and the return below has to cut that one short.
      const auto due = clock.nextDue();
      if (!due) break;
      clock.advance(*due);
      core::async::drainEvents();
      w.eventThenEnd();
      core::async::drainEvents();
    }
    ASSERT_TRUE(w.stopped()) << w.name;
    const int ended = w.opens();
    nodeAgentBack();
    EXPECT_EQ(w.opens(), ended + 1) << w.name;
    EXPECT_FALSE(w.stopped()) << w.name;
    sub.close();
    // The clock is shared by the three watches, so timers left over from this one must run out
    // before the next watch reads nextDue().
    clock.advance(10min);
    core::async::drainEvents();
  }
  // Read again from the node agent that came back, which lists none.
  EXPECT_TRUE(peers().isEmpty());
  // The status last sent by an event is still shown, although a status read would have answered
  // with the empty one set at the top.
  EXPECT_TRUE(container->read(computeStatusProvider).requireValue().enabled);
}

// The LAN page left for another (its widgets hidden behind it, as a shell branch keeps them): the
// watch's row ends quietly, told nowhere (not on the page shown instead) and nothing is tried behind
// it; the LAN page shown again opens the watch at once, and an end told while it showed leaves with
// it.
class PeersPage final : public core::state::ConsumerWidget {
 protected:
  // The value is not used: watching it is what ties the provider to this widget, and so to whether
  // the page is shown.
  void updateView() override { (void)watch(lanPeersProvider); }
};

// Ends a row twice, first with the LAN page hidden and then with it shown, and compares what the
// user is told.
TEST_F(LanStateTest, AWatchOfAPageNotShownEndsQuietlyAndItsNoticeShowsOnlyThere) {
  nodes.listing.ready = QList<LanPeerInfo>{};
  QStackedWidget pages;
  // Lets widgets inside the stack find the fixture's container. The stack is local to the test and
  // is destroyed before that container.
  core::state::attachScope(pages, *container);
  auto* lan = new PeersPage;
  auto* other = new QWidget;
  // The stack takes ownership of both pages, and the first one added becomes the current one, so
  // the LAN page is showing at the start.
  pages.addWidget(lan);
  pages.addWidget(other);
  // The watch depends on real visibility, so the stack has to be shown before its current page
  // counts as seen.
  pages.show();
  core::async::drainEvents();
  ASSERT_EQ(nodes.streams.opens, 1);
  const auto notice = [&] { return container->read(core::feedback::appFeedbackProvider); };
  // Closes stream after stream, running the wait between them, until the row has ended. It returns
  // nothing because ASSERT_TRUE can be used in void functions alone.
  const auto endTheRow = [&] {
    for (int i = 0; i < 30 && !peerNotifier().hasStopped(); ++i) {
      nodes.streams.last().close();
      core::async::drainEvents();
      // Checked before the clock is moved: behind a hidden page no timer remains once the row has
      // ended, and nextDue() would then be empty when it is dereferenced.
      if (peerNotifier().hasStopped()) break;
      clock.advance(*clock.nextDue());
      core::async::drainEvents();
    }
    ASSERT_TRUE(peerNotifier().hasStopped());
  };

  pages.setCurrentWidget(other);
  core::async::drainEvents();
  endTheRow();
  EXPECT_FALSE(notice().has_value()) << "told on the page shown instead";
  const int ended = nodes.streams.opens;
  // Far longer than the 60 s cap, so a watch still trying would have opened several times.
  clock.advance(10min);
  core::async::drainEvents();
  EXPECT_EQ(nodes.streams.opens, ended) << "nothing tried behind a hidden page";

  pages.setCurrentWidget(lan);
  core::async::drainEvents();
  // The clock has not moved since the page came back, so showing it is what opened the stream.
  EXPECT_EQ(nodes.streams.opens, ended + 1);
  EXPECT_FALSE(peerNotifier().hasStopped());

  endTheRow();
  ASSERT_TRUE(notice().has_value());
  pages.setCurrentWidget(other);
  core::async::drainEvents();
  EXPECT_FALSE(notice().has_value()) << "the notice left with its page";
}

// A node agent that answers every further page with the same records: they are not appended
// again, and the listing ends with the pager's text instead of offering the same page for ever.
TEST_F(LanStateTest, AuditPagesThatDoNotMovePastTheCursorAddNothing) {
  // In the first page, {b, a}, a stands last, so a further page holding a repeats the record that
  // page ended on.
  LanComputeReceiptAuditRecord a;
  a.executionId = "e1";
  a.completedAtUnixMs = 2000;
  LanComputeReceiptAuditRecord b = a;
  b.executionId = "e2";
  b.completedAtUnixMs = 1000;
  struct Case {
    const char* name;
    LanComputeReceiptAuditPage further;
  } const cases[] = {{"the same page", {"space-a", {a}, true}},
                     {"the same page, said to be the last", {"space-a", {a}, false}},
                     {"an empty page that says more follows", {"space-a", {}, true}}};
  for (const auto& c : cases) {
    compute.pages.ready = LanComputeReceiptAuditPage{"space-a", {b, a}, true};
    auto sub = container->listen(lanComputeAuditProvider, [](const auto&) {});
    auto& notifier = container->read(lanComputeAuditProvider.notifier());
    // Every case starts from the first page again; the container is shared, and the case before
    // left a listing that had ended.
    core::async::blockingWait(notifier.refresh());
    compute.pages.ready = c.further;
    core::async::blockingWait(notifier.loadMore());
    const auto state = container->read(lanComputeAuditProvider).requireValue();
    EXPECT_EQ(state.records.size(), 2) << c.name;
    EXPECT_FALSE(state.hasMore) << c.name;
    // The second case says itself that nothing follows, yet the message is still set: a repeated
    // record shows that the listing did not move on.
    EXPECT_FALSE(state.loadMoreError.isEmpty()) << c.name;
    // With the listing ended, another loadMore() must send no request, so the count stays the
    // same.
    const auto asked = compute.pageRequests.size();
    core::async::blockingWait(notifier.loadMore());
    EXPECT_EQ(compute.pageRequests.size(), asked) << c.name;
  }
  // An empty last page ends the listing plainly.
  compute.pages.ready = LanComputeReceiptAuditPage{"space-a", {b, a}, true};
  auto& notifier = container->read(lanComputeAuditProvider.notifier());
  core::async::blockingWait(notifier.refresh());
  // Differs from the third case in the flag alone: an empty page with more to follow is an error,
  // an empty last page is the normal end.
  compute.pages.ready = LanComputeReceiptAuditPage{"space-a", {}, false};
  core::async::blockingWait(notifier.loadMore());
  EXPECT_TRUE(container->read(lanComputeAuditProvider).requireValue().loadMoreError.isEmpty());
}

// Status-less events ask for a read each, but one read runs at a time and at most one more follows.
TEST_F(LanStateTest, StatusLessComputeEventsCoalesceTheirReads) {
  // Traces the reads by their count: one for 200 events, a second when the first is answered, none
  // after that until a new event asks.
  auto sub = container->listen(computeStatusProvider, [](const auto&) {});
  core::async::drainEvents();
  compute.streams.last().add({ComputeStatus{}});
  core::async::drainEvents();
  for (int i = 0; i < 200; ++i) compute.streams.last().add({std::nullopt});
  // Still one, as the status sent before came with its event and needed no read.
  EXPECT_EQ(compute.statusReads, 1);
  ComputeStatus first;
  first.enabled = true;
  compute.status.complete(first);
  EXPECT_EQ(compute.statusReads, 2) << "one more for the events that came meanwhile";
  // The first answer is shown although another read is already under way.
  EXPECT_TRUE(container->read(computeStatusProvider).requireValue().enabled);
  compute.status.complete(ComputeStatus{});
  core::async::drainEvents();
  EXPECT_EQ(compute.statusReads, 2);
  compute.streams.last().add({std::nullopt});
  EXPECT_EQ(compute.statusReads, 3);
  // Fails the third read. If a failure left the read marked as running, the next event would wait
  // for ever and the fourth read would not come.
  compute.status.failNext();
  core::async::drainEvents();
  compute.streams.last().add({std::nullopt});
  EXPECT_EQ(compute.statusReads, 4) << "a failed read frees the slot";
}

// Checks how a further page is asked for, that loads do not overlap, that a failure keeps the
// records, and that a refresh wins over a page still loading.
TEST_F(LanStateTest, AuditPagesByKeysetAndKeepsRecordsOnFailure) {
  LanComputeReceiptAuditRecord a;
  a.executionId = "e1";
  a.completedAtUnixMs = 2000;
  compute.pages.ready = LanComputeReceiptAuditPage{"space-a", {a}, true};
  auto sub = container->listen(lanComputeAuditProvider, [](const auto&) {});
  core::async::drainEvents();
  ASSERT_TRUE(container->read(lanComputeAuditProvider).hasValue());
  EXPECT_EQ(compute.pageRequests[0].pageSize, 50);
  // The first request names no space; the answer does, and the further request below carries that
  // space along with the time and id of record e1.
  EXPECT_TRUE(compute.pageRequests[0].spaceId.isEmpty());
  compute.pages.ready.reset();
  auto& notifier = container->read(lanComputeAuditProvider.notifier());
  auto more = notifier.loadMore();
  EXPECT_TRUE(container->read(lanComputeAuditProvider).requireValue().isLoadingMore);
  auto again = notifier.loadMore();
  // The second call finishes by itself while the first is still unanswered, so this wait does not
  // block.
  core::async::blockingWait(again);
  ASSERT_EQ(compute.pageRequests.size(), 2U) << "no second load while one runs";
  EXPECT_EQ(compute.pageRequests[1].spaceId, "space-a");
  EXPECT_EQ(compute.pageRequests[1].beforeCompletedAtUnixMs, 2000);
  EXPECT_EQ(compute.pageRequests[1].beforeExecutionId, "e1");
  compute.pages.failNext();
  core::async::blockingWait(more);
  const auto state = container->read(lanComputeAuditProvider).requireValue();
  EXPECT_EQ(state.records.size(), 1);
  EXPECT_FALSE(state.loadMoreError.isEmpty());
  EXPECT_FALSE(state.isLoadingMore);

  // A further page still loading when a refresh starts is dropped.
  auto late = notifier.loadMore();
  auto refresh = notifier.refresh();
  // Answers the further page asked before the refresh. Were it applied, its two records would show
  // up beside or instead of those of space-b.
  compute.pages.complete({"space-a", {a, a}, false});
  compute.pages.complete({"space-b", {}, false});
  core::async::blockingWait(late);
  core::async::blockingWait(refresh);
  const auto fresh = container->read(lanComputeAuditProvider).requireValue();
  EXPECT_EQ(fresh.spaceId, "space-b");
  EXPECT_TRUE(fresh.records.isEmpty());
}

// The relays as the node agent keeps them; a switch waits while held, and fails when refused.
struct HeldRelays final : P2PEndpointGateway {
  // Answers the list as it stands at the time of the read, so a change made directly to endpoints
  // reaches the provider with its next read.
  QCoro::Task<QList<P2PEndpoint>> listEndpoints() override { co_return std::as_const(endpoints); }
  QCoro::Task<P2PEndpoint> upsertEndpoint(P2PEndpoint endpoint) override { co_return endpoint; }
  QCoro::Task<void> deleteEndpoint(QString) override { co_return; }
  QCoro::Task<void> setEndpointEnabled(QString id, bool enabled) override {
    // Noted before any waiting or refusal, so switches holds what was sent and in which order,
    // whether or not it took effect.
    switches << id + (enabled ? "+" : "-");
    // One hold is used up per switch, in order; with none left a switch goes through without
    // waiting. The local pointer keeps the completer alive while the coroutine is suspended.
    if (!holds.isEmpty()) {
      auto gate = holds.takeFirst();
      co_await gate->wait();
    }
    // Looked at after the wait, so a test can decide the outcome of a switch while it is held. A
    // refused switch leaves the list as it was.
    if (refuse) throw std::runtime_error("refused");
    for (auto& e : endpoints) {
      if (e.id == id) e.enabled = enabled;
    }
  }
  static P2PEndpoint relay(const char* id, bool on) {
    P2PEndpoint e;
    e.id = QString::fromLatin1(id);
    e.type = P2PEndpointType::relay;
    e.enabled = on;
    return e;
  }
  QList<P2PEndpoint> endpoints{relay("r1", false), relay("r2", false), relay("r3", true)};
  QStringList switches;
  QList<std::shared_ptr<core::async::Completer<void>>> holds;
  bool refuse = false;
};

// Hands over an edit by id rather than a finished list, so it can be applied to whichever list is
// current when its turn comes. The id and the flag are captured by value because that may be after
// this function has returned.
QCoro::Task<core::state::RecordChange<QList<P2PEndpoint>>> switchRelay(core::state::ProviderContainer& c, QString id, bool on) {
  return c.read(p2pRelayEndpointsProvider.notifier()).change([id, on](QList<P2PEndpoint>& list) {
    for (auto& e : list) {
      if (e.id == id) e.enabled = on;
    }
  });
}

// A relay switched while another's switch is on its way goes next with only its own switch,
// whatever the list read after the first brought from elsewhere; and one behind a refused switch
// is sent on the list read back.
TEST(RelaySwitches, ASwitchWaitingBehindAnotherSendsOnlyItsRelayWhateverTheListMoved) {
  // The changes from elsewhere touch r3 or add r0, not the two relays being switched. The new r0
  // at the top moves r2 from index 1 to index 2, so an edit that went by position would hit the
  // wrong relay.
  const struct {
    const char* name;
    std::function<void(QList<P2PEndpoint>&)> elsewhere;
    bool firstRefused;
  } cases[] = {
      {"a relay new at the top", [](QList<P2PEndpoint>& l) { l.prepend(HeldRelays::relay("r0", true)); }, false},
      {"another switched elsewhere", [](QList<P2PEndpoint>& l) { l[2].enabled = false; }, false},
      {"one removed elsewhere", [](QList<P2PEndpoint>& l) { l.removeAt(2); }, false},
      {"the first refused, another switched elsewhere", [](QList<P2PEndpoint>& l) { l[2].enabled = false; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldRelays relays;
    core::state::ProviderContainer container({p2pEndpointServiceProvider.overrideWithValue(testing::shared<P2PEndpointGateway>(relays))});
    auto sub = container.listen(p2pRelayEndpointsProvider, [](const auto&) {});
    core::async::drainEvents();
    ASSERT_EQ(container.read(p2pRelayEndpointsProvider).valueOrNone().value_or(QList<P2PEndpoint>{}).size(), 3);
    const auto first = std::make_shared<core::async::Completer<void>>();
    const auto second = std::make_shared<core::async::Completer<void>>();
    // The first hold stops r1 on its way, the second stops r2 once it is sent.
    relays.holds = {first, second};
    auto one = switchRelay(container, QStringLiteral("r1"), true);
    auto two = switchRelay(container, QStringLiteral("r2"), true);
    // Done while r1 is held, so the list read after that switch already contains the change.
    c.elsewhere(relays.endpoints);
    relays.refuse = c.firstRefused;
    first->complete();
    core::async::drainEvents();
    // By now r1 has been decided and r2 is waiting on its own hold; clearing the flag lets r2
    // succeed in the case where r1 was refused.
    relays.refuse = false;
    second->complete();
    core::async::drainEvents();
    EXPECT_EQ(core::async::blockingWait(one).saved(), !c.firstRefused);
    EXPECT_TRUE(core::async::blockingWait(two).saved());
    // Exactly two switches: a third entry, such as one for r3, would mean that a change made
    // elsewhere was being undone from an outdated list.
    EXPECT_EQ(relays.switches, (QStringList{"r1+", "r2+"}));
    EXPECT_EQ(container.read(p2pRelayEndpointsProvider).valueOrNone(), std::optional(relays.endpoints));
  }
}

// Checks the merging of loaded pages, then the list of page tokens, then the sizes used for the
// layout.
TEST(PeerDirectoryPagingTest, MergeKeepsFirstPlacesAndRefusesRepeatedTokens) {
  const auto item = [](const QString& id, const QString& name) {
    LanPeerListItem i;
    i.peer = testPeer(id, name);
    return i;
  };
  // The third page is the first one again, as a node agent that ignores the token it handed out.
  const QList<AsyncValue<LanPeerQueryResult>> pages{
      AsyncValue<LanPeerQueryResult>::data({{item("a", "A"), item("b", "B")}, "p2", 3}),
      AsyncValue<LanPeerQueryResult>::data({{item("b", "B2"), item("c", "C")}, "p3", 3}),
      AsyncValue<LanPeerQueryResult>::data({{item("a", "A"), item("b", "B")}, "p2", 4})};
  const auto merged = mergePeerPages(pages);
  ASSERT_EQ(merged.items.size(), 3);
  EXPECT_EQ(merged.items[1].peer.displayName, "B2")
      << "a peer seen again keeps its place and takes the newer data, but not that of a refused page";
  EXPECT_TRUE(merged.nextPageToken.isEmpty()) << "a token that names a loaded page does not advance";
  ASSERT_TRUE(merged.loadMoreError.has_value()) << "and the directory says it could not be read to its end";
  EXPECT_NE(merged.loadMoreError->as<core::paging::PagingFailure>(), nullptr);
  // The refused third page claims four; its total is dropped along with its items.
  EXPECT_EQ(merged.total, 3);

  const QList<AsyncValue<LanPeerQueryResult>> failedLater{
      AsyncValue<LanPeerQueryResult>::data({{item("a", "A")}, "p2", 2}),
      AsyncValue<LanPeerQueryResult>::error(std::make_exception_ptr(std::runtime_error("x")))};
  const auto partial = mergePeerPages(failedLater);
  EXPECT_TRUE(partial.loadMoreError.has_value());
  EXPECT_EQ(partial.nextPageToken, "p2") << "the failed page can be asked again";
  // A failure after the first page is reported as loadMoreError, so the peers already read stay
  // usable; error is left for the directory as a whole.
  EXPECT_FALSE(partial.error.has_value());

  PeerPagination pagination;
  EXPECT_TRUE(pagination.adoptScope(PeerPagination::scopeKey("s", LanPeerView::all, " q ")));
  EXPECT_TRUE(pagination.append("p2"));
  EXPECT_FALSE(pagination.append("p2")) << "the same token loads once";
  EXPECT_FALSE(pagination.adoptScope(PeerPagination::scopeKey("s", LanPeerView::all, "q"))) << "the filter counts trimmed";
  // The view is part of the scope too: the filter is the same q, but changing from all to compute
  // starts the paging over, which leaves one token.
  EXPECT_TRUE(pagination.adoptScope(PeerPagination::scopeKey("s", LanPeerView::compute, "q")));
  EXPECT_EQ(pagination.tokens().size(), 1);

  EXPECT_EQ(lanPeerHeaderMaxHeight(250), 120);
  EXPECT_EQ(lanPeerHeaderMaxHeight(700), 520);
  // With no height known there is no limit, rather than a limit of zero.
  EXPECT_FALSE(lanPeerHeaderMaxHeight(std::nullopt).has_value());
  // The metric does not simply grow with the room: 240 at 300, about 226.67 at 700 and 192 at
  // 1000. Zero room still gives 190, so a layout not yet measured gets a usable width.
  EXPECT_DOUBLE_EQ(capabilityMetricWidth(1000), 192);
  EXPECT_NEAR(capabilityMetricWidth(700), 226.67, 0.01);
  EXPECT_DOUBLE_EQ(capabilityMetricWidth(300), 240);
  EXPECT_DOUBLE_EQ(capabilityMetricWidth(0), 190);
}

}  // namespace
}  // namespace features::lan_sharing

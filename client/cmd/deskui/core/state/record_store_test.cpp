#include "core/state/record_store.h"

#include "core/state/record_list.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/held_saves.h"
#include "core/async/wait.h"
#include "core/state/state.h"

#include <gtest/gtest.h>

#include <QList>
#include <QMap>

#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

namespace core::state {
namespace {

struct Search {
  QString engine = QStringLiteral("duckduckgo");
  int results = 5;
  bool on = false;
  bool operator==(const Search&) const = default;
};

// A node agent whose every read and write waits until the test answers it.
struct HeldNode {
  std::vector<std::shared_ptr<async::Completer<Search>>> reads;
  std::vector<Search> asked;
  std::vector<std::shared_ptr<async::Completer<Search>>> writes;

  void answerRead(std::size_t i, Search s) { reads.at(i)->complete(std::move(s)); }
  void failRead(std::size_t i) { reads.at(i)->completeError(std::make_exception_ptr(std::runtime_error("unreadable"))); }
  // The node agent stores what it was asked, unless told otherwise.
  void answerWrite(std::size_t i) { writes.at(i)->complete(asked.at(i)); }
  void answerWrite(std::size_t i, Search kept) { writes.at(i)->complete(std::move(kept)); }
  void failWrite(std::size_t i) { writes.at(i)->completeError(std::make_exception_ptr(std::runtime_error("refused"))); }
};

const Provider<HeldNode*> nodeProvider([](Ref&) -> HeldNode* { return nullptr; });

QCoro::Task<Search> heldRead(HeldNode* node) {
  node->reads.push_back(std::make_shared<async::Completer<Search>>());
  auto answer = node->reads.back();
  co_return co_await answer->wait();
}

QCoro::Task<Search> heldWrite(HeldNode* node, Search s) {
  node->asked.push_back(s);
  node->writes.push_back(std::make_shared<async::Completer<Search>>());
  auto answer = node->writes.back();
  co_return co_await answer->wait();
}

class SearchStore final : public RecordStore<Search> {
 protected:
  QCoro::Task<Search> readRecord() override { return heldRead(ref().read(nodeProvider)); }
  QCoro::Task<Search> writeRecord(Search s) override { return heldWrite(ref().read(nodeProvider), std::move(s)); }
};

const NotifierProvider<SearchStore> searchStore({.name = "searchStore"});

const Search kBing{QStringLiteral("bing"), 9, false};

struct Fixture {
  HeldNode node;
  std::unique_ptr<ProviderContainer> container =
      std::make_unique<ProviderContainer>(std::vector<Override>{nodeProvider.overrideWithValue(&node)});
  SearchStore& store() { return container->read(searchStore.notifier()); }
  RecordState<Search> state() { return container->read(searchStore); }
  QCoro::Task<RecordChange<Search>> turnOn() {
    return store().change([](Search& s) { s.on = true; });
  }
};

// Changes on their way are a save the window's close waits for, and one the node agent did not
// keep is told as not kept.
TEST(RecordStore, ChangesOnTheirWayAreAHeldSave) {
  Fixture f;
  auto load = f.store().read();
  f.node.answerRead(0, kBing);
  std::vector<bool> ended;
  const auto tell = [&ended](bool failed) { ended.push_back(failed); };
  auto first = async::whenSavesEnd(tell);
  auto press = f.turnOn();
  EXPECT_EQ(async::heldSaveCount(), 1);
  async::drainEvents();
  EXPECT_TRUE(ended.empty());
  f.node.answerWrite(0);
  EXPECT_TRUE(async::blockingWait(press).saved());
  async::drainEvents();
  EXPECT_EQ(async::heldSaveCount(), 0);
  EXPECT_EQ(ended, std::vector<bool>{false});

  auto second = async::whenSavesEnd(tell);
  auto refused = f.store().change([](Search& s) { s.results = 7; });
  f.node.failWrite(1);
  EXPECT_FALSE(async::blockingWait(refused).saved());
  async::drainEvents();
  EXPECT_EQ(async::heldSaveCount(), 0);
  EXPECT_EQ(ended, (std::vector<bool>{false, true}));

  // A change kept behind one refused: the run held one not kept, and a close waiting for it stays.
  auto third = async::whenSavesEnd(tell);
  auto lost = f.store().change([](Search& s) { s.results = 8; });
  auto kept = f.store().change([](Search& s) { s.engine = QStringLiteral("brave"); });
  f.node.failWrite(2);
  f.node.answerWrite(3);
  EXPECT_TRUE(async::blockingWait(kept).saved());
  async::drainEvents();
  EXPECT_EQ(async::heldSaveCount(), 0);
  EXPECT_EQ(ended, (std::vector<bool>{false, true, true}));
}

TEST(RecordStore, AChangeMadeBeforeARecordWasReadIsBuiltOnWhatTheReadBringsOrRefused) {
  struct Case {
    const char* name;
    bool earlierReadFailed;  // a press after a failed read
    bool readAnswers;
  };
  const Case cases[] = {
      {"before the read, which answers", false, true},
      {"before the read, which fails", false, false},
      {"after a failed read, the next answers", true, true},
      {"after a failed read, the next fails too", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    auto load = f.store().read();
    if (c.earlierReadFailed) {
      f.node.failRead(0);
      ASSERT_TRUE(f.state().readError);
    }
    auto press = f.turnOn();
    ASSERT_EQ(f.node.reads.size(), c.earlierReadFailed ? 2U : 1U);  // the press waits for a read, never a default
    EXPECT_TRUE(f.node.asked.empty());
    EXPECT_TRUE(f.state().writing);
    EXPECT_FALSE(f.state().shown());
    if (c.readAnswers) {
      f.node.answerRead(f.node.reads.size() - 1, kBing);
      ASSERT_EQ(f.node.asked.size(), 1U);
      EXPECT_EQ(f.node.asked[0], (Search{QStringLiteral("bing"), 9, true}));
      EXPECT_EQ(f.state().shown(), f.node.asked[0]);
      f.node.answerWrite(0);
      const auto outcome = async::blockingWait(press);
      EXPECT_TRUE(outcome.saved());
      EXPECT_TRUE(outcome.newest);
      EXPECT_EQ(f.state().stored, f.node.asked[0]);
    } else {
      f.node.failRead(f.node.reads.size() - 1);
      const auto outcome = async::blockingWait(press);
      EXPECT_EQ(outcome.refusal, RecordRefusal::notRead);
      EXPECT_TRUE(outcome.error);
      EXPECT_TRUE(f.node.asked.empty());
      EXPECT_EQ(f.state().refusal, RecordRefusal::notRead);
      EXPECT_FALSE(f.state().writing);
    }
  }
}

TEST(RecordStore, ChangesMadeWhileAWriteRunsGoTogetherInTheNextWrite) {
  Fixture f;
  auto load = f.store().read();
  f.node.answerRead(0, Search{QStringLiteral("bing"), 9, true});
  auto first = f.store().change([](Search& s) { s.on = false; });
  // Two more quick changes while the first is unanswered: each builds on the one before.
  auto second = f.store().change([](Search& s) { s.results = 3; });
  auto third = f.store().change([](Search& s) { s.on = true; });
  ASSERT_EQ(f.node.asked.size(), 1U);
  EXPECT_EQ(f.node.asked[0], (Search{QStringLiteral("bing"), 9, false}));
  EXPECT_EQ(f.state().shown(), (Search{QStringLiteral("bing"), 3, true}));

  f.node.answerWrite(0);
  ASSERT_TRUE(first.isReady());
  const auto one = async::blockingWait(first);
  EXPECT_TRUE(one.saved());
  EXPECT_FALSE(one.newest);  // later changes speak for it
  ASSERT_EQ(f.node.asked.size(), 2U);
  EXPECT_EQ(f.node.asked[1], (Search{QStringLiteral("bing"), 3, true}));
  EXPECT_FALSE(second.isReady());
  f.node.answerWrite(1);
  EXPECT_FALSE(async::blockingWait(second).newest);
  const auto last = async::blockingWait(third);
  EXPECT_TRUE(last.saved());
  EXPECT_TRUE(last.newest);
  EXPECT_EQ(last.asked, f.node.asked[1]);
  EXPECT_FALSE(f.state().writing);
  EXPECT_EQ(f.state().shown(), f.node.asked[1]);
  // The next change builds on the answer.
  auto fourth = f.store().change([](Search& s) { s.engine = QStringLiteral("brave"); });
  ASSERT_EQ(f.node.asked.size(), 3U);
  EXPECT_EQ(f.node.asked[2], (Search{QStringLiteral("brave"), 3, true}));
}

TEST(RecordStore, AReadNeverLandsOverANewerWrite) {
  enum class Start { beforeTheWrite, whileItRuns, afterItsAnswer };
  struct Case {
    const char* name;
    Start start;
    bool applied;
  };
  const Case cases[] = {
      {"a refresh started before the write answers after it", Start::beforeTheWrite, false},
      {"a refresh started while it runs answers after it", Start::whileItRuns, false},
      {"a refresh started after its answer", Start::afterItsAnswer, true},
  };
  const Search old{QStringLiteral("bing"), 9, false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    auto load = f.store().read();
    f.node.answerRead(0, old);
    std::optional<QCoro::Task<void>> refresh;
    if (c.start == Start::beforeTheWrite) refresh.emplace(f.store().read());
    auto on = f.turnOn();
    if (c.start == Start::whileItRuns) refresh.emplace(f.store().read());
    f.node.answerWrite(0);
    if (c.start == Start::afterItsAnswer) refresh.emplace(f.store().read());
    // The refresh brings what the node agent held when it read, or what it holds now.
    f.node.answerRead(1, c.applied ? Search{QStringLiteral("tavily"), 8, true} : old);
    const Search expected = c.applied ? Search{QStringLiteral("tavily"), 8, true} : f.node.asked[0];
    EXPECT_EQ(f.state().shown(), expected);
    EXPECT_FALSE(f.state().reading);
  }
  {
    SCOPED_TRACE("two refreshes answer out of order; a list's older read is offered late");
    Fixture f;
    auto older = f.store().read();
    auto newer = f.store().read();
    const auto listTicket = nextRecordTicket();
    f.node.answerRead(1, kBing);
    f.node.answerRead(0, old);
    f.store().offer(listTicket, old);
    EXPECT_EQ(f.state().stored, kBing);
    f.store().offer(nextRecordTicket(), old);
    EXPECT_EQ(f.state().stored, old);
  }
}

TEST(RecordStore, AFailedWriteShowsTheStoredRecordAgainAndTheChangeBehindItIsSentOnIt) {
  Fixture f;
  auto load = f.store().read();
  f.node.answerRead(0, kBing);
  auto first = f.turnOn();
  auto second = f.store().change([](Search& s) { s.results = 20; });
  f.node.failWrite(0);
  // The change that waited is sent, built on the stored record: not on the one refused.
  ASSERT_EQ(f.node.asked.size(), 2U);
  EXPECT_EQ(f.node.asked[1], (Search{QStringLiteral("bing"), 20, false}));
  const auto refused = async::blockingWait(first);
  EXPECT_EQ(refused.refusal, RecordRefusal::failed);
  EXPECT_EQ(refused.asked, (Search{QStringLiteral("bing"), 9, true}));
  EXPECT_EQ(refused.stored, kBing);
  EXPECT_EQ(refused.basis, kBing);
  EXPECT_TRUE(refused.error);
  EXPECT_TRUE(refused.newest);  // its caller says it, though a change came after it
  EXPECT_FALSE(second.isReady());
  EXPECT_EQ(f.state().shown(), f.node.asked[1]);
  EXPECT_EQ(f.state().refusal, RecordRefusal::failed);
  EXPECT_EQ(f.state().notKept, (Search{QStringLiteral("bing"), 9, true}));
  ASSERT_TRUE(f.state().writeError);

  f.node.answerWrite(1);
  const auto sent = async::blockingWait(second);
  EXPECT_TRUE(sent.saved());
  EXPECT_TRUE(sent.newest);
  EXPECT_EQ(f.state().shown(), f.node.asked[1]);
  // The next change builds on the stored record and clears the word.
  auto third = f.store().change([](Search& s) { s.engine = QStringLiteral("brave"); });
  ASSERT_EQ(f.node.asked.size(), 3U);
  EXPECT_EQ(f.node.asked[2], (Search{QStringLiteral("brave"), 20, false}));
  EXPECT_FALSE(f.state().refusal);
}

TEST(RecordStore, AChangeBehindAFailedWriteThatFailsTooSaysSoItself) {
  Fixture f;
  auto load = f.store().read();
  f.node.answerRead(0, kBing);
  auto first = f.turnOn();
  auto second = f.store().change([](Search& s) { s.results = 20; });
  auto third = f.store().change([](Search& s) { s.engine = QStringLiteral("brave"); });
  f.node.failWrite(0);
  ASSERT_EQ(f.node.asked.size(), 2U);
  EXPECT_EQ(f.node.asked[1], (Search{QStringLiteral("brave"), 20, false}));
  f.node.failWrite(1);
  EXPECT_TRUE(async::blockingWait(first).newest);
  const auto two = async::blockingWait(second);
  const auto three = async::blockingWait(third);
  EXPECT_EQ(two.refusal, RecordRefusal::failed);
  EXPECT_FALSE(two.newest);  // the third speaks for the write that carried both
  EXPECT_EQ(three.refusal, RecordRefusal::failed);
  EXPECT_TRUE(three.newest);
  EXPECT_EQ(three.asked, f.node.asked[1]);
  EXPECT_EQ(f.state().shown(), kBing);
  EXPECT_FALSE(f.state().writing);
}

TEST(RecordStore, AnAnswerOtherThanAskedIsShownAndTheChangesWaitingGoOnIt) {
  Fixture f;
  auto load = f.store().read();
  f.node.answerRead(0, kBing);
  auto first = f.store().change([](Search& s) { s.results = 50; });
  auto second = f.turnOn();
  f.node.answerWrite(0, Search{QStringLiteral("bing"), 20, false});  // the node agent keeps at most 20
  const auto one = async::blockingWait(first);
  EXPECT_EQ(one.refusal, RecordRefusal::keptOther);
  EXPECT_EQ(one.stored, (Search{QStringLiteral("bing"), 20, false}));
  ASSERT_EQ(f.node.asked.size(), 2U);
  EXPECT_EQ(f.node.asked[1], (Search{QStringLiteral("bing"), 20, true}));
  f.node.answerWrite(1);
  EXPECT_TRUE(async::blockingWait(second).saved());
  EXPECT_EQ(f.state().shown(), (Search{QStringLiteral("bing"), 20, true}));
}

TEST(RecordStore, AStoreThatGoesDuringAWriteEndsItsChangesAsGone) {
  Fixture f;
  auto load = f.store().read();
  f.node.answerRead(0, kBing);
  auto first = f.turnOn();
  auto second = f.store().change([](Search& s) { s.results = 3; });
  f.container.reset();
  f.node.answerWrite(0);
  for (auto* task : {&first, &second}) {
    EXPECT_EQ(async::blockingWait(*task).refusal, RecordRefusal::gone);
  }
  EXPECT_EQ(f.node.asked.size(), 1U);
}

// A list others change too: a write sends the switch of each item the user set, on the list as
// last answered.
struct Shelf {
  QString id;
  bool on = false;
  QString label;
  bool operator==(const Shelf&) const = default;
};
using Shelves = QList<Shelf>;

void PrintTo(const Shelf& s, std::ostream* out) {
  *out << s.id.toStdString() << (s.on ? " on " : " off ") << s.label.toStdString();
}

struct ShelfNode {
  Shelves truth;
  std::vector<Shelves> sent;  // each write's switches
  std::vector<std::shared_ptr<async::Completer<Shelves>>> writes;
  std::vector<std::shared_ptr<async::Completer<Shelves>>> reads;
};

const Provider<ShelfNode*> shelfNodeProvider([](Ref&) -> ShelfNode* { return nullptr; });

QCoro::Task<Shelves> shelfRead(ShelfNode* node) {
  node->reads.push_back(std::make_shared<async::Completer<Shelves>>());
  auto answer = node->reads.back();
  co_return co_await answer->wait();
}

QCoro::Task<Shelves> shelfWrite(ShelfNode* node, Shelves switches) {
  node->sent.push_back(std::move(switches));
  node->writes.push_back(std::make_shared<async::Completer<Shelves>>());
  auto answer = node->writes.back();
  co_return co_await answer->wait();
}

const auto shelfId = [](const Shelf& s) { return s.id; };
const auto sameSwitch = [](const Shelf& a, const Shelf& b) { return a.on == b.on; };

class ShelfStore final : public RecordStore<Shelves> {
 protected:
  QCoro::Task<Shelves> readRecord() override { return shelfRead(ref().read(shelfNodeProvider)); }
  QCoro::Task<Shelves> writeRecord(Shelves asked) override {
    return shelfWrite(ref().read(shelfNodeProvider), changedItems(*record().stored, asked, shelfId, sameSwitch));
  }
  [[nodiscard]] bool holdsChanges(const Shelves& basis, const Shelves& asked, const Shelves& answer) const override {
    return refusedItems(basis, asked, answer, shelfId, sameSwitch).isEmpty();
  }
};

const NotifierProvider<ShelfStore> shelfStore({.name = "shelfStore"});

// Whatever the node agent's answers bring between two presses (an item new at the top, one
// gone, a label or another item's switch changed elsewhere, a refusal), every write names only
// the items whose switch the user set since the last answer, as that answer holds them.
TEST(RecordStore, EveryWriteNamesOnlyWhatTheUserSetOnTheNewestAnswer) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ShelfNode node;
    for (int i = 0; i < 6; ++i) node.truth.append({QStringLiteral("s%1").arg(i), i % 2 == 0, QStringLiteral("l")});
    ProviderContainer container({shelfNodeProvider.overrideWithValue(&node)});
    auto sub = container.listen(shelfStore, [](const RecordState<Shelves>&) {});
    auto& store = container.read(shelfStore.notifier());
    auto load = store.read();
    node.reads.at(0)->complete(node.truth);
    Shelves answered = node.truth;  // what the store last had from the node agent
    QMap<QString, bool> pending;    // what the user set that no write carried yet
    std::vector<QCoro::Task<RecordChange<Shelves>>> presses;
    int fresh = 0;
    const auto expectSent = [&] {
      Shelves expected;
      for (const auto& item : answered) {
        if (pending.contains(item.id) && pending.value(item.id) != item.on) expected.append({item.id, pending.value(item.id), item.label});
      }
      ASSERT_FALSE(node.sent.empty());
      EXPECT_EQ(node.sent.back(), expected);
      pending.clear();
    };
    for (int step = 0; step < 30; ++step) {
      const bool inFlight = !node.writes.empty() && !node.writes.back()->isCompleted();
      if (!inFlight || pick(3) != 0) {
        const auto shown = *container.read(shelfStore).shown();
        if (shown.isEmpty()) continue;
        const Shelf target = shown.at(pick(static_cast<int>(shown.size())));
        const auto before = node.sent.size();
        pending.insert(target.id, !target.on);
        presses.push_back(store.change([id = target.id, on = !target.on](Shelves& list) {
          for (auto& s : list) {
            if (s.id == id) s.on = on;
          }
        }));
        if (node.sent.size() > before) expectSent();
        continue;
      }
      // Answer the write on its way: taken, refused, or kept otherwise, with a change from elsewhere.
      const auto& switches = node.sent.back();
      const int how = pick(4);
      if (how != 0) {
        for (const auto& s : switches) {
          if (how == 3 && &s == &switches.front()) continue;  // one switch not kept
          for (auto& t : node.truth) {
            if (t.id == s.id) t.on = s.on;
          }
        }
      }
      switch (pick(4)) {
        case 0: node.truth.prepend({QStringLiteral("new%1").arg(++fresh), pick(2) == 0, QStringLiteral("l")}); break;
        case 1: if (node.truth.size() > 2) node.truth.removeAt(pick(static_cast<int>(node.truth.size()))); break;
        case 2: node.truth[pick(static_cast<int>(node.truth.size()))].label = QStringLiteral("elsewhere%1").arg(step); break;
        default: { auto& t = node.truth[pick(static_cast<int>(node.truth.size()))]; t.on = !t.on; }
      }
      const auto before = node.sent.size();
      if (how == 0) {
        node.writes.back()->completeError(std::make_exception_ptr(std::runtime_error("refused")));
      } else {
        answered = node.truth;
        node.writes.back()->complete(node.truth);
      }
      if (node.sent.size() > before) expectSent();
      if (::testing::Test::HasFailure()) return;
    }
    while (!node.writes.empty() && !node.writes.back()->isCompleted()) {
      answered = node.truth;
      const auto before = node.sent.size();
      node.writes.back()->complete(node.truth);
      if (node.sent.size() > before) expectSent();
    }
    EXPECT_EQ(container.read(shelfStore).stored, answered);
    EXPECT_GE(node.sent.size(), 5U);  // the run wrote, and the answers moved the list under it
    EXPECT_FALSE(container.read(shelfStore).writing);
  }
}

class ReadingStore final : public RecordStore<Search> {
 protected:
  QCoro::Task<Search> readRecord() override { return heldRead(ref().read(nodeProvider)); }
  QCoro::Task<Search> writeRecord(Search s) override { return heldWrite(ref().read(nodeProvider), std::move(s)); }
  [[nodiscard]] bool readsWhenBuilt() const override { return true; }
  [[nodiscard]] bool readsAfterWrites() const override { return true; }
};

const NotifierProvider<ReadingStore> readingStore({.name = "readingStore"});

TEST(RecordStore, AStoreMayReadWhenFirstWatchedAndAgainAfterItsWrites) {
  HeldNode node;
  ProviderContainer container({nodeProvider.overrideWithValue(&node)});
  auto sub = container.listen(readingStore, [](const RecordState<Search>&) {});
  EXPECT_TRUE(node.reads.empty());  // not inside the build
  async::drainEvents();
  ASSERT_EQ(node.reads.size(), 1U);
  node.answerRead(0, kBing);
  for (const bool fails : {false, true}) {
    auto change = container.read(readingStore.notifier()).change([](Search& s) { s.on = !s.on; });
    const auto before = node.reads.size();
    fails ? node.failWrite(node.writes.size() - 1) : node.answerWrite(node.writes.size() - 1);
    EXPECT_EQ(node.reads.size(), before + 1);
    node.answerRead(node.reads.size() - 1, kBing);
    EXPECT_EQ(container.read(readingStore).stored, kBing);
  }
}

// The session the test signs in and out of: each sign-in is a new generation.
const StateProvider<std::optional<SessionScope>> testSession(
    [](Ref&) { return std::optional<SessionScope>(SessionScope{1}); });

std::optional<SessionScope> followTestSession(Ref& ref) { return ref.watch(testSession); }

TEST(RecordStore, ARecordLeavesWithItsSessionAndWhatTheLastHadOnItsWayLandsNowhere) {
  HeldNode node;
  ProviderContainer container(
      {nodeProvider.overrideWithValue(&node), sessionScopeProvider.overrideWith(followTestSession)});
  auto sub = container.listen(searchStore, [](const RecordState<Search>&) {});
  auto& store = container.read(searchStore.notifier());
  auto load = store.read();
  node.answerRead(0, kBing);
  ASSERT_EQ(container.read(searchStore).stored, kBing);
  // A write on its way and a read started before the sign-out.
  auto press = store.change([](Search& s) { s.on = true; });
  auto late = container.read(searchStore.notifier()).read();
  ASSERT_EQ(node.writes.size(), 1U);

  container.read(testSession.notifier()).setState(std::nullopt);
  EXPECT_EQ(container.read(searchStore), RecordState<Search>{});
  node.answerWrite(0);
  node.answerRead(1, kBing);
  EXPECT_EQ(async::blockingWait(press).refusal, RecordRefusal::gone);
  EXPECT_EQ(container.read(searchStore), RecordState<Search>{});

  // Signed out: nothing is read, and a change is refused without a call.
  auto signedOut = container.read(searchStore.notifier()).change([](Search& s) { s.on = false; });
  const auto refused = async::blockingWait(signedOut);
  EXPECT_EQ(refused.refusal, RecordRefusal::notRead);
  EXPECT_TRUE(refused.error);
  EXPECT_EQ(node.reads.size(), 2U);
  EXPECT_EQ(node.writes.size(), 1U);

  // The next sign-in reads anew.
  container.read(testSession.notifier()).setState(SessionScope{2});
  auto again = container.read(searchStore.notifier()).read();
  ASSERT_EQ(node.reads.size(), 3U);
  node.answerRead(2, kBing);
  EXPECT_EQ(container.read(searchStore).stored, kBing);
}

// A record of the device (the display language): no session's.
class DeviceStore final : public RecordStore<Search> {
 protected:
  QCoro::Task<Search> readRecord() override { return heldRead(ref().read(nodeProvider)); }
  QCoro::Task<Search> writeRecord(Search s) override { return heldWrite(ref().read(nodeProvider), std::move(s)); }
  [[nodiscard]] bool sessionScoped() const override { return false; }
};

const NotifierProvider<DeviceStore> deviceStore({.name = "deviceStore"});

TEST(RecordStore, ARecordOfTheDeviceIsWrittenSignedOutAndStaysOverASignIn) {
  HeldNode node;
  ProviderContainer container(
      {nodeProvider.overrideWithValue(&node), sessionScopeProvider.overrideWith(followTestSession)});
  container.read(testSession.notifier()).setState(std::nullopt);
  auto sub = container.listen(deviceStore, [](const RecordState<Search>&) {});
  auto press = container.read(deviceStore.notifier()).change([](Search& s) { s.on = true; });
  ASSERT_EQ(node.reads.size(), 1U);
  node.answerRead(0, kBing);
  ASSERT_EQ(node.writes.size(), 1U);
  // A sign-in while the write is on its way: its answer still lands.
  container.read(testSession.notifier()).setState(SessionScope{3});
  node.answerWrite(0);
  EXPECT_TRUE(async::blockingWait(press).saved());
  EXPECT_TRUE(container.read(deviceStore).stored->on);
}

// The space a record belongs to, besides the session.
const StateProvider<QString> testSpace([](Ref&) { return QStringLiteral("space-a"); });

// Read again only after a failed write; a record of one space.
class SpaceStore final : public RecordStore<Search> {
 protected:
  QCoro::Task<Search> readRecord() override { return heldRead(ref().read(nodeProvider)); }
  QCoro::Task<Search> writeRecord(Search s) override { return heldWrite(ref().read(nodeProvider), std::move(s)); }
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  [[nodiscard]] std::optional<QString> recordScope() override {
    const QString space = ref().watch(testSpace);
    return space.isEmpty() ? std::nullopt : std::optional<QString>(space);
  }
};

const NotifierProvider<SpaceStore> spaceStore({.name = "spaceStore"});

TEST(RecordStore, AnotherScopeStartsAfreshAndAFailedWriteIsReadAgain) {
  HeldNode node;
  ProviderContainer container({nodeProvider.overrideWithValue(&node)});
  auto sub = container.listen(spaceStore, [](const RecordState<Search>&) {});
  auto& store = container.read(spaceStore.notifier());
  auto load = store.read();
  node.answerRead(0, kBing);
  // A write that fails is read again (it may have been taken) before its outcome; one that
  // answers is not.
  auto refused = store.change([](Search& s) { s.on = true; });
  node.failWrite(0);
  ASSERT_EQ(node.reads.size(), 2U);
  EXPECT_FALSE(refused.isReady());
  node.answerRead(1, kBing);
  EXPECT_EQ(async::blockingWait(refused).refusal, RecordRefusal::failed);
  auto kept = store.change([](Search& s) { s.results = 3; });
  node.answerWrite(1);
  EXPECT_TRUE(async::blockingWait(kept).saved());
  EXPECT_EQ(node.reads.size(), 2U);

  // A read of the last space answers after a switch of space: it lands nowhere.
  auto late = container.read(spaceStore.notifier()).read();
  container.read(testSpace.notifier()).setState(QStringLiteral("space-b"));
  EXPECT_EQ(container.read(spaceStore), RecordState<Search>{});
  node.answerRead(2, kBing);
  EXPECT_EQ(container.read(spaceStore), RecordState<Search>{});
  // No space: nothing is read and a change is refused.
  container.read(testSpace.notifier()).setState(QString());
  auto outside = container.read(spaceStore.notifier()).change([](Search& s) { s.on = false; });
  EXPECT_EQ(async::blockingWait(outside).refusal, RecordRefusal::notRead);
  EXPECT_EQ(node.reads.size(), 3U);
}

TEST(RecordStore, AFailedWriteThatTheReadBackHoldsWasTaken) {
  HeldNode node;
  ProviderContainer container({nodeProvider.overrideWithValue(&node)});
  auto sub = container.listen(spaceStore, [](const RecordState<Search>&) {});
  auto& store = container.read(spaceStore.notifier());
  auto load = store.read();
  node.answerRead(0, kBing);
  auto taken = store.change([](Search& s) { s.on = true; });
  node.failWrite(0);  // its answer lost past its deadline
  ASSERT_EQ(node.reads.size(), 2U);
  node.answerRead(1, node.asked[0]);
  const auto outcome = async::blockingWait(taken);
  EXPECT_TRUE(outcome.saved());
  EXPECT_EQ(outcome.stored, node.asked[0]);
  EXPECT_FALSE(container.read(spaceStore).refusal);
  EXPECT_FALSE(container.read(spaceStore).writeError);
}

}  // namespace
}  // namespace core::state

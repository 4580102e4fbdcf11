// The store of a language's dictionaries: a switch goes on the list as read, a list read that
// started before its answer never lands over it, and a refused switch shows the stored one again.

#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_list_store.h"

#include <gtest/gtest.h>

#include <QMap>
#include <memory>
#include <stdexcept>

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/state/record_list.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"

namespace features::plugin_manager::analysis {
namespace {

using core::state::RecordRefusal;

// The name is the same as the id, since the tests tell dictionaries apart by id alone.
DictionaryInfo listedDictionary(const char* id, bool enabled) {
  DictionaryInfo d;
  d.id = QString::fromLatin1(id);
  d.name = d.id;
  d.enabled = enabled;
  return d;
}

// The node agent's dictionaries; a call the test names waits until it lets it go.
class HeldDictionaries final : public DictionaryListGateway {
 public:
  // The tests count on this start: d1 is off and d2 is on.
  QList<DictionaryInfo> listed{listedDictionary("d1", false), listedDictionary("d2", true)};
  // The switch calls in the order they came in, such as "d1=on". A call is noted before it waits
  // or fails, so refused ones are listed too.
  QStringList switched;
  // Gates by call name, "list" or "switch". A gate stops one call only, as that call takes it out
  // of the map.
  QMap<QString, std::shared_ptr<core::async::Completer<void>>> held;
  // How many of the next calls of a name are to fail; each failure counts it down by one.
  QMap<QString, int> failing;
  // The dictionaries whose switch the node agent refuses.
  QStringList refusing;

  QCoro::Task<QList<DictionaryInfo>> listDictionaries(LanguageSpaceKey) override {
    // Copied before the wait, so a held read answers with the list as it was when the read began.
    // The test of late reads depends on this.
    const auto answer = listed;
    co_await enter(QStringLiteral("list"));
    co_return answer;
  }
  QCoro::Task<> updateDictionaryEnabled(QString, QString id, bool enabled) override {
    switched << id + (enabled ? QStringLiteral("=on") : QStringLiteral("=off"));
    co_await enter(QStringLiteral("switch"));
    if (refusing.contains(id)) throw std::runtime_error("refused");
    for (auto& d : listed) {
      if (d.id == id) d.enabled = enabled;
    }
  }

 private:
  // Waits at the gate first and fails afterwards, so a held call can still be refused on release.
  // A name without a gate gives a null pointer and passes straight through, and a name without a
  // failure count reads as 0.
  QCoro::Task<void> enter(QString call) {
    if (auto gate = held.take(call)) co_await gate->future();
    if (failing.value(call) > 0) {
      --failing[call];
      throw std::runtime_error("refused");
    }
  }
};

// The member order matters: the clock stands before its override, the node before the container
// that hands it out, and the container and key before the subscription that uses them. Destruction
// runs the other way round.
struct DictionaryScope {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  std::shared_ptr<HeldDictionaries> node = std::make_shared<HeldDictionaries>();
  core::state::ProviderContainer container{
      {dictionaryListGatewayProvider.overrideWithValue(std::shared_ptr<DictionaryListGateway>(node)),
       features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("team"))}};
  const LanguageSpaceKey key{QStringLiteral("zh"), QStringLiteral("team")};
  // Listens to the store for as long as the scope lives, so the store is in use throughout a test.
  core::state::ProviderSubscription watching =
      container.listen(dictionaryListStoreProvider(key), [](const core::state::RecordState<QList<DictionaryInfo>>&) {});

  // Must come before the call it is to stop. A second hold of the same name puts in a new gate.
  void hold(const char* call) { node->held[QString::fromLatin1(call)] = std::make_shared<core::async::Completer<void>>(); }
  // Running the event loop after the release lets the freed call, and what follows from it, finish
  // before the test looks at the result.
  void releaseHeld(std::shared_ptr<core::async::Completer<void>> gate) {
    gate->complete();
    core::async::drainEvents();
  }
  // The list as the dictionary view reads it, which the store is offered.
  void list() {
    // Without this the provider could answer with the list it already has, and no new read would
    // start.
    container.invalidate(dictionariesBySpaceProvider(key));
    (void)container.read(dictionariesBySpaceProvider(key).future());
    core::async::drainEvents();
  }
  // Starts the change without waiting for its outcome, so a test can line up several. The name is
  // captured by value because the edit may run after this method has returned.
  QCoro::Task<core::state::RecordChange<QList<DictionaryInfo>>> turn(const char* id, bool on) {
    const QString name = QString::fromLatin1(id);
    return container.read(dictionaryListStoreProvider(key).notifier()).change([name, on](QList<DictionaryInfo>& list) {
      for (auto& d : list) {
        if (d.id == name) d.enabled = on;
      }
    });
  }
  // Empty when the store shows no list or the list lacks the id, which keeps "not there" apart
  // from "off".
  std::optional<bool> shown(const char* id) {
    const auto state = container.read(dictionaryListStoreProvider(key));
    for (const auto& d : state.shown().value_or(QList<DictionaryInfo>{})) {
      if (d.id == QLatin1String(id)) return d.enabled;
    }
    return std::nullopt;
  }
};

TEST(DictionarySwitches, ASwitchGoesOnTheListAsReadAndAReadStartedBeforeItsAnswerNeverLandsOverIt) {
  DictionaryScope d;
  d.list();
  d.hold("switch");
  // Copied now, because the call removes the gate from the map and the test still needs it for the
  // release.
  const auto writeGate = d.node->held.value(QStringLiteral("switch"));
  auto on = d.turn("d1", true);
  core::async::drainEvents();
  EXPECT_EQ(d.shown("d1"), true) << "the switch shows what the user set while it is written";
  EXPECT_EQ(d.node->switched, QStringList{QStringLiteral("d1=on")}) << "only the switch that changed is sent";

  // A list read that starts before the answer and brings the switch as it was.
  d.hold("list");
  const auto readGate = d.node->held.value(QStringLiteral("list"));
  const auto before = d.node->listed;
  // This read copies the list with d1 still off and then stops at its gate. The gate is used up by
  // it, so the read that ends the write goes through.
  d.list();
  d.releaseHeld(writeGate);
  EXPECT_TRUE(core::async::blockingWait(on).saved());
  d.node->listed = before;
  // The late read now brings d1 as off, but it began before the write was answered, so the store
  // must keep showing on.
  d.releaseHeld(readGate);
  EXPECT_EQ(d.shown("d1"), true);
  EXPECT_EQ(d.shown("d2"), true);
}

TEST(DictionarySwitches, ARefusedSwitchShowsTheStoredOneAgainAndSaysWhatWasNotKept) {
  // In the first case the list is known and one switch call fails. In the second no list was read
  // and the store's own read fails, so the write never begins.
  const struct {
    const char* name;
    bool read;
    int failingSwitches;
    int failingLists;
    RecordRefusal refusal;
  } cases[] = {
      {"the write fails", true, 1, 0, RecordRefusal::failed},
      {"the list cannot be read to build it on", false, 0, 1, RecordRefusal::notRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DictionaryScope d;
    if (c.read) d.list();
    // Set after the first list read, which would otherwise use up the failure meant for the
    // change.
    d.node->failing[QStringLiteral("switch")] = c.failingSwitches;
    d.node->failing[QStringLiteral("list")] = c.failingLists;
    const auto change = core::async::blockingWait(d.turn("d1", true));
    core::async::drainEvents();
    EXPECT_EQ(change.refusal, c.refusal);
    EXPECT_TRUE(change.error);
    const auto state = d.container.read(dictionaryListStoreProvider(d.key));
    EXPECT_EQ(state.refusal, c.refusal);
    if (c.read) {
      EXPECT_EQ(d.shown("d1"), false) << "the stored switch shows again";
      // The list the user asked for is kept beside the stored one: d1 is on in it while the store
      // shows off.
      ASSERT_TRUE(state.notKept);
      EXPECT_TRUE(state.notKept->at(0).enabled);
    } else {
      EXPECT_TRUE(d.node->switched.isEmpty()) << "nothing is written on a list nobody read";
    }
  }
}

// Two switches in one write, the second refused after the first was taken: the list is read back
// (another dictionary switched elsewhere meanwhile), the outcome names only the one refused, and a
// switch that waited behind it goes alone on the list read back.
TEST(DictionarySwitches, APartlyRefusedWriteReadsBackAndTheSwitchBehindItGoesAlone) {
  DictionaryScope d;
  d.node->listed.append(listedDictionary("d3", false));
  d.node->listed.append(listedDictionary("d4", false));
  d.list();
  d.hold("switch");
  const auto firstGate = d.node->held.value(QStringLiteral("switch"));
  auto first = d.turn("d3", true);  // on its way alone
  auto taken = d.turn("d1", true);  // these two go together next
  auto refused = d.turn("d2", false);
  // The call for d3 has already taken the first gate, so this one stops the next switch call, the
  // one for d1.
  d.hold("switch");
  const auto secondGate = d.node->held.value(QStringLiteral("switch"));
  // The refusal comes after d1 was applied, which leaves the write half done: d1 on, d2 unchanged.
  d.node->refusing = {QStringLiteral("d2")};
  d.releaseHeld(firstGate);
  ASSERT_EQ(d.node->switched, (QStringList{"d3=on", "d1=on"}));
  // Asked while the write of d1 and d2 is still waiting, so it cannot join that write.
  auto behind = d.turn("d4", true);
  // Index 1 is d2. The new name must not count as a difference, since only the switches are
  // compared.
  d.node->listed[1].name = QStringLiteral("renamed elsewhere");
  d.releaseHeld(secondGate);
  EXPECT_TRUE(core::async::blockingWait(first).saved());
  const auto outcome = core::async::blockingWait(refused);
  EXPECT_EQ(outcome.refusal, RecordRefusal::failed);
  EXPECT_TRUE(outcome.newest);
  ASSERT_TRUE(outcome.basis && outcome.asked && outcome.stored);
  const auto notHeld = core::state::refusedItems(*outcome.basis, *outcome.asked, *outcome.stored,
                                                 [](const DictionaryInfo& x) { return x.id; },
                                                 [](const DictionaryInfo& a, const DictionaryInfo& b) { return a.enabled == b.enabled; });
  ASSERT_EQ(notHeld.size(), 1);
  EXPECT_EQ(notHeld[0].id, QStringLiteral("d2")) << "d1 was taken: the read back holds it";
  // d1 and d2 went in one write and d2 was asked later, so the outcome is told by d2's change and
  // not by this one.
  EXPECT_FALSE(core::async::blockingWait(taken).newest);
  EXPECT_TRUE(core::async::blockingWait(behind).saved());
  // d1 is not sent a second time: the list read back already holds it as on, so only d4 differs in
  // the last write.
  EXPECT_EQ(d.node->switched, (QStringList{"d3=on", "d1=on", "d2=off", "d4=on"}));
  EXPECT_EQ(d.shown("d1"), true);
  EXPECT_EQ(d.shown("d2"), true);
  EXPECT_EQ(d.shown("d4"), true);
}

// The view's operation says which switch was not kept and why, and says nothing of a switch a
// later one speaks for.
TEST(DictionarySwitches, TheOperationSaysWhatWasNotKept) {
  DictionaryScope d;
  d.list();
  d.node->failing[QStringLiteral("switch")] = 1;
  auto& operations = d.container.read(dictionaryOperationProvider.notifier());
  core::async::blockingWait(operations.switchDictionary(QStringLiteral("d2"), false, QStringLiteral("zh")));
  const auto told = d.container.read(dictionaryOperationProvider);
  ASSERT_TRUE(told.error);
  // Only the start is compared, as the cause of the failure follows it in the text.
  EXPECT_TRUE(told.error->startsWith(QStringLiteral("禁用词典失败"))) << told.error->toStdString();
  EXPECT_EQ(d.shown("d2"), true);
  // The single failure is used up, so the same request now goes through.
  core::async::blockingWait(operations.switchDictionary(QStringLiteral("d2"), false, QStringLiteral("zh")));
  EXPECT_EQ(d.container.read(dictionaryOperationProvider).message, QStringLiteral("词典已禁用"));
  EXPECT_EQ(d.shown("d2"), false);
}

}  // namespace
}  // namespace features::plugin_manager::analysis

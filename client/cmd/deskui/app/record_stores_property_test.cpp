// The stores of the node agent's records, each run the way users meet them: a node agent that
// holds every call until the run answers it (in any order), the user acting on what the store
// shows, another place changing what the node agent holds and moving its records (a new item at the
// top, one gone, the order changed, a newer revision). Whatever the order, every write the node
// agent receives changes only what the user set, to a value the user set; once every call is
// answered the node agent holds the user's last choices beside the other place's, and the store
// shows what the node agent holds.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/account/identity/domain/identity_failure.h"
#include "features/account/identity/domain/persona.h"
#include "features/account/identity/domain/persona_controller.h"
#include "features/account/identity/domain/profile_identity_gateway.h"
#include "features/agent/domain/capabilities/capability_gateways.h"
#include "features/agent/domain/capabilities/mcp_feature_gateway.h"
#include "features/agent/domain/capabilities/mcp_state.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/notification/testing/notification_test_support.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_list_store.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Random = std::mt19937;

// Draws a number from 0 to n - 1. For n of 0 or less it answers 0 without drawing, so callers that
// index a list must check that it is not empty.
int pick(Random& random, int n) { return n <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n)); }

// Every call waits here until the run answers it.
struct HeldCalls {
  std::vector<std::shared_ptr<core::async::Completer<void>>> gates;

  // The vector and the waiting coroutine share the gate, so it lives on after answerOne has taken
  // it out of the list, until the waiter has resumed.
  QCoro::Task<void> wait() {
    auto gate = std::make_shared<core::async::Completer<void>>();
    gates.push_back(gate);
    co_await gate->wait();
  }
  [[nodiscard]] bool any() const { return !gates.empty(); }
  // Needs at least one held call: with an empty list pick answers 0 and the iterator would be
  // end().
  void answerOne(Random& random) {
    const auto at = gates.begin() + pick(random, static_cast<int>(gates.size()));
    const auto gate = *at;
    // Taken out before it is completed: a waiter that resumes may at once make another call, and
    // its push_back could invalidate the iterator.
    gates.erase(at);
    gate->complete();
  }
};

// What one store is run with: its node agent, what the user set and what the other place set.
class StoreRun {
 public:
  virtual ~StoreRun() = default;
  // The first read of the record, answered.
  virtual void begin() = 0;
  // What the user can act on now.
  [[nodiscard]] virtual QStringList actionable() = 0;
  // The id is one that actionable() named just before. An act that calls the store records the
  // choice with userSet first, as the write may arrive during that call.
  virtual void userActs(const QString& id, Random& random) = 0;
  // Changes what the user has not acted on, and moves the records.
  virtual void elsewhere(Random& random) = 0;
  // A page reads the record again.
  virtual void refresh() = 0;
  // Once every call was answered and the record read again: what the node agent does not hold.
  [[nodiscard]] virtual QStringList endFaults() = 0;
  // Where the store shows other than what the node agent holds (none for a record the page
  // holds itself).
  [[nodiscard]] virtual QStringList shownFaults() { return {}; }
  // After each step: what the node agent received meanwhile, where it is read from a journal.
  virtual void afterStep() {}

  // Answers false when nothing waits, which ends the loops in runStore. A run whose calls wait
  // somewhere other than held overrides it.
  virtual bool answerOne(Random& random) {
    if (!held.any()) return false;
    held.answerOne(random);
    return true;
  }

  HeldCalls held;
  // Writes that changed what the user did not set, or set it otherwise.
  QStringList faults;
  // The writes the node agent received.
  int writes = 0;
  // The users' changes on their way; kept until they end.
  std::vector<QCoro::Task<void>> pending;
  // Counted up for each new id or value made in the run, so that none repeats.
  int fresh = 0;

 protected:
  // What the user set an item to, as each act leaves it.
  void userSet(const QString& id, const std::optional<int>& value) {
    // intent keeps the last choice while history keeps them all: a tick and then an untick leave
    // intent at none and history at {1, none}.
    intent.insert(id, value);
    history[id].push_back(value);
  }
  // What a write received does to one item: only what the user set, to a value the user set (a
  // change made while an earlier one was on its way goes in the next write).
  void received(const QString& what, const QString& id, const std::optional<int>& before, const std::optional<int>& after) {
    // An item the write leaves as it was is not judged, so a list written whole may carry items
    // the user did not touch.
    if (before == after) return;
    // value() answers a copy, which the reference keeps alive; an id the user has not set gives an
    // empty list, so that a change to it is a fault.
    const auto& set = history.value(id);
    if (std::find(set.begin(), set.end(), after) == set.end()) {
      faults << QStringLiteral("%1 sets %2 to %3, the user set %4")
                    .arg(what, id, after ? QString::number(*after) : QStringLiteral("none"),
                         intent.contains(id) ? QString::number(*intent.value(id)) : QStringLiteral("nothing"));
    }
  }
  // The item as the user left it, or as the other place left it when the user did not act on it.
  void expectHeld(const QString& id, const std::optional<int>& now, QStringList& out) const {
    // An id in neither map gives none, the same as removed.
    const auto want = intent.contains(id) ? intent.value(id) : other.value(id);
    if (now != want) {
      out << QStringLiteral("%1 is %2, expected %3")
                 .arg(id, now ? QString::number(*now) : QStringLiteral("none"), want ? QString::number(*want) : QStringLiteral("none"));
    }
  }

  QMap<QString, std::optional<int>> intent;  // what the user set last, by id (none: removed)
  QMap<QString, std::vector<std::optional<int>>> history;  // every value the user set, by id
  QMap<QString, std::optional<int>> other;   // the items as the other place left them
};

// Runs one store through 25 seeds with a fresh run for each. A seed has four parts: the first
// read, 40 random steps, one change from elsewhere followed by one user act with the calls
// answered, then a last read and the final comparison. The write count over the seeds guards
// against a test that passes because hardly anything was written.
void runStore(const char* name, const std::function<std::unique_ptr<StoreRun>()>& make) {
  int writes = 0;
  // The seed fixes the choices the run makes, and the trace names it, so a failure can be repeated
  // by running just that seed.
  for (unsigned seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE(::testing::Message() << name << ", seed " << seed);
    Random random(seed);
    auto run = make();
    run->begin();
    core::async::drainEvents();
    for (int step = 0; step < 40; ++step) {
      // Each case takes about a quarter of the steps. A refresh happens in a third of its quarter,
      // about 1 step in 12 or 3 in 40.
      switch (pick(random, 4)) {
        case 0: {
          const auto ids = run->actionable();
          if (!ids.isEmpty()) run->userActs(ids.at(pick(random, static_cast<int>(ids.size()))), random);
          break;
        }
        case 1: run->elsewhere(random); break;
        case 2:
          if (pick(random, 3) == 0) run->refresh();
          break;
        default: run->answerOne(random);
      }
      core::async::drainEvents();
      run->afterStep();
      // ASSERT leaves runStore at once, so the seeds after a fault do not run.
      ASSERT_TRUE(run->faults.isEmpty()) << run->faults.join("; ").toStdString();
    }
    // An answer can lead the store to send the next call, so this goes on until none is held; 400
    // bounds it should a store keep calling.
    for (int i = 0; i < 400 && run->answerOne(random); ++i) core::async::drainEvents();
    run->afterStep();
    // A change from the other place, then one of the user's: once its write answered, the store
    // shows what the node agent holds, the other place's change too, without a read of its own.
    run->elsewhere(random);
    // An act may send nothing, as when the persona form is only edited, so what is shown is judged
    // only if a write arrived.
    const int before = run->writes;
    const auto ids = run->actionable();
    if (!ids.isEmpty()) run->userActs(ids.at(pick(random, static_cast<int>(ids.size()))), random);
    core::async::drainEvents();
    for (int i = 0; i < 400 && run->answerOne(random); ++i) core::async::drainEvents();
    run->afterStep();
    if (run->writes > before) {
      const auto shown = run->shownFaults();
      EXPECT_TRUE(shown.isEmpty()) << "after the user's write: " << shown.join("; ").toStdString();
    }
    run->refresh();
    core::async::drainEvents();
    for (int i = 0; i < 400 && run->answerOne(random); ++i) core::async::drainEvents();
    run->afterStep();
    ASSERT_FALSE(run->held.any()) << "calls still held";
    EXPECT_TRUE(run->faults.isEmpty()) << run->faults.join("; ").toStdString();
    auto end = run->endFaults() + run->shownFaults();
    EXPECT_TRUE(end.isEmpty()) << end.join("; ").toStdString();
    writes += run->writes;
    // pending belongs to the base class and would be destroyed after the derived run's container,
    // so the tasks are dropped here while the container they use still exists.
    run->pending.clear();
    core::async::drainEvents();
  }
  // The runs wrote, with the record moving under them.
  EXPECT_GE(writes, 50) << name;
}

// Drops the result, so that tasks of different result types fit in pending. Unlike endedVoid it
// catches nothing: an exception stays in the task.
template <class T>
QCoro::Task<void> ended(QCoro::Task<T> task) {
  (void)co_await std::move(task);
}
QCoro::Task<void> endedVoid(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    // A refusal is the store's to show; the run checks what the node agent holds.
  }
}

// ---- A project's skills and its knowledge bases: lists written whole ----

namespace agent = features::agent;

// Plays the node agent's side for one of two lists, chosen by tools_: selected skills or selected
// tool ids. An item's value is 1 when ticked and none when not. A save replaces the whole list, so
// a store that wrote from an old copy would undo the other place's changes, and save() would
// report it.
class SelectionRun final : public StoreRun, public agent::ProjectSelectionGateway {
 public:
  // Items 0 and 2 start ticked. T stays out of universe_, so the loops over that list skip it, and
  // save() and endFaults() check it on their own.
  explicit SelectionRun(bool tools) : tools_(tools) {
    for (int i = 0; i < 6; ++i) universe_ << (tools ? QStringLiteral("kb/%1").arg(i) : QStringLiteral("sk-%1").arg(i));
    truth_ = {universe_[0], universe_[2]};
    if (tools) truth_.prepend(QStringLiteral("T"));  // another tool's id, never the picker's
    for (const auto& id : universe_) other.insert(id, truth_.contains(id) ? std::optional(1) : std::nullopt);
  }

  QCoro::Task<agent::ProjectSelection> readSelection(QString) override {
    // The list is read after the wait, so the answer carries what is held when the call is
    // answered, not when it was made.
    co_await held.wait();
    co_return selection();
  }
  QCoro::Task<agent::ProjectSelection> saveSelectedSkills(QString, QStringList ids) override { return save(ids, false); }
  QCoro::Task<agent::ProjectSelection> saveSelectedToolIds(QString, QStringList ids) override { return save(ids, true); }

  void begin() override {
    if (tools_) {
      pending.push_back(endedVoid(container.read(agent::projectToolIdsStoreProvider("p1").notifier()).read()));
    } else {
      pending.push_back(endedVoid(container.read(agent::projectSkillsStoreProvider("p1").notifier()).read()));
    }
    core::async::drainEvents();
    // The first reads are answered with a generator of their own, so they do not use up numbers
    // from the run's seed.
    while (held.any()) {
      Random none;
      held.answerOne(none);
      core::async::drainEvents();
    }
  }
  QStringList actionable() override { return universe_; }
  void userActs(const QString& id, Random&) override {
    const bool shownTicked = shown().contains(id);
    // Recorded before the store is called, because save() may run within that call and looks the
    // value up in history.
    userSet(id, shownTicked ? std::nullopt : std::optional(1));
    agent::SelectionChanges changes;
    (shownTicked ? changes.unticked : changes.ticked).append(id);
    pending.push_back(ended(tools_ ? agent::updateProjectSelectedToolIds(container, "p1", changes)
                                   : agent::updateProjectSelectedSkills(container, "p1", changes)));
  }
  void elsewhere(Random& random) override {
    // Ids the user has acted on are left alone from then on, so the other place does not overrule
    // a choice of the user's.
    QStringList untouched;
    for (const auto& id : universe_) {
      if (!intent.contains(id)) untouched << id;
    }
    if (!untouched.isEmpty() && pick(random, 3) != 0) {
      const QString id = untouched.at(pick(random, static_cast<int>(untouched.size())));
      if (truth_.contains(id)) {
        truth_.removeAll(id);
        other.insert(id, std::nullopt);
      } else {
        // The size plus one makes the end a possible place too: with three items the position is 0
        // to 3.
        truth_.insert(pick(random, static_cast<int>(truth_.size()) + 1), id);
        other.insert(id, 1);
      }
    }
    std::shuffle(truth_.begin(), truth_.end(), random);  // a moved record
  }
  void refresh() override {
    if (tools_) {
      pending.push_back(endedVoid(container.read(agent::projectToolIdsStoreProvider("p1").notifier()).read()));
    } else {
      pending.push_back(endedVoid(container.read(agent::projectSkillsStoreProvider("p1").notifier()).read()));
    }
  }
  QStringList endFaults() override {
    QStringList out;
    for (const auto& id : universe_) expectHeld(id, truth_.contains(id) ? std::optional(1) : std::nullopt, out);
    if (tools_ && !truth_.contains(QStringLiteral("T"))) out << "the other tool's id was dropped";
    return out;
  }
  QStringList shownFaults() override {
    auto stored = storedList();
    auto truth = truth_;
    // Sorted because elsewhere() shuffles the node agent's list, and just the ids matter here.
    std::sort(stored.begin(), stored.end());
    std::sort(truth.begin(), truth.end());
    if (stored == truth) return {};
    return {"the store shows " + stored.join(",") + ", the node agent holds " + truth.join(",")};
  }

  // The run is its own gateway: the provider gets a plain pointer to this object, so the container
  // must not outlive it, which holds for a member.
  core::state::ProviderContainer container{
      {agent::projectSelectionGatewayProvider.overrideWithValue(static_cast<agent::ProjectSelectionGateway*>(this))}};

 private:
  agent::ProjectSelection selection() const {
    return tools_ ? agent::ProjectSelection{.toolIds = truth_} : agent::ProjectSelection{.skillIds = truth_};
  }
  QCoro::Task<agent::ProjectSelection> save(QStringList ids, bool tools) {
    ++writes;
    if (tools != tools_) faults << "the other list was written";
    for (const auto& id : universe_) {
      // Compared before truth_ is replaced, id by id: with {sk-0, sk-2} held and {sk-0, sk-3}
      // arriving, sk-2 goes from 1 to none and sk-3 from none to 1, and both must be the user's
      // doing.
      received(QStringLiteral("UpdateProject"), id, truth_.contains(id) ? std::optional(1) : std::nullopt,
               ids.contains(id) ? std::optional(1) : std::nullopt);
    }
    if (tools_ && truth_.contains(QStringLiteral("T")) != ids.contains(QStringLiteral("T"))) faults << "the other tool's id changed";
    // The write takes effect on arrival and only its answer is held back, so other changes can
    // come between the two.
    truth_ = ids;
    co_await held.wait();
    co_return selection();
  }
  QStringList storedList() {
    const auto& record = tools_ ? container.read(agent::projectToolIdsStoreProvider("p1")).stored
                                : container.read(agent::projectSkillsStoreProvider("p1")).stored;
    return record.value_or(QStringList{});
  }
  QStringList shown() {
    const auto record = tools_ ? container.read(agent::projectToolIdsStoreProvider("p1")).shown()
                               : container.read(agent::projectSkillsStoreProvider("p1")).shown();
    return record.value_or(QStringList{});
  }

  bool tools_;
  QStringList universe_;
  QStringList truth_;
};

TEST(RecordStoresProperty, ProjectSkills) {
  runStore("skills", [] { return std::make_unique<SelectionRun>(false); });
}

// The same run with T in the list, which the store must carry through each write.
TEST(RecordStoresProperty, ProjectKnowledgeBases) {
  runStore("knowledge bases", [] { return std::make_unique<SelectionRun>(true); });
}

// ---- Lists of switches: MCP tools, relays, dictionaries ----

// A list of items with a switch each, as a node agent holds it.
struct Switches {
  // order and on hold the same ids; adding or removing an item has to touch both.
  QStringList order;
  QMap<QString, bool> on;

  // 1 for on, 0 for off and none for an id not held, so that an item gone differs from one
  // switched off.
  std::optional<int> of(const QString& id) const { return on.contains(id) ? std::optional(on.value(id) ? 1 : 0) : std::nullopt; }
};

// The shared part of the three runs over switches: the node agent's list, the acts on it and the
// checks. A derived run supplies the gateway calls, and shownSwitches, storedSwitches and flip to
// reach its store.
class SwitchesRun : public StoreRun {
 public:
  SwitchesRun() {
    // Gives i0 to i4 with the even ones on; -1 appends.
    for (int i = 0; i < 5; ++i) add(QStringLiteral("i%1").arg(i), i % 2 == 0, -1);
  }

  void userActs(const QString& id, Random&) override {
    const auto shown = shownSwitches();
    if (!shown.contains(id)) return;
    // A switch shown on is set to 0 and flipped to false. The record comes first, since switched()
    // looks for it when the write arrives.
    userSet(id, shown.value(id) ? 0 : 1);
    flip(id, !shown.value(id));
  }
  QStringList actionable() override { return shownSwitches().keys(); }
  void elsewhere(Random& random) override {
    QStringList untouched;
    for (const auto& id : truth.order) {
      if (!intent.contains(id)) untouched << id;
    }
    switch (pick(random, 4)) {
      case 0: add(QStringLiteral("new%1").arg(++fresh), pick(random, 2) == 0, 0); break;  // new at the top
      case 1:
        // One untouched item is kept. An id the store still shows can be removed here and acted on
        // by the user afterwards, which is the case endFaults() treats apart.
        if (untouched.size() > 1) {
          const QString id = untouched.at(pick(random, static_cast<int>(untouched.size())));
          truth.order.removeAll(id);
          truth.on.remove(id);
          other.insert(id, std::nullopt);
        }
        break;
      case 2:
        if (!untouched.isEmpty()) {
          const QString id = untouched.at(pick(random, static_cast<int>(untouched.size())));
          truth.on[id] = !truth.on.value(id);
          other.insert(id, truth.of(id));
        }
        break;
      // The new order is not noted in other, as the checks do not look at it.
      default: std::shuffle(truth.order.begin(), truth.order.end(), random);
    }
  }
  QStringList endFaults() override {
    QStringList out;
    // Takes the ids from all three places, so that an item missing from the node agent's list is
    // checked as well as one that should not be there.
    QSet<QString> ids(truth.order.begin(), truth.order.end());
    for (auto it = intent.cbegin(); it != intent.cend(); ++it) ids.insert(it.key());
    for (auto it = other.cbegin(); it != other.cend(); ++it) ids.insert(it.key());
    for (const auto& id : ids) {
      // An item the other place removed is gone whatever the user set on it.
      if (intent.contains(id) && other.contains(id) && !other.value(id)) {
        if (truth.of(id)) out << id + " came back";
        continue;
      }
      expectHeld(id, truth.of(id), out);
    }
    return out;
  }
  QStringList shownFaults() override {
    const auto shown = storedSwitches();
    // Maps compare by id and state, so a different order is no fault.
    if (shown == truth.on) return {};
    QStringList a;
    QStringList b;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) a << it.key() + (it.value() ? "=1" : "=0");
    for (auto it = truth.on.cbegin(); it != truth.on.cend(); ++it) b << it.key() + (it.value() ? "=1" : "=0");
    return {"the store shows " + a.join(",") + ", the node agent holds " + b.join(",")};
  }

 protected:
  virtual QMap<QString, bool> shownSwitches() = 0;
  virtual QMap<QString, bool> storedSwitches() = 0;
  virtual void flip(const QString& id, bool on) = 0;

  // A negative at appends, 0 puts the item on top. other is set too, so an item added midway is
  // expected at the end like the first ones.
  void add(const QString& id, bool on, int at) {
    if (at < 0) {
      truth.order.append(id);
    } else {
      truth.order.insert(at, id);
    }
    truth.on.insert(id, on);
    other.insert(id, on ? 1 : 0);
  }
  // A switch the node agent received.
  void switched(const QString& what, const QString& id, bool on) {
    ++writes;
    // For an id no longer held, before and after are both none and received() passes it; the next
    // line then asks only that the user once switched it.
    received(what, id, truth.of(id), truth.on.contains(id) ? std::optional(on ? 1 : 0) : truth.of(id));
    if (!truth.on.contains(id) && !history.contains(id)) faults << what + " names " + id + ", which the user did not switch";
    // A late write does not bring a removed item back.
    if (truth.on.contains(id)) truth.on[id] = on;
  }

  Switches truth;
};

// Holds listMCPTools and setMCPToolEnabled open until they are answered. A write names one tool
// and its state, so unlike the lists written whole it cannot touch a neighbour.
class McpToolsRun final : public SwitchesRun, public agent::MCPFeatureGateway {
 public:
  QCoro::Task<QList<agent::MCPTool>> listMCPTools() override {
    co_await held.wait();
    QList<agent::MCPTool> tools;
    for (const auto& id : truth.order) {
      agent::MCPTool t;
      t.toolId = id;
      t.name = id;
      t.isEnabled = truth.on.value(id);
      tools.append(t);
    }
    co_return tools;
  }
  QCoro::Task<void> setMCPToolEnabled(QString toolId, bool enabled) override {
    // Applied and judged on arrival; the wait after it delays only the answer, so a read answered
    // first already has the new state.
    switched(QStringLiteral("SetMCPToolEnabled"), toolId, enabled);
    co_await held.wait();
  }
  // Not asked in this run.
  QCoro::Task<QList<agent::MCPServer>> listMCPServers() override { throw std::logic_error("unused"); }
  QCoro::Task<agent::MCPServer> addMCPServer(agent::MCPServerAddition) override { throw std::logic_error("unused"); }
  QCoro::Task<agent::MCPServer> updateMCPServer(agent::MCPServerUpdate) override { throw std::logic_error("unused"); }
  QCoro::Task<void> removeMCPServer(QString, QByteArray, bool) override { throw std::logic_error("unused"); }
  QCoro::Task<qint32> refreshMCPTools(QString) override { throw std::logic_error("unused"); }
  QCoro::Task<agent::MCPMarketEntriesResult> listMCPMarketEntries(QString, qint32, qint32) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<agent::MCPServerInstallPlan> prepareMCPServerInstall(QString, std::optional<QString>) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<agent::MCPInstallResult> installMCPServer(agent::MCPServerInstallPlan, QList<agent::MCPInstallSecretInput>) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<agent::MCPServerUpgradePlan> prepareMCPServerUpgrade(QString, QString, std::optional<QString>) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<agent::MCPInstallResult> upgradeMCPServer(agent::MCPServerUpgradePlan, QList<agent::MCPInstallSecretInput>) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<bool> cancelMCPServerUpgrade(QString) override { throw std::logic_error("unused"); }
  QCoro::Task<agent::MCPInstallAuditsResult> listMCPInstallAudits(qint32, qint32) override { throw std::logic_error("unused"); }
  QCoro::Task<agent::WebSearchConfig> getWebSearchConfig() override { throw std::logic_error("unused"); }
  QCoro::Task<agent::WebSearchConfig> setWebSearchConfig(agent::WebSearchConfig) override { throw std::logic_error("unused"); }

  void begin() override {
    pending.push_back(endedVoid(store().load()));
    core::async::drainEvents();
    Random none;
    while (held.any()) {
      held.answerOne(none);
      core::async::drainEvents();
    }
  }
  void refresh() override { pending.push_back(endedVoid(store().load())); }

  core::state::ProviderContainer container{
      {agent::mcpFeatureGatewayProvider.overrideWithValue(static_cast<agent::MCPFeatureGateway*>(this))}};

 protected:
  QMap<QString, bool> shownSwitches() override { return switchesOf(container.read(agent::mcpToolsProvider).tools); }
  QMap<QString, bool> storedSwitches() override {
    return switchesOf(store().record().stored.value_or(QList<agent::MCPTool>{}));
  }
  void flip(const QString& id, bool on) override { pending.push_back(ended(store().setToolEnabled(id, on))); }

 private:
  agent::MCPToolsNotifier& store() { return container.read(agent::mcpToolsProvider.notifier()); }
  static QMap<QString, bool> switchesOf(const QList<agent::MCPTool>& tools) {
    QMap<QString, bool> out;
    for (const auto& t : tools) out.insert(t.toolId, t.isEnabled);
    return out;
  }
};

TEST(RecordStoresProperty, McpTools) {
  runStore("MCP tools", [] { return std::make_unique<McpToolsRun>(); });
}

namespace lan = features::lan_sharing;

class RelaysRun final : public SwitchesRun, public lan::P2PEndpointGateway {
 public:
  QCoro::Task<QList<lan::P2PEndpoint>> listEndpoints() override {
    co_await held.wait();
    QList<lan::P2PEndpoint> endpoints;
    for (const auto& id : truth.order) {
      lan::P2PEndpoint e;
      e.id = id;
      e.type = lan::P2PEndpointType::relay;
      e.multiaddr = QStringLiteral("/ip4/10.0.0.1/tcp/4001/p2p/") + id;
      e.enabled = truth.on.value(id);
      endpoints.append(e);
    }
    co_return endpoints;
  }
  QCoro::Task<lan::P2PEndpoint> upsertEndpoint(lan::P2PEndpoint) override { throw std::logic_error("unused"); }
  QCoro::Task<void> deleteEndpoint(QString) override { throw std::logic_error("unused"); }
  QCoro::Task<void> setEndpointEnabled(QString id, bool enabled) override {
    switched(QStringLiteral("SetEndpointEnabled"), id, enabled);
    co_await held.wait();
  }

  void begin() override {
    // Read when first watched.
    watching_ = container.listen(lan::p2pRelayEndpointsProvider, [](const auto&) {});
    core::async::drainEvents();
    Random none;
    while (held.any()) {
      held.answerOne(none);
      core::async::drainEvents();
    }
  }
  void refresh() override { pending.push_back(endedVoid(store().read())); }

  // The shared_ptr has a deleter that does nothing: runStore owns this object through its
  // unique_ptr, and the container must not delete it as well.
  core::state::ProviderContainer container{
      {lan::p2pEndpointServiceProvider.overrideWithValue(std::shared_ptr<lan::P2PEndpointGateway>(this, [](auto*) {}))}};

 protected:
  QMap<QString, bool> shownSwitches() override {
    // While there is no value the list counts as empty, so the user has nothing to act on.
    return switchesOf(container.read(lan::p2pRelayEndpointsProvider).valueOrNone().value_or(QList<lan::P2PEndpoint>{}));
  }
  QMap<QString, bool> storedSwitches() override {
    return switchesOf(store().record().stored.value_or(QList<lan::P2PEndpoint>{}));
  }
  void flip(const QString& id, bool on) override {
    // The change finds its relay by id in whatever list it is given, so a moved item is still hit
    // and a missing one leaves the list as it was. id and on are captured by value, as the change
    // may run after flip() has returned.
    pending.push_back(ended(store().change([id, on](QList<lan::P2PEndpoint>& endpoints) {
      for (auto& e : endpoints) {
        if (e.id == id) e.enabled = on;
      }
    })));
  }

 private:
  lan::P2PRelayEndpointsStore& store() { return container.read(lan::p2pRelayEndpointsProvider.notifier()); }
  static QMap<QString, bool> switchesOf(const QList<lan::P2PEndpoint>& endpoints) {
    QMap<QString, bool> out;
    for (const auto& e : endpoints) out.insert(e.id, e.enabled);
    return out;
  }
  // Declared after container and so destroyed before it.
  core::state::ProviderSubscription watching_;
};

TEST(RecordStoresProperty, Relays) {
  runStore("relays", [] { return std::make_unique<RelaysRun>(); });
}

namespace analysis = features::plugin_manager::analysis;

class DictionariesRun final : public SwitchesRun, public analysis::DictionaryListGateway {
 public:
  QCoro::Task<QList<analysis::DictionaryInfo>> listDictionaries(analysis::LanguageSpaceKey) override {
    co_await held.wait();
    QList<analysis::DictionaryInfo> dictionaries;
    for (const auto& id : truth.order) {
      analysis::DictionaryInfo d;
      d.id = id;
      d.name = id;
      d.enabled = truth.on.value(id);
      dictionaries.append(d);
    }
    co_return dictionaries;
  }
  QCoro::Task<> updateDictionaryEnabled(QString, QString id, bool enabled) override {
    switched(QStringLiteral("UpdateDictionaryEnabled"), id, enabled);
    co_await held.wait();
  }

  void begin() override {
    watching_ = container.listen(analysis::dictionaryListStoreProvider(key_), [](const auto&) {});
    // The first read is asked for here, where the relays' run leaves it to the listening.
    refresh();
    core::async::drainEvents();
    Random none;
    while (held.any()) {
      held.answerOne(none);
      core::async::drainEvents();
    }
  }
  void refresh() override { pending.push_back(endedVoid(store().read())); }

  core::state::ProviderContainer container{{analysis::dictionaryListGatewayProvider.overrideWithValue(
      std::shared_ptr<analysis::DictionaryListGateway>(this, [](auto*) {}))}};

 protected:
  QMap<QString, bool> shownSwitches() override {
    return switchesOf(container.read(analysis::dictionaryListStoreProvider(key_)).shown().value_or(QList<analysis::DictionaryInfo>{}));
  }
  QMap<QString, bool> storedSwitches() override {
    return switchesOf(store().record().stored.value_or(QList<analysis::DictionaryInfo>{}));
  }
  void flip(const QString& id, bool on) override {
    pending.push_back(ended(store().change([id, on](QList<analysis::DictionaryInfo>& dictionaries) {
      for (auto& d : dictionaries) {
        if (d.id == id) d.enabled = on;
      }
    })));
  }

 private:
  analysis::DictionaryListStore& store() { return container.read(analysis::dictionaryListStoreProvider(key_).notifier()); }
  static QMap<QString, bool> switchesOf(const QList<analysis::DictionaryInfo>& dictionaries) {
    QMap<QString, bool> out;
    for (const auto& d : dictionaries) out.insert(d.id, d.enabled);
    return out;
  }
  // One key for all accesses, so that listening, reading and changing reach the same store.
  const analysis::LanguageSpaceKey key_{QStringLiteral("zh"), QStringLiteral("team")};
  core::state::ProviderSubscription watching_;
};

TEST(RecordStoresProperty, Dictionaries) {
  runStore("dictionaries", [] { return std::make_unique<DictionariesRun>(); });
}

// ---- Notifications: deleted and marked read by id ----

namespace notification = features::notification;

// The notification store through its public interface: what the user deletes or marks read is
// named by id, whatever moved in the list meanwhile.
class NotificationsRun final : public StoreRun {
 public:
  // An item's value: 0 unread, 1 read; none: deleted.
  static constexpr int kUnread = 0;
  static constexpr int kRead = 1;

  NotificationsRun() {
    // Changes and lists wait in the test gateway, so held stays empty in this run and answerOne()
    // looks through the gateway's gates.
    scope_.gateway->holdChanges = true;
    scope_.gateway->holdList = true;
    QList<notification::Notification> inbox;
    for (int i = 0; i < 6; ++i) {
      const QString id = QStringLiteral("0%1").arg(i);
      inbox.append(notification::testing::notice(qPrintable(id), i % 3 == 0));
      other.insert(id, i % 3 == 0 ? kRead : kUnread);
    }
    scope_.gateway->inbox = inbox;
  }

  bool answerOne(Random& random) override {
    std::vector<std::shared_ptr<core::async::Completer<void>>> open;
    for (const auto& gate : scope_.gateway->heldChanges) {
      // A gate already completed may still be listed; it is passed over, so that true means a call
      // was answered.
      if (!gate->isCompleted()) open.push_back(gate);
    }
    for (const auto& gate : scope_.gateway->heldLists) {
      if (!gate->isCompleted()) open.push_back(gate);
    }
    if (open.empty()) return false;
    open.at(pick(random, static_cast<int>(open.size())))->complete();
    return true;
  }
  void begin() override {
    scope_.signIn();
    watching_ = scope_.container.listen(notification::notificationListProvider, [](const auto&) {});
    core::async::drainEvents();
    Random none;
    while (answerOne(none)) core::async::drainEvents();
  }
  QStringList actionable() override {
    QStringList ids;
    for (const auto& n : shown()) {
      // A deleted notice may still be on show; the user is not offered it again, so a deletion is
      // the last act on an id.
      if (!deleted_.contains(n.notificationId)) ids << n.notificationId;
    }
    return ids;
  }
  void userActs(const QString& id, Random& random) override {
    if (pick(random, 2) == 0) {
      // Kept apart from intent, because checkCalls() has to tell a deletion from a mark.
      deleted_.insert(id);
      userSet(id, std::nullopt);
      pending.push_back(endedVoid(scope_.list().deleteNotifications({id})));
    } else {
      // A notice already marked keeps its record; the call is still made.
      if (!intent.contains(id)) userSet(id, kRead);
      pending.push_back(ended(scope_.list().markAsRead({id})));
    }
  }
  void elsewhere(Random& random) override {
    auto& inbox = *scope_.gateway->inbox;
    QStringList untouched;
    for (const auto& n : inbox) {
      if (!intent.contains(n.notificationId)) untouched << n.notificationId;
    }
    switch (pick(random, 3)) {
      case 0: {  // a notice new at the top: every row moves down
        const QString id = QStringLiteral("n%1").arg(++fresh);
        inbox.prepend(notification::testing::notice(qPrintable(id)));
        other.insert(id, kUnread);
        break;
      }
      case 1:
        if (!untouched.isEmpty()) {
          const QString id = untouched.at(pick(random, static_cast<int>(untouched.size())));
          for (auto& n : inbox) {
            if (n.notificationId == id) n.isRead = true;
          }
          other.insert(id, kRead);
        }
        break;
      default:
        if (untouched.size() > 1) {
          const QString id = untouched.at(pick(random, static_cast<int>(untouched.size())));
          inbox.removeIf([&id](const notification::Notification& n) { return n.notificationId == id; });
          other.insert(id, std::nullopt);
        }
    }
  }
  void refresh() override { pending.push_back(endedVoid(scope_.list().refresh())); }
  // The writes are found in the gateway's journal of calls rather than reported by an override, so
  // they are judged after each step.
  void afterStep() override { checkCalls(); }
  QStringList endFaults() override {
    checkCalls();
    QStringList out = faults;
    QMap<QString, std::optional<int>> now;
    for (const auto& n : *scope_.gateway->inbox) now.insert(n.notificationId, n.isRead ? kRead : kUnread);
    // other gets each id when it is made, and keeps removed ones as none, so its keys cover all
    // notices of the run.
    QSet<QString> ids;
    for (auto it = other.cbegin(); it != other.cend(); ++it) ids.insert(it.key());
    for (const auto& id : ids) {
      // The order of the branches matters: a deletion comes before a mark, and a notice marked by
      // the user but removed by the other place falls through to the last branch, where none
      // equals none.
      if (deleted_.contains(id)) {
        if (now.contains(id)) out << id + " was deleted and is still there";
      } else if (intent.contains(id) && other.value(id)) {
        if (now.value(id) != std::optional(kRead)) out << id + " was marked read and is not";
      } else if (now.value(id, std::nullopt) != other.value(id)) {
        out << id + " changed though the user did not act on it";
      }
    }
    return out;
  }
  QStringList shownFaults() override {
    QStringList shownIds;
    for (const auto& n : shown()) shownIds << n.notificationId + (n.isRead ? "=read" : "");
    QStringList heldIds;
    for (const auto& n : *scope_.gateway->inbox) heldIds << n.notificationId + (n.isRead ? "=read" : "");
    // Here the order counts too, unlike for the switches. Just the first page is expected on show,
    // so the inbox is cut to the page size before comparing.
    if (shownIds == heldIds.mid(0, notification::kNotificationPageSize)) return {};
    return {"the list shows " + shownIds.join(",") + ", the node agent holds " + heldIds.join(",")};
  }

  // What the node agent received names only what the user acted on, by id.
  void checkCalls() {
    const auto& calls = scope_.gateway->calls;
    // seen_ stays between calls, so each journal entry is judged once and counts as one write.
    for (; seen_ < calls.size(); ++seen_, ++writes) {
      const QString call = calls.at(seen_);
      // MarkAsRead[01,02] has its bracket at 10 and 17 characters, so mid(11, 5) gives 01,02.
      // Without a bracket open is -1: left() answers the whole text and the ids are empty.
      const auto open = call.indexOf(u'[');
      const QString method = call.left(open);
      const QStringList ids = open < 0 ? QStringList{} : call.mid(open + 1, call.size() - open - 2).split(u',', Qt::SkipEmptyParts);
      if (method == QLatin1String("DeleteNotifications")) {
        for (const auto& id : ids) {
          if (!deleted_.contains(id)) faults << call + " names " + id + ", which the user did not delete";
        }
      } else if (method == QLatin1String("MarkAsRead")) {
        for (const auto& id : ids) {
          if (!intent.contains(id)) faults << call + " names " + id + ", which the user did not mark read";
        }
      } else {
        faults << call + ": the user did not ask it";
      }
    }
  }

 private:
  QList<notification::Notification> shown() {
    return scope_.container.read(notification::notificationListProvider).valueOrNone().value_or(notification::NotificationListState{}).notifications;
  }

  notification::testing::NotificationScope scope_;
  core::state::ProviderSubscription watching_;
  QSet<QString> deleted_;
  qsizetype seen_ = 0;
};

TEST(RecordStoresProperty, Notifications) {
  runStore("notifications", [] {
    auto run = std::make_unique<NotificationsRun>();
    return std::unique_ptr<StoreRun>(std::move(run));
  });
}

// ---- The persona: one record with a revision, edited in a form ----

namespace identity = features::identity;

// Serves as the provider's key and as the scope in each persona snapshot, so that the two agree.
const core::services::ProfileIdentityScope kPersonaScope{"p1", 3};

// The persona page as the user meets it, over its controller: the form is the persona it was filled
// from with the user's edits; a save refused for a newer revision is reloaded, and the edits go over
// what the reload brought.
class PersonaRun final : public StoreRun, public identity::ProfileIdentityGateway {
 public:
  // The order matches the names in fieldId(), and the loops run from address to custom, so a new
  // field needs its place in both.
  enum Field { address, name, preset, custom };

  PersonaRun() {
    // Starts with both free texts empty and the default name, which valueOf() counts as 0.
    truth_.draft = identity::PersonaDraft{"", "Corvane", identity::PersonaPreset::professional, ""};
    for (int f = address; f <= custom; ++f) other.insert(fieldId(f), valueOf(truth_.draft, f));
  }

  QCoro::Task<identity::ActiveSpaceSnapshot> loadSnapshot(core::services::ProfileIdentityScope scope) override {
    co_return identity::ActiveSpaceSnapshot{scope, QStringLiteral("space"), 1};
  }
  QCoro::Task<identity::ActiveSpaceSnapshot> setActiveSpace(QString, qint64, QString,
                                                            core::services::ProfileIdentityScope) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<identity::PersonaSnapshot> getPersona(core::services::ProfileIdentityScope) override {
    co_await held.wait();
    co_return snapshot();
  }
  QCoro::Task<identity::PersonaSnapshot> updatePersona(core::services::ProfileIdentityScope, identity::PersonaDraft draft,
                                                       qint64 expectedRevision, QString) override {
    ++writes;
    // Decided on arrival: with revision 2 held, a save made from revision 1 is stale. It changes
    // nothing, yet counts as a write, and the refusal is thrown only once the call is answered.
    const bool stale = expectedRevision != truth_.revision;
    if (!stale) {
      for (int f = address; f <= custom; ++f) {
        // The draft is the whole record, so each field is judged: one the user did not edit must
        // arrive as it is held.
        received(QStringLiteral("UpdatePersona"), fieldId(f), valueOf(truth_.draft, f), valueOf(draft, f));
      }
      truth_.draft = draft;
      ++truth_.revision;
    }
    // The answer is the revision it stored, whatever came after it.
    const auto stored = snapshot();
    co_await held.wait();
    if (stale) throw identity::IdentityFailure(identity::IdentityFailureReason::revisionConflict, QString());
    co_return stored;
  }
  core::async::Stream<identity::PersonaSnapshot> watchPersona(const core::connection::StreamKey&,
                                                              core::services::ProfileIdentityScope, qint64) override {
    // Nothing is sent on this stream in the run, so the controller gets no news of the other
    // place's changes through it.
    return watch_.stream();
  }

  void begin() override {
    watching_ = container.listen(identity::personaProvider(kPersonaScope), [](const auto&) {});
    core::async::drainEvents();
    Random none;
    while (held.any()) {
      held.answerOne(none);
      core::async::drainEvents();
    }
    const auto state = container.read(identity::personaProvider(kPersonaScope));
    if (state.snapshot) {
      basis_ = *state.snapshot;
      form_ = basis_->draft;
    }
  }
  QStringList actionable() override {
    QStringList ids{fieldId(address), fieldId(name), fieldId(preset), fieldId(custom)};
    // One save at a time; the fields stay open meanwhile, so edits can be made while a save is on
    // its way.
    if (!saving_) ids << QStringLiteral("save");
    return ids;
  }
  void userActs(const QString& id, Random& random) override {
    if (id == QLatin1String("save")) {
      pending.push_back(saveFlow());
      return;
    }
    const int f = fieldOf(id);
    const int value = ++fresh;
    set(form_, f, value, random);
    // The value is read back from the form, because a preset does not take the number: its value
    // is its index.
    userSet(id, valueOf(form_, f));
  }
  void elsewhere(Random& random) override {
    QList<int> untouched;
    for (int f = address; f <= custom; ++f) {
      if (!intent.contains(fieldId(f))) untouched << f;
    }
    if (untouched.isEmpty()) return;
    // The texts set here carry numbers above 1000 while the user's count up from 1, so a fault
    // shows whose value it is.
    const int f = untouched.at(pick(random, static_cast<int>(untouched.size())));
    set(truth_.draft, f, 1000 + ++fresh, random);
    other.insert(fieldId(f), valueOf(truth_.draft, f));
    ++truth_.revision;  // a newer revision of the record
  }
  // The form is not read again while it is edited; in this run a reload comes from saveFlow()
  // after a conflict.
  void refresh() override {}
  QStringList endFaults() override {
    // The user saves until the node agent holds the form (each conflict reloaded).
    Random none;
    // A conflict costs a round: the save is refused and reloaded, and the next one goes out with
    // the new revision. The other place is silent by now, so two rounds can do and six is the
    // bound.
    for (int round = 0; round < 6 && form_.normalized() != truth_.draft.normalized(); ++round) {
      if (!saving_) pending.push_back(saveFlow());
      core::async::drainEvents();
      while (held.any()) {
        held.answerOne(none);
        core::async::drainEvents();
      }
    }
    // The node agent holds the form as the page shows it: the user's edits, and for a field the user
    // left as it was shown (never touched, or set back), what the other place set.
    QStringList out;
    if (form_.normalized() != truth_.draft.normalized()) out << "the node agent does not hold the form";
    for (int f = address; f <= custom; ++f) {
      // Edited fields were covered by comparing the form; the others must be as the other place
      // left them.
      if (!history.contains(fieldId(f))) expectHeld(fieldId(f), valueOf(truth_.draft, f), out);
    }
    const auto state = container.read(identity::personaProvider(kPersonaScope));
    if (!state.snapshot || state.snapshot->revision != truth_.revision) out << "the controller does not hold the newest revision";
    return out;
  }

  core::state::ProviderContainer container{
      {identity::profileIdentityGatewayProvider.overrideWithValue(std::shared_ptr<identity::ProfileIdentityGateway>(this, [](auto*) {})),
       core::services::profileIdentityScopeProvider.overrideWithValue(std::optional(kPersonaScope))}};

 private:
  // The save button, then 重新加载 when the node agent refused a stale revision.
  QCoro::Task<void> saveFlow() {
    if (!basis_) co_return;
    // Set before the first await, so actionable() stops offering save as soon as the call is on
    // its way.
    saving_ = true;
    auto& controller = container.read(identity::personaProvider(kPersonaScope).notifier());
    const bool stored = co_await controller.save(form_.normalized(), basis_->revision);
    auto state = container.read(identity::personaProvider(kPersonaScope));
    if (stored && state.snapshot) {
      // form_ is left as it is, so edits made during the save remain and go out with the next one.
      basis_ = *state.snapshot;
    } else if (state.phase == identity::PersonaPhase::conflict) {
      co_await controller.reload();
      state = container.read(identity::personaProvider(kPersonaScope));
      if (state.snapshot) {
        // basis_ must still be the old snapshot here, since the form's differences from it are the
        // edits, and is replaced only afterwards. With the name Corvane in the basis, v3 in the
        // form and an address v1001 from elsewhere, the form gets name v3 and address v1001.
        form_ = identity::keepEditsOver(basis_->draft, form_, state.snapshot->draft);
        basis_ = *state.snapshot;
      }
    }
    saving_ = false;
  }
  identity::PersonaSnapshot snapshot() const {
    // The byte array and the time follow from the revision: revision 2 gives 32 bytes of value 2
    // and a time one second after that of revision 1.
    return identity::PersonaSnapshot{kPersonaScope, truth_.draft, truth_.revision, QByteArray(32, char(truth_.revision)),
                                     QDateTime::fromSecsSinceEpoch(1'700'000'000 + truth_.revision, Qt::UTC)};
  }
  static QString fieldId(int f) {
    static const char* names[] = {"address", "name", "preset", "custom"};
    return QString::fromLatin1(names[f]);
  }
  static int fieldOf(const QString& id) {
    for (int f = address; f <= custom; ++f) {
      if (fieldId(f) == id) return f;
    }
    return address;
  }
  // A field's value as a number: the texts are "v" and a number; the preset is its index.
  static std::optional<int> valueOf(const identity::PersonaDraft& draft, int f) {
    // An empty text is 0 and v12 is 12; the first character is cut off without a look at it.
    const auto number = [](const QString& text) { return text.isEmpty() ? 0 : text.mid(1).toInt(); };
    switch (f) {
      case address: return number(draft.preferredUserAddress);
      case name: return draft.assistantName == QLatin1String("Corvane") ? 0 : number(draft.assistantName);
      case preset: return static_cast<int>(draft.preset);
      default: return number(draft.customInstructions);
    }
  }
  static void set(identity::PersonaDraft& draft, int f, int value, Random& random) {
    const QString text = QStringLiteral("v%1").arg(value);
    switch (f) {
      case address: draft.preferredUserAddress = text; break;
      case name: draft.assistantName = text; break;
      case preset: {
        const identity::PersonaPreset presets[] = {identity::PersonaPreset::professional, identity::PersonaPreset::warm,
                                                   identity::PersonaPreset::concise};
        auto next = presets[pick(random, 3)];
        // Makes sure the preset changes: drawing warm while warm is set gives professional,
        // drawing professional while that is set gives warm.
        if (next == draft.preset) next = draft.preset == presets[0] ? presets[1] : presets[0];
        draft.preset = next;
        break;
      }
      default: draft.customInstructions = text;
    }
  }

  // The revision rises by one with each save that is stored and each change from elsewhere.
  struct Truth {
    identity::PersonaDraft draft;
    qint64 revision = 1;
  } truth_;
  // The snapshot the form was last filled from or saved as; its revision goes out with the next
  // save.
  std::optional<identity::PersonaSnapshot> basis_;
  identity::PersonaDraft form_;
  bool saving_ = false;
  core::async::BroadcastStream<identity::PersonaSnapshot> watch_{core::async::Delivery::Sync};
  core::state::ProviderSubscription watching_;
};

TEST(RecordStoresProperty, Persona) {
  runStore("persona", [] { return std::make_unique<PersonaRun>(); });
}

}  // namespace

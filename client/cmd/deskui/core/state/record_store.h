#pragma once

// One store per record of the node agent (a settings record, a space's policy, a project's
// selection), shared by every page and dialog that shows it: the notifier of a keep-alive
// provider, or of a family keyed by the record's identity, derived from RecordStore<T>. It owns
// the record's reads and writes:
// - a write is built only on a record that was read: a change made before the first read (or
//   after a failed one) waits for a read and is applied to what it brings; when that read fails
//   the change is refused (notRead), and no default record is ever sent;
// - one write at a time; changes made meanwhile are kept as the user's edits and go together
//   with the next write. Before each write they are run again on the record as the node agent
//   last answered it, so that a write is the difference between that record and it with the
//   user's edits, never one against an older read (a list store sends only what the user acted on);
// - a read that started before a write's answer, or while a write was on its way, is never
//   applied over it (reads and writes are ordered by tickets);
// - a failed write shows the stored record again (read back first where the store asks for it:
//   a call past its deadline may still have been taken, and a read back that holds what was
//   asked is saved) and keeps what was not kept (refusal, notKept) for the page to say; the
//   changes that waited behind it are then sent, built on what is stored;
// - a change is saved only when the answer holds what was asked (holdsChanges(), by default
//   holds()); otherwise the answer is shown and the change comes back keptOther;
// - the record belongs to the session (sessionScopeProvider), and to what recordScope() names
//   (the active space): a sign-out, another sign-in or another scope starts the store from
//   nothing, what the last one had on its way lands nowhere, and while signed out nothing is read
//   and a change is refused (notRead, SessionEnded); a record of the device itself (the display
//   language, written before any sign-in) says so with sessionScoped() and is kept over them;
// - while changes are on their way they are a held save (core/async/held_saves.h): the window's
//   close waits for them, and one not kept keeps the window open.
//
//   class PolicyStore final : public core::state::RecordStore<Policy> {
//    public:
//     explicit PolicyStore(QString spaceId) : spaceId_(std::move(spaceId)) {}
//    protected:
//     QCoro::Task<Policy> readRecord() override { return readPolicy(ref().read(gatewayProvider), spaceId_); }
//     QCoro::Task<Policy> writeRecord(Policy p) override { return writePolicy(ref().read(gatewayProvider), std::move(p)); }
//    private:
//     QString spaceId_;
//   };
//   const core::state::Family<core::state::NotifierProvider<PolicyStore>, QString> policyStoreProvider;
//   auto change = co_await container.read(policyStoreProvider(id).notifier()).change([](Policy& p) { p.files = false; });
//   if (change.newest && !change.saved()) ...  // the page says what was not kept
//
// readRecord and writeRecord run only when the base asks; a store never calls them itself. They
// take what they need from the store before their first co_await: the store may be gone when
// they resume.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/held_saves.h"
#include "core/state/async_value.h"
#include "core/state/notifier.h"
#include "core/state/session.h"

#include <QString>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace core::state {

// Orders a store's reads and writes: what a read started at a ticket brings is applied only when
// no write of the record was on its way or answered since.
using RecordTicket = quint64;
[[nodiscard]] RecordTicket nextRecordTicket();

enum class RecordRefusal {
  notRead,    // the record could not be read: there was nothing to build the change on
  failed,     // the write failed; the node agent keeps what it held
  keptOther,  // the node agent answered with another record than the one asked
  gone,       // the store went before the change was written
};

template <class T>
struct RecordState {
  // The record as the node agent last gave it (a read or a write's answer); none before the first read.
  std::optional<T> stored;
  // What the user set, while it is written (none while the changes wait for the first read).
  std::optional<T> wanted;
  // Changes are on their way: waiting for a read or being written.
  bool writing = false;
  bool reading = false;
  // The last read failed; stored stays as it was.
  std::optional<AsyncError> readError;
  // The last change that was not kept: why, what was asked, and the failure.
  std::optional<RecordRefusal> refusal;
  std::optional<T> notKept;
  std::optional<AsyncError> writeError;

  // What a page shows: the user's set while it is written, else the stored record.
  [[nodiscard]] const std::optional<T>& shown() const { return wanted ? wanted : stored; }
  bool operator==(const RecordState&) const = default;
};

// The outcome of one change, once the write that carried it was answered.
template <class T>
struct RecordChange {
  std::optional<RecordRefusal> refusal;  // none: the node agent holds what was asked
  std::optional<T> asked;                // what the write that carried the change asked
  std::optional<T> stored;               // the record as the store knows it afterwards (read back)
  std::exception_ptr error;              // the read's or the write's failure
  // Its caller speaks for the changes its write carried: no later change was made, or the write
  // did not keep them and this is the last one it carried (the later changes go on, in a write of
  // their own, and speak for themselves).
  bool newest = false;
  // The record as last answered that the write was built on: what asked differs from it in is
  // what the user's changes set.
  std::optional<T> basis;
  [[nodiscard]] bool saved() const { return !refusal.has_value(); }
};

template <class T, class State = RecordState<T>>
class RecordStore : public Notifier<State> {
 public:
  using Record = T;
  using Edit = std::function<void(T&)>;

  RecordStore() : core_(std::make_shared<Core>()) { core_->owner = this; }
  ~RecordStore() override { core_->owner = nullptr; }
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  State build() final {
    // The record belongs to the session it was read in: another session (a sign-out, a sign-in,
    // another account) starts from nothing, what the last one still had on its way lands nowhere
    // (its changes come back gone), and while signed out nothing is read.
    const auto signedIn = sessionScoped() ? this->ref().watch(sessionScopeProvider) : std::optional(SessionScope{});
    // Asked always, so that what it watches stays watched.
    auto scope = recordScope();
    const auto session = scope ? signedIn : std::nullopt;
    if (!session) scope.reset();
    if (core_->built && (core_->session != session || core_->scope != scope)) {
      std::exchange(core_, std::make_shared<Core>())->owner = nullptr;
    }
    core_->owner = this;
    core_->built = true;
    core_->session = session;
    core_->scope = std::move(scope);
    if (session && readsWhenBuilt() && !core_->state.stored && core_->reads == 0) {
      // After the build: a read that answers at once must not publish inside it.
      std::weak_ptr<Core> weak = core_;
      core::async::post([weak] {
        if (auto core = weak.lock(); core && core->owner && !core->state.stored && core->reads == 0) {
          (void)readInto(core);
        }
      });
    }
    return present(core_->state);
  }

  // Reads the record. What it brings is applied unless a write was on its way or answered since it
  // started; a failure leaves the stored record and sets readError.
  QCoro::Task<void> read() { return readInto(core_); }

  // A read made elsewhere (a list that holds the record), started at ticket: applied as a read.
  void offer(RecordTicket ticket, T record) {
    if (core_->session && apply(*core_, ticket, std::move(record))) publish(*core_);
  }
  // The record as a page read it elsewhere (the list a picker opens from), taken only while the
  // store holds none: no write of this store can be newer.
  void seed(T record) {
    if (!core_->state.stored) offer(nextRecordTicket(), std::move(record));
  }

  // One change of the record, applied to what the user set last (a write on its way included) or,
  // before the first read, to what the read brings. Resolves once the write that carried it was
  // answered, or at once when it cannot be built.
  QCoro::Task<RecordChange<T>> change(Edit edit) { return changeIn(core_, std::move(edit)); }

  [[nodiscard]] const RecordState<T>& record() const { return core_->state; }

  // Resolves once no change is on its way (at once when none is): a read that must follow what
  // the user did (another filter) waits for it, since one started meanwhile lands under the answer.
  QCoro::Task<void> written() { return writtenIn(core_); }

 protected:
  virtual QCoro::Task<T> readRecord() = 0;
  // The stored record as the node agent answers it (or as read back after the write).
  virtual QCoro::Task<T> writeRecord(T record) = 0;
  // Whether the answer holds what was asked; by default, equality.
  [[nodiscard]] virtual bool holds(const T& asked, const T& answer) const { return asked == answer; }
  // Whether the answer holds what the user's changes set: asked is basis, the record as last
  // answered, with them. A store whose record others change too (a list, fields written one by
  // one) judges only what asked sets, so that a change made elsewhere is no refusal.
  [[nodiscard]] virtual bool holdsChanges(const T& basis, const T& asked, const T& answer) const {
    (void)basis;
    return holds(asked, answer);
  }
  // Whether the record read back after a failed write holds what it asked: the call was taken
  // past its failure (a deadline), and the change is saved. By default holdsChanges().
  [[nodiscard]] virtual bool heldDespiteFailure(const T& basis, const T& asked, const T& readBack) const {
    return holdsChanges(basis, asked, readBack);
  }
  // Whether the first build starts a read (a page that only watches the record gets it read).
  [[nodiscard]] virtual bool readsWhenBuilt() const { return false; }
  // Whether a run of writes ends with a read of what the node agent then holds.
  [[nodiscard]] virtual bool readsAfterWrites() const { return false; }
  // Whether a failed write is followed by a read: a call past its deadline may still have been taken.
  [[nodiscard]] virtual bool readsAfterFailedWrite() const { return readsAfterWrites(); }
  // What the record belongs to besides the session (the active space, watched here): another
  // value starts the store from nothing as another session does, and none is as signed out:
  // nothing is read and a change is refused.
  [[nodiscard]] virtual std::optional<QString> recordScope() { return QString(); }
  // Whether the record belongs to the signed-in session. One of the device, which App writes
  // before any sign-in too, is read and written signed out and stays over a sign-out.
  [[nodiscard]] virtual bool sessionScoped() const { return true; }
  // Whether the record is out of reach: signed out, or outside its scope.
  [[nodiscard]] bool outOfScope() const { return !core_->session; }
  // The notifier's state; a store with a state of its own overrides it.
  [[nodiscard]] virtual State present(const RecordState<T>& record) const {
    if constexpr (std::is_same_v<State, RecordState<T>>) {
      return record;
    } else {
      Q_ASSERT_X(false, "RecordStore::present", "a store with a state of its own presents it");
      return State{};
    }
  }

 private:
  struct Waiter {
    quint64 change = 0;
    std::shared_ptr<async::Completer<RecordChange<T>>> done;
  };
  struct Core {
    RecordStore* owner = nullptr;  // none once the store went
    RecordState<T> state;
    std::vector<Edit> unsent;  // the user's changes no write carried yet, in order
    std::vector<Waiter> waiters;
    quint64 changes = 0;
    quint64 runs = 0;
    bool inFlight = false;
    RecordTicket basis = 0;  // the read or answer the stored record comes from
    bool built = false;
    std::optional<SessionScope> session;  // none: signed out (or outside the scope), nothing is read
    std::optional<QString> scope;
    int reads = 0;
    std::shared_ptr<async::Completer<>> settled;  // when no read runs any more
    std::optional<async::HeldSave> held;           // while writing
    bool keptAll = true;                           // every write of this run was kept
    std::shared_ptr<async::Completer<>> idle;      // when writing ends, for those waiting
  };

  // Writing ended: those waiting for it go on (after the outcomes, which may start another run).
  static std::shared_ptr<async::Completer<>> takeIdle(Core& core) { return std::exchange(core.idle, nullptr); }
  static void wake(const std::shared_ptr<async::Completer<>>& idle) {
    if (idle) idle->complete();
  }

  static QCoro::Task<void> writtenIn(std::shared_ptr<Core> core) {
    if (!core->state.writing) co_return;
    if (!core->idle) core->idle = std::make_shared<async::Completer<>>();
    auto idle = core->idle;
    co_await idle->wait();
  }

  // Writing ended: the held save goes, failed unless every change of the run was kept.
  static void release(Core& core, bool kept) {
    if (!core.held) return;
    if (!kept || !core.keptAll) core.held->fail();
    core.held.reset();
  }

  static void publish(Core& core) {
    if (core.owner) core.owner->setState(core.owner->present(core.state));
  }

  static bool apply(Core& core, RecordTicket ticket, T record) {
    if (core.inFlight || ticket <= core.basis) return false;
    core.basis = ticket;
    core.state.stored = std::move(record);
    core.state.readError.reset();
    return true;
  }

  // The user's changes not yet carried, run again on the stored record: what the page shows and
  // the next write asks. None when there are none.
  static void rebuild(Core& core) {
    if (core.unsent.empty() || !core.state.stored) {
      core.state.wanted.reset();
      return;
    }
    core.state.wanted = core.state.stored;
    for (const auto& edit : core.unsent) edit(*core.state.wanted);
  }

  // The waiters up to change `upTo` (all when none), resolved after the state was published: a
  // resumed caller may change the record again.
  static void resolve(Core& core, RecordChange<T> outcome, std::optional<quint64> upTo = std::nullopt) {
    std::vector<Waiter> due;
    std::vector<Waiter> rest;
    for (auto& w : core.waiters) (upTo && w.change > *upTo ? rest : due).push_back(std::move(w));
    core.waiters = std::move(rest);
    publish(core);
    const bool saved = outcome.saved();
    for (auto& w : due) {
      auto each = outcome;
      // A change not kept is told by the last its write carried, whatever came after it.
      each.newest = w.change == core.changes || (!saved && upTo && w.change == *upTo);
      w.done->complete(std::move(each));
    }
  }

  static void endRun(Core& core, RecordChange<T> outcome) {
    core.unsent.clear();
    core.state.wanted.reset();
    core.state.writing = false;
    release(core, outcome.saved());
    auto idle = takeIdle(core);
    resolve(core, std::move(outcome));
    wake(idle);
  }

  static QCoro::Task<void> readInto(std::shared_ptr<Core> core) {
    if (!core->owner || !core->session) co_return;
    const RecordTicket ticket = nextRecordTicket();
    if (core->reads++ == 0) core->settled = std::make_shared<async::Completer<>>();
    core->state.reading = true;
    publish(*core);
    std::optional<T> value;
    std::exception_ptr error;
    try {
      value.emplace(co_await core->owner->readRecord());
    } catch (...) {
      error = std::current_exception();
    }
    if (value) {
      // Dropped or not, the record was read: the error of an older read no longer stands.
      if (!apply(*core, ticket, std::move(*value))) core->state.readError.reset();
    } else if (ticket > core->basis) {
      core->state.readError = makeAsyncError(error);
    }
    const bool last = --core->reads == 0;
    if (last) core->state.reading = false;
    publish(*core);
    if (last) {
      auto settled = std::move(core->settled);
      settled->complete();
    }
  }

  static QCoro::Task<RecordChange<T>> changeIn(std::shared_ptr<Core> core, Edit edit) {
    auto done = std::make_shared<async::Completer<RecordChange<T>>>();
    core->waiters.push_back({++core->changes, done});
    core->state.refusal.reset();
    core->state.notKept.reset();
    core->state.writeError.reset();
    if (!core->state.writing && core->state.stored) core->state.wanted = core->state.stored;
    if (core->state.wanted) edit(*core->state.wanted);
    core->unsent.push_back(std::move(edit));
    if (!core->state.writing) {
      core->state.writing = true;
      core->held.emplace();
      core->keptAll = true;
      (void)run(core);
    } else {
      publish(*core);
    }
    co_return co_await done->wait();
  }

  static QCoro::Task<void> run(std::shared_ptr<Core> core) {
    const quint64 mine = ++core->runs;
    publish(*core);
    if (!core->state.stored) {
      if (core->reads == 0) (void)readInto(core);
      if (core->reads > 0 && !core->state.stored) {
        auto settled = core->settled;
        co_await settled->wait();
      }
      if (!core->state.stored) {
        RecordChange<T> refused{.refusal = core->owner ? RecordRefusal::notRead : RecordRefusal::gone};
        if (core->state.readError) refused.error = core->state.readError->exception;
        if (!core->session) refused.error = std::make_exception_ptr(SessionEnded());
        core->state.refusal = refused.refusal;
        endRun(*core, std::move(refused));
        co_return;
      }
    }
    bool readBack = false;
    while (!core->unsent.empty()) {
      if (!core->owner) {
        endRun(*core, RecordChange<T>{.refusal = RecordRefusal::gone});
        co_return;
      }
      // Built on the newest record, whatever the last answer held.
      rebuild(*core);
      const T basis = *core->state.stored;
      T asked = *core->state.wanted;
      const quint64 carried = core->changes;
      core->unsent.clear();
      core->inFlight = true;
      publish(*core);
      std::optional<T> answer;
      std::exception_ptr error;
      try {
        answer.emplace(co_await core->owner->writeRecord(asked));
      } catch (...) {
        error = std::current_exception();
      }
      core->inFlight = false;
      core->basis = nextRecordTicket();
      if (!core->owner) {
        endRun(*core, RecordChange<T>{.refusal = RecordRefusal::gone, .asked = asked, .stored = core->state.stored});
        co_return;
      }
      RecordChange<T> outcome{.asked = asked, .basis = basis};
      readBack = false;
      if (error) {
        // What the user changed since goes on; meanwhile the page shows the stored record with it.
        rebuild(*core);
        publish(*core);
        if (core->owner->readsAfterFailedWrite()) {
          const RecordTicket before = core->basis;
          co_await readInto(core);
          if (!core->owner) {
            endRun(*core, RecordChange<T>{.refusal = RecordRefusal::gone, .asked = asked, .stored = core->state.stored});
            co_return;
          }
          readBack = core->basis > before;
        }
        // A call past its deadline may have been taken: the record read back says so.
        if (!readBack || !core->owner->heldDespiteFailure(basis, asked, *core->state.stored)) {
          outcome.refusal = RecordRefusal::failed;
          outcome.error = error;
          core->state.refusal = RecordRefusal::failed;
          core->state.notKept = asked;
          core->state.writeError = makeAsyncError(error);
        }
      } else {
        core->state.stored = *answer;
        if (!core->owner->holdsChanges(basis, asked, *answer)) {
          outcome.refusal = RecordRefusal::keptOther;
          core->state.refusal = RecordRefusal::keptOther;
          core->state.notKept = asked;
        }
      }
      outcome.stored = core->state.stored;
      if (!outcome.saved()) core->keptAll = false;
      const bool ends = core->unsent.empty();
      rebuild(*core);
      std::shared_ptr<async::Completer<>> idle;
      if (ends) {
        core->state.writing = false;
        release(*core, outcome.saved());
        idle = takeIdle(*core);
      }
      resolve(*core, std::move(outcome), carried);
      wake(idle);
      // A caller resumed above that changed the record again started a run of its own.
      if (core->runs != mine || ends) break;
    }
    if (core->runs == mine && !readBack) readAfter(core);
  }

  static void readAfter(const std::shared_ptr<Core>& core) {
    if (core->owner && !core->state.writing && core->owner->readsAfterWrites()) (void)readInto(core);
  }

  std::shared_ptr<Core> core_;
};

}  // namespace core::state

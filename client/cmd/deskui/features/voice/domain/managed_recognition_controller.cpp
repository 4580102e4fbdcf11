/*
 * Drives one file through adoption, start, watched events and final release, publishing each
 * accepted step as a new state. Operations pass through acceptOperation and stream events through
 * acceptEvent; a broken rule there throws and ends in fail, which keeps the first error, asks for
 * cancellation and starts releasing. The ledger holds adopted assets and request ids in shared
 * state that outlives a suspended caller. generation_ ties asynchronous work to its run: start,
 * fail and disposal raise it, so code resuming after a co_await must check that the controller
 * lives and its number is current.
 */
#include "features/voice/domain/managed_recognition_controller.h"

#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/voice/domain/managed_recognition_validation.h"
#include "features/voice/domain/speech_support.h"

#include <QUuid>

namespace features::voice {

using core::services::StateError;

namespace {

std::exception_ptr stateError(const char* message) {
  return std::make_exception_ptr(StateError(QString::fromUtf8(message)));
}

// An error outweighs an operation, so a response with both is refused. Past this check callers may
// dereference response.operation.
void validateResponse(const ManagedMediaRecognitionOperationResponse& response) {
  if (response.error || !response.operation) {
    throw StateError(QStringLiteral("Node 批量识别服务不可用"));
  }
}

}  // namespace

bool isActiveManagedRecognitionPhase(ManagedRecognitionPhase phase) {
  return phase == ManagedRecognitionPhase::adopting || phase == ManagedRecognitionPhase::queued ||
         phase == ManagedRecognitionPhase::running || phase == ManagedRecognitionPhase::cancelling;
}

ManagedRecognitionPhase managedRecognitionPhaseFromPb(ManagedMediaRecognitionOperationState state) {
  using S = ManagedMediaRecognitionOperationState;
  switch (state) {
    case S::queued:
      return ManagedRecognitionPhase::queued;
    case S::running:
      return ManagedRecognitionPhase::running;
    case S::cancelling:
      return ManagedRecognitionPhase::cancelling;
    case S::completed:
      return ManagedRecognitionPhase::completed;
    case S::cancelled:
      return ManagedRecognitionPhase::cancelled;
    // failed, unspecified and values outside the enum all land here, so an unknown state is shown
    // as a failure, not as work in progress.
    default:
      return ManagedRecognitionPhase::failed;
  }
}

// --- ledger -----------------------------------------------------------------------------------

struct ManagedRecognitionResourceLedger::State {
  std::shared_ptr<ManagedRecognitionGateway> gateway;
  std::function<QString()> requestIds;
  QHash<QString, ManagedMediaAssetReference> retained;
  // Keys that releaseAll has asked to free. An asset retained later is left alone by a running
  // drain until releaseAll is called again.
  QSet<QString> pending;
  // Release request id per retained asset, made in retain and reused by each attempt until one
  // succeeds.
  QHash<QString, QString> releaseIds;
  QHash<QString, QString> cancelIds;
  std::shared_ptr<core::async::Completer<void>> drain;
};

ManagedRecognitionResourceLedger::ManagedRecognitionResourceLedger(std::shared_ptr<ManagedRecognitionGateway> gateway,
                                                                   std::function<QString()> requestIds)
    : state_(std::make_shared<State>()) {
  state_->gateway = std::move(gateway);
  state_->requestIds = requestIds ? std::move(requestIds) : std::function<QString()>(newRequestId);
}

int ManagedRecognitionResourceLedger::retainedCount() const { return static_cast<int>(state_->retained.size()); }

void ManagedRecognitionResourceLedger::retain(const ManagedMediaAssetReference& asset) {
  const QString key = asset.key();
  state_->retained.insert(key, asset);
  // Retaining the same asset twice keeps the first release id, so repeated releases carry one id.
  if (!state_->releaseIds.contains(key)) {
    state_->releaseIds.insert(key, state_->requestIds());
  }
}

QCoro::Task<ManagedMediaRecognitionOperation> ManagedRecognitionResourceLedger::cancel(
    ManagedMediaRecognitionOperation operation) {
  // The coroutine frame holds its own reference to the state, because the ledger may be destroyed
  // while the call is suspended.
  auto state = state_;
  const QString key = operation.operationId + QLatin1Char(':') + QString::number(operation.revision);
  if (!state->cancelIds.contains(key)) {
    state->cancelIds.insert(key, state->requestIds());
  }
  auto gateway = state->gateway;
  auto cancelling = gateway->cancel(state->cancelIds.value(key), operation.operationId, operation.revision);
  const auto answer = co_await cancelling;
  if (answer.error || !answer.operation) {
    throw StateError(QStringLiteral("Node 批量识别取消失败"));
  }
  co_return *answer.operation;
}

void ManagedRecognitionResourceLedger::confirmOperation(const QString& operationId) {
  // The colon matters: "op-1:" matches the key "op-1:4" but not "op-10:4", which belongs to
  // another operation.
  const QString prefix = operationId + QLatin1Char(':');
  for (auto it = state_->cancelIds.begin(); it != state_->cancelIds.end();) {
    it = it.key().startsWith(prefix) ? state_->cancelIds.erase(it) : std::next(it);
  }
}

// Marks everything retained at this moment as pending, then starts a drain or joins the running
// one. Completion does not prove that the assets are gone: a refused release stays retained and
// pending for a later call.
QCoro::Task<void> ManagedRecognitionResourceLedger::releaseAll() {
  auto state = state_;
  for (auto it = state->retained.constBegin(); it != state->retained.constEnd(); ++it) {
    state->pending.insert(it.key());
  }
  if (!state->drain) {
    auto done = std::make_shared<core::async::Completer<void>>();
    // Published before run is called: QCoro tasks execute eagerly, so the drain may already be
    // finished when run returns.
    state->drain = done;
    // Captures nothing and takes its state as parameters, which are copied into the coroutine
    // frame; captures would die with the lambda when releaseAll leaves.
    auto run = [](std::shared_ptr<State> s, std::shared_ptr<core::async::Completer<void>> d) -> QCoro::Task<void> {
      auto draining = drain(s);
      co_await draining;
      // Cleared before complete(), so a woken caller that calls releaseAll again starts a fresh
      // drain.
      if (s->drain == d) {
        s->drain.reset();
      }
      d->complete();
    };
    run(state, done);
  }
  if (auto running = state->drain) {
    co_await running->wait();
  }
}

// Loops until no untried pending asset is left, so assets marked by another releaseAll during an
// await join the same drain. tried guarantees an end: a key whose release fails stays pending but
// is not picked twice.
QCoro::Task<void> ManagedRecognitionResourceLedger::drain(std::shared_ptr<State> state) {
  QSet<QString> tried;
  for (;;) {
    // Copied out first, since retained can change during an await and invalidate a live iterator.
    std::vector<std::pair<QString, ManagedMediaAssetReference>> batch;
    for (auto it = state->retained.constBegin(); it != state->retained.constEnd(); ++it) {
      if (state->pending.contains(it.key()) && !tried.contains(it.key())) {
        batch.emplace_back(it.key(), it.value());
      }
    }
    if (batch.empty()) {
      co_return;
    }
    for (const auto& [key, asset] : batch) {
      tried.insert(key);
      try {
        auto gateway = state->gateway;
        auto releasing = gateway->release(state->releaseIds.value(key), asset);
        const auto answer = co_await releasing;
        if (!answer.error && answer.released) {
          state->retained.remove(key);
          state->pending.remove(key);
          state->releaseIds.remove(key);
        }
      } catch (...) {
        // The asset stays; the next round tries it again with the same request id.
      }
    }
  }
}

// --- controller -------------------------------------------------------------------------------

ManagedRecognitionState ManagedRecognitionController::build() {
  gateway_ = ref().read(managedRecognitionGatewayProvider);
  ledger_ = std::make_shared<ManagedRecognitionResourceLedger>(gateway_, nullptr);
  std::weak_ptr<bool> alive = alive_;
  // The callback has its own events and ledger pointers and works even after the controller is
  // destroyed; only generation_ needs the alive check. Raising it makes suspended calls of this
  // run stop.
  ref().onDispose([this, alive, events = events_, ledger = ledger_] {
    if (!alive.expired()) {
      ++generation_;
    }
    events->cancel();
    ledger->releaseAll();
  });
  return {};
}

void ManagedRecognitionController::releaseInBackground() { ledger_->releaseAll(); }

QCoro::Task<void> ManagedRecognitionController::start(QString absolutePath) {
  // Both refusals come before any state change and outside the try block, so they reach the caller
  // and leave a current run as it was.
  if (core::utils::isBlank(absolutePath) || absolutePath != core::utils::trimmed(absolutePath)) {
    throw SpeechArgumentError(QStringLiteral("absolutePath"), QStringLiteral("absolutePath"));
  }
  const auto& now = state();
  // The phase alone is not enough: after a failure the node's operation may still be unfinished,
  // and a second run would overlap it. A failed run without pending cleanup may be followed by a
  // new one.
  if (isActiveManagedRecognitionPhase(now.phase) || now.failureCleanupPending ||
      (now.operation && !isTerminalManagedRecognitionState(now.operation->state))) {
    throw StateError(QStringLiteral("已有批量识别 operation，必须先取消或等待完成"));
  }
  std::weak_ptr<bool> alive = alive_;
  events_->cancel();
  const quint64 g = ++generation_;
  ManagedRecognitionState adopting;
  adopting.phase = ManagedRecognitionPhase::adopting;
  setState(adopting);
  auto gateway = gateway_;
  auto ledger = ledger_;
  std::exception_ptr failure;
  try {
    auto adopt = gateway->adopt(newRequestId(), absolutePath);
    const auto adopted = co_await adopt;
    // Retained before any check, so the asset is released even if the answer also carries an error
    // or the run is outdated.
    if (adopted.asset) {
      ledger->retain(*adopted.asset);
    }
    // alive is tested first because generation_ may be read only while the controller exists. The
    // ledger is a local copy and works either way.
    if (alive.expired() || g != generation_) {
      auto releasing = ledger->releaseAll();
      co_await releasing;
      co_return;
    }
    if (adopted.error || !adopted.asset) {
      throw StateError(QStringLiteral("Node 无法采用所选媒体文件"));
    }
    auto starting = gateway->start(newRequestId(), *adopted.asset);
    const auto started = co_await starting;
    if (alive.expired() || g != generation_) {
      co_return;
    }
    validateResponse(started);
    acceptOperation(*started.operation);
    if (isTerminalManagedRecognitionState(started.operation->state)) {
      auto releasing = ledger->releaseAll();
      co_await releasing;
    } else {
      startWatch(started.operation->operationId, g);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && !alive.expired() && g == generation_) {
    fail(failure);
  }
}

// Subscribes after the last accepted sequence and binds the callbacks to generation g, so events
// arriving after fail or a new start are ignored.
void ManagedRecognitionController::startWatch(const QString& operationId, quint64 g) {
  std::weak_ptr<bool> alive = alive_;
  auto events = events_;
  *events_ = gateway_->watch(operationId, state().lastSequence)
                 .listen(
                     [this, alive, g](const ManagedMediaRecognitionEvent& event) {
                       if (alive.expired() || g != generation_) {
                         return;
                       }
                       try {
                         acceptEvent(event, g);
                       } catch (...) {
                         if (g == generation_) {
                           fail(std::current_exception());
                         }
                       }
                     },
                     [this, alive, g, events](std::exception_ptr error) {
                       events->cancel();
                       if (!alive.expired() && g == generation_) {
                         fail(error);
                       }
                     },
                     [this, alive, g] {
                       // An end after a terminal operation needs nothing more. An earlier end
                       // leaves the outcome open, so the operation is read once to find out.
                       if (!alive.expired() && g == generation_ && state().operation &&
                           !isTerminalManagedRecognitionState(state().operation->state)) {
                         recoverAfterWatchDone(g);
                       }
                     });
}

void ManagedRecognitionController::acceptEvent(const ManagedMediaRecognitionEvent& event, quint64 g) {
  if (g != generation_) {
    return;
  }
  const auto& now = state();
  // Sequences have no gaps or repeats: while lastSequence is 0 only event 1 passes, and 2 is
  // refused. The revision may stay or grow but not drop, and an empty payload is an error.
  if (!now.operation || event.operationId != now.operation->operationId || event.sequence != now.lastSequence + 1 ||
      event.revision < now.operation->revision || std::holds_alternative<std::monostate>(event.payload)) {
    throw StateError(QStringLiteral("批量识别事件身份、revision 或 sequence 无效"));
  }
  auto next = now;
  next.lastSequence = event.sequence;
  // Stored before the payload is examined, so the copies of the state made further down carry the
  // new sequence along.
  setState(next);
  if (const auto* snapshot = std::get_if<ManagedMediaRecognitionOperation>(&event.payload)) {
    if (event.revision != snapshot->revision) {
      throw StateError(QStringLiteral("批量识别 snapshot envelope revision 不一致"));
    }
    acceptOperation(*snapshot);
    if (isTerminalManagedRecognitionState(snapshot->state)) {
      releaseInBackground();
    }
  } else if (const auto* progress = std::get_if<ManagedMediaRecognitionProgress>(&event.payload)) {
    const auto& operation = *state().operation;
    // With 5 items the valid indices are 0 to 4. A total of 0 means unknown and skips the
    // comparison, so 500 of 0 passes while 3 of 2 is refused. The revision must be exactly the
    // held one.
    if (!progress->itemIndex || *progress->itemIndex >= operation.totalItems || event.revision != operation.revision ||
        (progress->totalMilliseconds != 0 && progress->processedMilliseconds > progress->totalMilliseconds)) {
      throw StateError(QStringLiteral("批量识别进度无效"));
    }
    auto updated = state();
    updated.processedMilliseconds = progress->processedMilliseconds;
    updated.totalMilliseconds = progress->totalMilliseconds;
    setState(updated);
  } else if (const auto* terminal = std::get_if<ManagedMediaRecognitionItemTerminal>(&event.payload)) {
    const auto& operation = *state().operation;
    if (!terminal->result || !terminal->itemIndex || terminal->result->itemIndex != terminal->itemIndex ||
        *terminal->itemIndex >= operation.totalItems) {
      throw StateError(QStringLiteral("批量识别 item terminal 索引或唯一性无效"));
    }
    validateManagedRecognitionResult(*terminal->result);
    auto updated = state();
    // terminalResults is also filled from snapshots, so an item terminal for an index that a
    // snapshot already delivered counts as a repeat too.
    if (updated.terminalResults.count(*terminal->itemIndex) != 0) {
      throw StateError(QStringLiteral("同一批量识别索引重复返回 item terminal"));
    }
    updated.terminalResults.emplace(*terminal->itemIndex, *terminal->result);
    setState(updated);
  }
}

// Common gate for operations from start, get, cancel and events. The checks run before setState,
// so a refused operation leaves the held one in place. preserveFailure lets cleanup take newer
// revisions while the failed phase and first error stay; confirmTerminal drops the stored cancel
// ids once the operation has ended.
void ManagedRecognitionController::acceptOperation(const ManagedMediaRecognitionOperation& operation,
                                                   bool confirmTerminal, bool preserveFailure) {
  const auto& now = state();
  validateManagedRecognitionOperation(operation, now.operation);
  const auto phaseOf = [&] {
    return preserveFailure ? ManagedRecognitionPhase::failed : managedRecognitionPhaseFromPb(operation.state);
  };
  if (now.operation) {
    const auto& held = *now.operation;
    if (operation.revision < held.revision) {
      throw StateError(QStringLiteral("Node 批量识别 operation revision 回退"));
    }
    // The same revision must be byte for byte the same operation. Such a repeat is accepted, but
    // it refreshes only phase and error.
    if (operation.revision == held.revision) {
      if (!(operation == held)) {
        throw StateError(QStringLiteral("Node 同 revision 返回不同批量识别 operation"));
      }
      auto next = now;
      next.phase = phaseOf();
      if (!preserveFailure) {
        next.error = nullptr;
      }
      setState(next);
      if (confirmTerminal && isTerminalManagedRecognitionState(operation.state)) {
        ledger_->confirmOperation(operation.operationId);
      }
      return;
    }
    // A newer revision must follow an allowed transition, and neither count may shrink: one held
    // result followed by none is refused.
    if (!isValidManagedRecognitionTransition(held.state, operation.state) ||
        operation.completedItems < held.completedItems || operation.results.size() < held.results.size()) {
      throw StateError(QStringLiteral("Node 批量识别 operation 状态或结果发生回退"));
    }
    // Held results must reappear unchanged and in place: {0} may become {0, 1} but not {1, 0}. The
    // size check above keeps the index in range.
    for (std::size_t i = 0; i < held.results.size(); ++i) {
      if (!(operation.results[i] == held.results[i])) {
        throw StateError(QStringLiteral("Node 批量识别 operation 结果前缀发生漂移"));
      }
    }
  }
  auto results = now.terminalResults;
  std::optional<quint32> previous;
  for (const auto& result : operation.results) {
    validateManagedRecognitionResult(result);
    // Dereferenced only after validation, which refuses a result without an index.
    const quint32 index = *result.itemIndex;
    // Indices must rise strictly and stay below totalItems, while this check allows gaps: 0, 2, 4
    // of 5 items passes, but 0, 0 or 2, 1 or a 5 does not.
    if (index >= operation.totalItems || (previous && index <= *previous)) {
      throw StateError(QStringLiteral("Node 批量识别 snapshot result 索引无效"));
    }
    previous = index;
    const auto shown = results.find(index);
    // An item terminal may have shown this index before a snapshot did; the snapshot must then
    // agree with it.
    if (shown != results.end() && !(shown->second == result)) {
      throw StateError(QStringLiteral("同一批量识别索引的 snapshot 结果发生漂移"));
    }
    results.insert_or_assign(index, result);
  }
  auto next = now;
  next.phase = phaseOf();
  next.operation = operation;
  next.terminalResults = std::move(results);
  if (!preserveFailure) {
    next.error = nullptr;
  }
  setState(next);
  if (confirmTerminal && isTerminalManagedRecognitionState(operation.state)) {
    ledger_->confirmOperation(operation.operationId);
  }
}

QCoro::Task<void> ManagedRecognitionController::cancel() {
  const auto now = state();
  if (!now.operation || isTerminalManagedRecognitionState(now.operation->state)) {
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  // The generation is read, not raised, so the watch keeps delivering events while the cancel
  // request is under way.
  const quint64 g = generation_;
  auto next = now;
  next.phase = ManagedRecognitionPhase::cancelling;
  setState(next);
  auto ledger = ledger_;
  std::exception_ptr failure;
  try {
    auto cancelling = ledger->cancel(*now.operation);
    const auto answer = co_await cancelling;
    if (alive.expired() || g != generation_) {
      co_return;
    }
    acceptOperation(answer);
    if (isTerminalManagedRecognitionState(answer.state)) {
      auto releasing = ledger->releaseAll();
      co_await releasing;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && !alive.expired() && g == generation_) {
    fail(failure);
  }
}

void ManagedRecognitionController::fail(std::exception_ptr error) {
  const auto& now = state();
  if (now.phase == ManagedRecognitionPhase::failed) {
    return;  // the first error stays
  }
  // Cuts off the watch and the suspended calls of the failed run; the cleanup below runs under the
  // new number.
  const quint64 g = ++generation_;
  auto next = now;
  next.phase = ManagedRecognitionPhase::failed;
  next.error = std::move(error);
  // Blocks start until the operation is known to have ended. A failure before an operation existed
  // leaves it false.
  next.failureCleanupPending = now.operation && !isTerminalManagedRecognitionState(now.operation->state);
  setState(next);
  events_->cancel();
  // Neither task is awaited. The coroutine runs at once up to its first suspension, so the cancel
  // request goes out before the release begins.
  settleFailedOperation(g);
  releaseInBackground();
}

// Asks for cancellation once and keeps the failed phase whatever the answer. A non-terminal answer
// such as cancelling still updates the held revision, so the next attempt cancels against the
// newer one, but the pending flag remains.
QCoro::Task<void> ManagedRecognitionController::settleFailedOperation(quint64 g) {
  const auto now = state();
  if (!now.operation || isTerminalManagedRecognitionState(now.operation->state)) {
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto ledger = ledger_;
  try {
    auto cancelling = ledger->cancel(*now.operation);
    const auto answer = co_await cancelling;
    if (alive.expired() || g != generation_ || state().phase != ManagedRecognitionPhase::failed) {
      co_return;
    }
    const bool terminal = isTerminalManagedRecognitionState(answer.state);
    acceptOperation(answer, terminal, true);
    if (terminal) {
      auto next = state();
      next.failureCleanupPending = false;
      setState(next);
      auto releasing = ledger->releaseAll();
      co_await releasing;
    }
  } catch (...) {
    // Still pending: retryFailureCleanup tries again.
  }
}

// Reads the operation once and does not subscribe again. A finished operation is taken as the
// regular end. An unfinished one is accepted first, so that the cancel sent by fail uses the
// newest revision, and then reported as an error.
QCoro::Task<void> ManagedRecognitionController::recoverAfterWatchDone(quint64 g) {
  std::weak_ptr<bool> alive = alive_;
  auto gateway = gateway_;
  auto ledger = ledger_;
  std::exception_ptr failure;
  try {
    const QString operationId = state().operation->operationId;
    auto reading = gateway->get(operationId);
    const auto answer = co_await reading;
    if (alive.expired() || g != generation_) {
      co_return;
    }
    validateResponse(answer);
    acceptOperation(*answer.operation);
    if (isTerminalManagedRecognitionState(answer.operation->state)) {
      auto releasing = ledger->releaseAll();
      co_await releasing;
    } else {
      throw StateError(QStringLiteral("批量识别事件流提前结束，请重试恢复"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && !alive.expired() && g == generation_) {
    fail(failure);
  }
}

// Releases are retried even when no operation is pending, because an asset release can have failed
// on its own.
QCoro::Task<void> ManagedRecognitionController::retryFailureCleanup() {
  if (state().phase != ManagedRecognitionPhase::failed) {
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto ledger = ledger_;
  if (state().failureCleanupPending) {
    auto reconciling = reconcileFailedOperation(generation_);
    co_await reconciling;
  }
  auto releasing = ledger->releaseAll();
  co_await releasing;
  (void)alive;
}

// Reads before cancelling, since the operation may have ended meanwhile and then needs no cancel.
// Otherwise settleFailedOperation sends one for the revision just accepted.
QCoro::Task<void> ManagedRecognitionController::reconcileFailedOperation(quint64 g) {
  if (!state().operation) {
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto gateway = gateway_;
  auto ledger = ledger_;
  try {
    auto reading = gateway->get(state().operation->operationId);
    const auto answer = co_await reading;
    if (alive.expired() || g != generation_ || state().phase != ManagedRecognitionPhase::failed) {
      co_return;
    }
    validateResponse(answer);
    acceptOperation(*answer.operation, true, true);
    if (isTerminalManagedRecognitionState(answer.operation->state)) {
      auto next = state();
      next.failureCleanupPending = false;
      setState(next);
      auto releasing = ledger->releaseAll();
      co_await releasing;
    } else {
      auto settling = settleFailedOperation(g);
      co_await settling;
    }
  } catch (...) {
    // Swallowed: the pending flag stays.
  }
}

}  // namespace features::voice

namespace features::voice {

const core::state::Provider<std::shared_ptr<ManagedRecognitionGateway>> managedRecognitionGatewayProvider(
    [](core::state::Ref&) { return makeManagedRecognitionGrpcGateway(); },
    {.name = "managedRecognitionGatewayProvider"});

// Keyed by surface, so a run on one surface leaves the state, ledger and generation of the other
// alone.
const core::state::Family<core::state::NotifierProvider<ManagedRecognitionController>, ManagedRecognitionSurface>
    managedRecognitionProvider({.name = "managedRecognitionProvider"});

}  // namespace features::voice

/*
 * Checks the controller and its ledger against an in-memory gateway, and the validation rules
 * directly. A fixture overrides the gateway provider, starts a run and feeds events by hand; the
 * event loop is drained after each one so that reactions settle before the state is read. The
 * builders also fill the encoded bytes, since equality of results and operations rests on them.
 * The cases cover growing results, refused events that end in failure and a cancel request, and
 * the release of adopted assets.
 */
#include "features/voice/domain/managed_recognition_controller.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/services/state_error.h"
#include "features/voice/domain/managed_recognition_validation.h"

#include <gtest/gtest.h>

namespace features::voice {
namespace {

using core::services::StateError;
using S = ManagedMediaRecognitionOperationState;
using R = ManagedMediaAssetRecognitionStatus;

ManagedMediaAssetReference asset(const char* id = "asset-1", quint64 revision = 1) {
  return {QString::fromLatin1(id), revision, ManagedMediaKind::audio, 10, QStringLiteral("audio/wav"),
          QByteArray(id) + QByteArray::number(revision)};
}

// encoded joins only index and preview, so result(0) built twice compares equal, while another
// preview for the same index makes a different result.
ManagedMediaAssetRecognitionResult result(quint32 index, const char* preview = "你好", R status = R::succeeded) {
  ManagedMediaAssetRecognitionResult r;
  r.asset = asset();
  r.status = status;
  r.transcriptPreview = QString::fromUtf8(preview);
  r.transcriptUtf8Bytes = r.transcriptPreview.toUtf8().size();
  r.itemIndex = index;
  if (status == R::failed) {
    r.error = nodeError(5000);
  }
  r.encoded = QByteArray::number(index) + r.transcriptPreview.toUtf8();
  return r;
}

// completedItems follows the number of results, so a completed operation needs as many results as
// total, 5 by default, to be accepted. encoded covers revision, state and result count, not the
// contents of the results.
ManagedMediaRecognitionOperation operation(quint64 revision, S state, std::vector<ManagedMediaAssetRecognitionResult> results = {},
                                           quint32 total = 5) {
  ManagedMediaRecognitionOperation o;
  o.operationId = QStringLiteral("op-1");
  o.revision = revision;
  o.state = state;
  o.totalItems = total;
  o.completedItems = static_cast<quint32>(results.size());
  o.results = std::move(results);
  if (state == S::failed) {
    o.error = nodeError(5000);
  }
  o.encoded = QByteArray::number(revision) + QByteArray::number(static_cast<int>(state)) +
              QByteArray::number(static_cast<int>(o.results.size()));
  return o;
}

// Answers at once with preset values that a test may replace, and records the request ids and
// asset keys it receives. By default start gives revision 1 queued and get gives revision 2
// running.
class FakeRecognition final : public ManagedRecognitionGateway {
 public:
  ManagedMediaAssetResponse adopted{std::nullopt, asset()};
  ManagedMediaRecognitionOperationResponse started{std::nullopt, operation(1, S::queued)};
  ManagedMediaRecognitionOperationResponse got{std::nullopt, operation(2, S::running)};
  std::vector<QString> cancelIds;
  std::vector<QString> released;
  std::vector<QString> releaseIds;
  int gets = 0;
  // Events are added by the test itself, and closing this stream plays the early end of a watch.
  std::shared_ptr<core::async::BroadcastStream<ManagedMediaRecognitionEvent>> events =
      std::make_shared<core::async::BroadcastStream<ManagedMediaRecognitionEvent>>(core::async::Delivery::Sync);

  QCoro::Task<ManagedMediaAssetResponse> adopt(QString, QString) override {
    auto a = adopted;
    co_return a;
  }
  QCoro::Task<ManagedMediaRecognitionOperationResponse> start(QString, ManagedMediaAssetReference) override {
    auto s = started;
    co_return s;
  }
  core::async::Stream<ManagedMediaRecognitionEvent> watch(QString, quint64) override { return events->stream(); }
  QCoro::Task<ManagedMediaRecognitionOperationResponse> get(QString) override {
    ++gets;
    auto g = got;
    co_return g;
  }
  QCoro::Task<ManagedMediaRecognitionOperationResponse> cancel(QString requestId, QString, quint64 revision) override {
    cancelIds.push_back(requestId);
    // The cancel is only acknowledged, one revision later, and never finished, so a failed run
    // that has an operation keeps its cleanup pending.
    ManagedMediaRecognitionOperationResponse answer{std::nullopt, operation(revision + 1, S::cancelling)};
    co_return answer;
  }
  QCoro::Task<ReleaseManagedMediaAssetResponse> release(QString requestId, ManagedMediaAssetReference a) override {
    releaseIds.push_back(requestId);
    released.push_back(a.key());
    co_return ReleaseManagedMediaAssetResponse{std::nullopt, true};
  }
};

struct Fixture {
  Fixture() : container({managedRecognitionGatewayProvider.overrideWithValue(gateway)}) {}
  ManagedRecognitionController& controller() {
    return container.read(managedRecognitionProvider(ManagedRecognitionSurface::subtitle).notifier());
  }
  ManagedRecognitionState state() { return container.read(managedRecognitionProvider(ManagedRecognitionSurface::subtitle)); }
  void start() {
    auto starting = controller().start(QStringLiteral("/tmp/voice.wav"));
    core::async::blockingWait(starting);
  }
  void event(quint64 sequence, quint64 revision, ManagedMediaRecognitionEvent::Payload payload) {
    // The operation id matches the one set by operation(); another id would be refused before the
    // payload is looked at.
    gateway->events->add({sequence, QStringLiteral("op-1"), revision, std::move(payload)});
    core::async::drainEvents();
  }
  // An exception_ptr can be inspected only by rethrowing it. No error gives an empty string, and a
  // type other than StateError gives "other".
  [[nodiscard]] QString error() {
    const auto s = state();
    try {
      if (s.error) {
        std::rethrow_exception(s.error);
      }
    } catch (const StateError& e) {
      return e.message();
    } catch (...) {
      return QStringLiteral("other");
    }
    return {};
  }
  // Declared before container: members are initialized in declaration order, and the container's
  // initializer already reads gateway.
  std::shared_ptr<FakeRecognition> gateway = std::make_shared<FakeRecognition>();
  core::state::ProviderContainer container;
};

TEST(ManagedRecognition, ARunGrowsItsResultsAndReleasesItsAssets) {
  Fixture f;
  f.start();
  EXPECT_EQ(f.state().phase, ManagedRecognitionPhase::queued);
  f.event(1, 1, ManagedMediaRecognitionProgress{0, 500, 0});  // total 0: not known yet
  EXPECT_EQ(f.state().processedMilliseconds, 500U);
  f.event(2, 1, ManagedMediaRecognitionItemTerminal{0, result(0)});
  EXPECT_EQ(f.state().terminalResults.size(), 1U);
  // The snapshot repeats item 0, which the item terminal has already shown. Equal bytes make this
  // an agreement and not a duplicate.
  f.event(3, 2, operation(2, S::running, {result(0)}));
  // Keeps result 0 as the prefix and adds 1 to 4, which gives five of five items. The terminal
  // state then triggers the release of the asset.
  f.event(4, 3, operation(3, S::completed, {result(0), result(1), result(2), result(3), result(4)}));
  EXPECT_EQ(f.state().phase, ManagedRecognitionPhase::completed);
  EXPECT_EQ(f.state().terminalResults.size(), 5U);
  EXPECT_FALSE(f.state().error);
  EXPECT_EQ(f.gateway->released, std::vector<QString>{"asset-1:1"});
}

// Each case begins with a run at revision 1, sequence 0 and five items, and the numbers in its
// events are to be read against that. The expected message shows which check refused the event.
TEST(ManagedRecognition, EventAndSnapshotRefusals) {
  struct Case {
    const char* name;
    std::vector<ManagedMediaRecognitionEvent> events;
    QString error;
  };
  const auto at = [](quint64 seq, quint64 rev, ManagedMediaRecognitionEvent::Payload p) {
    return ManagedMediaRecognitionEvent{seq, QStringLiteral("op-1"), rev, p};
  };
  const QString identity = QStringLiteral("批量识别事件身份、revision 或 sequence 无效");
  // One result of five: an operation may not be completed while items are missing.
  auto completedShort = operation(2, S::completed, {result(0)});
  // Same index as result(0) but other bytes, so the prefix comparison finds the change although
  // the counts agree.
  auto changedResult = result(0, "改了");
  for (const auto& c : {
           Case{"first event sequence 2", {at(2, 1, ManagedMediaRecognitionProgress{0, 1, 2})}, identity},
           Case{"a revision below the held one", {at(1, 0, ManagedMediaRecognitionProgress{0, 1, 2})}, identity},
           Case{"envelope revision 5, snapshot 4", {at(1, 5, operation(4, S::running))},
                QStringLiteral("批量识别 snapshot envelope revision 不一致")},
           Case{"progress beyond its total", {at(1, 1, ManagedMediaRecognitionProgress{0, 3, 2})},
                QStringLiteral("批量识别进度无效")},
           Case{"progress without an index", {at(1, 1, ManagedMediaRecognitionProgress{std::nullopt, 1, 2})},
                QStringLiteral("批量识别进度无效")},
           Case{"two terminals for index 3",
                {at(1, 1, ManagedMediaRecognitionItemTerminal{3, result(3)}),
                 at(2, 1, ManagedMediaRecognitionItemTerminal{3, result(3)})},
                QStringLiteral("同一批量识别索引重复返回 item terminal")},
           Case{"a terminal whose result names another index",
                {at(1, 1, ManagedMediaRecognitionItemTerminal{2, result(3)})},
                QStringLiteral("批量识别 item terminal 索引或唯一性无效")},
           Case{"a completed operation short of items", {at(1, 2, completedShort)},
                QStringLiteral("Node 返回无效批量识别 operation")},
           Case{"a snapshot that drops a result",
                {at(1, 2, operation(2, S::running, {result(0)})), at(2, 3, operation(3, S::running))},
                QStringLiteral("Node 批量识别 operation 状态或结果发生回退")},
           Case{"a snapshot that changes a result",
                {at(1, 2, operation(2, S::running, {result(0)})), at(2, 3, operation(3, S::running, {changedResult}))},
                QStringLiteral("Node 批量识别 operation 结果前缀发生漂移")},
           Case{"cancelling back to running",
                {at(1, 2, operation(2, S::cancelling)), at(2, 3, operation(3, S::running))},
                QStringLiteral("Node 批量识别 operation 状态或结果发生回退")},
       }) {
    // A new fixture per case, because a failed controller with pending cleanup would refuse the
    // next start.
    Fixture f;
    f.start();
    for (const auto& e : c.events) {
      f.gateway->events->add(e);
      core::async::drainEvents();
    }
    EXPECT_EQ(f.state().phase, ManagedRecognitionPhase::failed) << c.name;
    EXPECT_EQ(f.error(), c.error) << c.name;
    // The node agent's operation may still run: its cancellation is asked for.
    EXPECT_FALSE(f.gateway->cancelIds.empty()) << c.name;
  }
}

TEST(ManagedRecognition, StartRefusalsAndAdoption) {
  Fixture f;
  // The leading space is refused before the phase changes, so the controller is still idle
  // afterwards.
  auto blank = f.controller().start(QStringLiteral(" /tmp/voice.wav"));
  EXPECT_THROW(core::async::blockingWait(blank), SpeechArgumentError);
  EXPECT_EQ(f.state().phase, ManagedRecognitionPhase::idle);

  Fixture refused;
  // An error together with an asset: the start fails, but the asset was retained first and must be
  // given back.
  refused.gateway->adopted = {nodeError(5000), asset("asset-9")};
  refused.start();
  EXPECT_EQ(refused.error(), QStringLiteral("Node 无法采用所选媒体文件"));
  core::async::drainEvents();
  EXPECT_EQ(refused.gateway->released, std::vector<QString>{"asset-9:1"});

  Fixture running;
  running.start();
  // This refusal reaches the caller as an exception and does not turn the current run into a
  // failed one.
  auto again = running.controller().start(QStringLiteral("/tmp/other.wav"));
  EXPECT_THROW(core::async::blockingWait(again), StateError);
}

// The single read finds revision 2 still running. The controller accepts it, fails with the
// message for an early end and sends one cancel for that revision.
TEST(ManagedRecognition, AnEndedWatchIsReadOnceThenFails) {
  Fixture f;
  f.start();
  f.gateway->events->close();
  core::async::drainEvents();
  EXPECT_EQ(f.gateway->gets, 1);
  EXPECT_EQ(f.error(), QStringLiteral("批量识别事件流提前结束，请重试恢复"));
  EXPECT_EQ(f.gateway->cancelIds.size(), 1U);
}

// The ids are stored under "op-1:4" and "op-1:5". Nothing here confirms the operation, so the
// first entry is still there for the second call.
TEST(ManagedRecognition, CancelsOfOneRevisionShareTheirRequestId) {
  auto gateway = std::make_shared<FakeRecognition>();
  ManagedRecognitionResourceLedger ledger(gateway, nullptr);
  auto first = ledger.cancel(operation(4, S::running));
  (void)core::async::blockingWait(first);
  auto second = ledger.cancel(operation(4, S::running));
  (void)core::async::blockingWait(second);
  auto third = ledger.cancel(operation(5, S::running));
  (void)core::async::blockingWait(third);
  ASSERT_EQ(gateway->cancelIds.size(), 3U);
  EXPECT_EQ(gateway->cancelIds[0], gateway->cancelIds[1]);
  EXPECT_NE(gateway->cancelIds[1], gateway->cancelIds[2]);
}

TEST(ManagedRecognitionValidation, Results) {
  const QString invalid = QStringLiteral("Node 返回无效批量识别 item 终态");
  auto noIndex = result(0);
  // A missing index must be refused and not be taken for item 0.
  noIndex.itemIndex.reset();
  auto empty = result(0, "");
  auto longPreview = result(0);
  // ASCII letters take one UTF-8 byte each, so this preview is one byte past the limit. atLimit,
  // copied from this value, sits exactly on it and remains a valid cut of 20000 bytes.
  longPreview.transcriptPreview = QString(16385, QLatin1Char('a'));
  longPreview.transcriptTruncated = true;
  longPreview.transcriptUtf8Bytes = 20000;
  auto atLimit = longPreview;
  atLimit.transcriptPreview = QString(16384, QLatin1Char('a'));
  auto failedWithPreview = result(0, "x", R::failed);
  auto failedClean = result(0, "", R::failed);
  // Preview and transcript both have 6 bytes here, so nothing was cut and the flag contradicts the
  // sizes.
  auto truncatedEqual = result(0);
  truncatedEqual.transcriptTruncated = true;
  struct Case {
    const char* name;
    ManagedMediaAssetRecognitionResult r;
    bool ok;
  };
  for (const auto& c : {Case{"no index for item 0", noIndex, false}, Case{"an empty success", empty, true},
                        Case{"16385 preview bytes", longPreview, false}, Case{"16384 preview bytes", atLimit, true},
                        Case{"failed with a preview", failedWithPreview, false}, Case{"failed and empty", failedClean, true},
                        Case{"truncated but complete", truncatedEqual, false}}) {
    // Stays empty when nothing is thrown, which is the expected value for an accepted case.
    QString message;
    try {
      validateManagedRecognitionResult(c.r);
    } catch (const StateError& e) {
      message = e.message();
    }
    EXPECT_EQ(message, c.ok ? QString() : invalid) << c.name;
  }
  // Cancelling does not go back to running and a completed operation does not change again, but
  // steps may be skipped: queued may go straight to completed.
  EXPECT_FALSE(isValidManagedRecognitionTransition(S::cancelling, S::running));
  EXPECT_TRUE(isValidManagedRecognitionTransition(S::queued, S::completed));
  EXPECT_FALSE(isValidManagedRecognitionTransition(S::completed, S::failed));
}

}  // namespace
}  // namespace features::voice

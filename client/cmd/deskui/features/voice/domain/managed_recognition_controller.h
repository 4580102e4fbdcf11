#pragma once

// Recognition of one local audio file by the node agent: the file is adopted as a managed asset,
// a revisioned recognition operation runs over it, its ordered events are checked strictly against
// what was accepted (results only grow and never change once shown), and every adopted asset is
// released again. One controller per surface.

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/state/state.h"
#include "features/voice/domain/managed_recognition_records.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace features::voice {

class ManagedRecognitionGateway {
 public:
  virtual ~ManagedRecognitionGateway() = default;
  virtual QCoro::Task<ManagedMediaAssetResponse> adopt(QString requestId, QString absolutePath) = 0;
  virtual QCoro::Task<ManagedMediaRecognitionOperationResponse> start(QString requestId,
                                                                      ManagedMediaAssetReference asset) = 0;
  virtual core::async::Stream<ManagedMediaRecognitionEvent> watch(QString operationId, quint64 afterSequence) = 0;
  virtual QCoro::Task<ManagedMediaRecognitionOperationResponse> get(QString operationId) = 0;
  virtual QCoro::Task<ManagedMediaRecognitionOperationResponse> cancel(QString requestId, QString operationId,
                                                                       quint64 expectedRevision) = 0;
  virtual QCoro::Task<ReleaseManagedMediaAssetResponse> release(QString requestId, ManagedMediaAssetReference asset) = 0;
};

[[nodiscard]] std::shared_ptr<ManagedRecognitionGateway> makeManagedRecognitionGrpcGateway();

enum class ManagedRecognitionPhase { idle, adopting, queued, running, cancelling, completed, failed, cancelled };
enum class ManagedRecognitionSurface { asrDebug, subtitle };
enum class ManagedRecognitionArtifactKind { transcript, subtitle };

[[nodiscard]] bool isActiveManagedRecognitionPhase(ManagedRecognitionPhase phase);
[[nodiscard]] ManagedRecognitionPhase managedRecognitionPhaseFromPb(ManagedMediaRecognitionOperationState state);

struct ManagedRecognitionState {
  ManagedRecognitionPhase phase = ManagedRecognitionPhase::idle;
  std::optional<ManagedMediaRecognitionOperation> operation;
  quint64 lastSequence = 0;
  quint64 processedMilliseconds = 0;
  quint64 totalMilliseconds = 0;
  std::map<quint32, ManagedMediaAssetRecognitionResult> terminalResults;
  std::exception_ptr error;
  bool failureCleanupPending = false;
  friend bool operator==(const ManagedRecognitionState&, const ManagedRecognitionState&) = default;
};

// The adopted assets of one controller and the idempotency keys of their releases and of cancels.
class ManagedRecognitionResourceLedger final {
 public:
  explicit ManagedRecognitionResourceLedger(std::shared_ptr<ManagedRecognitionGateway> gateway,
                                            std::function<QString()> requestIds);
  void retain(const ManagedMediaAssetReference& asset);
  // The same operation and revision always cancel with the same request id.
  QCoro::Task<ManagedMediaRecognitionOperation> cancel(ManagedMediaRecognitionOperation operation);
  void confirmOperation(const QString& operationId);
  // One drain at a time, shared by its callers; each drain tries each pending asset once.
  QCoro::Task<void> releaseAll();
  [[nodiscard]] int retainedCount() const;

 private:
  struct State;
  static QCoro::Task<void> drain(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

class ManagedRecognitionController final : public core::state::Notifier<ManagedRecognitionState> {
 public:
  explicit ManagedRecognitionController(ManagedRecognitionSurface surface) : surface_(surface) {}
  ManagedRecognitionState build() override;

  // Throws only for a refused call (a blank or untrimmed path, or an operation still running);
  // every other failure ends in the failed phase.
  QCoro::Task<void> start(QString absolutePath);
  QCoro::Task<void> cancel();
  QCoro::Task<void> retryFailureCleanup();
  [[nodiscard]] ManagedRecognitionSurface surface() const { return surface_; }

 private:
  void fail(std::exception_ptr error);
  void acceptOperation(const ManagedMediaRecognitionOperation& operation, bool confirmTerminal = true,
                       bool preserveFailure = false);
  void acceptEvent(const ManagedMediaRecognitionEvent& event, quint64 g);
  void startWatch(const QString& operationId, quint64 g);
  QCoro::Task<void> recoverAfterWatchDone(quint64 g);
  QCoro::Task<void> settleFailedOperation(quint64 g);
  QCoro::Task<void> reconcileFailedOperation(quint64 g);
  void releaseInBackground();

  ManagedRecognitionSurface surface_;
  std::shared_ptr<ManagedRecognitionGateway> gateway_;
  std::shared_ptr<ManagedRecognitionResourceLedger> ledger_;
  std::shared_ptr<core::async::Subscription> events_ = std::make_shared<core::async::Subscription>();
  quint64 generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~ManagedRecognitionController() override { *alive_ = false; }
};

extern const core::state::Provider<std::shared_ptr<ManagedRecognitionGateway>> managedRecognitionGatewayProvider;

extern const core::state::Family<core::state::NotifierProvider<ManagedRecognitionController>, ManagedRecognitionSurface>
    managedRecognitionProvider;

}  // namespace features::voice

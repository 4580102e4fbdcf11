/*
 * Streams local paths to the node agent for import, watches ingest progress, and makes the single
 * calls for consent, limits and cancelling. In an import, paths leave a LocalPathQueue in batches,
 * are encoded on pool threads, return to the event loop and are written one message at a time; the
 * end of the stream completes the future that importLocalPaths awaits. ImportUpload keeps its
 * state without a lock, so its callbacks must run on one thread. Answers pass through the convert
 * functions, which clamp numbers or replace unknown ones before they reach the model.
 */
#include "features/knowledge/bases/data/kb_ingest_grpc_service.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/connection/rpc_method.h"
#include "core/connection/watch_reopener.h"
#include "features/knowledge/bases/data/kb_wire.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/knowledge/kb_ingest.pb.h"

#include <QThreadPool>
#include <grpcpp/support/byte_buffer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>

namespace features::knowledge_base {

namespace {

namespace cn = core::connection;
namespace kbpb = vantrel::facade::knowledge;
using wire::inOrder;
using protocol::common::fromStd;
// A macro and not a constant, because adjacent string literals join at compile time: the prefix
// and "ImportLocalPaths" form one method path. It is undefined again after the table.
#define KB_INGEST "/vantrel.facade.knowledge.KnowledgeIngestService/"

// ImportLocalPathsRequest messages, encoded off the Qt thread: the call only passes their bytes on.
constexpr cn::ClientStreamMethod<grpc::ByteBuffer, kbpb::ImportLocalPathsResponse> kImport{
    KB_INGEST "ImportLocalPaths"};
constexpr cn::UnaryMethod<kbpb::PrepareImportDataProcessingRequest, kbpb::ImportDataProcessingRequirement> kPrepare{
    KB_INGEST "PrepareImportDataProcessing"};
constexpr cn::UnaryMethod<kbpb::DecideImportDataProcessingRequest, kbpb::ImportDataProcessingRequirement> kDecide{
    KB_INGEST "DecideImportDataProcessing"};
constexpr cn::ServerStreamMethod<kbpb::WatchIngestProgressRequest, kbpb::IngestProgressSnapshot> kWatch{
    KB_INGEST "WatchIngestProgress"};
constexpr cn::UnaryMethod<kbpb::GetImportLimitsRequest, kbpb::GetImportLimitsResponse> kLimits{
    KB_INGEST "GetImportLimits"};
constexpr cn::UnaryMethod<kbpb::CancelIngestBatchRequest, kbpb::CancelIngestBatchResponse> kCancel{
    KB_INGEST "CancelIngestBatch"};

#undef KB_INGEST

std::chrono::milliseconds ms(std::chrono::seconds s) { return std::chrono::duration_cast<std::chrono::milliseconds>(s); }

// Saturates instead of casting, since a value from 2^63 upwards would turn negative and make a
// huge limit look like one below zero.
qint64 clampedBytes(std::uint64_t bytes) {
  return bytes > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<qint64>(bytes);
}

// The same for counts: 3000000000 becomes 2147483647.
int clampedCount(std::uint32_t count) { return count > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(count); }

ImportDataProcessingPurpose purposeOf(int wire) {
  switch (wire) {
    case kbpb::IMPORT_DATA_PROCESSING_PURPOSE_TEXT_EMBEDDING: return ImportDataProcessingPurpose::textEmbedding;
    case kbpb::IMPORT_DATA_PROCESSING_PURPOSE_VLM_OCR: return ImportDataProcessingPurpose::vlmOcr;
    default: return ImportDataProcessingPurpose::unspecified;
  }
}

// Each message repeats both ids, not just the opening one. With an empty batch the result is that
// opening message: ids and no files. It uses only its arguments, which lets pool threads call it.
std::string encodeImportRequest(const std::string& operationId, const std::string& knowledgeBaseId,
                                const QList<LocalPathEntry>& batch) {
  kbpb::ImportLocalPathsRequest message;
  message.set_operation_id(operationId);
  message.set_knowledge_base_id(knowledgeBaseId);
  message.mutable_files()->Reserve(static_cast<int>(batch.size()));
  for (const auto& entry : batch) {
    auto* file = message.add_files();
    file->set_file_path(entry.filePath.toStdString());
    file->set_file_name(entry.fileName.toStdString());
    file->set_mime_type(entry.mimeType.toStdString());
  }
  return message.SerializeAsString();
}

grpc::ByteBuffer importBytes(const std::string& encoded) {
  // The slice takes its own copy of the bytes, so the string may go away as soon as this returns.
  grpc::Slice slice(encoded);
  return grpc::ByteBuffer(&slice, 1);
}

// Batches taken from the queue but not yet written: workers encode them while the call writes, so
// the Qt thread neither converts the paths nor serialises them.
constexpr std::size_t kImportEncodesAhead = 3;

// One submission on the wire: the opening message, then a message whenever a batch is full (or the
// queue closed with a rest). One message is in flight at a time and a few wait encoded, in queue
// order, so that a fast scan waits in the queue and not in the call.
class ImportUpload final : public std::enable_shared_from_this<ImportUpload> {
 public:
  ImportUpload(QString knowledgeBaseId, QString operationId, std::shared_ptr<LocalPathQueue> paths, int batchSize,
               std::function<void(int)> onSent)
      : knowledgeBaseId_(knowledgeBaseId.toStdString()),
        operationId_(operationId.toStdString()),
        paths_(std::move(paths)),
        batchSize_(std::max(1, batchSize)),
        onSent_(std::move(onSent)) {}

  void start(const cn::RpcStub& stub, cn::CallOptions options, const KnowledgeGrpcServiceBase* service) {
    std::weak_ptr<ImportUpload> weak = weak_from_this();
    cn::ClientStreamHandlers<kbpb::ImportLocalPathsResponse> handlers;
    // The end of the call, with an answer or an error. It can come before all paths are written;
    // setting stopped_ then makes pump leave the rest alone. If pump already failed the import,
    // stopped_ is set and the status of the cancelled call is ignored, so the future completes
    // once. The handlers hold weak pointers because the upload owns the stream, and strong ones
    // could keep both alive in a circle.
    handlers.onFinished = [weak, service](cn::RpcResult<kbpb::ImportLocalPathsResponse> result) {
      const auto self = weak.lock();
      if (!self) return;
      if (self->stopped_) return;
      self->stopped_ = true;
      if (result.ok()) {
        self->done_.complete(convertBatchSubmitResult(result.response));
      } else {
        self->done_.completeError(std::make_exception_ptr(service->handleGrpcError(result.status)));
      }
    };
    // Clearing the flag and pumping belong together: this is what starts the next write when the
    // batches are already encoded and the queue has nothing new to report.
    handlers.onDrained = [weak] {
      if (const auto self = weak.lock()) {
        self->inFlight_ = false;
        self->pump();
      }
    };
    // The import's one upload: its answer or failure is the import's.
    stream_ = core::connection::WatchReopener::openOnce(stub, [&](const core::connection::StreamKey& key) {
      return stub.clientStream(key, kImport, std::move(handlers), std::move(options));
    });
    // Set before the write, so that a pump triggered from here on cannot put a second message
    // beside the opening one.
    inFlight_ = true;
    stream_->write(importBytes(encodeImportRequest(operationId_, knowledgeBaseId_, {})));
    // Registered last, when stream_ exists, because pump writes to it. Paths queued earlier are
    // not missed: the drain of the opening message pumps too.
    paths_->setListener([weak] {
      if (const auto self = weak.lock()) self->pump();
    });
  }

  // Completed either by onFinished or by pump when the producer failed.
  [[nodiscard]] QCoro::Task<BatchSubmitResult> result() const { return done_.future(); }

  // Removes the listener first so that the queue no longer drives this upload. It does not
  // complete the future by itself, and it also runs after a normal end, as the guard in
  // importLocalPaths calls it on every exit.
  void cancel() {
    paths_->setListener(nullptr);
    if (stream_) stream_->cancel();
  }

 private:
  // The count travels with the bytes because the number of files can no longer be read from an
  // encoded message without parsing it.
  struct Encoded {
    std::string bytes;
    int count = 0;
  };

  // Advances the upload as far as possible and returns without waiting: at most one write, then a
  // refill of the encoding slots, then the end of the stream if nothing is left. It runs after a
  // drained write, a queue change and a finished encoding, and may be called at any time, since
  // each step checks its own condition.
  void pump() {
    if (stopped_ || closedWrites_) return;
    // The inner optional is empty while the worker is still encoding. If the second batch finishes
    // before the first, the front is still empty and nothing is written, which keeps queue order.
    if (!inFlight_ && !encoded_.empty() && *encoded_.front()) {
      Encoded next = std::move(**encoded_.front());
      encoded_.pop_front();
      // A running total of paths handed to the stream, not of paths accepted. With a batch size of
      // 100 and 250 paths, onSent reports 100, 200 and 250; the opening message is not reported.
      sent_ += next.count;
      inFlight_ = true;
      stream_->write(importBytes(next.bytes));
      if (onSent_) onSent_(sent_);
    }
    // Counts batches still being encoded as well as finished ones, so a slow connection leaves the
    // remaining paths in the queue.
    while (encoded_.size() < kImportEncodesAhead) {
      const auto available = paths_->available();
      // A partial batch is taken only once the queue is closed. With a batch size of 100 and 40
      // paths available, an open queue waits for more and a closed one yields the 40; a closed and
      // empty queue ends the loop.
      if (available < batchSize_ && !(paths_->isClosed() && available > 0)) break;
      encodeNext(paths_->take(batchSize_));
    }
    // Past this line everything has been written: with no slot left, the loop above can only have
    // stopped on a closed queue with 0 paths available. A producer's error is therefore looked at
    // after the paths queued before it were sent.
    if (inFlight_ || !encoded_.empty() || !paths_->isClosed()) return;
    closedWrites_ = true;
    paths_->setListener(nullptr);
    if (const auto error = paths_->error()) {
      // The producer failed: nothing waits for the node agent's answer.
      stopped_ = true;
      // stopped_ is set before this, so the status caused by the cancel cannot complete the future
      // as well.
      stream_->cancel();
      done_.completeError(error);
      return;
    }
    // Ends only the sending side; the answer still arrives through onFinished.
    stream_->writesDone();
  }

  // The slot keeps the batch's place in the order while its worker runs.
  void encodeNext(QList<LocalPathEntry> batch) {
    auto slot = std::make_shared<std::optional<Encoded>>();
    // Reserved before the worker starts, so the order is fixed here and not by which worker
    // finishes first.
    encoded_.push_back(slot);
    std::weak_ptr<ImportUpload> weak = weak_from_this();
    QThreadPool::globalInstance()->start(
        [weak, slot, operationId = operationId_, knowledgeBaseId = knowledgeBaseId_, batch = std::move(batch)] {
          // Works on captured copies alone, because the upload may be destroyed while this runs on
          // a pool thread.
          Encoded encoded{encodeImportRequest(operationId, knowledgeBaseId, batch), static_cast<int>(batch.size())};
          // The slot is filled in the posted step and not by the worker, so pump and this write to
          // the optional stay on the event loop and need no lock. If the upload is gone by then,
          // the bytes are dropped.
          core::async::post([weak, slot, encoded = std::move(encoded)]() mutable {
            const auto self = weak.lock();
            if (!self) return;
            *slot = std::move(encoded);
            self->pump();
          });
        });
  }

  std::string knowledgeBaseId_;
  std::string operationId_;
  std::shared_ptr<LocalPathQueue> paths_;
  int batchSize_;
  std::function<void(int)> onSent_;
  std::unique_ptr<cn::ClientStream<grpc::ByteBuffer>> stream_;
  core::async::Completer<BatchSubmitResult> done_;
  // Batches taken from the queue in order, whether encoded yet or not; only the front may be
  // written.
  std::deque<std::shared_ptr<std::optional<Encoded>>> encoded_;
  int sent_ = 0;
  // From handing a message to the stream until onDrained.
  bool inFlight_ = false;
  // Nothing more will be written, though the answer may still be awaited; stopped_ means the
  // outcome itself is settled.
  bool closedWrites_ = false;
  bool stopped_ = false;
};

}  // namespace

// The client enumeration starts at 0 where the wire starts at 1: wire 1 becomes position 0 and
// wire 8 position 7. The range check must grow with the enumeration, or new values read as
// pending.
IngestStatus convertToIngestStatus(int wire) {
  return wire >= 1 && wire <= 8 ? static_cast<IngestStatus>(wire - 1) : IngestStatus::pending;
}

IngestBatchProgress convertIngestProgress(const kbpb::IngestProgressSnapshot& s) {
  IngestBatchProgress out;
  out.pendingCount = s.pending_count();
  out.processingCount = s.processing_count();
  out.completedCount = s.completed_count();
  out.failedCount = s.failed_count();
  out.cancelledCount = s.cancelled_count();
  const double percent = s.progress_percent();
  // NaN is tested first because clamp would return it unchanged, as all comparisons with it are
  // false. 104.5 becomes 100 and -3 becomes 0.
  out.progressPercent = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
  out.activeFiles.reserve(s.active_files_size());
  for (const auto& f : s.active_files()) {
    out.activeFiles.append(ActiveFileStatus{fromStd(f.file_record_id()), fromStd(f.file_name()),
                                            convertToIngestStatus(f.status()), fromStd(f.error_message()),
                                            inOrder(f.document_failure_reason(), 5, DocumentFailureReason::unspecified),
                                            f.progress_percent()});
  }
  return out;
}

ImportDataProcessingRequirement convertImportDataProcessingRequirement(const kbpb::ImportDataProcessingRequirement& r) {
  ImportDataProcessingRequirement out;
  out.state = inOrder(r.state(), 5, ImportDataProcessingConsentState::unspecified);
  for (const auto& t : r.targets()) {
    out.targets.append(ImportDataProcessingTarget{purposeOf(t.purpose()), fromStd(t.provider_id()),
                                                  fromStd(t.provider_name()),
                                                  inOrder(t.boundary(), 4, DataProcessingBoundary::unspecified)});
  }
  return out;
}

BatchSubmitResult convertBatchSubmitResult(const kbpb::ImportLocalPathsResponse& r) {
  return BatchSubmitResult{r.accepted_count(), r.rejected_count(), fromStd(r.batch_task_id()),
                           inOrder(r.disposition(), 3, BatchSubmitOutcome::unspecified)};
}

CancelIngestBatchResult convertCancelResult(const kbpb::CancelIngestBatchResponse& r) {
  // Shifted by one like the ingest status: 1 to 5 become positions 0 to 4. 0 and unknown numbers
  // count as failed, so an answer that is not understood is not shown as a successful cancel.
  const int wire = r.result();
  const auto outcome = wire >= 1 && wire <= 5 ? static_cast<CancelIngestBatchOutcome>(wire - 1)
                                              : CancelIngestBatchOutcome::failed;
  return CancelIngestBatchResult{outcome, r.cancelled_task_count(), r.repair_required()};
}

KBIngestGrpcService::KBIngestGrpcService(core::connection::NodeAgentConnector& connector)
    : KnowledgeGrpcServiceBase(QStringLiteral("KBIngestGrpcService"), connector) {}

KBIngestGrpcService& KBIngestGrpcService::instance() {
  // Created on first use and deliberately left allocated, so no destructor runs at exit while
  // callbacks still hold the raw service pointer.
  static auto* service = new KBIngestGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The arguments are taken by value because a coroutine outlives the call expression, and
// references to temporaries would dangle after the first suspension.
QCoro::Task<BatchSubmitResult> KBIngestGrpcService::importLocalPaths(QString knowledgeBaseId, QString operationId,
                                                                     std::shared_ptr<LocalPathQueue> paths,
                                                                     int batchSize, std::function<void(int)> onSent) {
  requireAvailable();
  auto upload = std::make_shared<ImportUpload>(std::move(knowledgeBaseId), std::move(operationId), std::move(paths),
                                               batchSize, std::move(onSent));
  // The coroutine frame owns the upload and the handlers refer to it weakly, so it must stay in a
  // local until the result is there.
  upload->start(client(), createCallOptions(ms(kImportLocalPathsDeadline)), this);
  // Destroying this coroutine (the caller gave up) cancels the call with the upload.
  struct CancelOnExit {
    std::shared_ptr<ImportUpload> upload;
    ~CancelOnExit() { upload->cancel(); }
  } guard{upload};
  BatchSubmitResult result = co_await upload->result();
  co_return result;
}

// Sends the same pair of ids as decideImportDataProcessing, and both answers are the same kind of
// requirement, so the caller can read the state after a decision as it did before.
QCoro::Task<ImportDataProcessingRequirement> KBIngestGrpcService::prepareImportDataProcessing(QString knowledgeBaseId,
                                                                                             QString operationId) {
  kbpb::PrepareImportDataProcessingRequest request;
  request.set_operation_id(operationId.toStdString());
  request.set_knowledge_base_id(knowledgeBaseId.toStdString());
  const auto response = co_await call(kPrepare, std::move(request), ms(kConsentDeadline));
  co_return convertImportDataProcessingRequirement(response);
}

QCoro::Task<ImportDataProcessingRequirement> KBIngestGrpcService::decideImportDataProcessing(bool approve,
                                                                                            QString knowledgeBaseId,
                                                                                            QString operationId) {
  kbpb::DecideImportDataProcessingRequest request;
  request.set_operation_id(operationId.toStdString());
  request.set_knowledge_base_id(knowledgeBaseId.toStdString());
  request.set_decision(approve ? kbpb::IMPORT_DATA_PROCESSING_DECISION_APPROVE
                               : kbpb::IMPORT_DATA_PROCESSING_DECISION_REJECT);
  const auto response = co_await call(kDecide, std::move(request), ms(kConsentDeadline));
  co_return convertImportDataProcessingRequirement(response);
}

core::async::Stream<IngestBatchProgress> KBIngestGrpcService::watchIngestProgress(const cn::StreamKey& key,
                                                                                  QString knowledgeBaseId,
                                                                                  std::optional<QString> batchId) {
  kbpb::WatchIngestProgressRequest request;
  request.set_knowledge_base_id(knowledgeBaseId.toStdString());
  // No batch id is sent as an empty one.
  request.set_batch_id(batchId.value_or(QString()).toStdString());
  auto* self = this;
  // The request is captured by copy because the opener may run after this function has returned.
  return core::connection::openedStream<IngestBatchProgress>(key, [self, request](
                                                                      const core::connection::StreamKey& key,
                                                                      core::async::StreamHandlers<IngestBatchProgress>
                                                                          h) {
    if (!self->connector().hasChannel()) {
      // No channel: the stream ends without an element, in a later turn.
      if (h.onDone) core::async::post(h.onDone);
      return core::async::Subscription();
    }
    const auto stub = self->client();
    auto stream =
        stub.serverStream(key, kWatch, request,
                          cn::StreamHandlers<kbpb::IngestProgressSnapshot>{
                              [onData = h.onData](kbpb::IngestProgressSnapshot snapshot) {
                                if (onData) onData(convertIngestProgress(snapshot));
                              },
                              [onError = h.onError, onDone = h.onDone](const cn::RpcStatus& status) {
                                // Exactly one kind of end is reported: an error status goes to
                                // onError without a following onDone, an OK status to onDone.
                                if (!status.ok()) {
                                  if (onError)
                                    onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
                                } else if (onDone) {
                                  onDone();
                                }
                              }},
                          createCallOptions(ms(kWatchIngestProgressDeadline)));
    // The lambda in the subscription shares ownership of the stream, so the stream lives at least
    // as long as that lambda and can still be cancelled through it.
    auto held = std::shared_ptr<cn::ServerStream>(std::move(stream));
    return core::async::Subscription([held] { held->cancel(); });
  });
}

QCoro::Task<KnowledgeImportLimits> KBIngestGrpcService::getImportLimits() {
  const auto r = co_await call(kLimits, kbpb::GetImportLimitsRequest(), ms(kImportLimitsDeadline));
  // Matched by position with the members of KnowledgeImportLimits. Several neighbours have the
  // same type, so a change of order there would compile and mix up the limits.
  co_return KnowledgeImportLimits{clampedBytes(r.max_file_size_bytes()), clampedCount(r.recommended_files_per_kb()),
                                  clampedBytes(r.recommended_total_source_bytes()),
                                  clampedCount(r.max_concurrent_processing()),
                                  clampedCount(r.max_concurrent_task_executions()),
                                  clampedCount(r.max_concurrent_ai_runs())};
}

QCoro::Task<CancelIngestBatchResult> KBIngestGrpcService::cancelIngestBatch(QString batchId, QString knowledgeBaseId) {
  kbpb::CancelIngestBatchRequest request;
  request.set_knowledge_base_id(knowledgeBaseId.toStdString());
  request.set_batch_id(batchId.toStdString());
  const auto response = co_await call(kCancel, std::move(request), ms(kCancelIngestBatchDeadline));
  co_return convertCancelResult(response);
}

// The result tests as true but has a use count of 0, so a weak pointer made from it is expired
// from the start. Callers must keep the shared pointer itself.
std::shared_ptr<KBIngestGateway> makeGrpcKBIngestGateway() {
  // The process-wide wrapper is never destroyed: the pointer does not own it.
  return std::shared_ptr<KBIngestGateway>(std::shared_ptr<void>(), &KBIngestGrpcService::instance());
}

}  // namespace features::knowledge_base

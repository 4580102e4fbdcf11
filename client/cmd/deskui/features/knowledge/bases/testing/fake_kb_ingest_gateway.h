/*
 * Records what is submitted, decided, watched and cancelled, and replays prepared answers. An
 * import first drains its path queue through a listener until the queue is closed, and only then
 * is its outcome chosen. Consent calls draw on one shared list of answers, and watchers share one
 * progress stream that the test feeds.
 */
#pragma once

// A scripted ingest gateway for tests: reads every submitted queue to its end like the wire
// would, and answers or fails as told.

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/knowledge/bases/domain/kb_gateways.h"

#include <QList>

#include <deque>
#include <exception>
#include <variant>

namespace features::knowledge_base::testing {

class FakeKBIngestGateway final : public KBIngestGateway {
 public:
  struct Submission {
    QString knowledgeBaseId;
    QString operationId;
    QList<LocalPathEntry> entries;
  };
  // Answers of the coming submissions, in order: a result or a failure. Empty: accepted, all taken.
  std::deque<std::variant<BatchSubmitResult, std::exception_ptr>> answers;
  QList<Submission> submissions;
  // Shared by prepareImportDataProcessing and decideImportDataProcessing and used up from the
  // front, so the entries must stand in the order of the calls. When empty, a default requirement
  // is returned.
  QList<ImportDataProcessingRequirement> consentAnswers;
  QList<bool> decisions;
  int prepareCalls = 0;
  // Thrown by the next consent call (then cleared).
  std::exception_ptr failConsent;
  core::async::BroadcastStream<IngestBatchProgress> progress{core::async::Delivery::Sync};
  QList<std::optional<QString>> watchedBatches;
  CancelIngestBatchResult cancelAnswer;

  QCoro::Task<BatchSubmitResult> importLocalPaths(QString knowledgeBaseId, QString operationId,
                                                  std::shared_ptr<LocalPathQueue> paths, int batchSize,
                                                  std::function<void(int)> onSent) override {
    Submission submission{knowledgeBaseId, operationId, {}};
    core::async::Completer<void> drained;
    int sent = 0;
    // Captures locals by reference. They live in the coroutine frame and so survive the co_await,
    // but the listener must be removed before the frame ends.
    const auto pump = [&] {
      // An open queue gives up full batches only; the rest follows once it is closed. Five paths
      // with a batch size of 2 are taken as 2 and 2, then 1 after closing, and onSent hears 2, 4
      // and 5.
      while (paths->available() >= batchSize || (paths->isClosed() && paths->available() > 0)) {
        const auto batch = paths->take(batchSize);
        submission.entries.append(batch);
        sent += static_cast<int>(batch.size());
        if (onSent) onSent(sent);
      }
      if (paths->isClosed()) drained.complete();
    };
    paths->setListener(pump);
    // Takes what was queued before the listener was set, and finishes at once if the queue is
    // already closed.
    pump();
    co_await drained.wait();
    paths->setListener(nullptr);
    // Recorded before the outcome is chosen, so failed submissions are listed too.
    submissions.append(submission);
    // An error of the queue itself comes first and uses up no scripted answer.
    if (const auto error = paths->error()) std::rethrow_exception(error);
    if (answers.empty()) {
      co_return BatchSubmitResult{static_cast<int>(submission.entries.size()), 0, QStringLiteral("batch-1"),
                                  BatchSubmitOutcome::accepted};
    }
    auto answer = answers.front();
    // Removed before a failure is thrown, so a retry gets the next answer.
    answers.pop_front();
    if (auto* failure = std::get_if<std::exception_ptr>(&answer)) std::rethrow_exception(*failure);
    co_return std::get<BatchSubmitResult>(answer);
  }
  QCoro::Task<ImportDataProcessingRequirement> prepareImportDataProcessing(QString, QString) override {
    ++prepareCalls;
    // The exchange empties failConsent before throwing. The call has been counted by then.
    if (failConsent) std::rethrow_exception(std::exchange(failConsent, nullptr));
    co_return consentAnswers.isEmpty() ? ImportDataProcessingRequirement{} : consentAnswers.takeFirst();
  }
  QCoro::Task<ImportDataProcessingRequirement> decideImportDataProcessing(bool approve, QString, QString) override {
    decisions.append(approve);
    co_return consentAnswers.isEmpty() ? ImportDataProcessingRequirement{} : consentAnswers.takeFirst();
  }
  core::async::Stream<IngestBatchProgress> watchIngestProgress(const core::connection::StreamKey&, QString,
                                                               std::optional<QString> batchId) override {
    // The batch id is recorded but does not filter the stream.
    watchedBatches.append(batchId);
    return progress.stream();
  }
  QCoro::Task<KnowledgeImportLimits> getImportLimits() override { co_return KnowledgeImportLimits{}; }
  // (batch id, knowledge base id) of each cancel.
  QList<std::pair<QString, QString>> cancels;
  QCoro::Task<CancelIngestBatchResult> cancelIngestBatch(QString batchId, QString knowledgeBaseId) override {
    cancels.append({batchId, knowledgeBaseId});
    CancelIngestBatchResult copy = cancelAnswer;
    co_return copy;
  }
};

}  // namespace features::knowledge_base::testing

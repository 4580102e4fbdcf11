/*
 * Exercises the ingest wrapper at two levels. The converters are fed hand-built protobuf messages,
 * including enum numbers outside the known range, and the service is run against a scripted node
 * agent whose recorded request bodies are then compared with what should have been sent. The
 * submission tests vary how the path queue is filled, since batch borders must depend on the
 * number of paths and not on the producer's rhythm. A last test uses a connector that finds no
 * agent.
 */
#include "features/knowledge/bases/data/kb_ingest_grpc_service.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/services/state_error.h"
#include "features/knowledge/bases/testing/knowledge_agent_fixture.h"
#include "vantrel/facade/knowledge/kb_ingest.pb.h"

#include <algorithm>
#include <stdexcept>

namespace features::knowledge_base {
namespace {

namespace kbpb = vantrel::facade::knowledge;
using testing::respond;

// Prefix of the full method path. With a method name appended it is both the key of a scripted
// answer and the key under which the sent bodies are looked up.
const QString kIngest = QStringLiteral("/vantrel.facade.knowledge.KnowledgeIngestService/");

// Status 8 is the last known number, so 9 is the first that must fall back to pending.
TEST(KBIngestConversion, UnknownNumbersAndClamping) {
  EXPECT_EQ(convertToIngestStatus(0), IngestStatus::pending);
  EXPECT_EQ(convertToIngestStatus(3), IngestStatus::parsing);
  EXPECT_EQ(convertToIngestStatus(8), IngestStatus::cancelled);
  EXPECT_EQ(convertToIngestStatus(9), IngestStatus::pending);

  kbpb::IngestProgressSnapshot s;
  s.set_progress_percent(130);
  EXPECT_EQ(convertIngestProgress(s).progressPercent, 100);
  s.set_progress_percent(-5);
  EXPECT_EQ(convertIngestProgress(s).progressPercent, 0);
  auto* file = s.add_active_files();
  // The cast puts a number into the message that the enumeration does not list, as a newer node
  // agent could send; proto3 enums are open and keep it. The unknown status must not disturb the
  // failure reason next to it.
  file->set_status(static_cast<kbpb::IngestStatus>(42));
  file->set_document_failure_reason(kbpb::DOCUMENT_FAILURE_REASON_ENCRYPTED_FILE);
  const auto active = convertIngestProgress(s).activeFiles.at(0);
  EXPECT_EQ(active.status, IngestStatus::pending);
  EXPECT_EQ(active.documentFailureReason, DocumentFailureReason::encryptedFile);

  kbpb::CancelIngestBatchResponse cancel;
  // An untouched message has result number 0, which must read as failed so that an empty answer is
  // not taken for a cancellation.
  EXPECT_EQ(convertCancelResult(cancel).outcome, CancelIngestBatchOutcome::failed);
  cancel.set_result(kbpb::CANCEL_INGEST_BATCH_RESULT_ALREADY_TERMINAL);
  // The repair flag is passed on whatever the outcome; here it stays true next to alreadyTerminal
  // and a cancelled count of 0.
  cancel.set_repair_required(true);
  EXPECT_EQ(convertCancelResult(cancel), (CancelIngestBatchResult{CancelIngestBatchOutcome::alreadyTerminal, 0, true}));
  cancel.set_result(kbpb::CANCEL_INGEST_BATCH_RESULT_FAILED);
  EXPECT_EQ(convertCancelResult(cancel).outcome, CancelIngestBatchOutcome::failed);

  kbpb::ImportLocalPathsResponse submitted;
  submitted.set_accepted_count(3);
  submitted.set_rejected_count(7);  // more than listed: the counts are the node agent's
  submitted.add_rejected_files()->set_file_path("/x");
  // An unlisted disposition becomes unspecified, and the counts are still taken over.
  submitted.set_disposition(static_cast<kbpb::ImportSubmissionDisposition>(9));
  EXPECT_EQ(convertBatchSubmitResult(submitted), (BatchSubmitResult{3, 7, "", BatchSubmitOutcome::unspecified}));

  kbpb::ImportDataProcessingRequirement consent;
  consent.set_state(kbpb::IMPORT_DATA_PROCESSING_CONSENT_STATE_PENDING);
  auto* target = consent.add_targets();
  target->set_purpose(kbpb::IMPORT_DATA_PROCESSING_PURPOSE_VLM_OCR);
  target->set_boundary(kbpb::DATA_PROCESSING_BOUNDARY_CLOUD);
  target->set_provider_name("GPT");
  EXPECT_EQ(convertImportDataProcessingRequirement(consent),
            (ImportDataProcessingRequirement{ImportDataProcessingConsentState::pending,
                                             {{ImportDataProcessingPurpose::vlmOcr, "", "GPT", DataProcessingBoundary::cloud}}}));
  // Same message with an unlisted state: it must become unspecified and not stay at pending from
  // the earlier check.
  consent.set_state(static_cast<kbpb::ImportDataProcessingConsentState>(6));
  EXPECT_EQ(convertImportDataProcessingRequirement(consent).state, ImportDataProcessingConsentState::unspecified);
}

class KBIngestGrpcServiceTest : public testing::KnowledgeAgentFixture {};

// Holds all its paths and is closed before the service sees it, so batching can be checked without
// any timing. With a count of 0 it is closed and empty.
std::shared_ptr<LocalPathQueue> closedQueue(int count) {
  auto queue = std::make_shared<LocalPathQueue>();
  for (int i = 0; i < count; ++i) {
    queue->push(LocalPathEntry{QStringLiteral("/d/%1.pdf").arg(i), QStringLiteral("%1.pdf").arg(i), "application/pdf"});
  }
  queue->close();
  return queue;
}

// The body of a client-streaming call is an array of messages. One without a files field counts as
// 0, because toArray() of a missing value is an empty array; that is how the opening message shows
// up.
QList<int> filesPerMessage(const QJsonValue& body) {
  QList<int> out;
  for (const auto& message : body.toArray()) out.append(message.toObject().value("files").toArray().size());
  return out;
}

TEST_F(KBIngestGrpcServiceTest, SubmitsPathsInBatchesAfterAnOpeningMessage) {
  startAgent(QJsonObject{{kIngest + "ImportLocalPaths",
                          QJsonArray{respond({{"acceptedCount", 1000},
                                              {"batchTaskId", "batch-1"},
                                              {"disposition", "IMPORT_SUBMISSION_DISPOSITION_REPLAYED"}})}}});
  KBIngestGrpcService service(*connector);

  // messages lists the files in each message, the opening one included; sent lists the running
  // totals given to the callback.
  struct Case {
    int files;
    QList<int> messages;
    QList<int> sent;
  };
  // 501 paths make one full batch and a batch of one, reported as 500 and then 501. With no paths
  // the opening message still goes out, and the callback is not called.
  const Case cases[] = {{1000, {0, 500, 500}, {500, 1000}}, {501, {0, 500, 1}, {500, 501}}, {0, {0}, {}}};
  int call = 0;
  for (const auto& c : cases) {
    QList<int> sent;
    const auto result = core::async::blockingWait(service.importLocalPaths(
        "kb", "op-1", closedQueue(c.files), kImportBatchSize, [&](int total) { sent.append(total); }));
    // The scripted count of 1000 comes back even for 501 and 0 paths: the result is the agent's
    // answer, not a tally of what was sent.
    EXPECT_EQ(result, (BatchSubmitResult{1000, 0, "batch-1", BatchSubmitOutcome::replayed}));
    EXPECT_EQ(sent, c.sent) << c.files;
    // Recorded bodies pile up over the loop, so the index moves on with each case.
    const auto body = bodies(kIngest + "ImportLocalPaths").at(call++);
    EXPECT_EQ(filesPerMessage(body), c.messages) << c.files;
    // Both ids must be on every message, not just on the opening one.
    for (const auto& message : body.toArray()) {
      EXPECT_EQ(message.toObject().value("operationId").toString(), "op-1");
      EXPECT_EQ(message.toObject().value("knowledgeBaseId").toString(), "kb");
    }
  }
  // Message 1 of the first call is read because message 0 carries no files.
  const auto first = bodies(kIngest + "ImportLocalPaths").at(0).toArray().at(1).toObject();
  EXPECT_EQ(first.value("files").toArray().at(0).toObject(),
            (QJsonObject{{"filePath", "/d/0.pdf"}, {"fileName", "0.pdf"}, {"mimeType", "application/pdf"}}));
}

// Feeds the queue one chunk per turn of the loop, as a scan does, and closes it after the last.
void feedInTurns(std::shared_ptr<LocalPathQueue> queue, int total, int chunk, int from = 0) {
  // Each turn posts the next one instead of looping, which lets the submission run between chunks.
  // The lambda holds its own shared_ptr, so the queue outlives the call that posted it.
  core::async::post([queue, total, chunk, from] {
    QList<LocalPathEntry> entries;
    for (int i = from; i < std::min(total, from + chunk); ++i) {
      entries.append(LocalPathEntry{QStringLiteral("/d/%1.md").arg(i), QStringLiteral("%1.md").arg(i), "text/markdown"});
    }
    queue->pushAll(std::move(entries));
    // For 1200 paths in chunks of 700 the first turn adds 0..699 and the second 700..1199; 700 +
    // 700 reaches the total, so the queue is closed in that same turn, after its entries are in.
    if (from + chunk >= total) {
      queue->close();
    } else {
      feedInTurns(queue, total, chunk, from + chunk);
    }
  });
}

TEST_F(KBIngestGrpcServiceTest, KeepsEveryPathInOrderWhileTheQueueFills) {
  startAgent(QJsonObject{{kIngest + "ImportLocalPaths", QJsonArray{respond({{"acceptedCount", 1}})}}});
  KBIngestGrpcService service(*connector);

  // chunk is the number of paths per turn, chosen apart from the batch size of 500. Chunks of 700
  // leave 200 over, which must join the next 500 to give 500 and 200. The 3000 paths at once
  // divide evenly and must not end in an empty message.
  struct Case {
    int files;
    int chunk;
    QList<int> messages;
  };
  // Batches are encoded ahead of the write in flight; they still go out whole and in queue order.
  const Case cases[] = {{2700, 100, {0, 500, 500, 500, 500, 500, 200}}, {1200, 700, {0, 500, 500, 200}},
                        {3000, 3000, {0, 500, 500, 500, 500, 500, 500}}};
  int call = 0;
  for (const auto& c : cases) {
    auto queue = std::make_shared<LocalPathQueue>();
    feedInTurns(queue, c.files, c.chunk);
    QList<int> sent;
    (void)core::async::blockingWait(
        service.importLocalPaths("kb", "op", queue, kImportBatchSize, [&](int total) { sent.append(total); }));
    // One report per message that carries files, hence one fewer than the messages.
    EXPECT_EQ(sent.size(), c.messages.size() - 1) << c.files;
    // value() yields 0 for an index out of range, so an empty list fails the comparison instead of
    // asserting inside Qt.
    EXPECT_EQ(sent.value(sent.size() - 1), c.files) << c.files;
    const auto body = bodies(kIngest + "ImportLocalPaths").at(call++);
    EXPECT_EQ(filesPerMessage(body), c.messages) << c.files;
    // The counter runs on across message borders, so a lost, doubled or swapped path shows at once
    // as a wrong number. ASSERT stops at the first one, as the paths after it would mismatch too.
    int next = 0;
    for (const auto& message : body.toArray()) {
      for (const auto& file : message.toObject().value("files").toArray()) {
        const auto entry = file.toObject();
        ASSERT_EQ(entry.value("filePath").toString(), QStringLiteral("/d/%1.md").arg(next)) << c.files;
        EXPECT_EQ(entry.value("fileName").toString(), QStringLiteral("%1.md").arg(next));
        EXPECT_EQ(entry.value("mimeType").toString(), "text/markdown");
        ++next;
      }
    }
    EXPECT_EQ(next, c.files);
  }
}

TEST_F(KBIngestGrpcServiceTest, AFailedProducerCancelsTheSubmission) {
  startAgent(QJsonObject{{kIngest + "ImportLocalPaths", QJsonArray{respond({{"acceptedCount", 1}})}}});
  KBIngestGrpcService service(*connector);
  auto queue = std::make_shared<LocalPathQueue>();
  queue->push(LocalPathEntry{"/d/a.pdf", "a.pdf", "application/pdf"});
  // One path is already queued when the scan fails. The caller must get the producer's own
  // exception, not the success the agent has scripted.
  queue->close(std::make_exception_ptr(std::runtime_error("scan failed")));
  EXPECT_THROW(core::async::blockingWait(service.importLocalPaths("kb", "op", queue, kImportBatchSize, {})),
               std::runtime_error);
}

TEST_F(KBIngestGrpcServiceTest, ProgressStreamsAndCancelAndConsent) {
  startAgent(QJsonObject{
      {kIngest + "WatchIngestProgress",
       QJsonArray{QJsonObject{{"stream", QJsonArray{QJsonObject{{"message", QJsonObject{{"pendingCount", 2}, {"progressPercent", 140}}}},
                                                   QJsonObject{{"message", QJsonObject{{"completedCount", 2}}}}}}}}},
      {kIngest + "CancelIngestBatch",
       QJsonArray{respond({{"result", "CANCEL_INGEST_BATCH_RESULT_CANCELLED"}, {"cancelledTaskCount", 2}})}},
      {kIngest + "DecideImportDataProcessing",
       QJsonArray{respond({{"state", "IMPORT_DATA_PROCESSING_CONSENT_STATE_APPROVED"}})}},
  });
  KBIngestGrpcService service(*connector);
  QList<IngestBatchProgress> seen;
  bool done = false;
  // The stream is opened with no batch id, for the whole base. Its scripted 140 percent checks
  // that clamping also applies on the streamed path.
  auto subscription = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
                        return service.watchIngestProgress(key, "kb", std::nullopt);
                      }).listen([&](const IngestBatchProgress& p) { seen.append(p); }, {}, [&] { done = true; });
  // Events arrive through the event loop, so the test turns it until the done callback has run;
  // only then is the number of snapshots final.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return done; }));
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].progressPercent, 100);
  EXPECT_FALSE(seen[1].isActive());
  EXPECT_EQ(bodies(kIngest + "WatchIngestProgress").at(0).toObject().value("knowledgeBaseId").toString(), "kb");

  EXPECT_EQ(core::async::blockingWait(service.cancelIngestBatch("batch-1", "kb")),
            (CancelIngestBatchResult{CancelIngestBatchOutcome::cancelled, 2, false}));
  // The request says reject while the scripted answer says approved. The returned state must be
  // the agent's, and the recorded body proves that false was sent as REJECT.
  EXPECT_EQ(core::async::blockingWait(service.decideImportDataProcessing(false, "kb", "op")).state,
            ImportDataProcessingConsentState::approved);
  EXPECT_EQ(bodies(kIngest + "DecideImportDataProcessing").at(0).toObject().value("decision").toString(),
            "IMPORT_DATA_PROCESSING_DECISION_REJECT");
}

// Without a channel the two kinds of call differ: the progress stream completes with no event,
// while a unary call throws StateError.
TEST(KBIngestGrpcServiceOffline, NoChannelEndsTheProgressStreamEmpty) {
  core::connection::NodeAgentConnector offline(core::connection::nodeAgentFilesIn("/nonexistent"));
  KBIngestGrpcService service(offline);
  bool done = false;
  int events = 0;
  auto subscription = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
                        return service.watchIngestProgress(key, "kb", QString("b"));
                      }).listen([&](const IngestBatchProgress&) { ++events; }, {}, [&] { done = true; });
  core::async::drainEvents();
  EXPECT_TRUE(done);
  EXPECT_EQ(events, 0);
  EXPECT_THROW(core::async::blockingWait(service.getImportLimits()), core::services::StateError);
}

}  // namespace
}  // namespace features::knowledge_base

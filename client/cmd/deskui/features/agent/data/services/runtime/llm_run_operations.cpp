// The read and control operations of runs: details and lists, attachment upload, approvals,
// plans, the workspace with cost and metrics, sub-agents, skill secret requirements and artifact
// access.

#include "core/async/completer.h"
#include "core/connection/watch_reopener.h"
#include "core/async/frame.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/paging/pager.h"
#include "core/services/state_error.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_methods.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/llm_run_mappers.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "protocol/common/wire.h"
#include "protocol/llm/request_id_table.h"
#include "protocol/llm/run_requests.h"


#include <map>
#include <stdexcept>

namespace features::agent {

namespace {

using rpc::logged;
using rpc::raw;
using std::chrono::seconds;

// Used for the unary calls here, including those that change something, such as resolving an
// approval or guiding a sub-agent.
constexpr seconds kRunReadDeadline{15};
// Covers the whole upload stream, not one block, so a large file on a slow link has ten minutes
// from opening to answer.
constexpr seconds kUploadDeadline{600};
// The most file content one message carries, 256 KiB. A file of 600000 bytes therefore goes out as
// 262144, 262144 and 75712 bytes.
constexpr qint64 kUploadChunkBytes = 262144;

using protocol::common::toStd;

// Puts the argument's name both in the message and in the error's own field: "runId" gives
// "Invalid argument(s) (runId)". It never returns, so callers need no return after it.
[[noreturn]] void namedArgumentError(const char* name) {
  const QString n = QString::fromUtf8(name);
  throw protocol::llm::ArgumentError(QStringLiteral("Invalid argument(s) (%1)").arg(n), n);
}

// Turns one typed answer into its wire value. A legacy text has no place in that value, so it
// comes back through the two out parameters and the returned message stays empty. The out
// parameters are written only in that case, so the caller must pass a flag that is already false.
llm_pb::UserInputValue wireValueOf(const RunApprovalInputValue& value, bool* legacy, std::string* legacyText) {
  llm_pb::UserInputValue out;
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        // Text and secrets share one wire field; after this point the request no longer tells them
        // apart.
        if constexpr (std::is_same_v<V, RunTextInputValue> || std::is_same_v<V, RunSecretInputValue>) {
          out.set_text(toStd(v.text));
        } else if constexpr (std::is_same_v<V, RunBooleanInputValue>) {
          out.set_boolean(v.value);
        } else if constexpr (std::is_same_v<V, RunIntegerInputValue>) {
          out.set_integer(v.value);
        } else if constexpr (std::is_same_v<V, RunNumberInputValue>) {
          out.set_number(v.value);
        } else if constexpr (std::is_same_v<V, RunSelectionsInputValue>) {
          // Selections keep the order they were given in, so "b", "a" is sent as "b", "a".
          for (const auto& selection : v.values) {
            out.mutable_selections()->add_values(toStd(selection));
          }
        } else {
          *legacy = true;
          *legacyText = toStd(v.text);
        }
      },
      value);
  return out;
}

// The switch has no default, so the compiler can warn when an enumerator is added without a
// mapping. The return after it covers a value outside the enum.
llm_pb::RunApprovalDecision wireDecision(RunApprovalDecision decision) {
  switch (decision) {
    case RunApprovalDecision::approve: return llm_pb::RUN_APPROVAL_DECISION_APPROVE;
    case RunApprovalDecision::reject: return llm_pb::RUN_APPROVAL_DECISION_REJECT;
    case RunApprovalDecision::cancel: return llm_pb::RUN_APPROVAL_DECISION_CANCEL;
    case RunApprovalDecision::answer: return llm_pb::RUN_APPROVAL_DECISION_ANSWER;
  }
  return llm_pb::RUN_APPROVAL_DECISION_UNSPECIFIED;
}

using core::file::LocalFailureCause;

// One upload in flight: the file, opened by the one opener (a pipe or a device is refused before
// any read), is read a block at a time, whenever the call has sent what it was given, and never
// beyond the declared size; one that changed while it was read is refused at its end.
struct AttachmentUpload final {
  QString path;
  // Empty until the first block is asked for, and let go as soon as reading ends or fails, so the
  // file isn't held while the answer is awaited.
  std::shared_ptr<const core::file::OutsideFile> file;
  // Offset of the next block. While blocks are being sent, sent plus remaining equals the declared
  // size.
  qint64 sent = 0;
  qint64 remaining = 0;
  // Used without a null check by both methods below, so it must be set before the first drain is
  // handled.
  std::unique_ptr<core::connection::ClientStream<llm_pb::UploadRunAttachmentRequest>> stream;
  // The one thing the waiting coroutine looks at: it ends with the call's result, or with the
  // local error when reading fails.
  core::async::Completer<core::connection::RpcResult<llm_pb::UploadRunAttachmentResponse>> done;
  std::exception_ptr readFailure;

  // Sends one block per drain, so no more than one block is read ahead of the call. For 600000
  // bytes, three calls send data and leave 337856, 75712 and 0 bytes; the fourth finds nothing
  // left and closes the sending side.
  void sendNextBlock() {
    try {
      // Opened here and not before the call starts, so a missing file surfaces after the metadata
      // went out and takes the same failure path as a later read error.
      if (!file) file = core::file::OutsideFile::open(path, core::file::kAnyFileSize);
      // The minimum keeps a file that has grown from sending more than was declared. With nothing
      // remaining the file isn't read at all, and the empty block leads into the closing branch.
      const QByteArray block = remaining > 0 ? file->bytesAt(sent, std::min(remaining, kUploadChunkBytes)) : QByteArray();
      if (block.isEmpty()) {  // at the declared size, or shorter than declared: the node agent judges the size
        // Must come before the sending side is closed: it throws for a changed file, and the catch
        // below can then still cancel the call instead of letting the node agent accept the bytes.
        file->requireUnchanged();
        remaining = 0;
        file.reset();
        stream->writesDone();
        return;
      }
      // Both counters move by what was really read, not by the block limit, so a short read still
      // leaves the next offset right.
      sent += block.size();
      remaining -= block.size();
      llm_pb::UploadRunAttachmentRequest chunk;
      // The bytes are copied into the message, so the block may go out of scope while the write is
      // pending.
      chunk.set_chunk(block.constData(), static_cast<std::size_t>(block.size()));
      stream->write(std::move(chunk));
    } catch (const core::file::LocalFileError& e) {
      // This runs inside a stream callback, where a throw wouldn't reach the coroutine awaiting
      // the upload. The error is handed over through the completer instead.
      fail(e);
    }
  }

  // The user's own file: a local failure naming it, which the composer words with its cause.
  void fail(const core::file::LocalFileError& error) {
    // Copies the error so that it outlives the catch block and is rethrown in the waiting
    // coroutine with its path and cause intact.
    readFailure = std::make_exception_ptr(error);
    file.reset();
    stream->cancel();
    done.completeError(readFailure);
  }
};

}  // namespace

// Walks the pages of a run listing and returns each run once, in the order first seen. Pages
// holding r1, r2 and then r2, r3 give r1, r2, r3, provided both copies of r2 are identical. A
// failed page, a malformed id or token, or two differing copies fail the whole listing; no partial
// list is returned.
QCoro::Task<QList<RunInfo>> collectCanonicalRunPages(
    std::function<QCoro::Task<llm_pb::ListRunsResponse>(QString)> fetch,
    std::function<void(const llm_pb::ListRunsResponse&)> check) {
  // Holds positions and not pointers, because the vector may move its elements as it grows.
  std::map<std::string, std::size_t> indexById;
  std::vector<llm_pb::Run> runs;
  co_await core::paging::walkPages(
      QStringLiteral("listRuns"), fetch,
      [&check](const llm_pb::ListRunsResponse& page) {
        // Comes first, so a refused page is reported as the refusal it is and not as a fault in
        // its token.
        check(page);
        const QString next = QString::fromStdString(page.next_page_token());
        // An empty token passes this test and ends the walk; one with surrounding whitespace is
        // refused rather than sent back altered.
        if (rpc::trim(next) != next) {
          throw core::services::StateError(QStringLiteral("listRuns returned a non-normalized page token"));
        }
        return next;
      },
      [&indexById, &runs](const llm_pb::ListRunsResponse& page) {
        for (const auto& run : page.runs()) {
          const QString id = QString::fromStdString(run.run_id());
          // Ids are compared byte for byte, so a padded id would otherwise count as a second run.
          if (id.isEmpty() || rpc::trim(id) != id) {
            throw core::services::StateError(QStringLiteral("listRuns returned an invalid canonical run_id"));
          }
          const auto known = indexById.find(run.run_id());
          if (known == indexById.end()) {
            indexById.emplace(run.run_id(), runs.size());
            runs.push_back(run);
          } else if (!protocol::common::sameEncoding(runs[known->second], run)) {
            // A run that moved to another page unchanged is dropped quietly. If its content
            // differs, there is no telling which copy is current, so neither is chosen.
            throw core::services::StateError(QStringLiteral("listRuns returned conflicting snapshots for one run_id"));
          }
        }
      });
  QList<RunInfo> infos;
  infos.reserve(static_cast<qsizetype>(runs.size()));
  // Mapping waits until the walk is over, because the duplicate check needs the wire messages
  // themselves.
  for (const auto& run : runs) {
    infos.append(mapRunInfo(run));
  }
  co_return infos;
}

QCoro::Task<RunInfo> LLMRunService::getRunInfo(QString runId) {
  gateway_.ensureInitialized();
  if (rpc::blank(runId)) {
    namedArgumentError("runId");
  }
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kGetRun, protocol::llm::getRunRequest(runId),
                                            logged(kRunReadDeadline, "getRun"));
  // An answer that claims success but carries no run counts as a failure, so the mapper never gets
  // an empty default message.
  if (!response.success() || !response.has_run()) {
    rpc::failWith(gateway_, response);
  }
  co_return mapRunInfo(response.run());
}

// The page size bounds one request, not the result: pages are followed until the listing ends.
QCoro::Task<QList<RunInfo>> LLMRunService::listRuns(int pageSize, QString threadId) {
  gateway_.ensureInitialized();
  LLMGrpcService* gateway = &gateway_;
  // The lambda captures nothing. Everything it needs arrives as a by-value parameter, which a
  // coroutine keeps in its own frame, so a suspended fetch doesn't depend on the lambda object
  // still existing.
  auto fetch = core::async::bindFrame(
      [](auto owner, auto gateway, auto pageSize, auto threadId,
         QString token) -> QCoro::Task<llm_pb::ListRunsResponse> {
        auto request = protocol::llm::listRunsRequest(threadId, pageSize, token);
        // Finished runs are asked for explicitly, so the list covers more than the active ones.
        request.set_include_completed(true);
        co_return co_await rpc::unary(owner, *gateway, methods::kListRuns, std::move(request),
                                      logged(kRunReadDeadline, "listRuns"));
      },
      lifetime_.token(), gateway, pageSize, threadId);
  auto check = [gateway](const llm_pb::ListRunsResponse& page) { rpc::requireSuccess(*gateway, page); };
  co_return co_await collectCanonicalRunPages(std::move(fetch), std::move(check));
}

// Opens a client stream, writes the metadata, and then lets the drain callback feed the file block
// by block until the finish callback or a local error completes the wait. Nothing is sent for
// invalid arguments.
QCoro::Task<llm_pb::Attachment> LLMRunService::uploadRunAttachment(llm_pb::AttachmentKind kind, QString mimeType,
                                                                   QString name, QString path, QString projectId,
                                                                   qint64 sizeBytes) {
  gateway_.ensureInitialized();
  if (rpc::blank(projectId)) {
    namedArgumentError("projectId");
  }
  // Kind and MIME type aren't checked here; an empty MIME type is sent as it is.
  if (rpc::blank(path) || rpc::blank(name) || sizeBytes < 1) {
    rpc::argumentError("Attachment path, name and positive size are required");
  }
  auto upload = std::make_shared<AttachmentUpload>();
  upload->path = path;
  upload->remaining = sizeBytes;
  // The upload owns the stream, and the handlers are handed to that stream. A shared pointer in
  // them could keep the two alive through each other, so they hold a weak one and do nothing once
  // this coroutine has let go.
  const std::weak_ptr<AttachmentUpload> weak = upload;
  core::connection::ClientStreamHandlers<llm_pb::UploadRunAttachmentResponse> handlers;
  // A failed call arrives here as an ordinary result, not as an exception; its status is examined
  // after the wait.
  handlers.onFinished = [weak](core::connection::RpcResult<llm_pb::UploadRunAttachmentResponse> result) {
    if (const auto alive = weak.lock()) {
      alive->file.reset();
      alive->done.complete(std::move(result));
    }
  };
  handlers.onDrained = [weak] {
    if (const auto alive = weak.lock()) {
      alive->sendNextBlock();
    }
  };
  upload->stream = core::connection::WatchReopener::openOnce(gateway_.stub(), [&](const core::connection::StreamKey& key) {
    // The handlers are moved out, so this factory may run only once; a second run would open a
    // stream with emptied callbacks.
    return gateway_.stub().clientStream(key, methods::kUploadRunAttachment, std::move(handlers),
                                        core::services::BaseGrpcService::createCallOptions(kUploadDeadline));
  });
  llm_pb::UploadRunAttachmentRequest first;
  auto* metadata = first.mutable_metadata();
  metadata->set_project_id(toStd(projectId));
  metadata->set_name(toStd(name));
  metadata->set_kind(kind);
  metadata->set_mime_type(toStd(mimeType));
  metadata->set_declared_size(sizeBytes);
  // The metadata must be the first message. No block is sent from here: the drain that follows
  // this write starts the file.
  upload->stream->write(std::move(first));
  // Both tokens are taken before suspending, because afterwards the service or its gateway may be
  // gone and reading a member to find out would itself be invalid.
  const auto alive = lifetime_.token();
  const auto gatewayAlive = gateway_.lifetimeToken();
  // A file that couldn't be read throws here, before the checks below.
  const auto result = co_await upload->done.wait();
  rpc::requireAlive(gatewayAlive);
  rpc::requireAlive(alive);
  // Separates a call that broke down from one that was answered with a refusal, which the next
  // check handles.
  if (!result.ok()) {
    throw core::services::GrpcStatusError(result.status);
  }
  if (!result.response.success() || !result.response.has_attachment()) {
    rpc::failWith(gateway_, result.response);
  }
  co_return result.response.attachment();
}

QCoro::Task<QList<RunApproval>> LLMRunService::listPendingRunApprovals(QString projectId) {
  gateway_.ensureInitialized();
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kListPendingRunApprovals,
                                            protocol::llm::listPendingRunApprovalsRequest(projectId),
                                            logged(kRunReadDeadline, "listPendingRunApprovals"));
  rpc::requireSuccess(gateway_, response);
  QList<RunApproval> approvals;
  for (const auto& approval : response.approvals()) {
    approvals.append(mapRunApproval(approval));
  }
  co_return approvals;
}

// Sorts the answers, derives the request id from the decision and those answers, then builds and
// sends the request. The sort has to come before the id is derived.
QCoro::Task<RunApproval> LLMRunService::resolveRunApproval(QString approvalId, RunApprovalDecision decision,
                                                           QString projectId, QString runId,
                                                           QList<RunApprovalAnswerInput> answers) {
  gateway_.ensureInitialized();
  // The same answers in another order then give the same canonical text: q2, q1, q3 becomes q1,
  // q2, q3. Answers with equal question ids keep their given order.
  std::stable_sort(answers.begin(), answers.end(), [](const RunApprovalAnswerInput& a, const RunApprovalAnswerInput& b) {
    return a.questionId.compare(b.questionId) < 0;
  });
  // Repeating a decision yields the id used before, as long as the table still holds it, while
  // approve and reject for one approval get different ids. Project and run aren't part of the
  // text.
  const QString requestId =
      gateway_.approvalRequestIds().idFor(canonicalResolutionText(approvalId, decision, answers));
  llm_pb::ResolveRunApprovalRequest request;
  request.set_approval_id(toStd(approvalId));
  request.set_project_id(toStd(projectId));
  request.set_run_id(toStd(runId));
  request.set_decision(wireDecision(decision));
  for (const auto& answer : answers) {
    auto* wire = request.add_answers();
    wire->set_question_id(toStd(answer.questionId));
    // Declared inside the loop because a legacy answer sets the flag and nothing clears it;
    // outside, the answers after it would be sent as legacy too.
    bool legacy = false;
    std::string legacyText;
    auto value = wireValueOf(answer.value, &legacy, &legacyText);
    if (legacy) {
      wire->set_answer(legacyText);
    } else {
      *wire->mutable_value() = std::move(value);
    }
  }
  request.set_request_id(toStd(requestId));
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kResolveRunApproval, std::move(request),
                                            logged(kRunReadDeadline, "resolveRunApproval"));
  rpc::requireSuccess(gateway_, response);
  co_return mapRunApproval(response.approval());
}

QCoro::Task<RunPlan> LLMRunService::getRunPlan(QString runId) {
  gateway_.ensureInitialized();
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kGetRunPlanGraph,
                                            protocol::llm::getRunPlanGraphRequest(runId), raw(kRunReadDeadline));
  rpc::requireSuccess(gateway_, response);
  co_return mapRunPlan(response);
}

QCoro::Task<QList<RunPlanRevisionSummary>> LLMRunService::listRunPlanRevisions(QString runId) {
  gateway_.ensureInitialized();
  if (rpc::blank(runId)) {
    namedArgumentError("runId");
  }
  QList<RunPlanRevisionSummary> revisions;
  // The callbacks refer to this frame's locals, which is sound because the frame stays suspended
  // here until the walk has ended.
  co_await core::paging::walkPages(
      QStringLiteral("listRunPlanRevisions"),
      [this, &runId](QString token) {
        return rpc::unary(lifetime_.token(), gateway_, methods::kListRunPlanRevisions,
                          protocol::llm::listRunPlanRevisionsRequest(runId, token), raw(kRunReadDeadline));
      },
      [this](const llm_pb::ListRunPlanRevisionsResponse& page) {
        rpc::requireSuccess(gateway_, page);
        // An empty token ends the walk, and a token seen before makes the pager fail instead of
        // asking again.
        return QString::fromStdString(page.next_page_token());
      },
      [&revisions](const llm_pb::ListRunPlanRevisionsResponse& page) {
        // Revisions are appended as they come, without the duplicate check the run listing makes.
        for (const auto& revision : page.revisions()) {
          revisions.append(mapRunPlanRevisionSummary(revision));
        }
      });
  co_return revisions;
}

QCoro::Task<RunWorkspace> LLMRunService::getRunWorkspace(QString runId) {
  gateway_.ensureInitialized();
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kGetRunWorkspace,
                                            protocol::llm::getRunWorkspaceRequest(runId),
                                            logged(kRunReadDeadline, "getRunWorkspace"));
  rpc::requireSuccess(gateway_, response);
  co_return mapRunWorkspace(response);
}

QCoro::Task<RunCostSummary> LLMRunService::getRunCostSummary(QString runId) {
  gateway_.ensureInitialized();
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kGetRunCostSummary,
                                            protocol::llm::getRunCostSummaryRequest(runId), raw(kRunReadDeadline));
  if (!response.success() || !response.has_summary()) {
    rpc::failWith(gateway_, response);
  }
  co_return mapRunCostSummary(response.summary());
}

QCoro::Task<RunRuntimeMetricsSummary> LLMRunService::getRunRuntimeMetricsSummary(QString threadId) {
  gateway_.ensureInitialized();
  if (threadId.isEmpty()) {
    // The message also names maxRuns, which isn't a parameter here: the request builder supplies
    // it.
    rpc::argumentError("threadId and maxRuns within 1..200 are required");
  }
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kGetRunRuntimeMetricsSummary,
                                            protocol::llm::runtimeMetricsSummaryRequest(threadId), raw(kRunReadDeadline));
  if (!response.success() || !response.has_summary()) {
    rpc::failWith(gateway_, response);
  }
  co_return mapRunRuntimeMetricsSummary(response.summary());
}

// The request id comes from the caller, unlike approvals, where it is derived from the decision.
QCoro::Task<RunSubAgent> LLMRunService::interruptRunSubAgent(QString requestId, QString runId, QString subAgentId) {
  gateway_.ensureInitialized();
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kInterruptRunSubAgent,
                          protocol::llm::interruptRunSubAgentRequest(requestId, runId, subAgentId), raw(kRunReadDeadline));
  if (!response.success() || !response.has_sub_agent()) {
    rpc::failWith(gateway_, response);
  }
  co_return mapRunSubAgent(response.sub_agent());
}

QCoro::Task<> LLMRunService::guideRunSubAgent(QString content, qint64 expectedRunVersion, QString requestId,
                                              QString runId, QString subAgentId) {
  gateway_.ensureInitialized();
  auto request = protocol::llm::guideRunSubAgentRequest(requestId, runId, subAgentId, expectedRunVersion, content);
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kGuideRunSubAgent, std::move(request), raw(kRunReadDeadline));
  // The guidance in the answer is required as proof of acceptance, but its content isn't passed
  // on.
  if (!response.success() || !response.has_guidance()) {
    rpc::failWith(gateway_, response);
  }
}

QCoro::Task<QList<SkillSecretInputRequirement>> LLMRunService::getRunSkillSecretRequirements(QString sourceRunId) {
  gateway_.ensureInitialized();
  if (rpc::blank(sourceRunId)) {
    namedArgumentError("sourceRunId");
  }
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kGetRunSkillSecretRequirements,
                                            protocol::llm::runSkillSecretRequirementsRequest(sourceRunId),
                                            raw(kRunReadDeadline));
  rpc::requireSuccess(gateway_, response);
  // No requirements is a normal answer and gives an empty list.
  QList<SkillSecretInputRequirement> requirements;
  for (const auto& requirement : response.requirements()) {
    requirements.append(mapSkillSecretRequirement(requirement));
  }
  co_return requirements;
}

QCoro::Task<QString> LLMRunService::resolveRunArtifactAccess(QString artifactId, bool containingFolder) {
  gateway_.ensureInitialized();
  if (rpc::blank(artifactId)) {
    namedArgumentError("artifactId");
  }
  auto request = protocol::llm::resolveRunArtifactAccessRequest(
      artifactId, containingFolder ? llm_pb::RUN_ARTIFACT_ACCESS_TARGET_CONTAINING_DIRECTORY
                                   : llm_pb::RUN_ARTIFACT_ACCESS_TARGET_FILE);
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kResolveRunArtifactAccess, std::move(request), raw(kRunReadDeadline));
  // Success without a path is treated as a failure, so the caller never receives an empty string
  // to open.
  if (!response.success() || response.canonical_path().empty()) {
    rpc::failWith(gateway_, response);
  }
  co_return QString::fromStdString(response.canonical_path());
}

}  // namespace features::agent

/*
 * Sends the thread operations of the agent client to the node agent as unary gRPC calls and turns
 * the answers into protobuf values or failures. An operation first makes sure the service is
 * initialised, then builds a request with the protocol::llm helpers, awaits rpc::unary under a
 * deadline, and unwraps the response. Operations that change a thread mostly pass the version the
 * caller last saw, and several refuse blank ids or non-positive versions before anything is sent.
 * Listings that span pages run through walkPages and collect into a local list. The state shared
 * between calls is small: the initialised flag, the approval request ids and the lazily built
 * collaboration gateway.
 */
#include "features/agent/data/services/runtime/llm_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/paging/pager.h"
#include "core/services/state_error.h"
#include "features/agent/data/services/runtime/llm_methods.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/llm_thread_collaboration_service.h"
#include "protocol/llm/request_id_table.h"
#include "protocol/llm/thread_requests.h"


#include <unordered_map>

namespace features::agent {

namespace {

using rpc::logged;
using rpc::raw;
using std::chrono::seconds;

// The usual limit for the thread calls below. Slower operations choose their own: fork and
// checkpoint restore use 30 s, checkpoint retry and compaction 120 s, written at the call.
constexpr seconds kThreadDeadline{15};
// The purge dialog shows a spinner until the answer: it must end.
constexpr seconds kThreadPurgeDeadline{60};
// Clearing removes a thread's whole history on the node agent.
constexpr seconds kThreadClearDeadline{30};

// Guards setThreadPermissionProfile against a reference that selects nothing. The oneof already
// rules out two choices at once, so what remains is to check that the chosen one has a usable
// value: a built_in case holding UNSPECIFIED is refused, and so is a configured id that is blank.
bool namesExactlyOneProfile(const llm_pb::AgentPermissionProfileRef& profile) {
  switch (profile.profile_case()) {
    case llm_pb::AgentPermissionProfileRef::kBuiltIn:
      return profile.built_in() != llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_UNSPECIFIED;
    case llm_pb::AgentPermissionProfileRef::kConfiguredProfileId:
      return !rpc::blank(QString::fromStdString(profile.configured_profile_id()));
    // Reached when the oneof is not set, and also for a case added to the message later, which
    // stays refused until it is handled here.
    default:
      return false;
  }
}

// The thread of a ThreadResponse when it says success and carries one; else its common failure.
template <class Gateway>
llm_pb::Thread threadOf(const Gateway& gateway, const llm_pb::ThreadResponse& response) {
  // Presence is tested as well as success because the protobuf getter returns a default Thread for
  // an unset field. Without has_thread() an answer lacking the thread would pass as one with an
  // empty id and version 0.
  if (!response.success() || !response.has_thread()) {
    rpc::failWith(gateway, response);
  }
  return response.thread();
}

}  // namespace

core::async::Stream<std::uint64_t> LLMGrpcService::nodeAgentReturns() const { return connector().returnStream(); }
bool LLMGrpcService::nodeAgentReturnHeld() const { return connector().returnHeld(); }

LLMGrpcService::LLMGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LLMGrpcService"), connector),
      logger_(QStringLiteral("LLMGrpc")),
      approvalRequestIds_(std::make_unique<protocol::llm::RequestIdTable>(1024)) {}

// Defined here, where RequestIdTable and ThreadCollaborationGateway are complete types; the header
// only forward-declares them, and unique_ptr needs the full type to delete. The collaboration
// gateway is the last member declared and so the first destroyed, which matters because it was
// built with a reference to this service.
LLMGrpcService::~LLMGrpcService() = default;

LLMGrpcService& LLMGrpcService::instance() {
  // A function-local static, so construction happens once even if several threads arrive together.
  // The connector is passed by reference and has to outlive the service.
  static LLMGrpcService service(core::connection::NodeAgentConnector::instance());
  return service;
}

void LLMGrpcService::initialize() {
  // The flag records that a channel was present once, not that one is present now. Later calls
  // skip the channel check and rely on the connector for the channel of the moment.
  if (initialized_) {
    return;
  }
  // Stubs are not kept: every call takes one on the connector's channel of that moment.
  if (!connector().hasChannel()) {
    throw core::services::StateError(QString::fromUtf8(core::connection::kNodeAgentNotInitialized));
  }
  // Set only after the channel check has passed, so a call made too early leaves the flag false
  // and the next operation tries again.
  initialized_ = true;
}

void LLMGrpcService::ensureInitialized() {
  if (!initialized_) {
    initialize();
  }
}

// The pointer is never reset after creation, so the returned reference holds for as long as this
// service lives.
ThreadCollaborationGateway& LLMGrpcService::threadCollaborationGateway() {
  if (!threadCollaborationGateway_) {
    threadCollaborationGateway_ = std::make_unique<ThreadCollaborationGrpcGateway>(*this);
  }
  return *threadCollaborationGateway_;
}

QCoro::Task<QList<llm_pb::Thread>> LLMGrpcService::listProjectThreads(QString projectId,
                                                                     llm_pb::ThreadLifecycleFilter lifecycleFilter) {
  // In a coroutine a throw is kept in the task, so the state error for a missing channel appears
  // when the caller awaits the result, not at the call itself.
  ensureInitialized();
  QList<llm_pb::Thread> threads;
  std::unordered_map<std::string, qsizetype> indexById;
  // The three callables fetch a page for a token, check it and extract the next token, and collect
  // its threads. They capture locals and parameters by reference, which holds because the
  // parameters were taken by value into this coroutine's frame and the walk is awaited before the
  // frame ends.
  co_await core::paging::walkPages(
      QStringLiteral("listThreads"),
      [this, &projectId, lifecycleFilter](QString token) {
        return rpc::unary(*this, methods::kListThreads,
                          protocol::llm::listThreadsRequest(projectId, token, lifecycleFilter), raw(kThreadDeadline));
      },
      [this](const llm_pb::ListThreadsResponse& page) {
        // Success is checked before the token is read, so a failed answer ends the walk as an
        // error and is not taken for a last page with an empty token.
        rpc::requireSuccess(*this, page);
        return core::paging::trimmedToken(QStringLiteral("listThreads"), QString::fromStdString(page.next_page_token()));
      },
      [&threads, &indexById](const llm_pb::ListThreadsResponse& page) {
        for (const auto& thread : page.threads()) {
          // The same thread may turn up on more than one page, for instance when the list shifts
          // between two fetches. An identical copy is dropped and the first position kept; a
          // differing one fails the whole listing, since nothing here tells which snapshot is
          // newer.
          const auto known = indexById.find(thread.thread_id());
          if (known == indexById.end()) {
            // Recorded before the append, when size() is still the index the thread is about to
            // get: with two threads collected, the third is stored under 2 and lands at index 2.
            indexById.emplace(thread.thread_id(), threads.size());
            threads.append(thread);
          } else if (!protocol::common::sameEncoding(threads.at(known->second), thread)) {
            throw core::services::StateError(QStringLiteral("listThreads returned conflicting snapshots for one thread"));
          }
        }
      });
  co_return threads;
}

QCoro::Task<QList<llm_pb::Thread>> LLMGrpcService::listUserThreads(QString projectId) {
  // ACTIVE has to be passed explicitly, as the parameter defaults to UNSPECIFIED. Initialisation,
  // paging and duplicate handling all come from listProjectThreads.
  const auto all = co_await listProjectThreads(projectId, llm_pb::THREAD_LIFECYCLE_FILTER_ACTIVE);
  QList<llm_pb::Thread> roots;
  for (const auto& thread : all) {
    // Both conditions are needed: a user thread with a parent is left out, and so is a parentless
    // thread of another kind.
    if (thread.kind() == llm_pb::THREAD_KIND_USER && thread.parent_thread_id().empty()) {
      roots.append(thread);
    }
  }
  co_return roots;
}

QCoro::Task<QList<llm_pb::Thread>> LLMGrpcService::listThreadTree(QString projectId) {
  ensureInitialized();
  const auto response = co_await rpc::unary(*this, methods::kListThreadTree,
                                            protocol::llm::listThreadTreeRequest(projectId), raw(kThreadDeadline));
  rpc::requireSuccess(*this, response);
  // The tree comes in one answer, without paging, as a flat list in the order received. The
  // messages are copied out because the response dies with this coroutine.
  co_return QList<llm_pb::Thread>(response.threads().begin(), response.threads().end());
}

QCoro::Task<QList<llm_pb::Thread>> LLMGrpcService::getThreadAncestry(QString threadId) {
  ensureInitialized();
  const auto response = co_await rpc::unary(*this, methods::kGetThreadAncestry,
                                            protocol::llm::getThreadAncestryRequest(threadId), raw(kThreadDeadline));
  rpc::requireSuccess(*this, response);
  // Copied in the order the response gives, like the thread tree.
  co_return QList<llm_pb::Thread>(response.ancestry().begin(), response.ancestry().end());
}

// The request id comes from the caller and is passed on as given, so a caller repeating the same
// creation can send the same id again.
QCoro::Task<llm_pb::Thread> LLMGrpcService::createUserThread(QString projectId, QString requestId, QString title) {
  ensureInitialized();
  const auto response = co_await rpc::unary(*this, methods::kCreateThread,
                                            protocol::llm::createThreadRequest(requestId, projectId, title),
                                            raw(kThreadDeadline));
  co_return threadOf(*this, response);
}

QCoro::Task<llm_pb::Thread> LLMGrpcService::renameThread(QString threadId, std::int64_t expectedVersion,
                                                         QString title) {
  ensureInitialized();
  // Checked before a request id is drawn or anything is sent. The code after the check relies on
  // argumentError not returning. A version of 0 is refused, 1 is the lowest that passes.
  if (rpc::blank(threadId) || expectedVersion <= 0 || rpc::blank(title)) {
    rpc::argumentError("invalid Thread rename");
  }
  // A new request id is drawn on each call, so calling again after a failure sends a separate
  // request; the expected version is what ties the change to the state the caller saw.
  auto request = protocol::llm::updateThreadRequest(rpc::trim(threadId), protocol::llm::newRequestId(),
                                                    expectedVersion, rpc::trim(title));
  const auto response = co_await rpc::unary(*this, methods::kUpdateThread, std::move(request), raw(kThreadDeadline));
  co_return threadOf(*this, response);
}

QCoro::Task<llm_pb::Thread> LLMGrpcService::setThreadPermissionProfile(
    QString threadId, std::int64_t expectedVersion, llm_pb::AgentPermissionProfileRef permissionProfile) {
  ensureInitialized();
  if (rpc::blank(threadId) || expectedVersion <= 0 || !namesExactlyOneProfile(permissionProfile)) {
    rpc::argumentError("invalid Thread permission profile mutation");
  }
  // The thread updates share kUpdateThread and differ in the last argument of updateThreadRequest,
  // whose type decides what is changed. Passing a value of another type would therefore change the
  // meaning of the request.
  auto request = protocol::llm::updateThreadRequest(rpc::trim(threadId), protocol::llm::newRequestId(),
                                                    expectedVersion, permissionProfile);
  const auto response = co_await rpc::unary(*this, methods::kUpdateThread, std::move(request), raw(kThreadDeadline));
  co_return threadOf(*this, response);
}

QCoro::Task<llm_pb::Thread> LLMGrpcService::setThreadToolApprovalPolicy(QString threadId,
                                                                        std::int64_t expectedVersion,
                                                                        llm_pb::ThreadToolApprovalPolicy policy) {
  ensureInitialized();
  // UNSPECIFIED is refused so that a policy nobody chose is not sent as a change.
  if (rpc::blank(threadId) || expectedVersion <= 0 || policy == llm_pb::THREAD_TOOL_APPROVAL_POLICY_UNSPECIFIED) {
    rpc::argumentError("invalid Thread tool approval policy mutation");
  }
  auto request = protocol::llm::updateThreadRequest(rpc::trim(threadId), protocol::llm::newRequestId(),
                                                    expectedVersion, policy);
  const auto response = co_await rpc::unary(*this, methods::kUpdateThread, std::move(request), raw(kThreadDeadline));
  co_return threadOf(*this, response);
}

QCoro::Task<llm_pb::Thread> LLMGrpcService::setThreadMemoryMode(QString threadId, std::int64_t expectedVersion,
                                                                llm_pb::ThreadMemoryMode memoryMode) {
  ensureInitialized();
  // Same rule as for the approval policy: an unspecified mode is an error of the caller, not a
  // request to reset.
  if (rpc::blank(threadId) || expectedVersion <= 0 || memoryMode == llm_pb::THREAD_MEMORY_MODE_UNSPECIFIED) {
    rpc::argumentError("invalid Thread memory mode mutation");
  }
  auto request = protocol::llm::updateThreadRequest(rpc::trim(threadId), protocol::llm::newRequestId(),
                                                    expectedVersion, memoryMode);
  const auto response = co_await rpc::unary(*this, methods::kUpdateThread, std::move(request), raw(kThreadDeadline));
  co_return threadOf(*this, response);
}

QCoro::Task<llm_pb::Thread> LLMGrpcService::mutateThreadLifecycle(ThreadLifecycleMutation mutation) {
  ensureInitialized();
  // Here the request id belongs to the caller and must not be blank, unlike the property updates
  // above, which draw their own.
  if (rpc::blank(mutation.requestId) || rpc::blank(mutation.threadId) || mutation.expectedVersion <= 0 ||
      mutation.action == llm_pb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED) {
    rpc::argumentError("invalid Thread lifecycle mutation");
  }
  auto request = protocol::llm::mutateThreadLifecycleRequest(rpc::trim(mutation.requestId), rpc::trim(mutation.threadId),
                                                             mutation.expectedVersion, mutation.action);
  const auto response =
      co_await rpc::unary(*this, methods::kMutateThreadLifecycle, std::move(request), raw(kThreadDeadline));
  co_return threadOf(*this, response);
}

QCoro::Task<llm_pb::Thread> LLMGrpcService::forkThread(ThreadForkRequest fork) {
  ensureInitialized();
  // The title is deliberately absent from this check: a fork without one is still sent, with
  // whatever remains after trimming.
  if (rpc::blank(fork.requestId) || rpc::blank(fork.sourceThreadId) || rpc::blank(fork.throughMessageId)) {
    rpc::argumentError("invalid Thread fork request");
  }
  auto request = protocol::llm::forkThreadRequest(rpc::trim(fork.requestId), rpc::trim(fork.sourceThreadId),
                                                  rpc::trim(fork.throughMessageId), rpc::trim(fork.title));
  const auto response = co_await rpc::unary(*this, methods::kForkThread, std::move(request), raw(seconds(30)));
  co_return threadOf(*this, response);
}

QCoro::Task<QList<llm_pb::ThreadCheckpoint>> LLMGrpcService::listThreadCheckpoints(QString threadId) {
  ensureInitialized();
  QList<llm_pb::ThreadCheckpoint> checkpoints;
  co_await core::paging::walkPages(
      QStringLiteral("listThreadCheckpoints"),
      [this, &threadId](QString token) {
        return rpc::unary(*this, methods::kListThreadCheckpoints,
                          protocol::llm::listThreadCheckpointsRequest(threadId, token), raw(kThreadDeadline));
      },
      [this](const llm_pb::ListThreadCheckpointsResponse& page) {
        rpc::requireSuccess(*this, page);
        return QString::fromStdString(page.next_page_token());
      },
      [&checkpoints](const llm_pb::ListThreadCheckpointsResponse& page) {
        // Checkpoints are appended in page order, without the per-id comparison made for threads.
        checkpoints.append(QList<llm_pb::ThreadCheckpoint>(page.checkpoints().begin(), page.checkpoints().end()));
      });
  co_return checkpoints;
}

QCoro::Task<llm_pb::ThreadCheckpointRestorePreview> LLMGrpcService::previewThreadCheckpointRestore(
    QString checkpointId, QString threadId) {
  ensureInitialized();
  if (rpc::blank(threadId) || rpc::blank(checkpointId)) {
    rpc::argumentError("invalid checkpoint restore preview request");
  }
  // The parameters arrive as checkpoint then thread, but the request builder takes thread then
  // checkpoint. All are QString, so a swap would compile and only show up at run time.
  auto request = protocol::llm::previewThreadCheckpointRestoreRequest(rpc::trim(threadId), rpc::trim(checkpointId));
  const auto response =
      co_await rpc::unary(*this, methods::kPreviewThreadCheckpointRestore, std::move(request), raw(kThreadDeadline));
  // A preview must be present as well as success, or the caller would be shown an empty default
  // message as if it described a restore.
  if (!response.success() || !response.has_preview()) {
    rpc::failWith(*this, response);
  }
  co_return response.preview();
}

QCoro::Task<llm_pb::RestoreThreadCheckpointResult> LLMGrpcService::restoreThreadCheckpoint(
    ThreadCheckpointRestore restore) {
  ensureInitialized();
  // The version must be positive while the history revision may be 0: version 3 with revision 0
  // passes, version 0 or revision -1 is refused.
  if (rpc::blank(restore.requestId) || rpc::blank(restore.threadId) || rpc::blank(restore.checkpointId) ||
      restore.expectedThreadVersion <= 0 || restore.expectedHistoryRevision < 0) {
    rpc::argumentError("invalid checkpoint restore request");
  }
  auto request = protocol::llm::restoreThreadCheckpointRequest(
      rpc::trim(restore.requestId), rpc::trim(restore.threadId), rpc::trim(restore.checkpointId),
      restore.expectedThreadVersion, restore.expectedHistoryRevision);
  const auto response =
      co_await rpc::unary(*this, methods::kRestoreThreadCheckpoint, std::move(request), raw(seconds(30)));
  if (!response.success() || !response.has_result()) {
    rpc::failWith(*this, response);
  }
  co_return response.result();
}

QCoro::Task<llm_pb::ThreadCheckpoint> LLMGrpcService::retryThreadCheckpoint(ThreadCheckpointRetry retry) {
  ensureInitialized();
  if (rpc::blank(retry.requestId) || rpc::blank(retry.threadId) || rpc::blank(retry.failedCheckpointId) ||
      retry.expectedThreadVersion <= 0) {
    rpc::argumentError("invalid checkpoint retry request");
  }
  auto request = protocol::llm::retryThreadCheckpointRequest(rpc::trim(retry.requestId), rpc::trim(retry.threadId),
                                                             rpc::trim(retry.failedCheckpointId),
                                                             retry.expectedThreadVersion);
  // Waits up to 120 s, the same as compactThread and eight times the usual thread limit.
  const auto response =
      co_await rpc::unary(*this, methods::kRetryThreadCheckpoint, std::move(request), raw(seconds(120)));
  if (!response.success() || !response.has_checkpoint()) {
    rpc::failWith(*this, response);
  }
  co_return response.checkpoint();
}

QCoro::Task<llm_pb::ThreadCheckpoint> LLMGrpcService::compactThread(std::int64_t expectedThreadVersion,
                                                                    QString threadId, QString requestId) {
  ensureInitialized();
  // The header gives requestId an empty default, so callers may leave it out and get a new id; one
  // that is supplied is trimmed and kept, which lets a caller repeat a compaction under the same
  // id.
  const QString id = rpc::blank(requestId) ? protocol::llm::newRequestId() : rpc::trim(requestId);
  auto request = protocol::llm::compactThreadRequest(id, threadId, expectedThreadVersion);
  const auto response = co_await rpc::unary(*this, methods::kCompactThread, std::move(request), raw(seconds(120)));
  if (!response.success() || !response.has_checkpoint()) {
    rpc::failWith(*this, response);
  }
  co_return response.checkpoint();
}

QCoro::Task<llm_pb::ClearThreadMessagesResult> LLMGrpcService::clearThreadMessages(std::int64_t expectedVersion,
                                                                                   QString requestId,
                                                                                   QString threadId) {
  ensureInitialized();
  // Ids and version go out as given, with no local check or trimming, so refusing a bad value is
  // left to the answer. The builder takes the request id before the thread id, both QString.
  auto request = protocol::llm::clearThreadMessagesRequest(requestId, threadId, expectedVersion);
  const auto response = co_await rpc::unary(*this, methods::kClearThreadMessages, std::move(request),
                                            logged(kThreadClearDeadline, "clearThreadMessages"));
  if (!response.success() || !response.has_result()) {
    rpc::failWith(*this, response);
  }
  co_return response.result();
}

QCoro::Task<llm_pb::ThreadPurgeResult> LLMGrpcService::purgeThread(ThreadPurge purge) {
  ensureInitialized();
  auto request = protocol::llm::purgeThreadRequest(purge.requestId, purge.threadId, purge.expectedVersion, purge.scope);
  const auto response =
      co_await rpc::unary(*this, methods::kPurgeThread, std::move(request), logged(kThreadPurgeDeadline, "purgeThread"));
  // The result stands whatever success says: a partial purge reports its blockers in it.
  if (!response.has_result()) {
    rpc::failWith(*this, response);
  }
  // Since a result is returned even when success is false, getting a value here does not mean the
  // thread is gone; the caller has to read the result. An answer without a result fails even if it
  // says success.
  co_return response.result();
}

QCoro::Task<> LLMGrpcService::rateMessage(QString messageId, int rating, QString threadId) {
  ensureInitialized();
  llm_pb::RateThreadMessageRequest request;
  request.set_thread_id(threadId.toStdString());
  request.set_message_id(messageId.toStdString());
  request.set_rating(rating);
  const auto response =
      co_await rpc::unary(*this, methods::kRateThreadMessage, std::move(request), logged(kThreadDeadline, "rateMessage"));
  // Nothing is returned, so a rejected rating can reach the caller only as the failure raised
  // here.
  rpc::requireSuccess(*this, response);
}

QCoro::Task<llm_pb::ListThreadMessagesResponse> LLMGrpcService::listMessages(QString threadId,
                                                                             std::optional<QString> pageToken) {
  ensureInitialized();
  // No token and an empty token both ask with an empty string.
  auto request = protocol::llm::listThreadMessagesRequest(threadId, pageToken.value_or(QString()));
  // Hands back the response of a single page without checking success, unlike the listings above.
  // The caller judges the answer and passes the next page token itself.
  co_return co_await rpc::unary(*this, methods::kListThreadMessages, std::move(request),
                                logged(kThreadDeadline, "listMessages"));
}

}  // namespace features::agent

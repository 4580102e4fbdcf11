/*
 * Lists a project's threads by lifecycle state and purges threads, by translating the view's enums
 * to wire enums and handing the calls to LLMGrpcService. Results come back the same way: threads
 * through mapProtoThread, purge outcomes through a switch. The gateway object holds no state of
 * its own, so one shared instance serves the process.
 */
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/session/chat_session_mappers.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_gateway.h"

namespace features::agent {

namespace {

class GrpcThreadLifecycleGateway final : public ThreadLifecycleGateway {
 public:
  QCoro::Task<QList<ChatThread>> listProjectThreads(QString projectId, ThreadLifecycleFilter filter) override {
    // Active is the starting value, so any filter other than archived or deleted lists active
    // threads.
    llm_pb::ThreadLifecycleFilter wire = llm_pb::THREAD_LIFECYCLE_FILTER_ACTIVE;
    if (filter == ThreadLifecycleFilter::archived) wire = llm_pb::THREAD_LIFECYCLE_FILTER_ARCHIVED;
    if (filter == ThreadLifecycleFilter::deleted) wire = llm_pb::THREAD_LIFECYCLE_FILTER_DELETED;
    const auto threads = co_await LLMGrpcService::instance().listProjectThreads(std::move(projectId), wire);
    QList<ChatThread> out;
    out.reserve(threads.size());
    for (const auto& thread : threads) out.append(mapProtoThread(thread));
    co_return out;
  }

  QCoro::Task<ThreadPurgeStatus> purgeThread(qint64 expectedVersion, QString requestId, ThreadPurgeScope scope,
                                             QString threadId) override {
    // Anything but subtree is sent as the current thread alone, the narrower purge.
    const auto result = co_await LLMGrpcService::instance().purgeThread(
        ThreadPurge{.expectedVersion = expectedVersion,
                    .requestId = std::move(requestId),
                    .scope = scope == ThreadPurgeScope::subtree ? llm_pb::THREAD_PURGE_SCOPE_SUBTREE
                                                                : llm_pb::THREAD_PURGE_SCOPE_CURRENT_ONLY,
                    .threadId = std::move(threadId)});
    switch (result.status()) {
      case llm_pb::THREAD_PURGE_STATUS_COMPLETED: co_return ThreadPurgeStatus::completed;
      case llm_pb::THREAD_PURGE_STATUS_BLOCKED: co_return ThreadPurgeStatus::blocked;
      case llm_pb::THREAD_PURGE_STATUS_PARTIAL: co_return ThreadPurgeStatus::partial;
      // A status this client does not know ends as unspecified, never as completed.
      default: co_return ThreadPurgeStatus::unspecified;
    }
  }
};

}  // namespace

std::shared_ptr<ThreadLifecycleGateway> processThreadLifecycleGateway() {
  // Built on the first call and shared by later ones; the language makes this initialisation
  // happen once even with concurrent callers.
  static const auto gateway = std::make_shared<GrpcThreadLifecycleGateway>();
  return gateway;
}

}  // namespace features::agent

// The run workspace's changes go through the agent runtime's run operations.

#include "core/file/file_utils_service.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_services.h"

namespace features::agent {

namespace {

// Each method awaits the run service and drops its result, so the caller learns only that the call
// finished; an exception from the service passes through the await to the caller.
class GrpcProjectMemoryReviewGateway final : public ProjectMemoryReviewGateway {
 public:
  QCoro::Task<> confirm(ProjectMemory memory, QString projectId) override {
    (void)co_await LLMRunService::instance().setProjectMemoryTrust(std::move(memory), std::move(projectId));
  }
  QCoro::Task<> revoke(ProjectMemory memory, QString projectId) override {
    (void)co_await LLMRunService::instance().revokeProjectMemory(std::move(memory), std::move(projectId));
  }
  // The service takes the text before the memory, the reverse of this interface, so the arguments
  // change places here.
  QCoro::Task<> correct(ProjectMemory memory, QString correctedText, QString projectId) override {
    (void)co_await LLMRunService::instance().correctProjectMemory(std::move(correctedText), std::move(memory),
                                                                  std::move(projectId));
  }
};

}  // namespace

// The run service implements this interface itself, so no adapter object is needed as it is for
// memory review.
std::shared_ptr<RunSubAgentControlGateway> processRunSubAgentControlGateway() {
  // The run service lives for the whole process; the pointer owns nothing.
  static const std::shared_ptr<RunSubAgentControlGateway> gateway(&LLMRunService::instance(),
                                                                  [](RunSubAgentControlGateway*) {});
  return gateway;
}

std::shared_ptr<ProjectMemoryReviewGateway> processProjectMemoryReviewGateway() {
  static const auto gateway = std::make_shared<GrpcProjectMemoryReviewGateway>();
  return gateway;
}

// The opener captures nothing and looks up the file service on each call, so it can be copied and
// kept freely.
RunWorkspaceUrlOpener systemUrlOpener() {
  return [](QString url) { return core::file::FileUtilsService::instance().openUrl(std::move(url)); };
}

}  // namespace features::agent

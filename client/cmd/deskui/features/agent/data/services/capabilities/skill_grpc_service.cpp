#include "features/agent/data/services/capabilities/skill_grpc_service.h"
#include "core/connection/watch_reopener.h"

#include "core/services/public_failure.h"
#include "features/agent/data/services/capabilities/capability_methods.h"
#include "features/agent/data/services/capabilities/capability_wire.h"
#include "features/agent/data/services/capabilities/mcp_mappers.h"
#include "features/agent/data/services/capabilities/secret_wipes.h"
#include "features/agent/data/services/runtime/watch_stream.h"
#include "protocol/llm/run_requests.h"
#include "protocol/llm/skill_rules.h"
#include "protocol/llm/tool_catalogue.h"

namespace features::agent {

namespace m = capability_methods;
using protocol::llm::fromStd;
using protocol::llm::toStd;

namespace {

SkillDependencyStatus convertStatus(const llm_pb::SkillDependencyStatus& status) {
  SkillDependencyStatus out;
  if (status.has_dependency()) {
    out.dependency = convertSkillDependency(status.dependency());
  }
  out.state = skillDependencyStateFromWire(status.state());
  out.reason = skillDependencyReasonFromWire(status.reason());
  out.resolvedConsumerSha256 = QByteArray::fromStdString(status.resolved_consumer_sha256());
  return out;
}

RepoSyncState repoSyncStateOf(int status, const std::string& message, int skillCount) {
  return RepoSyncState{repoSyncStatusFromWire(status), fromStd(message), skillCount};
}

// Follows the sync status stream of one sync until the listener cancels or the node agent ends it:
// a watch of its own, opened once through the base, whose end or error is the sync's outcome.
class SyncStatusWatcher final : public Watcher, public std::enable_shared_from_this<SyncStatusWatcher> {
 public:
  SyncStatusWatcher(core::connection::RpcStub stub, std::shared_ptr<WatchSink<RepoSyncState>> sink)
      : stub_(std::move(stub)), sink_(std::move(sink)) {}

  void start() override {
    std::weak_ptr<SyncStatusWatcher> weak = shared_from_this();
    sync_.setHooks({.open = [weak](const core::connection::StreamKey& key) {
      if (const auto self = weak.lock()) self->open(key);
    }});
    sync_.restart();
  }
  void cancel() override {
    sync_.stop();
    stream_.reset();
  }

 private:
  void open(const core::connection::StreamKey& key) {
    std::weak_ptr<SyncStatusWatcher> weak = shared_from_this();
    core::connection::StreamHandlers<llm_pb::SyncStatusEvent> handlers;
    handlers.onMessage = [weak](llm_pb::SyncStatusEvent event) {
      if (const auto self = weak.lock()) {
        self->sync_.delivered();
        self->sink_->deliver(repoSyncStateOf(event.status(), event.message(), event.skill_count()));
      }
    };
    handlers.onFinished = [weak](const core::connection::RpcStatus& status) {
      const auto self = weak.lock();
      if (!self) {
        return;
      }
      // The sync's outcome: nothing follows it again.
      self->sync_.stop();
      if (status.ok()) {
        self->sink_->done();
      } else {
        self->sink_->fail(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
      }
    };
    sync_.opened();
    stream_ = stub_.serverStream(key, m::kWatchSyncStatus, llm_pb::WatchSyncStatusRequest(), std::move(handlers),
                                 core::services::BaseGrpcService::createCallOptions(std::chrono::seconds(300)));
  }

  core::connection::RpcStub stub_;
  std::shared_ptr<WatchSink<RepoSyncState>> sink_;
  core::connection::WatchReopener sync_{QStringLiteral("WatchSyncStatus"), {}};
  std::unique_ptr<core::connection::ServerStream> stream_;
};

class EndedWatcher final : public Watcher {
 public:
  explicit EndedWatcher(std::shared_ptr<WatchSink<RepoSyncState>> sink) : sink_(std::move(sink)) {}
  void start() override { sink_->done(); }
  void cancel() override {}

 private:
  std::shared_ptr<WatchSink<RepoSyncState>> sink_;
};

}  // namespace

std::optional<SkillDependency> convertSkillDependency(const llm_pb::SkillDependency& dependency) {
  SkillDependency out;
  out.dependencyId = fromStd(dependency.dependency_id());
  out.optional = dependency.optional();
  switch (dependency.requirement_case()) {
    case llm_pb::SkillDependency::kTool:
      out.requirement = SkillToolDependency{};
      break;
    case llm_pb::SkillDependency::kMcp:
      out.requirement = SkillMcpDependency{fromStd(dependency.mcp().server_id()), fromStd(dependency.mcp().market_id()),
                                           fromStd(dependency.mcp().tool_name())};
      break;
    case llm_pb::SkillDependency::kRuntime:
      out.requirement = SkillRuntimeDependency{skillRuntimeKindFromWire(dependency.runtime().kind())};
      break;
    case llm_pb::SkillDependency::kResource:
      out.requirement = SkillResourceDependency{};
      break;
    case llm_pb::SkillDependency::kSecret:
      out.requirement = SkillSecretDependency{fromStd(dependency.secret().key()),
                                              fromStd(dependency.secret().environment_name()),
                                              fromStd(dependency.secret().script_relative_path())};
      break;
    case llm_pb::SkillDependency::REQUIREMENT_NOT_SET:
      return std::nullopt;
  }
  return out;
}

SkillInfo convertSkill(const llm_pb::Skill& skill) {
  SkillInfo out;
  out.skillId = fromStd(skill.skill_id());
  out.title = fromStd(skill.title());
  out.description = fromStd(skill.description());
  out.content = fromStd(skill.content());
  out.category = skillCategoryFromWire(skill.category());
  out.isBuiltin = skill.is_builtin();
  out.tags = capability_wire::textsOf(skill.tags());
  out.tokenEstimate = skill.token_estimate();
  for (const auto& dependency : skill.dependencies()) {
    if (auto converted = convertSkillDependency(dependency)) {
      out.dependencies.append(std::move(*converted));
    }
  }
  return out;
}

SkillDependencyInspection convertSkillInspection(const llm_pb::SkillDependencyInspection& inspection) {
  SkillDependencyInspection out;
  out.skillId = fromStd(inspection.skill_id());
  out.readyForSelection = inspection.ready_for_selection();
  out.requiresApproval = inspection.requires_approval();
  for (const auto& status : inspection.statuses()) {
    out.statuses.append(convertStatus(status));
  }
  out.requiredAccesses = capability_wire::copiesOf(inspection.required_accesses());
  return out;
}

SkillGrpcService::SkillGrpcService(core::connection::NodeAgentConnector& connector)
    : CapabilityGrpcService(QStringLiteral("SkillGrpcService"), connector) {}

SkillGrpcService& SkillGrpcService::instance() {
  static SkillGrpcService service(core::connection::NodeAgentConnector::instance());
  return service;
}

QCoro::Task<QList<SkillInfo>> SkillGrpcService::listSkills() {
  requireAvailable();
  const auto response = co_await call(m::kListSkills, llm_pb::ListSkillsRequest());
  requireSuccess(response);
  QList<SkillInfo> skills;
  for (const auto& skill : response.skills()) {
    skills.append(convertSkill(skill));
  }
  co_return skills;
}

QCoro::Task<QHash<QString, SkillDependencyInspection>> SkillGrpcService::inspectSkillDependencies(QStringList skillIds) {
  requireAvailable();
  QHash<QString, SkillDependencyInspection> bySkill;
  if (skillIds.isEmpty()) {
    co_return bySkill;
  }
  auto request = protocol::llm::inspectSkillDependenciesRequest(skillIds);
  const auto response = co_await call(m::kInspectSkillDependencies, std::move(request));
  requireSuccess(response);
  for (const auto& inspection : response.inspections()) {
    bySkill.insert(fromStd(inspection.skill_id()), convertSkillInspection(inspection));
  }
  co_return bySkill;
}

QCoro::Task<SkillDependencyInstallPlan> SkillGrpcService::prepareDependencyInstall(QString skillId,
                                                                                   QString dependencyId) {
  requireAvailable();
  auto request = protocol::llm::prepareSkillDependencyInstallRequest(skillId, dependencyId);
  const auto response = co_await call(m::kPrepareSkillDependencyInstall, std::move(request));
  if (!response.success() || !response.has_plan() || !response.plan().has_mcp_server_plan()) {
    failWith(response);
  }
  const auto& plan = response.plan();
  const QString problem = protocol::llm::installPlanProblem(&plan);
  if (!problem.isEmpty()) {
    throw core::services::StateError(problem);
  }
  co_return SkillDependencyInstallPlan{fromStd(plan.skill_id()), fromStd(plan.dependency_id()),
                                       QByteArray::fromStdString(plan.dependency_digest()),
                                       installPlanFromProto(plan.mcp_server_plan())};
}

QCoro::Task<SkillDependencyInstallResult> SkillGrpcService::installDependency(SkillDependencyInstallPlan plan,
                                                                              QList<MCPInstallSecretInput> secrets) {
  requireAvailable();
  llm_pb::SkillDependencyInstallPlan identity;
  identity.set_skill_id(toStd(plan.skillId));
  identity.set_dependency_id(toStd(plan.dependencyId));
  identity.set_dependency_digest(plan.dependencyDigest.toStdString());
  identity.mutable_mcp_server_plan()->set_plan_digest(plan.mcpServerPlan.planDigest.toStdString());
  identity.mutable_mcp_server_plan()->set_target_os(toStd(plan.mcpServerPlan.targetOs));
  std::vector<llm_pb::MCPInstallSecretInput> inputs;
  for (const auto& secret : secrets) {
    llm_pb::MCPInstallSecretInput input;
    input.set_key(toStd(secret.key));
    input.set_value(toStd(secret.value));
    inputs.push_back(std::move(input));
  }
  auto request = protocol::llm::installSkillDependencyRequest(identity, inputs);
  for (auto& input : inputs) {
    protocol::llm::zeroFill(*input.mutable_value());
  }
  const auto response = co_await callWiping(m::kInstallSkillDependency, std::move(request),
                                             wipeSecrets<llm_pb::InstallSkillDependencyRequest>);
  if (!response.success() || !response.has_inspection()) {
    failWith(response);
  }
  co_return SkillDependencyInstallResult{convertSkillInspection(response.inspection())};
}

QCoro::Task<RepoSyncState> SkillGrpcService::syncSkillRepo(bool force) {
  requireAvailable();
  const auto response = co_await call(m::kSyncSkillRepo, protocol::llm::syncSkillRepoRequest(force));
  co_return repoSyncStateOf(response.status(), response.message(), response.skill_count());
}

core::async::Stream<RepoSyncState> SkillGrpcService::watchSyncStatus() {
  if (!connector().hasChannel()) {
    return watchStream<RepoSyncState>(
        [](std::shared_ptr<WatchSink<RepoSyncState>> sink) { return std::make_shared<EndedWatcher>(std::move(sink)); });
  }
  return watchStream<RepoSyncState>([stub = client()](std::shared_ptr<WatchSink<RepoSyncState>> sink) {
    return std::make_shared<SyncStatusWatcher>(stub, std::move(sink));
  });
}

QCoro::Task<MCPServerRemovalImpactPlan> SkillGrpcService::analyzeMCPServerRemoval(QString serverId) {
  auto request = protocol::llm::analyzeMcpServerRemovalRequest(serverId);
  requireAvailable();
  const auto response = co_await call(m::kAnalyzeMCPServerRemoval, std::move(request));
  const auto& plan = response.plan();
  if (!response.success() || !response.has_plan() || plan.impact_digest().size() != 32 ||
      fromStd(plan.server_id()) != serverId) {
    failWith(response);
  }
  const QString problem = protocol::llm::removalImpactPlanProblem(&plan, serverId);
  if (!problem.isEmpty()) {
    throw core::services::StateError(problem);
  }
  MCPServerRemovalImpactPlan out;
  out.impactDigest = QByteArray::fromStdString(plan.impact_digest());
  for (const auto& impact : plan.impacts()) {
    out.impacts.append(SkillMCPRemovalImpact{fromStd(impact.skill_id()), fromStd(impact.skill_title()),
                                             fromStd(impact.dependency_id()), impact.required(),
                                             fromStd(impact.tool_name())});
  }
  co_return out;
}

ToolGrpcService::ToolGrpcService(core::connection::NodeAgentConnector& connector)
    : CapabilityGrpcService(QStringLiteral("ToolGrpcService"), connector) {}

ToolGrpcService& ToolGrpcService::instance() {
  static ToolGrpcService service(core::connection::NodeAgentConnector::instance());
  return service;
}

QCoro::Task<QList<ToolInfo>> ToolGrpcService::listAvailableTools() {
  requireAvailable();
  const auto response = co_await call(m::kListAvailableTools, protocol::llm::listAvailableToolsRequest());
  requireSuccess(response);
  QList<ToolInfo> tools;
  for (const auto& tool : response.tools()) {
    tools.append(ToolInfo{fromStd(tool.name()), fromStd(tool.description())});
  }
  co_return tools;
}

}  // namespace features::agent

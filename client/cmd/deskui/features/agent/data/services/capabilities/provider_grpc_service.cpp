/*
 * Turns provider and model operations into unary calls to the node agent and turns the answers
 * into domain types. The usual path is availability check, request, awaited call, success check,
 * conversion, so refusals and transport errors reach the awaiting caller as exceptions. Saving a
 * provider and reading the model catalogue skip the plain success check, because a refusal there
 * can still carry data worth showing. A catalogue request also hands out a cancel function tied to
 * the QObject that owns the call. The picker service at the end sits on top of the gateway and
 * turns its exceptions into empty lists.
 */
#include "features/agent/data/services/capabilities/provider_grpc_service.h"

#include "core/connection/rpc_status.h"
#include "features/agent/data/services/capabilities/capability_methods.h"
#include "features/agent/data/services/capabilities/provider_mappers.h"
#include "features/agent/data/services/capabilities/secret_wipes.h"
#include "protocol/llm/model_catalog_rules.h"
#include "protocol/llm/provider_rules.h"
#include "protocol/llm/run_requests.h"
#include "protocol/llm/wire_bytes.h"

#include <QDebug>

#include <memory>

namespace features::agent {

namespace m = capability_methods;
using protocol::llm::toStd;
using std::chrono::seconds;

namespace {

// Gives log lines a readable backend. Protobuf's generated _Name function returns an empty string
// for a number outside the enum, so an unknown number is first replaced by the UNSPECIFIED value.
QString backendName(int backendType) {
  const auto known = protocol::llm::providerBackendTypeFromNumber(backendType);
  return QString::fromStdString(llm_pb::ProviderBackendType_Name(known.value_or(llm_pb::PROVIDER_BACKEND_UNSPECIFIED)));
}

}  // namespace

ProviderGrpcService::ProviderGrpcService(core::connection::NodeAgentConnector& connector)
    : CapabilityGrpcService(QStringLiteral("ProviderGrpcService"), connector), log_(QStringLiteral("ProviderGrpc")) {}

ProviderGrpcService& ProviderGrpcService::instance() {
  static ProviderGrpcService service(core::connection::NodeAgentConnector::instance());
  return service;
}

// Parameters of these coroutines are taken by value on purpose: they live in the coroutine frame,
// whereas a reference could dangle once the call suspends.
QCoro::Task<QList<ProviderDetail>> ProviderGrpcService::listProviders(std::optional<ProviderCapability> filter) {
  requireAvailable();
  llm_pb::ListProvidersRequest request;
  // Without a filter the field stays unset, so the request body has no capabilityFilter at all.
  if (filter) {
    request.set_capability_filter(static_cast<llm_pb::ProviderCapability>(providerCapabilityToWire(*filter)));
  }
  const auto response = co_await call(m::kListProviders, std::move(request));
  requireSuccess(response);
  QList<ProviderDetail> providers;
  for (const auto& provider : response.providers()) {
    providers.append(convertProviderDetail(provider));
  }
  co_return providers;
}

QCoro::Task<ProviderMutationResult> ProviderGrpcService::addProvider(ProviderAddition addition) {
  requireAvailable();
  auto request = buildProviderAddRequest(addition);
  // The request carries the typed key, so it goes through callWiping with the wiper for its own
  // message type instead of plain call. There is no requireSuccess either: a save refused on
  // validation still has a report to show, and the converter decides which answers throw.
  const auto response =
      co_await callWiping(m::kAddProvider, std::move(request), wipeApiKey<llm_pb::AddProviderRequest>);
  co_return convertAddProviderMutationResponse(response);
}

QCoro::Task<ProviderMutationResult> ProviderGrpcService::updateProvider(ProviderUpdate update) {
  requireAvailable();
  auto request = buildProviderUpdateRequest(update);
  const auto response =
      co_await callWiping(m::kUpdateProvider, std::move(request), wipeApiKey<llm_pb::UpdateProviderRequest>);
  co_return convertUpdateProviderMutationResponse(response);
}

QCoro::Task<void> ProviderGrpcService::removeProvider(QString providerId) {
  requireAvailable();
  llm_pb::RemoveProviderRequest request;
  request.set_provider_id(toStd(providerId));
  const auto response = co_await call(m::kRemoveProvider, std::move(request));
  requireSuccess(response);
}

QCoro::Task<ProviderValidationReport> ProviderGrpcService::testProvider(QString providerId) {
  requireAvailable();
  llm_pb::TestProviderRequest request;
  request.set_provider_id(toStd(providerId));
  const auto response = co_await call(m::kTestProvider, std::move(request), seconds(30));
  requireSuccess(response);
  // A successful answer may still lack its report, for example success with just a latency. That
  // is raised as an error here, before the conversion below would read an unset report as an empty
  // one.
  const QString problem = protocol::llm::testProviderAnswerProblem(response);
  if (!problem.isEmpty()) {
    throw core::services::StateError(problem);
  }
  co_return convertProviderValidationReport(response.validation_report());
}

QCoro::Task<QList<ProviderPreset>> ProviderGrpcService::listPresets() {
  requireAvailable();
  // Calls the stub directly instead of through call, because the status code has to be logged
  // before the failure is turned into an exception. Deadline and metadata therefore come from
  // createCallOptions here.
  const auto stub = client();
  auto result = co_await stub.unary(m::kListPresets, llm_pb::ListPresetsRequest(), createCallOptions(kDefault));
  if (!result.ok()) {
    log_.e(QStringLiteral("listPresets 失败: code=") +
           QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.code())).data()));
    throw handleGrpcError(result.status);
  }
  // Reached only with an OK transport status; the agent can still refuse inside the message, which
  // is a separate check.
  requireSuccess(result.response);
  QList<ProviderPreset> presets;
  for (const auto& preset : result.response.presets()) {
    presets.append(convertProviderPreset(preset));
  }
  co_return presets;
}

QCoro::Task<QList<ProviderKeyGroup>> ProviderGrpcService::listKeyGroups() {
  requireAvailable();
  const auto response = co_await call(m::kListKeyGroups, llm_pb::ListKeyGroupsRequest());
  requireSuccess(response);
  QList<ProviderKeyGroup> groups;
  for (const auto& group : response.groups()) {
    groups.append(convertProviderKeyGroup(group));
  }
  co_return groups;
}

QCoro::Task<std::map<ProviderCapability, QString>> ProviderGrpcService::getAllDefaultModels() {
  requireAvailable();
  const auto response = co_await call(m::kGetAllDefaultModels, llm_pb::GetAllDefaultModelsRequest());
  requireSuccess(response);
  co_return convertDefaultModels(response);
}

// Nothing comes back but success or an exception, so a caller that shows the defaults has to read
// them again with getAllDefaultModels.
QCoro::Task<void> ProviderGrpcService::setDefaultModel(ProviderCapability capability, QString providerId) {
  requireAvailable();
  llm_pb::SetDefaultModelRequest request;
  request.set_provider_id(toStd(providerId));
  request.set_capability(static_cast<llm_pb::ProviderCapability>(providerCapabilityToWire(capability)));
  const auto response = co_await call(m::kSetDefaultModel, std::move(request));
  requireSuccess(response);
}

QCoro::Task<QList<UnifiedModelEntry>> ProviderGrpcService::listUnifiedModels(WorkerType workerType) {
  requireAvailable();
  llm_pb::ListUnifiedModelsRequest request;
  // A plain cast, unlike the capability above: the domain WorkerType must keep the same numbers as
  // the wire enum, or the agent is asked about a different worker.
  request.set_worker_type(static_cast<vantrel::client::common::WorkerType>(workerType));
  const auto response = co_await call(m::kListUnifiedModels, std::move(request));
  requireSuccess(response);
  QList<UnifiedModelEntry> models;
  for (const auto& entry : response.models()) {
    models.append(convertUnifiedModelEntry(entry));
  }
  co_return models;
}

QCoro::Task<QList<RuntimeModelEntry>> ProviderGrpcService::listRuntimeModels(int backendType, QString apiEndpoint) {
  requireAvailable();
  auto request = protocol::llm::listRuntimeModelsRequest(backendType, apiEndpoint);
  const auto response = co_await call(m::kListRuntimeModels, std::move(request), seconds(8));
  requireSuccess(response);
  QList<RuntimeModelEntry> models;
  for (const auto& entry : response.models()) {
    // An empty display name is passed on as it is; RuntimeModelService substitutes the id.
    models.append(RuntimeModelEntry{QString::fromStdString(entry.model_id()),
                                    QString::fromStdString(entry.display_name())});
  }
  co_return models;
}

namespace {

// The call's context: destroying it cancels the call.
using CallContext = std::shared_ptr<std::unique_ptr<QObject>>;

}  // namespace

ProviderCatalogRequest ProviderGrpcService::requestModelCatalog(QString providerId, bool refresh) {
  // A refresh asked for through the gateway interface is also a forced one. For a plain listing
  // both flags are false, and the force flag is not read on that path.
  return catalogRequest(std::move(providerId), refresh, refresh);
}

// Not a coroutine itself, so a missing channel throws straight at the caller, before any task or
// cancel function exists.
ProviderCatalogRequest ProviderGrpcService::catalogRequest(QString providerId, bool refresh, bool forceRefresh) {
  requireAvailable();
  auto context = std::make_shared<std::unique_ptr<QObject>>(std::make_unique<QObject>());
  // Holds the context weakly, so keeping the cancel function does not keep the call's context
  // alive. Once the coroutine frame is gone the lock fails and cancelling does nothing; a repeated
  // cancel resets an already empty pointer.
  auto cancel = [weak = std::weak_ptr<std::unique_ptr<QObject>>(context)] {
    if (const auto cell = weak.lock()) {
      cell->reset();
    }
  };
  // A static function with by-value parameters instead of a capturing lambda: captures live in the
  // lambda object, which would be gone after the first suspension, while parameters are kept in
  // the frame. The service is held by raw pointer and must outlive the call.
  struct Call {
    static QCoro::Task<ProviderModelCatalogSnapshot> run(const ProviderGrpcService* self, QString providerId,
                                                         bool refresh, bool forceRefresh, CallContext context) {
      // QCoro tasks start running at once, so this pointer is read before the caller has the
      // cancel function and could empty the cell.
      QObject* owner = context->get();
      if (refresh) {
        auto request = protocol::llm::refreshProviderModelCatalogRequest(providerId, forceRefresh);
        const auto response = co_await self->call(m::kRefreshProviderModelCatalog, std::move(request), seconds(12), owner);
        const auto answer = protocol::llm::readCatalogRefreshAnswer(response);
        // The answer is sorted into kinds instead of tested for success, since an unsuccessful
        // refresh may still bring a usable snapshot. With success false, outcome FAILED and a
        // stale snapshot holding m1, the caller gets that snapshot with outcome failed.
        if (answer.kind == protocol::llm::CatalogAnswerKind::failure) {
          self->failWith(response);
        }
        if (answer.kind == protocol::llm::CatalogAnswerKind::invalid) {
          throw core::services::StateError(answer.message);
        }
        co_return convertProviderModelCatalogSnapshot(response.snapshot(),
                                                      providerCatalogOutcomeFromWire(response.outcome()));
      }
      auto request = protocol::llm::listProviderModelCatalogRequest(providerId);
      const auto response = co_await self->call(m::kListProviderModelCatalog, std::move(request), seconds(4), owner);
      const auto answer = protocol::llm::readCatalogListAnswer(response);
      if (answer.kind == protocol::llm::CatalogAnswerKind::failure) {
        self->failWith(response);
      }
      if (answer.kind == protocol::llm::CatalogAnswerKind::invalid) {
        throw core::services::StateError(answer.message);
      }
      co_return convertProviderModelCatalogSnapshot(response.snapshot());
    }
  };
  // The context is moved in, which leaves the coroutine frame as its one strong owner; a copy kept
  // elsewhere would defeat the weak pointer in the cancel function.
  return ProviderCatalogRequest{Call::run(this, std::move(providerId), refresh, forceRefresh, std::move(context)),
                                std::move(cancel)};
}

RuntimeModelService& RuntimeModelService::instance() {
  // The gateway singleton is built first, as the constructor's argument, so it is destroyed after
  // this service and the stored pointer stays valid through shutdown.
  static RuntimeModelService service(ProviderGrpcService::instance());
  return service;
}

QCoro::Task<QList<RuntimeModel>> RuntimeModelService::fetchForBackend(int backendType) {
  try {
    // Awaited inside the try so that a failure arrives here as an exception. fromNodeAgent already
    // catches its own, which makes this the second net.
    co_return co_await fromNodeAgent(backendType);
  } catch (const std::exception& error) {
    qDebug().noquote() << QStringLiteral("[RuntimeModelService] fetchForBackend(%1) failed: %2")
                              .arg(QString::number(backendType), QString::fromUtf8(error.what()));
  }
  co_return QList<RuntimeModel>();
}

QCoro::Task<QList<RuntimeModel>> RuntimeModelService::fromNodeAgent(int backendType) {
  try {
    const auto entries = co_await gateway_->listRuntimeModels(backendType);
    QList<RuntimeModel> models;
    for (const auto& entry : entries) {
      // Pickers need a label, so a model without a display name shows its id: e5-base with no name
      // becomes {e5-base, e5-base}.
      models.append(RuntimeModel{entry.modelId, entry.displayName.isEmpty() ? entry.modelId : entry.displayName});
    }
    co_return models;
  } catch (const std::exception& error) {
    qDebug().noquote() << QStringLiteral("[RuntimeModelService] node_agent listRuntimeModels(%1) failed: %2")
                              .arg(backendName(backendType), QString::fromUtf8(error.what()));
  }
  co_return QList<RuntimeModel>();
}

}  // namespace features::agent

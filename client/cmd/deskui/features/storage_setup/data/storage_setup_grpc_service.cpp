/*
 * Asks the node agent about storage set-up over gRPC and converts its answers into client models.
 * Each method takes a stub from the base class, sends one request under its own deadline and
 * passes the reply to a free conversion function, which can be tested without a connection. Failed
 * calls go through failure(), which logs the code and builds the exception. A refusal inside an ok
 * reply is not an exception: it travels in the outcome or success field, or as an empty optional
 * for the storage configuration.
 */
#include "features/storage_setup/data/storage_setup_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/storage/storage_setup.pb.h"

namespace features::storage_setup {

namespace pb = vantrel::facade::storage;

namespace {

// The path has to match the service's full method name exactly; the types beside it decide which
// messages are sent and parsed, and nothing ties the two together at compile time.
constexpr core::connection::UnaryMethod<pb::GetStorageSetupStatusRequest, pb::GetStorageSetupStatusResponse>
    kGetStorageSetupStatus{"/vantrel.facade.storage.StorageSetupService/GetStorageSetupStatus"};
constexpr core::connection::UnaryMethod<pb::ValidateStorageRootRequest, pb::ValidateStorageRootResponse>
    kValidateStorageRoot{"/vantrel.facade.storage.StorageSetupService/ValidateStorageRoot"};
constexpr core::connection::UnaryMethod<pb::InitializeStorageRootRequest, pb::InitializeStorageRootResponse>
    kInitializeStorageRoot{"/vantrel.facade.storage.StorageSetupService/InitializeStorageRoot"};

constexpr core::connection::UnaryMethod<pb::GetProfileStorageUsageRequest, pb::GetProfileStorageUsageResponse>
    kGetProfileStorageUsage{"/vantrel.facade.storage.StorageSetupService/GetProfileStorageUsage"};
constexpr core::connection::UnaryMethod<pb::GetProfileStorageConfigRequest, pb::GetProfileStorageConfigResponse>
    kGetProfileStorageConfig{"/vantrel.facade.storage.StorageSetupService/GetProfileStorageConfig"};

// Built on first use. The tag in the log is shorter than the name given to BaseGrpcService in the
// constructor.
const core::log::TaggedLogger& storageSetupGrpcServiceLogger() {
  static const core::log::TaggedLogger log(QStringLiteral("StorageSetupGrpc"));
  return log;
}

// Widens the deadline constants to the unit createCallOptions is given, without loss.
std::chrono::milliseconds ms(std::chrono::seconds s) { return std::chrono::duration_cast<std::chrono::milliseconds>(s); }

using protocol::common::fromStd;

// uint64 on the wire; sizes past 2^63 do not occur on real disks, and saturate rather than wrap.
std::int64_t count(std::uint64_t value) {
  // The limit is tested while the value is still unsigned: 2^63 - 1 is kept, and 2^63 gives 2^63 -
  // 1 as well.
  return value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(value);
}

}  // namespace

// Translates by name, so the client enum may be reordered freely, unlike those of the two outcome
// mappers below. It takes an int because protobuf can deliver numbers that this build has no name
// for; they end up as unspecified.
StorageRuntimePhase mapStorageRuntimePhase(int protocolPhase) {
  switch (protocolPhase) {
    case pb::STORAGE_RUNTIME_PHASE_SETUP_REQUIRED:
      return StorageRuntimePhase::setupRequired;
    case pb::STORAGE_RUNTIME_PHASE_STARTING:
      return StorageRuntimePhase::starting;
    case pb::STORAGE_RUNTIME_PHASE_READY:
      return StorageRuntimePhase::ready;
    case pb::STORAGE_RUNTIME_PHASE_ERROR:
      return StorageRuntimePhase::error;
    default:
      return StorageRuntimePhase::unspecified;
  }
}

// The client members are declared in the protocol's order, so a known number is the member's index.
StorageRootValidationOutcome mapStorageRootValidationOutcome(int protocolOutcome) {
  // Valid numbers run from 1 to filesystemError, which must stay the last member. One past it is
  // treated as unknown, and so are 0 and anything negative.
  if (protocolOutcome <= 0 || protocolOutcome > static_cast<int>(StorageRootValidationOutcome::filesystemError)) {
    return StorageRootValidationOutcome::unspecified;
  }
  return static_cast<StorageRootValidationOutcome>(protocolOutcome);
}

// Depends on declaration order in the same way, but on a different enum that merely shares the
// name of its last member. Extending one enum does not extend the other, and each bound has to be
// looked after separately.
StorageRootInitializationOutcome mapStorageRootInitializationOutcome(int protocolOutcome) {
  if (protocolOutcome <= 0 ||
      protocolOutcome > static_cast<int>(StorageRootInitializationOutcome::filesystemError)) {
    return StorageRootInitializationOutcome::unspecified;
  }
  return static_cast<StorageRootInitializationOutcome>(protocolOutcome);
}

// Copies the fields without checking them against each other. A string the agent left unset
// arrives empty, so an empty runtimeError means that no text was sent, and the phase has to be
// read from runtimePhase.
StorageSetupStatus storageSetupStatusFromResponse(const pb::GetStorageSetupStatusResponse& response) {
  StorageSetupStatus status;
  status.setupRequired = response.setup_required();
  status.metadataRoot = fromStd(response.metadata_root());
  status.storageRoot = fromStd(response.storage_root());
  status.sharedRoot = fromStd(response.shared_root());
  status.profilesRoot = fromStd(response.profiles_root());
  status.activeProfileId = fromStd(response.active_profile_id());
  status.storageInitialized = response.storage_initialized();
  status.runtimeReady = response.runtime_ready();
  status.runtimePhase = mapStorageRuntimePhase(response.runtime_phase());
  status.runtimeError = fromStd(response.runtime_error());
  return status;
}

// The flags and the free space are copied whatever the outcome is; nothing here derives one from
// another, so callers should decide by the outcome.
StorageRootValidation storageRootValidationFromResponse(const pb::ValidateStorageRootResponse& response) {
  StorageRootValidation validation;
  validation.outcome = mapStorageRootValidationOutcome(response.outcome());
  validation.normalizedPath = fromStd(response.normalized_path());
  validation.exists = response.exists();
  validation.writable = response.writable();
  validation.availableBytes = count(response.available_bytes());
  return validation;
}

// The roots are filled from the reply even when initialization was refused, so check the outcome
// before using them.
InitializeStorageRootResult initializeStorageRootResultFromResponse(const pb::InitializeStorageRootResponse& response) {
  InitializeStorageRootResult result;
  result.outcome = mapStorageRootInitializationOutcome(response.outcome());
  result.storageRoot = fromStd(response.storage_root());
  result.sharedRoot = fromStd(response.shared_root());
  result.profilesRoot = fromStd(response.profiles_root());
  return result;
}

// A reply with success false is still converted, and its message is kept for the caller. Each size
// is clamped on its own, and totalBytes is the agent's figure, not a sum made here.
ProfileStorageUsage profileStorageUsageFromResponse(const pb::GetProfileStorageUsageResponse& response) {
  ProfileStorageUsage usage;
  usage.success = response.success();
  usage.profileId = fromStd(response.profile_id());
  usage.profileDataRoot = fromStd(response.profile_data_root());
  usage.totalBytes = count(response.total_bytes());
  usage.sqliteBytes = count(response.sqlite_bytes());
  usage.indexBytes = count(response.index_bytes());
  usage.certBytes = count(response.cert_bytes());
  usage.pluginBytes = count(response.plugin_bytes());
  usage.otherBytes = count(response.other_bytes());
  usage.knowledgeBaseBytes = count(response.knowledge_base_bytes());
  usage.cacheBytes = count(response.cache_bytes());
  usage.message = fromStd(response.message());
  return usage;
}

std::optional<ProfileStorageConfig> profileStorageConfigFromResponse(const pb::GetProfileStorageConfigResponse& response) {
  // Both tests are needed: reading an absent config would yield a default message with empty
  // paths, which would look like a real configuration.
  if (!response.success() || !response.has_config()) {
    return std::nullopt;
  }
  const auto& c = response.config();
  // The values are matched to the struct's fields by position. All four are strings, so swapping
  // two would compile and silently exchange the paths.
  return ProfileStorageConfig{fromStd(c.storage_root()), fromStd(c.profile_data_root()),
                              fromStd(c.shared_storage_root()), fromStd(c.model_storage_root())};
}

StorageSetupGrpcService::StorageSetupGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("StorageSetupGrpcService"), connector) {}

// The object is allocated once and deliberately not deleted, so no destructor runs at exit and
// late users still find it valid. The first call also fetches the singleton connector, to which
// this instance stays bound.
StorageSetupGrpcService& StorageSetupGrpcService::instance() {
  static auto* service = new StorageSetupGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

namespace {

// One error line with the transport code's name, then the public failure to throw.
template <class Result>
core::services::GrpcPublicFailure failure(const StorageSetupGrpcService& service, const char* operation,
                                          const Result& result) {
  // The operation name is read as Latin-1, so keep it plain ASCII.
  storageSetupGrpcServiceLogger().e(QString::fromLatin1(operation) + QStringLiteral(" 失败: code=") +
                 QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.code())).data()),
             core::log::LogError::named(QStringLiteral("GrpcError")));
  // Returned for the caller to throw. The status goes along to the base class handler, which is
  // why this helper needs the service itself.
  return service.handleGrpcError(result.status);
}

}  // namespace

// The request has no fields to fill, so a temporary is passed straight to the call. The other
// methods follow the same steps: stub, request, deadline, await, check, convert.
QCoro::Task<StorageSetupStatus> StorageSetupGrpcService::getStatus() {
  const auto stub = client();
  const auto options = createCallOptions(ms(kStorageStatusDeadline));
  const auto result = co_await stub.unary(kGetStorageSetupStatus, pb::GetStorageSetupStatusRequest(), options);
  if (!result.ok()) {
    throw failure(*this, "getStorageSetupStatus", result);
  }
  co_return storageSetupStatusFromResponse(result.response);
}

// The path is taken by value, since a reference could dangle once the coroutine suspends.
QCoro::Task<StorageRootValidation> StorageSetupGrpcService::validateRoot(QString path) {
  const auto stub = client();
  pb::ValidateStorageRootRequest request;
  request.set_path(path.toStdString());
  const auto options = createCallOptions(ms(kValidateRootDeadline));
  const auto result = co_await stub.unary(kValidateStorageRoot, std::move(request), options);
  // An ok result means that the agent answered, not that it approved the path; a rejected path
  // comes back as a validation with its outcome.
  if (!result.ok()) {
    throw failure(*this, "validateStorageRoot", result);
  }
  co_return storageRootValidationFromResponse(result.response);
}

// Unlike validation, this asks the agent to set the root up. An expired deadline leaves open
// whether that happened, so a caller can read the status again before retrying.
QCoro::Task<InitializeStorageRootResult> StorageSetupGrpcService::initializeRoot(QString path) {
  const auto stub = client();
  pb::InitializeStorageRootRequest request;
  request.set_path(path.toStdString());
  const auto options = createCallOptions(ms(kInitializeRootDeadline));
  const auto result = co_await stub.unary(kInitializeStorageRoot, std::move(request), options);
  if (!result.ok()) {
    throw failure(*this, "initializeStorageRoot", result);
  }
  co_return initializeStorageRootResultFromResponse(result.response);
}

// The reply's success flag is not examined here, so a returned value may still report a failure;
// callers must check usage.success before showing the sizes.
QCoro::Task<ProfileStorageUsage> StorageSetupGrpcService::getProfileStorageUsage() {
  const auto stub = client();
  pb::GetProfileStorageUsageRequest request;
  request.set_profile_id(std::string());
  const auto options = createCallOptions(ms(kProfileStorageUsageDeadline));
  const auto result = co_await stub.unary(kGetProfileStorageUsage, std::move(request), options);
  if (!result.ok()) {
    throw failure(*this, "getProfileStorageUsage", result);
  }
  co_return profileStorageUsageFromResponse(result.response);
}

// Has three endings: an exception when the call fails, an empty optional when the agent answers
// without a usable configuration, and the configuration otherwise. Callers have to handle the
// empty case apart from the exception.
QCoro::Task<std::optional<ProfileStorageConfig>> StorageSetupGrpcService::getProfileStorageConfig() {
  const auto stub = client();
  pb::GetProfileStorageConfigRequest request;
  request.set_profile_id(std::string());
  const auto options = createCallOptions(ms(kProfileStorageConfigDeadline));
  const auto result = co_await stub.unary(kGetProfileStorageConfig, std::move(request), options);
  if (!result.ok()) {
    throw failure(*this, "getProfileStorageConfig", result);
  }
  co_return profileStorageConfigFromResponse(result.response);
}

}  // namespace features::storage_setup

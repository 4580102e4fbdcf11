/*
 * Carries profile backup requests to the storage set-up service over gRPC and turns the replies
 * into client models. Each coroutine takes a stub from the service passed in, fills a protobuf
 * request, sets a deadline and awaits the reply. A result that is not ok goes through failure(),
 * which logs it and builds the exception to throw; an ok one is mapped, refusals included. Create
 * and restore hand back a task id, which getStorageMaintenanceTask then takes to ask how the work
 * stands. The gateway class at the end puts these calls behind the domain interface, using the
 * process-wide service instance.
 */
#include "features/storage_setup/data/profile_backup_grpc_service.h"

#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "features/storage_setup/domain/profile_backup_gateway.h"
#include "vantrel/facade/storage/storage_setup.pb.h"

namespace features::storage_setup {

namespace pb = vantrel::facade::storage;

namespace {

// Each constant ties a method path to its request and reply types. The compiler cannot check the
// path text against those types, so a change to one has to be matched in the other by hand; a
// wrong path would show up as a failed call at run time.
constexpr core::connection::UnaryMethod<pb::CreateProfileBackupRequest, pb::CreateProfileBackupResponse>
    kCreateProfileBackup{"/vantrel.facade.storage.StorageSetupService/CreateProfileBackup"};
constexpr core::connection::UnaryMethod<pb::InspectProfileBackupRequest, pb::InspectProfileBackupResponse>
    kInspectProfileBackup{"/vantrel.facade.storage.StorageSetupService/InspectProfileBackup"};
constexpr core::connection::UnaryMethod<pb::RestoreProfileBackupRequest, pb::RestoreProfileBackupResponse>
    kRestoreProfileBackup{"/vantrel.facade.storage.StorageSetupService/RestoreProfileBackup"};
constexpr core::connection::UnaryMethod<pb::GetStorageTaskStatusRequest, pb::GetStorageTaskStatusResponse>
    kGetStorageTaskStatus{"/vantrel.facade.storage.StorageSetupService/GetStorageTaskStatus"};

// The function-local static is built on first use, in a thread-safe way, so logging does not
// depend on the order in which globals are initialized.
const core::log::TaggedLogger& profileBackupGrpcServiceLogger() {
  static const core::log::TaggedLogger log(QStringLiteral("ProfileBackupGrpc"));
  return log;
}

// Call options are built from milliseconds while the deadlines are declared in seconds; the
// conversion is exact, so 10 s becomes 10000 ms.
std::chrono::milliseconds ms(std::chrono::seconds s) { return std::chrono::duration_cast<std::chrono::milliseconds>(s); }

// Logs the failure and returns the exception rather than throwing it, so the throw stays visible
// at the call site. It is a template because each reply type brings its own result type. The
// exception is built without the code, which therefore reaches the log but not the caller.
template <class Result>
ProfileBackupRequestException failure(const char* operation, const Result& result) {
  // The test searches for this wording, for instance "restoreProfileBackup 失败: code=UNAVAILABLE",
  // so a change here needs one there too.
  profileBackupGrpcServiceLogger().e(QString::fromLatin1(operation) + QStringLiteral(" 失败: code=") +
                 QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.code())).data()),
             core::log::LogError::named(QStringLiteral("GrpcError")));
  return ProfileBackupRequestException();
}

}  // namespace

// Picks the translation key for an outcome. The switch has no default label, which lets the
// compiler warn when a new member has no case.
QString ProfileBackupOutcomeX::i18nKey(ProfileBackupOutcome outcome) {
  switch (outcome) {
    case ProfileBackupOutcome::accepted:
      return QStringLiteral("settings.scope.backup.outcome.accepted");
    case ProfileBackupOutcome::valid:
      return QStringLiteral("settings.scope.backup.outcome.valid");
    case ProfileBackupOutcome::pathRequired:
      return QStringLiteral("settings.scope.backup.outcome.path_required");
    case ProfileBackupOutcome::pathInvalid:
      return QStringLiteral("settings.scope.backup.outcome.path_invalid");
    case ProfileBackupOutcome::notFound:
      return QStringLiteral("settings.scope.backup.outcome.not_found");
    case ProfileBackupOutcome::incompatibleVersion:
      return QStringLiteral("settings.scope.backup.outcome.incompatible_version");
    case ProfileBackupOutcome::differentDevice:
      return QStringLiteral("settings.scope.backup.outcome.different_device");
    case ProfileBackupOutcome::corrupted:
      return QStringLiteral("settings.scope.backup.outcome.corrupted");
    case ProfileBackupOutcome::insufficientSpace:
      return QStringLiteral("settings.scope.backup.outcome.insufficient_space");
    case ProfileBackupOutcome::runtimeBusy:
      return QStringLiteral("settings.scope.backup.outcome.runtime_busy");
    // Both leave the switch for the shared internal_error key, so a number this client does not
    // know, such as 99, is first mapped to unspecified and then shown as an internal error.
    case ProfileBackupOutcome::unspecified:
    case ProfileBackupOutcome::internalError:
      break;
  }
  return QStringLiteral("settings.scope.backup.outcome.internal_error");
}

// The client members are declared in the protocol's order, so a known number is the member's index.
ProfileBackupOutcome mapProfileBackupOutcome(int protocolOutcome) {
  // The upper bound relies on internalError being the last member: one added after it would come
  // out as unspecified until the bound is moved. 0 and negative numbers are turned away, and so is
  // 12, which lies above internalError. What passes can be cast directly as long as the enum has
  // no gaps.
  if (protocolOutcome <= 0 || protocolOutcome > static_cast<int>(ProfileBackupOutcome::internalError)) {
    return ProfileBackupOutcome::unspecified;
  }
  return static_cast<ProfileBackupOutcome>(protocolOutcome);
}

// Fills outcome and summary independently of each other: a refused backup can still describe
// itself, and a reply without a manifest leaves the summary empty whatever its outcome.
ProfileBackupInspection profileBackupInspectionFromResponse(const pb::InspectProfileBackupResponse& response) {
  ProfileBackupInspection inspection;
  inspection.outcome = mapProfileBackupOutcome(response.outcome());
  if (response.has_manifest()) {
    const auto& m = response.manifest();
    ProfileBackupManifestSummary summary;
    summary.sourceAppVersion = QString::fromStdString(m.source_app_version());
    // An unset protobuf integer reads as 0, so without this check a missing creation time would
    // appear as a date in 1970. Zero and negative values leave createdAt empty. The conversion to
    // local time changes the presentation, not the instant.
    if (m.created_at_unix() > 0) {
      summary.createdAt = QDateTime::fromSecsSinceEpoch(m.created_at_unix()).toLocalTime();
    }
    // The comparison is made on the unsigned value before the cast: 4096 passes through, while
    // 2^63 becomes INT64_MAX instead of a negative size.
    summary.totalBytes = m.total_bytes() > static_cast<std::uint64_t>(INT64_MAX)
                             ? INT64_MAX
                             : static_cast<std::int64_t>(m.total_bytes());
    // Just the number of manifest entries is kept, not their paths; a manifest listing a.db and
    // b.db gives 2.
    summary.fileCount = m.files_size();
    summary.requiresIndexRebuild = m.requires_index_rebuild();
    summary.includesCredentialsAndPrivateKeys = m.includes_credentials_and_private_keys();
    inspection.summary = summary;
  }
  return inspection;
}

// The strings are taken by value so that the coroutine frame owns them across the suspension. The
// service is a mere reference, so the caller has to keep it alive until the task has finished.
QCoro::Task<ProfileBackupSubmission> ProfileBackupGrpcServiceX::createProfileBackup(StorageSetupGrpcService& service,
                                                                                   QString destinationDirectory,
                                                                                   QString requestId) {
  const auto stub = service.client();
  pb::CreateProfileBackupRequest request;
  request.set_profile_id(std::string());
  request.set_destination_directory(destinationDirectory.toStdString());
  request.set_request_id(requestId.toStdString());
  const auto options = StorageSetupGrpcService::createCallOptions(ms(kCreateProfileBackupDeadline));
  // The request is moved into the call and must not be read after this line.
  const auto result = co_await stub.unary(kCreateProfileBackup, std::move(request), options);
  if (!result.ok()) {
    throw failure("createProfileBackup", result);
  }
  // Reached for refusals as well, so the caller has to look at the outcome before following the
  // task id. A backup path in the reply, as in the test's scripted answer, is not passed on.
  co_return ProfileBackupSubmission{mapProfileBackupOutcome(result.response.outcome()),
                                    QString::fromStdString(result.response.task_id())};
}

// The findings come back in the reply itself, with no task to follow, and the call is given 600 s
// where create and restore get 10 s.
QCoro::Task<ProfileBackupInspection> ProfileBackupGrpcServiceX::inspectProfileBackup(StorageSetupGrpcService& service,
                                                                                    QString backupPath) {
  const auto stub = service.client();
  pb::InspectProfileBackupRequest request;
  request.set_backup_path(backupPath.toStdString());
  const auto options = StorageSetupGrpcService::createCallOptions(ms(kInspectProfileBackupDeadline));
  const auto result = co_await stub.unary(kInspectProfileBackup, std::move(request), options);
  if (!result.ok()) {
    throw failure("inspectProfileBackup", result);
  }
  co_return profileBackupInspectionFromResponse(result.response);
}

// The 10 s deadline bounds the submitting call, not the restore task it starts. When that deadline
// expires the exception does not tell whether the service had already accepted the request.
QCoro::Task<ProfileBackupSubmission> ProfileBackupGrpcServiceX::restoreProfileBackup(StorageSetupGrpcService& service,
                                                                                    QString backupPath,
                                                                                    QString requestId) {
  const auto stub = service.client();
  pb::RestoreProfileBackupRequest request;
  request.set_backup_path(backupPath.toStdString());
  request.set_request_id(requestId.toStdString());
  const auto options = StorageSetupGrpcService::createCallOptions(ms(kRestoreProfileBackupDeadline));
  const auto result = co_await stub.unary(kRestoreProfileBackup, std::move(request), options);
  if (!result.ok()) {
    throw failure("restoreProfileBackup", result);
  }
  co_return ProfileBackupSubmission{mapProfileBackupOutcome(result.response.outcome()),
                                    QString::fromStdString(result.response.task_id())};
}

// Makes a single query; repeating it until the task ends is up to the caller. A task that reports
// no success is returned as a value, since an exception here means that the call itself failed.
QCoro::Task<StorageMaintenanceTask> ProfileBackupGrpcServiceX::getStorageMaintenanceTask(
    StorageSetupGrpcService& service, QString taskId) {
  const auto stub = service.client();
  pb::GetStorageTaskStatusRequest request;
  request.set_task_id(taskId.toStdString());
  const auto options = StorageSetupGrpcService::createCallOptions(ms(kStorageTaskStatusDeadline));
  const auto result = co_await stub.unary(kGetStorageTaskStatus, std::move(request), options);
  if (!result.ok()) {
    // The log shows the protocol's method name here, not the name of this function, which matters
    // when searching for it.
    throw failure("getStorageTaskStatus", result);
  }
  co_return StorageMaintenanceTask{result.response.success(), QString::fromStdString(result.response.status())};
}

}  // namespace features::storage_setup

namespace features::storage_setup {

namespace {

// Holds no state and looks up the service instance on each call, so building a gateway does not
// yet touch the service. The overrides are plain functions that move their strings into the
// coroutine and return its task.
class GrpcProfileBackupGateway final : public ProfileBackupGateway {
 public:
  QCoro::Task<ProfileBackupSubmission> createProfileBackup(QString destinationDirectory, QString requestId) override {
    return ProfileBackupGrpcServiceX::createProfileBackup(StorageSetupGrpcService::instance(),
                                                          std::move(destinationDirectory), std::move(requestId));
  }
  QCoro::Task<ProfileBackupInspection> inspectProfileBackup(QString backupPath) override {
    return ProfileBackupGrpcServiceX::inspectProfileBackup(StorageSetupGrpcService::instance(), std::move(backupPath));
  }
  QCoro::Task<ProfileBackupSubmission> restoreProfileBackup(QString backupPath, QString requestId) override {
    return ProfileBackupGrpcServiceX::restoreProfileBackup(StorageSetupGrpcService::instance(), std::move(backupPath),
                                                           std::move(requestId));
  }
  QCoro::Task<StorageMaintenanceTask> getStorageMaintenanceTask(QString taskId) override {
    return ProfileBackupGrpcServiceX::getStorageMaintenanceTask(StorageSetupGrpcService::instance(), std::move(taskId));
  }
};

}  // namespace

// Each call makes a new gateway, yet all of them send through the same service instance.
std::shared_ptr<ProfileBackupGateway> makeGrpcProfileBackupGateway() { return std::make_shared<GrpcProfileBackupGateway>(); }

}  // namespace features::storage_setup

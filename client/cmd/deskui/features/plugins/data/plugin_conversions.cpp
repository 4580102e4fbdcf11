/*
 * Copies plugin protocol messages field by field into the client's models, and a few client values
 * back into messages. Larger conversions are built from smaller ones: an install plan from its
 * layers and GPU acceptance, a runtime status from its model snapshots, a snapshot from its
 * runtime state. Enums cross in two ways. Some go through a switch that folds unlisted numbers
 * into a chosen default; others are cast, which works only while the client enum keeps the
 * protocol's numbering.
 */
#include "features/plugins/data/plugin_conversions.h"

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "protocol/common/wire.h"
#include "protocol/plugins/model_rules.h"

#include <google/protobuf/timestamp.pb.h>

namespace features::plugin_manager {

namespace {

using protocol::common::fromStd;

// A plain protocol string can't tell "not set" from "empty", so both become none here: "" gives
// nullopt, "1.2.0" gives that text. Fields that must stay plain strings use fromStd directly.
std::optional<QString> noneWhenEmpty(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  return fromStd(text);
}

// Order, duplicates and empty entries are kept as sent.
QStringList strings(const google::protobuf::RepeatedPtrField<std::string>& values) {
  QStringList list;
  list.reserve(values.size());
  for (const auto& value : values) {
    list.append(fromStd(value));
  }
  return list;
}

}  // namespace

// Whole milliseconds in UTC; the rest of the nanoseconds is cut off, not rounded. 5 s and
// 250999999 ns give 5250 ms. Times before the epoch work as well, since protobuf counts nanos
// forward: -1 s and 500000000 ns give -500 ms.
QDateTime dateTimeFromPb(const google::protobuf::Timestamp& timestamp) {
  return QDateTime::fromMSecsSinceEpoch(timestamp.seconds() * 1000 + timestamp.nanos() / 1000000, Qt::UTC);
}

// A bare cast with no range check: unlike the switches below, it folds nothing into a default.
// workerTypeToPb is its inverse, so both enums have to be numbered alike.
WorkerType workerTypeFromPb(int number) { return static_cast<WorkerType>(number); }
vantrel::client::common::WorkerType workerTypeToPb(WorkerType type) {
  return static_cast<vantrel::client::common::WorkerType>(static_cast<int>(type));
}

// Folds the wire status into the state shown by the client; the wire's RUNNING is called connected
// here. The parameter is an int, which lets labels from the WORKER_STATUS and PLUGIN_RUN_STATUS
// families share one switch.
PluginRunStatus PluginRunStatusX::fromPb(int workerStatus) {
  switch (workerStatus) {
    case pm::WORKER_STATUS_NOT_INSTALLED:
      return PluginRunStatus::notInstalled;
    case pm::WORKER_STATUS_STARTING:
      return PluginRunStatus::starting;
    case pm::WORKER_STATUS_RUNNING:
      return PluginRunStatus::connected;
    case pm::WORKER_STATUS_DISCONNECTED:
      return PluginRunStatus::disconnected;
    case pm::WORKER_STATUS_SILENT:
      return PluginRunStatus::silent;
    case pm::WORKER_STATUS_ERROR:
      return PluginRunStatus::error;
    case pm::PLUGIN_RUN_STATUS_UPGRADING:
      return PluginRunStatus::upgrading;
    // Covers the wire's own stopped value as well as unset and unlisted ones, so a status added to
    // the protocol reads as stopped until it gets a case here.
    default:
      return PluginRunStatus::stopped;
  }
}

PluginDevicePreference devicePreferenceFromPb(int number) {
  switch (number) {
    case pm::PLUGIN_DEVICE_PREFERENCE_CPU_PREFERRED:
      return PluginDevicePreference::cpuPreferred;
    case pm::PLUGIN_DEVICE_PREFERENCE_GPU_PREFERRED:
      return PluginDevicePreference::gpuPreferred;
    // The automatic choice, an unset field and an unlisted number all end here.
    default:
      return PluginDevicePreference::automatic;
  }
}

// Inverse of devicePreferenceFromPb for the three client values. The switch has no default label,
// so a compiler that checks enum switches can point out a value added later; anything unmatched is
// sent as AUTO.
pm::PluginDevicePreference devicePreferenceToPb(PluginDevicePreference preference) {
  switch (preference) {
    case PluginDevicePreference::gpuPreferred:
      return pm::PLUGIN_DEVICE_PREFERENCE_GPU_PREFERRED;
    case PluginDevicePreference::cpuPreferred:
      return pm::PLUGIN_DEVICE_PREFERENCE_CPU_PREFERRED;
    case PluginDevicePreference::automatic:
      break;
  }
  return pm::PLUGIN_DEVICE_PREFERENCE_AUTO;
}

PluginExecutionDevice executionDeviceFromPb(int number) {
  switch (number) {
    case pm::PLUGIN_EXECUTION_DEVICE_CPU:
      return PluginExecutionDevice::cpu;
    case pm::PLUGIN_EXECUTION_DEVICE_CUDA:
      return PluginExecutionDevice::cuda;
    case pm::PLUGIN_EXECUTION_DEVICE_MPS:
      return PluginExecutionDevice::mps;
    // An unset device is reported as unknown rather than taken for the CPU, so callers can tell
    // "not reported" from "runs on CPU".
    default:
      return PluginExecutionDevice::unknown;
  }
}

PluginInstallLayerType installLayerTypeFromPb(int number) {
  switch (number) {
    case pm::PLUGIN_INSTALL_LAYER_TYPE_HOST:
      return PluginInstallLayerType::host;
    case pm::PLUGIN_INSTALL_LAYER_TYPE_MODULE:
      return PluginInstallLayerType::module;
    case pm::PLUGIN_INSTALL_LAYER_TYPE_RUNTIME:
      return PluginInstallLayerType::runtime;
    case pm::PLUGIN_INSTALL_LAYER_TYPE_OVERLAY:
      return PluginInstallLayerType::overlay;
    case pm::PLUGIN_INSTALL_LAYER_TYPE_MODEL:
      return PluginInstallLayerType::model;
    // There is no separate unknown layer type: root metadata, unset and unlisted numbers all read
    // as rootMetadata.
    default:
      return PluginInstallLayerType::rootMetadata;
  }
}

PluginRuntimeSelectionReason selectionReasonFromPb(int number) {
  switch (number) {
    case pm::PLUGIN_RUNTIME_SELECTION_REASON_ACCELERATOR_SELECTED:
      return PluginRuntimeSelectionReason::acceleratorSelected;
    case pm::PLUGIN_RUNTIME_SELECTION_REASON_USER_PREFERRED_CPU:
      return PluginRuntimeSelectionReason::userPreferredCpu;
    case pm::PLUGIN_RUNTIME_SELECTION_REASON_ACCELERATOR_UNAVAILABLE:
      return PluginRuntimeSelectionReason::acceleratorUnavailable;
    case pm::PLUGIN_RUNTIME_SELECTION_REASON_ACCELERATOR_INCOMPATIBLE:
      return PluginRuntimeSelectionReason::acceleratorIncompatible;
    case pm::PLUGIN_RUNTIME_SELECTION_REASON_ACCELERATOR_RUNTIME_NOT_INSTALLED:
      return PluginRuntimeSelectionReason::acceleratorRuntimeNotInstalled;
    case pm::PLUGIN_RUNTIME_SELECTION_REASON_ACCELERATOR_FAILURE:
      return PluginRuntimeSelectionReason::acceleratorFailure;
    // Reached by an unset reason too, so unknown doesn't by itself mean the node agent sent a
    // number this client lacks.
    default:
      return PluginRuntimeSelectionReason::unknown;
  }
}

PluginInfo pluginInfoFromPb(const vantrel::client::plugins::PluginInfo& info) {
  PluginInfo model;
  model.pluginId = fromStd(info.plugin_id());
  model.workerType = workerTypeFromPb(info.worker_type());
  model.name = fromStd(info.name());
  model.description = fromStd(info.description());
  model.version = fromStd(info.version());
  model.author = fromStd(info.author());
  model.tags = strings(info.tags());
  // The category isn't on the wire; it is derived from the worker type, so this line has to come
  // after workerType is set.
  model.category = PluginCategoryX::fromWorkerType(model.workerType);
  return model;
}

// Joins the shared plugin description with the market's own figures, which are copied as sent.
MarketPlugin marketPluginFromPb(const pm::MarketPluginInfo& entry) {
  MarketPlugin model;
  model.info = pluginInfoFromPb(entry.info());
  model.downloadCount = entry.download_count();
  model.rating = entry.rating();
  model.ratingCount = entry.rating_count();
  model.packageSize = entry.package_size();
  model.installed = entry.installed();
  // Filled from its own field, not from the installed flag above; the two are not checked against
  // each other.
  model.installedVersion = noneWhenEmpty(entry.installed_version());
  model.updateAvailable = entry.update_available();
  model.changelog = noneWhenEmpty(entry.changelog());
  // These market enums are cast, so an unlisted number passes through and code that switches on
  // them needs a default branch.
  model.catalogScope = static_cast<PluginCatalogScope>(entry.catalog_scope());
  model.supportTier = static_cast<PluginSupportTier>(entry.support_tier());
  // When the entry has no canonical identity, protobuf hands out a default instance: the id and
  // version become empty strings and the worker type becomes number 0.
  model.canonicalPluginId = fromStd(entry.canonical_identity().plugin_id());
  model.canonicalWorkerType = workerTypeFromPb(entry.canonical_identity().worker_type());
  model.canonicalVersion = fromStd(entry.canonical_identity().version());
  model.installability = static_cast<PluginInstallability>(entry.installability());
  return model;
}

// Describes the plugin as listed by the node agent; the live details of its runtime come
// separately, through runtimeStatusFromPb.
InstalledPlugin installedPluginFromPb(const pm::InstalledPluginInfo& entry) {
  InstalledPlugin model;
  model.info = pluginInfoFromPb(entry.info());
  model.installedAt = dateTimeFromPb(entry.installed_at());
  // Without this test a plugin that was never updated would show an update time in January 1970,
  // because an absent timestamp reads as the epoch.
  if (entry.has_updated_at()) {
    model.updatedAt = dateTimeFromPb(entry.updated_at());
  }
  // Same mapping as in runtimeStatusFromPb, so a plugin row and a runtime status with equal
  // numbers agree.
  model.status = PluginRunStatusX::fromPb(entry.run_status());
  model.updateAvailable = entry.update_available();
  model.availableVersion = noneWhenEmpty(entry.available_version());
  model.autoStart = entry.auto_start();
  model.enabled = entry.enabled();
  return model;
}

// Turns one live status report into the client's model, including a snapshot for each model the
// plugin reports.
PluginRuntimeStatus runtimeStatusFromPb(const pm::PluginRuntimeStatus& status) {
  PluginRuntimeStatus model;
  model.status = PluginRunStatusX::fromPb(status.run_status());
  // The node agent's own text never reaches the screen, whatever it says.
  if (!status.error_message().empty()) {
    // Only the fact that there was an error is used. The null exception pointer carries no detail,
    // so the text chosen can't depend on the message; without an error, errorMessage keeps its
    // initial value.
    model.errorMessage = core::services::publicErrorMessage(std::exception_ptr());
  }
  model.devicePreference = devicePreferenceFromPb(status.device_preference());
  model.executionDevice = executionDeviceFromPb(status.execution_device());
  // None when no runtime is named, which keeps an empty id from being taken for a real one.
  model.runtimeId = noneWhenEmpty(status.runtime_id());
  model.degraded = status.degraded();
  model.runtimeSelectionReason = selectionReasonFromPb(status.runtime_selection_reason());
  for (const auto& snapshot : status.models()) {
    model.models.append(modelSnapshotFromPb(snapshot));
  }
  return model;
}

PluginInstallPlanLayer installPlanLayerFromPb(const pm::PluginInstallPlanLayer& layer) {
  PluginInstallPlanLayer model;
  model.layerType = installLayerTypeFromPb(layer.layer_type());
  model.layerId = fromStd(layer.layer_id());
  model.downloadBytes = layer.download_bytes();
  model.alreadyInstalled = layer.already_installed();
  model.executionDevice = executionDeviceFromPb(layer.execution_device());
  // Stays a plain string, so an empty id is how a layer that names no shared archive appears in
  // the model.
  model.sharedArchiveWithLayerId = fromStd(layer.shared_archive_with_layer_id());
  return model;
}

// Knows two outcomes only: overlay, or runtime for everything else. installLayerTypeFromPb would
// turn an unset type into rootMetadata, so the two are not interchangeable.
PluginGPUAcceptedLayer acceptedLayerFromPb(const pm::PluginGPUAcceptedLayerIdentity& layer) {
  PluginGPUAcceptedLayer model;
  model.layerType = layer.layer_type() == pm::PLUGIN_INSTALL_LAYER_TYPE_OVERLAY ? PluginInstallLayerType::overlay
                                                                                : PluginInstallLayerType::runtime;
  model.layerId = fromStd(layer.layer_id());
  model.reviewSubjectSha256 = fromStd(layer.review_subject_sha256());
  return model;
}

// Takes the whole plan and not just its binding, because the plan hash and the required flag sit
// on the plan while the user, agreement, release and layers sit on the binding. installPlanFromPb
// calls it only when a binding is present; without one, those texts would be empty.
PluginGPUInstallAcceptance gpuInstallAcceptanceFromPb(const pm::GetPluginInstallPlanResponse& plan) {
  const auto& binding = plan.gpu_acceptance_binding();
  PluginGPUInstallAcceptance model;
  model.userId = fromStd(binding.user_id());
  model.agreementVersion = fromStd(binding.agreement().agreement_version());
  model.agreementSha256 = fromStd(binding.agreement().agreement_sha256());
  model.releaseChannel = fromStd(binding.release().channel());
  model.releaseId = fromStd(binding.release().release_id());
  model.packageIndexSha256 = fromStd(binding.release().package_index_sha256());
  model.noticesSubjectSha256 = fromStd(binding.release().notices_subject_sha256());
  model.planSha256 = fromStd(plan.plan_sha256());
  model.acceptanceRequired = plan.gpu_acceptance_required();
  for (const auto& layer : binding.nvidia_layers()) {
    model.nvidiaLayers.append(acceptedLayerFromPb(layer));
  }
  return model;
}

PluginInstallPlan installPlanFromPb(const pm::GetPluginInstallPlanResponse& plan) {
  PluginInstallPlan model;
  for (const auto& layer : plan.layers()) {
    model.layers.append(installPlanLayerFromPb(layer));
  }
  // The sizes are taken from the plan as sent and not added up from the layers above, so they need
  // not equal the sum of the downloadBytes values.
  model.totalDownloadBytes = plan.total_download_bytes();
  model.incrementalDownloadBytes = plan.incremental_download_bytes();
  model.modelDownloadSizeKnown = plan.model_download_size_known();
  model.modelDownloadBytes = plan.model_download_bytes();
  model.selectedRuntimeId = fromStd(plan.selected_runtime_id());
  model.plannedExecutionDevice = executionDeviceFromPb(plan.planned_execution_device());
  model.runtimeSelectionReason = selectionReasonFromPb(plan.runtime_selection_reason());
  model.degraded = plan.degraded();
  // The presence test keeps gpuAcceptance at its initial value for a plan without a binding,
  // instead of filling it with empty hashes.
  if (plan.has_gpu_acceptance_binding()) {
    model.gpuAcceptance = gpuInstallAcceptanceFromPb(plan);
  }
  return model;
}

// Flattens a stored acceptance into one audit row. Most texts come from the binding inside it; the
// acceptance id, plan hash, state and reason belong to the record itself.
PluginGPUAcceptanceAuditRecord auditRecordFromPb(const pm::PluginGPUAcceptanceRecord& record) {
  const auto& binding = record.binding();
  PluginGPUAcceptanceAuditRecord model;
  model.acceptanceId = fromStd(record.acceptance_id());
  model.pluginId = fromStd(binding.plugin_id());
  model.pluginVersion = fromStd(binding.plugin_version());
  model.agreementId = fromStd(binding.agreement().agreement_id());
  model.agreementVersion = fromStd(binding.agreement().agreement_version());
  model.agreementSha256 = fromStd(binding.agreement().agreement_sha256());
  model.releaseChannel = fromStd(binding.release().channel());
  model.releaseId = fromStd(binding.release().release_id());
  model.packageIndexSha256 = fromStd(binding.release().package_index_sha256());
  model.rootPackageSha256 = fromStd(binding.release().root_package_sha256());
  model.noticesSubjectSha256 = fromStd(binding.release().notices_subject_sha256());
  model.planSha256 = fromStd(record.plan_sha256());
  switch (record.state()) {
    case pm::PLUGIN_GPU_ACCEPTANCE_STATE_ACCEPTED:
      model.status = PluginGPUAcceptanceStatus::accepted;
      break;
    case pm::PLUGIN_GPU_ACCEPTANCE_STATE_REVOKED:
      model.status = PluginGPUAcceptanceStatus::revoked;
      break;
    case pm::PLUGIN_GPU_ACCEPTANCE_STATE_INVALIDATED:
      model.status = PluginGPUAcceptanceStatus::invalidated;
      break;
    // An unset or unlisted state becomes unknown, so it can never pass for an accepted one.
    default:
      model.status = PluginGPUAcceptanceStatus::unknown;
      break;
  }
  model.stateReason = fromStd(record.state_reason());
  // A record without an acceptance time keeps acceptedAt at its initial value rather than showing
  // the epoch.
  if (record.has_accepted_at()) {
    model.acceptedAt = dateTimeFromPb(record.accepted_at());
  }
  return model;
}

// Goes the other way, from client to node agent. Nothing is checked here: empty texts and an
// agreeAndDownload of false are sent as they are, so the caller has to fill in the user's actual
// decision and the hashes it refers to.
pm::PluginGPUAcceptanceConfirmation confirmationToPb(const PluginGPUInstallConfirmation& confirmation) {
  pm::PluginGPUAcceptanceConfirmation message;
  message.set_user_id(protocol::common::toStd(confirmation.userId));
  message.set_plan_sha256(protocol::common::toStd(confirmation.planSha256));
  message.set_agreement_sha256(protocol::common::toStd(confirmation.agreementSha256));
  message.set_agree_and_download(confirmation.agreeAndDownload);
  message.set_request_id(protocol::common::toStd(confirmation.requestId));
  return message;
}

// Keeps the code and a text fit for display, but reduces the raw message and details to whether
// they were present. Code 7 with a message and no details gives 7, true, false and the public
// text.
CommonErrorReport errorReportFromPb(const vantrel::client::common::Error& error) {
  return {static_cast<int>(error.code()), !error.message().empty(), !error.details().empty(),
          core::services::safePublicMessage(error)};
}

// Progress and byte counts are copied independently; the progress isn't worked out from the bytes,
// so a total of zero causes no division here.
ModelRuntimeState modelRuntimeFromPb(const pc::ModelRuntimeState& runtime) {
  ModelRuntimeState model;
  model.modelId = fromStd(runtime.model_id());
  model.status = static_cast<ModelRuntimeStatus>(runtime.status());
  model.downloadProgress = runtime.download_progress();
  model.bytesDownloaded = runtime.bytes_downloaded();
  model.bytesTotal = runtime.bytes_total();
  model.isActive = runtime.is_active();
  model.operationId = fromStd(runtime.operation_id());
  return model;
}

ModelSnapshot modelSnapshotFromPb(const pc::ModelSnapshot& snapshot) {
  ModelSnapshot model;
  const auto& d = snapshot.definition();
  // A reference into the result, so writing to md fills the model directly; mc below works the
  // same way.
  auto& md = model.definition;
  md.modelId = fromStd(d.model_id());
  md.displayName = fromStd(d.display_name());
  md.description = fromStd(d.description());
  md.family = static_cast<ModelFamily>(d.family());
  md.role = static_cast<ModelRole>(d.role());
  md.selectable = d.selectable();
  md.parameterSizeLabel = fromStd(d.parameter_size_label());
  md.artifactSizeBytes = d.artifact_size_bytes();
  md.precision = static_cast<ModelPrecision>(d.precision());
  md.quantization = static_cast<ModelQuantization>(d.quantization());
  md.quantizationLabel = fromStd(d.quantization_label());
  // The list comes from the shared protocol rule rather than straight from the field, so changes
  // to which devices count belong there.
  for (const auto device : protocol::plugins::supportedDevices(d)) {
    md.supportedDevices.append(static_cast<ModelDevice>(device));
  }
  md.license = fromStd(d.license());
  // Filled by position: disk, RAM, VRAM. The order must follow the members of the client's struct,
  // since a swap of two sizes could go unnoticed by the compiler.
  md.resources = {d.resources().disk_bytes(), d.resources().ram_bytes(), d.resources().vram_bytes()};
  // Also positional: model id, role, required, purpose.
  for (const auto& dependency : d.dependencies()) {
    md.dependencies.append({fromStd(dependency.model_id()), static_cast<ModelRole>(dependency.role()),
                            dependency.required(), fromStd(dependency.purpose())});
  }
  md.category = static_cast<ModelCategory>(d.category());
  md.languages = strings(d.languages());
  md.tags = strings(d.tags());
  md.recommended = d.recommended();
  // A snapshot without runtime state still gets one, made of protocol defaults: empty ids, zero
  // bytes, not active.
  model.runtime = modelRuntimeFromPb(snapshot.runtime());
  const auto& c = snapshot.compatibility();
  auto& mc = model.compatibility;
  // With no compatibility part in the snapshot this reads false, so such a model counts as not
  // compatible.
  mc.compatible = c.compatible();
  // Like the devices above, the reasons pass through a shared protocol rule before they are cast.
  for (const auto reason : protocol::plugins::compatibilityReasons(c)) {
    mc.reasons.append(static_cast<ModelCompatibilityReason>(reason));
  }
  mc.missingRuntimes = strings(c.missing_runtimes());
  mc.availableRamBytes = c.available_ram_bytes();
  mc.requiredRamBytes = c.required_ram_bytes();
  mc.availableVramBytes = c.available_vram_bytes();
  mc.requiredVramBytes = c.required_vram_bytes();
  mc.availableDiskBytes = c.available_disk_bytes();
  mc.requiredDiskBytes = c.required_disk_bytes();
  mc.recommendation = static_cast<ModelRecommendation>(c.recommendation());
  return model;
}

}  // namespace features::plugin_manager

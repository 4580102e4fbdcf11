/*
 * Declares the conversions between plugin protocol messages and client models. Most read from the
 * wire; three write to it: worker type, device preference and GPU install confirmation. The enum
 * readers take a plain int, so a generated protobuf enum can be passed without a cast. Results are
 * returned by value and are the only output, which is why ignoring one draws a warning.
 */
#pragma once

// Protocol messages of the plugin-management and plugin model packages into the client's
// models. Conversions never fail: absent sub-messages read as protocol defaults, empty texts
// become none where the model says so, unknown enum numbers fold into the client's defaults.

#include "features/plugins/domain/model_lifecycle_contract.h"
#include "features/plugins/domain/plugin_models.h"

#include "vantrel/client/plugins/common/model.pb.h"
#include "vantrel/client/plugins/management/gpu_acceptance.pb.h"
#include "vantrel/client/plugins/management/market.pb.h"
#include "vantrel/client/plugins/management/status.pb.h"
#include "vantrel/client/plugins/plugin.pb.h"

namespace google::protobuf {
// A declaration is enough for the reference parameter below; the implementation includes the full
// type.
class Timestamp;
}

namespace features::plugin_manager {

namespace pm = vantrel::client::plugins::management;
namespace pc = vantrel::client::plugins::common;

// An absent timestamp reads as the epoch.
[[nodiscard]] QDateTime dateTimeFromPb(const google::protobuf::Timestamp& timestamp);

[[nodiscard]] WorkerType workerTypeFromPb(int number);
[[nodiscard]] vantrel::client::common::WorkerType workerTypeToPb(WorkerType type);

// Serves only as a scope for fromPb; there is nothing to construct.
struct PluginRunStatusX final {
  [[nodiscard]] static PluginRunStatus fromPb(int workerStatus);
};
[[nodiscard]] PluginDevicePreference devicePreferenceFromPb(int number);
// Every client value has a wire value, so a preference survives the trip out and back.
[[nodiscard]] pm::PluginDevicePreference devicePreferenceToPb(PluginDevicePreference preference);
[[nodiscard]] PluginExecutionDevice executionDeviceFromPb(int number);
[[nodiscard]] PluginInstallLayerType installLayerTypeFromPb(int number);
[[nodiscard]] PluginRuntimeSelectionReason selectionReasonFromPb(int number);

[[nodiscard]] PluginInfo pluginInfoFromPb(const vantrel::client::plugins::PluginInfo& info);
[[nodiscard]] MarketPlugin marketPluginFromPb(const pm::MarketPluginInfo& entry);
[[nodiscard]] InstalledPlugin installedPluginFromPb(const pm::InstalledPluginInfo& entry);
[[nodiscard]] PluginRuntimeStatus runtimeStatusFromPb(const pm::PluginRuntimeStatus& status);
[[nodiscard]] PluginInstallPlanLayer installPlanLayerFromPb(const pm::PluginInstallPlanLayer& layer);
[[nodiscard]] PluginGPUAcceptedLayer acceptedLayerFromPb(const pm::PluginGPUAcceptedLayerIdentity& layer);
// Expects a plan that has a GPU acceptance binding; check for it first, as installPlanFromPb does.
[[nodiscard]] PluginGPUInstallAcceptance gpuInstallAcceptanceFromPb(const pm::GetPluginInstallPlanResponse& plan);
[[nodiscard]] PluginInstallPlan installPlanFromPb(const pm::GetPluginInstallPlanResponse& plan);
[[nodiscard]] PluginGPUAcceptanceAuditRecord auditRecordFromPb(const pm::PluginGPUAcceptanceRecord& record);
[[nodiscard]] pm::PluginGPUAcceptanceConfirmation confirmationToPb(const PluginGPUInstallConfirmation& confirmation);

// The raw message text isn't kept as such, so log it beforehand if it is needed.
[[nodiscard]] CommonErrorReport errorReportFromPb(const vantrel::client::common::Error& error);
[[nodiscard]] ModelRuntimeState modelRuntimeFromPb(const pc::ModelRuntimeState& runtime);
[[nodiscard]] ModelSnapshot modelSnapshotFromPb(const pc::ModelSnapshot& snapshot);

}  // namespace features::plugin_manager

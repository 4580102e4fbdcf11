/*
 * Ties each RPC path to its request and response message types at compile time, so a caller passes
 * one constant and the call templates deduce the rest. The wrapper also fixes the shape of the
 * call: the model client sends a UnaryMethod through forward to RpcStub::unary, and a
 * ServerStreamMethod through serverStreamOf or operationStreamOf to RpcStub::serverStream. The
 * constants hold no state and no deadline; the deadline is chosen where the call is made. A path
 * is plain text that the compiler cannot check against the message types beside it, so the two
 * have to change together.
 */
#pragma once

// The four plugin-management services of the node agent, one typed method per call. Paths are
// "/vantrel.client.plugins.management.<Service>/<Method>".

#include "core/connection/rpc_method.h"

#include "vantrel/client/plugins/management/gpu_acceptance.pb.h"
#include "vantrel/client/plugins/management/market.pb.h"
#include "vantrel/client/plugins/management/model_management.pb.h"
#include "vantrel/client/plugins/management/status.pb.h"

namespace features::plugin_manager::methods {

namespace pm = vantrel::client::plugins::management;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

// PluginManagementStatusService
inline constexpr UnaryMethod<pm::ListInstalledPluginsRequest, pm::ListInstalledPluginsResponse> kListInstalledPlugins{
    "/vantrel.client.plugins.management.PluginManagementStatusService/ListInstalledPlugins"};
inline constexpr UnaryMethod<pm::GetPluginStatusRequest, pm::GetPluginStatusResponse> kGetPluginStatus{
    "/vantrel.client.plugins.management.PluginManagementStatusService/GetPluginStatus"};
// Server streaming: one request is answered by a series of PluginStatusEvent messages. The wrapper
// has to match the kind of call the path names, because helpers for single replies accept a
// UnaryMethod and stream helpers a ServerStreamMethod.
inline constexpr ServerStreamMethod<pm::WatchPluginStatusRequest, pm::PluginStatusEvent> kWatchPluginStatus{
    "/vantrel.client.plugins.management.PluginManagementStatusService/WatchPluginStatus"};
inline constexpr UnaryMethod<pm::ListInstalledPluginNoticesRequest, pm::ListInstalledPluginNoticesResponse>
    kListInstalledPluginNotices{
        "/vantrel.client.plugins.management.PluginManagementStatusService/ListInstalledPluginNotices"};
inline constexpr UnaryMethod<pm::ReadInstalledPluginNoticeRequest, pm::ReadInstalledPluginNoticeResponse>
    kReadInstalledPluginNotice{
        "/vantrel.client.plugins.management.PluginManagementStatusService/ReadInstalledPluginNotice"};

// PluginManagementControlService
inline constexpr UnaryMethod<pm::StartPluginRequest, pm::StartPluginResponse> kStartPlugin{
    "/vantrel.client.plugins.management.PluginManagementControlService/StartPlugin"};
// Start, stop and restart each have their own request type, so pairing one request with another's
// constant fails template deduction. The model operations further down lack this protection.
inline constexpr UnaryMethod<pm::StopPluginRequest, pm::StopPluginResponse> kStopPlugin{
    "/vantrel.client.plugins.management.PluginManagementControlService/StopPlugin"};
inline constexpr UnaryMethod<pm::RestartPluginRequest, pm::RestartPluginResponse> kRestartPlugin{
    "/vantrel.client.plugins.management.PluginManagementControlService/RestartPlugin"};
inline constexpr UnaryMethod<pm::SetPluginDevicePreferenceRequest, pm::SetPluginDevicePreferenceResponse>
    kSetPluginDevicePreference{
        "/vantrel.client.plugins.management.PluginManagementControlService/SetPluginDevicePreference"};

// PluginManagementMarketService
inline constexpr UnaryMethod<pm::ListMarketPluginsRequest, pm::ListMarketPluginsResponse> kListMarketPlugins{
    "/vantrel.client.plugins.management.PluginManagementMarketService/ListMarketPlugins"};
inline constexpr UnaryMethod<pm::GetMarketPluginDetailsRequest, pm::GetMarketPluginDetailsResponse>
    kGetMarketPluginDetails{"/vantrel.client.plugins.management.PluginManagementMarketService/GetMarketPluginDetails"};
inline constexpr UnaryMethod<pm::GetPluginInstallPlanRequest, pm::GetPluginInstallPlanResponse> kGetPluginInstallPlan{
    "/vantrel.client.plugins.management.PluginManagementMarketService/GetPluginInstallPlan"};
// The request is the only message sent; progress arrives as InstallPluginProgress messages and the
// gRPC status follows the last of them. A progress message alone therefore does not show that the
// call ended with OK.
inline constexpr ServerStreamMethod<pm::InstallPluginRequest, pm::InstallPluginProgress> kInstallPlugin{
    "/vantrel.client.plugins.management.PluginManagementMarketService/InstallPlugin"};
inline constexpr UnaryMethod<pm::UninstallPluginRequest, pm::UninstallPluginResponse> kUninstallPlugin{
    "/vantrel.client.plugins.management.PluginManagementMarketService/UninstallPlugin"};
inline constexpr UnaryMethod<pm::RollbackPluginRequest, pm::RollbackPluginResponse> kRollbackPlugin{
    "/vantrel.client.plugins.management.PluginManagementMarketService/RollbackPlugin"};
// Both GPU acceptance calls are addressed to the market service. gRPC paths are case-sensitive, so
// the capitals in "GPU" matter: a path spelled with "Gpu" would name a different method.
inline constexpr UnaryMethod<pm::ListPluginGPUAcceptancesRequest, pm::ListPluginGPUAcceptancesResponse>
    kListPluginGPUAcceptances{
        "/vantrel.client.plugins.management.PluginManagementMarketService/ListPluginGPUAcceptances"};
inline constexpr UnaryMethod<pm::RevokePluginGPUAcceptanceRequest, pm::RevokePluginGPUAcceptanceResponse>
    kRevokePluginGPUAcceptance{
        "/vantrel.client.plugins.management.PluginManagementMarketService/RevokePluginGPUAcceptance"};

// PluginModelManagementService
inline constexpr UnaryMethod<pm::ListPluginModelsRequest, pm::ListPluginModelsResponse> kListPluginModels{
    "/vantrel.client.plugins.management.PluginModelManagementService/ListPluginModels"};
// Shares its request type with enable, disable and uninstall, but answers with a stream.
// installPluginModel opens it through operationStreamOf, so each listener starts a separate call.
inline constexpr ServerStreamMethod<pm::PluginModelOperationRequest, pm::PluginModelStatusEvent> kInstallPluginModel{
    "/vantrel.client.plugins.management.PluginModelManagementService/InstallPluginModel"};
// Enable, disable and uninstall have identical C++ types, so only the path tells them apart.
// Passing kUninstallPluginModel where this constant belongs would compile and send the enable
// request to the uninstall path.
inline constexpr UnaryMethod<pm::PluginModelOperationRequest, pm::PluginModelOperationResponse> kEnablePluginModel{
    "/vantrel.client.plugins.management.PluginModelManagementService/EnablePluginModel"};
inline constexpr UnaryMethod<pm::PluginModelOperationRequest, pm::PluginModelOperationResponse> kDisablePluginModel{
    "/vantrel.client.plugins.management.PluginModelManagementService/DisablePluginModel"};
inline constexpr UnaryMethod<pm::PluginModelOperationRequest, pm::PluginModelOperationResponse> kUninstallPluginModel{
    "/vantrel.client.plugins.management.PluginModelManagementService/UninstallPluginModel"};
// Has its own request type but the same response type as the operations above. This is a separate
// call to the agent, unlike cancelling an install's subscription, which cancels the client's own
// stream.
inline constexpr UnaryMethod<pm::CancelPluginModelOperationRequest, pm::PluginModelOperationResponse>
    kCancelPluginModelOperation{
        "/vantrel.client.plugins.management.PluginModelManagementService/CancelPluginModelOperation"};
// Delivers the same event type as kInstallPluginModel, but is opened with a StreamKey through
// serverStreamOf. The request carries the sequence to continue after: the client's test sends 6
// and its fake agent answers with event 7.
inline constexpr ServerStreamMethod<pm::SubscribePluginModelStatusRequest, pm::PluginModelStatusEvent>
    kSubscribePluginModelStatus{
        "/vantrel.client.plugins.management.PluginModelManagementService/SubscribePluginModelStatus"};
inline constexpr UnaryMethod<pm::ListQuarantinedModelSnapshotsRequest, pm::ListQuarantinedModelSnapshotsResponse>
    kListQuarantinedModelSnapshots{
        "/vantrel.client.plugins.management.PluginModelManagementService/ListQuarantinedModelSnapshots"};
// The distinct request type keeps an ordinary model uninstall request from being sent to this
// path; the compiler rejects the mix.
inline constexpr UnaryMethod<pm::DeleteQuarantinedModelSnapshotRequest, pm::DeleteQuarantinedModelSnapshotResponse>
    kDeleteQuarantinedModelSnapshot{
        "/vantrel.client.plugins.management.PluginModelManagementService/DeleteQuarantinedModelSnapshot"};

}  // namespace features::plugin_manager::methods

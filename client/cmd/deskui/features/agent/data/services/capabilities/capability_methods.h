/*
 * Binds each RPC path to its request and response message at compile time, so a gateway that
 * passes the wrong message does not compile and gets its answer already typed. The unary constants
 * fit call() and callWiping() of CapabilityGrpcService, which deduce both message types from the
 * constant and send the request on the connector's stub. The one server stream has a different
 * type and is written out by hand, so those two do not accept it. The constants hold no connection
 * or other state and can be used in any order. The macro that makes them is undefined at the end,
 * so it does not leak into files that include this one.
 */
#pragma once

// The methods of the agent's capability services that the gateways call, one typed name each.

#include "core/connection/rpc_method.h"
#include "vantrel/facade/llm/connectors.pb.h"
#include "vantrel/facade/llm/hooks.pb.h"
#include "vantrel/facade/llm/mcp.pb.h"
#include "vantrel/facade/llm/mcp_market.pb.h"
#include "vantrel/facade/llm/model_catalog.pb.h"
#include "vantrel/facade/llm/providers.pb.h"
#include "vantrel/facade/llm/remote_control.pb.h"
#include "vantrel/facade/llm/skills.pb.h"
#include "vantrel/facade/llm/tools.pb.h"

namespace features::agent::capability_methods {

namespace pb = ::vantrel::facade::llm;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

// For example, (SkillService, ListSkills, ListSkillsRequest, ListSkillsResponse) becomes
// kListSkills, a UnaryMethod over the two pb messages with the path
// "/vantrel.facade.llm.SkillService/ListSkills". The compiler checks the message names, but
// service and method are merely turned into text: a misspelt one still builds and fails only when
// the call is made. The package is spelled out in the path as well as in the pb alias, so both
// must change together. The semicolon is part of the macro, which is why the uses have none.
#define CAPABILITY_METHOD(Service, Name, Req, Resp) \
  inline constexpr UnaryMethod<pb::Req, pb::Resp> k##Name{"/vantrel.facade.llm." #Service "/" #Name};

// The entries are grouped by service, but the service is not part of the constant's name, so a
// method name can occur just once in this namespace, even across services. The first argument has
// to be the service that serves the method, which its name does not always suggest:
// AnalyzeMCPServerRemoval is listed under SkillService, not FeatureService with the other MCP
// methods.
CAPABILITY_METHOD(ProviderModelService, ListProviders, ListProvidersRequest, ListProvidersResponse)
CAPABILITY_METHOD(ProviderModelService, AddProvider, AddProviderRequest, AddProviderResponse)
CAPABILITY_METHOD(ProviderModelService, UpdateProvider, UpdateProviderRequest, UpdateProviderResponse)
CAPABILITY_METHOD(ProviderModelService, RemoveProvider, RemoveProviderRequest, RemoveProviderResponse)
CAPABILITY_METHOD(ProviderModelService, TestProvider, TestProviderRequest, TestProviderResponse)
CAPABILITY_METHOD(ProviderModelService, ListPresets, ListPresetsRequest, ListPresetsResponse)
CAPABILITY_METHOD(ProviderModelService, ListKeyGroups, ListKeyGroupsRequest, ListKeyGroupsResponse)
CAPABILITY_METHOD(ProviderModelService, SetDefaultModel, SetDefaultModelRequest, SetDefaultModelResponse)
CAPABILITY_METHOD(ProviderModelService, GetAllDefaultModels, GetAllDefaultModelsRequest, GetAllDefaultModelsResponse)
CAPABILITY_METHOD(ProviderModelService, ListProviderModelCatalog, ListProviderModelCatalogRequest,
                  ListProviderModelCatalogResponse)
CAPABILITY_METHOD(ProviderModelService, RefreshProviderModelCatalog, RefreshProviderModelCatalogRequest,
                  RefreshProviderModelCatalogResponse)
CAPABILITY_METHOD(ProviderModelService, ListRuntimeModels, ListRuntimeModelsRequest, ListRuntimeModelsResponse)
CAPABILITY_METHOD(ProviderModelService, ListUnifiedModels, ListUnifiedModelsRequest, ListUnifiedModelsResponse)

CAPABILITY_METHOD(FeatureService, ListMCPServers, ListMCPServersRequest, ListMCPServersResponse)
CAPABILITY_METHOD(FeatureService, AddMCPServer, AddMCPServerRequest, AddMCPServerResponse)
CAPABILITY_METHOD(FeatureService, UpdateMCPServer, UpdateMCPServerRequest, UpdateMCPServerResponse)
CAPABILITY_METHOD(FeatureService, RemoveMCPServer, RemoveMCPServerRequest, RemoveMCPServerResponse)
CAPABILITY_METHOD(FeatureService, RefreshMCPTools, RefreshMCPToolsRequest, RefreshMCPToolsResponse)
CAPABILITY_METHOD(FeatureService, ListMCPTools, ListMCPToolsRequest, ListMCPToolsResponse)
CAPABILITY_METHOD(FeatureService, SetMCPToolEnabled, SetMCPToolEnabledRequest, SetMCPToolEnabledResponse)
CAPABILITY_METHOD(FeatureService, ListMCPMarketEntries, ListMCPMarketEntriesRequest, ListMCPMarketEntriesResponse)
CAPABILITY_METHOD(FeatureService, PrepareMCPServerInstall, PrepareMCPServerInstallRequest,
                  PrepareMCPServerInstallResponse)
CAPABILITY_METHOD(FeatureService, InstallMCPServer, InstallMCPServerRequest, InstallMCPServerResponse)
CAPABILITY_METHOD(FeatureService, PrepareMCPServerUpgrade, PrepareMCPServerUpgradeRequest,
                  PrepareMCPServerUpgradeResponse)
CAPABILITY_METHOD(FeatureService, UpgradeMCPServer, UpgradeMCPServerRequest, UpgradeMCPServerResponse)
CAPABILITY_METHOD(FeatureService, CancelMCPServerUpgrade, CancelMCPServerUpgradeRequest,
                  CancelMCPServerUpgradeResponse)
CAPABILITY_METHOD(FeatureService, ListMCPInstallAudits, ListMCPInstallAuditsRequest, ListMCPInstallAuditsResponse)
CAPABILITY_METHOD(FeatureService, GetWebSearchConfig, GetWebSearchConfigRequest, GetWebSearchConfigResponse)
CAPABILITY_METHOD(FeatureService, SetWebSearchConfig, SetWebSearchConfigRequest, SetWebSearchConfigResponse)

CAPABILITY_METHOD(SkillService, ListSkills, ListSkillsRequest, ListSkillsResponse)
CAPABILITY_METHOD(SkillService, InspectSkillDependencies, InspectSkillDependenciesRequest,
                  InspectSkillDependenciesResponse)
CAPABILITY_METHOD(SkillService, PrepareSkillDependencyInstall, PrepareSkillDependencyInstallRequest,
                  PrepareSkillDependencyInstallResponse)
CAPABILITY_METHOD(SkillService, InstallSkillDependency, InstallSkillDependencyRequest, InstallSkillDependencyResponse)
CAPABILITY_METHOD(SkillService, AnalyzeMCPServerRemoval, AnalyzeMCPServerRemovalRequest,
                  AnalyzeMCPServerRemovalResponse)
CAPABILITY_METHOD(SkillService, SyncSkillRepo, SyncSkillRepoRequest, SyncSkillRepoResponse)
inline constexpr ServerStreamMethod<pb::WatchSyncStatusRequest, pb::SyncStatusEvent> kWatchSyncStatus{
    "/vantrel.facade.llm.SkillService/WatchSyncStatus"};

// From here on the response type cannot always be derived from the method name, which is why the
// macro takes both messages explicitly. StartConnectorAction and CancelConnectorAction share
// ConnectorActionResponse, CreateRemotePairing answers with RemotePairingResponse and
// RevokeRemoteDevice with RemoteDeviceResponse. Take the pair for a new entry from the service
// definition: an existing but wrong message would compile here.
CAPABILITY_METHOD(ToolService, ListAvailableTools, ListAvailableToolsRequest, ListAvailableToolsResponse)

CAPABILITY_METHOD(ConnectorBrowserService, ListConnectorCapabilities, ListConnectorCapabilitiesRequest,
                  ListConnectorCapabilitiesResponse)
CAPABILITY_METHOD(ConnectorBrowserService, ListConnectorActions, ListConnectorActionsRequest,
                  ListConnectorActionsResponse)
CAPABILITY_METHOD(ConnectorBrowserService, StartConnectorAction, StartConnectorActionRequest, ConnectorActionResponse)
CAPABILITY_METHOD(ConnectorBrowserService, CancelConnectorAction, CancelConnectorActionRequest,
                  ConnectorActionResponse)

CAPABILITY_METHOD(LifecycleHookService, ListLifecycleHookHandlers, ListLifecycleHookHandlersRequest,
                  ListLifecycleHookHandlersResponse)
CAPABILITY_METHOD(LifecycleHookService, ListLifecycleHookConfigs, ListLifecycleHookConfigsRequest,
                  ListLifecycleHookConfigsResponse)
CAPABILITY_METHOD(LifecycleHookService, ListLifecycleHookAudits, ListLifecycleHookAuditsRequest,
                  ListLifecycleHookAuditsResponse)
CAPABILITY_METHOD(LifecycleHookService, PreviewLifecycleHookConfig, PreviewLifecycleHookConfigRequest,
                  PreviewLifecycleHookConfigResponse)
CAPABILITY_METHOD(LifecycleHookService, SaveLifecycleHookConfig, SaveLifecycleHookConfigRequest,
                  SaveLifecycleHookConfigResponse)

CAPABILITY_METHOD(RemoteControlService, ListRemoteDevices, ListRemoteDevicesRequest, ListRemoteDevicesResponse)
CAPABILITY_METHOD(RemoteControlService, CreateRemotePairing, CreateRemotePairingRequest, RemotePairingResponse)
CAPABILITY_METHOD(RemoteControlService, RevokeRemoteDevice, RevokeRemoteDeviceRequest, RemoteDeviceResponse)

#undef CAPABILITY_METHOD

}  // namespace features::agent::capability_methods

/*
 * Defines the providers that hand out the LAN and peer-to-peer gateways. Each one holds a
 * shared_ptr to an interface, and its builder calls the matching grpc factory when the provider is
 * built, not when the program starts. The builders ignore their Ref, so none of these gateways
 * watches other state or is rebuilt because of it.
 */
#include "features/lan/domain/lan_gateways.h"

namespace features::lan_sharing {

const core::state::Provider<std::shared_ptr<LanNodesGateway>> lanNodesServiceProvider(
    [](core::state::Ref&) { return grpcLanNodesGateway(); }, {.name = "lanNodesServiceProvider"});

const core::state::Provider<std::shared_ptr<LanRemoteBrowserGateway>> lanRemoteBrowserServiceProvider(
    [](core::state::Ref&) { return grpcLanRemoteBrowserGateway(); }, {.name = "lanRemoteBrowserServiceProvider"});

const core::state::Provider<std::shared_ptr<LanTransferGateway>> lanTransferServiceProvider(
    [](core::state::Ref&) { return grpcLanTransferGateway(); }, {.name = "lanTransferServiceProvider"});

// Follows the same pattern although its interface is called a repository. As with the others, the
// name string repeats the variable's name and the compiler does not compare the two, so a rename
// has to change both.
const core::state::Provider<std::shared_ptr<PeerAccessControlRepository>> peerAccessControlRepositoryProvider(
    [](core::state::Ref&) { return grpcPeerAccessControlRepository(); },
    {.name = "peerAccessControlRepositoryProvider"});

const core::state::Provider<std::shared_ptr<NetworkStatusGateway>> networkStatusServiceProvider(
    [](core::state::Ref&) { return grpcNetworkStatusGateway(); }, {.name = "networkStatusServiceProvider"});

const core::state::Provider<std::shared_ptr<P2PMonitorGateway>> p2pMonitorServiceProvider(
    [](core::state::Ref&) { return grpcP2PMonitorGateway(); }, {.name = "p2pMonitorServiceProvider"});

const core::state::Provider<std::shared_ptr<P2PEndpointGateway>> p2pEndpointServiceProvider(
    [](core::state::Ref&) { return grpcP2PEndpointGateway(); }, {.name = "p2pEndpointServiceProvider"});

const core::state::Provider<std::shared_ptr<SpacePolicyGateway>> spacePolicyServiceProvider(
    [](core::state::Ref&) { return grpcSpacePolicyGateway(); }, {.name = "spacePolicyServiceProvider"});

// A separate interface and provider from spacePolicyServiceProvider; overriding one of the two
// leaves the other in place.
const core::state::Provider<std::shared_ptr<P2PSpacePolicyGateway>> p2pSpacePolicyServiceProvider(
    [](core::state::Ref&) { return grpcP2PSpacePolicyGateway(); }, {.name = "p2pSpacePolicyServiceProvider"});

const core::state::Provider<std::shared_ptr<LanComputeGateway>> lanComputeServiceProvider(
    [](core::state::Ref&) { return grpcLanComputeGateway(); }, {.name = "lanComputeServiceProvider"});

}  // namespace features::lan_sharing

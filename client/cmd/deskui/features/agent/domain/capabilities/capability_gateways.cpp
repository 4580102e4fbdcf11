/*
 * Publishes the capability gateways as named providers, each returning the raw pointer its
 * process-wide accessor gives, with no null check and no ownership taken. Consumers that read them
 * through a container can be given another gateway by overriding the provider, as the chat session
 * tests do with theirs.
 */
#include "features/agent/domain/capabilities/capability_gateways.h"

namespace features::agent {

const core::state::Provider<MCPFeatureGateway*> mcpFeatureGatewayProvider(
    [](core::state::Ref&) { return processMcpFeatureGateway(); }, {.name = "mcpFeatureGatewayProvider"});

const core::state::Provider<SkillGateway*> skillGatewayProvider([](core::state::Ref&) { return processSkillGateway(); },
                                                                {.name = "skillGatewayProvider"});

const core::state::Provider<ToolGateway*> toolGatewayProvider([](core::state::Ref&) { return processToolGateway(); },
                                                              {.name = "toolGatewayProvider"});

const core::state::Provider<ProjectSelectionGateway*> projectSelectionGatewayProvider(
    [](core::state::Ref&) { return processProjectSelectionGateway(); }, {.name = "projectSelectionGatewayProvider"});

// Starts at 0 and, unlike the gateway providers, is state that can be changed.
const core::state::StateProvider<int> hostCapabilityRevisionProvider([](core::state::Ref&) { return 0; },
                                                                     {.name = "hostCapabilityRevisionProvider"});

}  // namespace features::agent

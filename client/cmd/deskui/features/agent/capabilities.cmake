# The agent's capability settings: providers and models, MCP servers, tools and the market,
# skills, connectors, lifecycle hooks and remote control, with the state that pages read and the
# review of an MCP install plan that the app wires in.

# Client models and the gateway interfaces; no protocol headers.
deskui_library(deskui_features_agent_capability_models
  SOURCES
    domain/capabilities/wire_enum.h
    domain/capabilities/provider_models.cpp domain/capabilities/provider_models.h
    domain/capabilities/provider_catalog.cpp domain/capabilities/provider_catalog.h
    domain/capabilities/provider_gateway.cpp domain/capabilities/provider_gateway.h
    domain/capabilities/mcp_models.cpp domain/capabilities/mcp_models.h
    domain/capabilities/mcp_feature_gateway.h
    domain/capabilities/mcp_install_review.cpp domain/capabilities/mcp_install_review.h
    domain/capabilities/skill_models.cpp domain/capabilities/skill_models.h
    domain/capabilities/skill_gateway.h
    domain/capabilities/tool_catalogue.h
    domain/capabilities/connector_gateway.cpp domain/capabilities/connector_gateway.h
    domain/capabilities/remote_control.cpp domain/capabilities/remote_control.h
    domain/capabilities/lifecycle_hook_gateway.cpp domain/capabilities/lifecycle_hook_gateway.h
    domain/capabilities/capability_gateways.cpp domain/capabilities/capability_gateways.h
  PUBLIC_LIBS deskui_features_agent_domain deskui_core_state deskui_core_async deskui_core_utils Qt6::Core QCoro6::Core)

# The gateways over the node agent's capability services.
deskui_library(deskui_features_agent_capability_data
  SOURCES
    data/services/capabilities/capability_grpc_service.h data/services/capabilities/secret_wipes.h
    data/services/capabilities/capability_methods.h
    data/services/capabilities/capability_wire.h
    data/services/capabilities/capability_gateways.cpp
    data/services/capabilities/provider_mappers.cpp data/services/capabilities/provider_mappers.h
    data/services/capabilities/provider_grpc_service.cpp data/services/capabilities/provider_grpc_service.h
    data/services/capabilities/mcp_mappers.cpp data/services/capabilities/mcp_mappers.h
    data/services/capabilities/feature_grpc_service.cpp data/services/capabilities/feature_grpc_service.h
    data/services/capabilities/skill_grpc_service.cpp data/services/capabilities/skill_grpc_service.h
    data/services/capabilities/runtime_capability_services.cpp
    data/services/capabilities/runtime_capability_services.h
  PUBLIC_LIBS deskui_features_agent_capability_models deskui_features_agent_data deskui_core_services
    deskui_core_connection_node_agent deskui_core_log deskui_protocol_llm corvane_proto Qt6::Core QCoro6::Core)

# The state that pages and other features read: provider lists and the capability state holders.
deskui_library(deskui_features_agent_capabilities
  SOURCES
    domain/capabilities/provider_lists.cpp domain/capabilities/provider_lists.h
    domain/capabilities/skill_state.cpp domain/capabilities/skill_state.h
    domain/capabilities/mcp_state.cpp domain/capabilities/mcp_state.h
    domain/capabilities/lifecycle_hooks.cpp domain/capabilities/lifecycle_hooks.h
  PUBLIC_LIBS deskui_features_agent_capability_models deskui_core_state deskui_features_account_auth
    deskui_core_services_failures deskui_core_log
  PRIVATE_LIBS deskui_features_agent_capability_data)

deskui_test(deskui_features_agent_capability_test
  SOURCES
    domain/capabilities/testing/fake_provider_gateway.h
    domain/capabilities/provider_models_test.cpp
    domain/capabilities/provider_lists_test.cpp
    data/services/capabilities/capability_test_support.h
    data/services/capabilities/provider_mappers_test.cpp
    data/services/capabilities/provider_grpc_service_test.cpp
    domain/capabilities/testing/fake_capability_gateways.h
    domain/capabilities/skill_state_test.cpp
    domain/capabilities/mcp_state_test.cpp
    domain/capabilities/lifecycle_hooks_test.cpp
    data/services/capabilities/feature_grpc_service_test.cpp
    data/services/capabilities/skill_grpc_service_test.cpp
    data/services/capabilities/runtime_capability_services_test.cpp
  LIBS deskui_features_agent_capabilities deskui_features_agent_data deskui_features_agent_capability_data
    deskui_core_connection_testing deskui_core_async)

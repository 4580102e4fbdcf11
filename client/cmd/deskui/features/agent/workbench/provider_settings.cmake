# The AI provider settings: the endpoint and credential rules of the provider forms, the state of
# the configured providers and default models, and the provider pages and dialogs.
deskui_library(deskui_features_agent_provider_forms
  SOURCES
    presentation/settings/providers/provider_endpoint_rules.cpp
    presentation/settings/providers/provider_endpoint_rules.h
  PUBLIC_LIBS Qt6::Core)

deskui_library(deskui_features_agent_provider_settings_state
  SOURCES
    presentation/settings/providers/provider_settings_state.cpp
    presentation/settings/providers/provider_settings_state.h
    presentation/settings/providers/provider_model_catalog.cpp
    presentation/settings/providers/provider_model_catalog.h
  PUBLIC_LIBS deskui_features_agent_capabilities deskui_features_agent_capability_models deskui_core_state
    deskui_core_services
  PRIVATE_LIBS deskui_core_log deskui_core_async deskui_features_account_identity)

deskui_library(deskui_features_agent_provider_pages
  SOURCES
    presentation/settings/providers/provider_presentation.cpp
    presentation/settings/providers/provider_presentation.h
    presentation/settings/providers/provider_views.cpp presentation/settings/providers/provider_views.h
    presentation/settings/providers/provider_form_parts.cpp presentation/settings/providers/provider_form_parts.h
    presentation/settings/providers/provider_model_field.cpp presentation/settings/providers/provider_model_field.h
    presentation/settings/providers/provider_catalog_field.cpp presentation/settings/providers/provider_catalog_field.h
    presentation/settings/providers/model_provider_settings_page.cpp
    presentation/settings/providers/model_provider_settings_page.h
    presentation/settings/providers/add_provider_page.cpp presentation/settings/providers/add_provider_page.h
    presentation/settings/providers/edit_provider_dialog.cpp presentation/settings/providers/edit_provider_dialog.h
  PUBLIC_LIBS deskui_features_agent_provider_settings_state deskui_features_agent_provider_forms deskui_core_state
    deskui_core_i18n Qt6::Widgets QCoro6::Core
  PRIVATE_LIBS deskui_core_theme deskui_core_widgets deskui_core_debug
    deskui_core_feedback deskui_core_router deskui_core_async)

target_link_libraries(deskui_features_agent_workbench PUBLIC deskui_features_agent_provider_pages)

deskui_test(deskui_features_agent_provider_settings_test
  SOURCES
    presentation/settings/providers/provider_endpoint_rules_test.cpp
    presentation/settings/providers/testing/scripted_provider_gateway.h
    presentation/settings/providers/provider_settings_state_test.cpp
  LIBS deskui_features_agent_provider_forms deskui_features_agent_provider_settings_state deskui_features_account_auth
    deskui_core_connection_testing deskui_core_async)

deskui_test(deskui_features_agent_provider_pages_test
  SOURCES
    presentation/settings/providers/testing/scripted_provider_gateway.h
    presentation/settings/providers/provider_pages_test.cpp
  LIBS deskui_features_agent_provider_pages deskui_features_account_auth deskui_core_feedback deskui_core_debug
    deskui_core_async Qt6::Test)

deskui_test(deskui_features_agent_provider_settings_render_test
  SOURCES presentation/settings/providers/provider_settings_render_test.cpp
  LIBS deskui_features_agent_provider_pages deskui_features_agent_mcp_pages deskui_features_agent_capability_data deskui_features_account_auth
    deskui_core_connection_testing deskui_core_async deskui_core_theme deskui_core_widgets deskui_core_debug
    deskui_testing_render)

target_compile_definitions(deskui_features_agent_provider_settings_render_test PRIVATE
  PROVIDER_SCENARIO_DIR="${CMAKE_SOURCE_DIR}/client/cmd/fake_node_agent/scenarios"
  PROVIDER_RENDER_DIR="${CMAKE_BINARY_DIR}/provider_settings_renders")

# The MCP centre: servers with their dialogs and the import of "mcpServers" documents, and tools.
deskui_library(deskui_features_agent_mcp_pages
  SOURCES
    presentation/settings/mcp/mcp_import.cpp presentation/settings/mcp/mcp_import.h
    presentation/settings/mcp/mcp_settings_page.cpp presentation/settings/mcp/mcp_settings_page.h
    presentation/settings/mcp/mcp_market_icons.cpp presentation/settings/mcp/mcp_market_icons.h
    presentation/settings/mcp/mcp_market_icon_fetcher.cpp presentation/settings/mcp/mcp_market_icon_fetcher.h
    presentation/settings/mcp/mcp_market_page.cpp presentation/settings/mcp/mcp_market_page.h
  PUBLIC_LIBS deskui_features_agent_capabilities deskui_core_state Qt6::Widgets Qt6::Network QCoro6::Core
  PRIVATE_LIBS deskui_features_agent_provider_pages deskui_features_agent_composer deskui_core_i18n deskui_core_theme
    deskui_core_widgets deskui_core_debug deskui_core_feedback deskui_core_async deskui_core_services)

target_link_libraries(deskui_features_agent_workbench PUBLIC deskui_features_agent_mcp_pages)

deskui_test(deskui_features_agent_mcp_pages_test
  SOURCES
    ../domain/capabilities/testing/fake_capability_gateways.h
    presentation/settings/mcp/mcp_pages_test.cpp
  LIBS deskui_features_agent_mcp_pages deskui_core_feedback deskui_core_async deskui_core_debug)

deskui_test(deskui_features_agent_mcp_install_plan_test
  SOURCES presentation/settings/mcp/mcp_install_plan_test.cpp
  LIBS deskui_features_agent_composer)

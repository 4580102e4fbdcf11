# The AI provider settings: the endpoint and credential rules of the provider forms, the state of
# the configured providers and default models, and the provider pages and dialogs.
deskui_library(deskui_features_agent_settings_provider_forms
  SOURCES
    presentation/providers/provider_endpoint_rules.cpp
    presentation/providers/provider_endpoint_rules.h
  PUBLIC_LIBS Qt6::Core)

deskui_library(deskui_features_agent_settings_provider_state
  SOURCES
    presentation/providers/provider_settings_state.cpp
    presentation/providers/provider_settings_state.h
    presentation/providers/provider_model_catalog.cpp
    presentation/providers/provider_model_catalog.h
  PUBLIC_LIBS deskui_features_agent_capabilities deskui_features_agent_capability_models deskui_core_state
    deskui_core_services
  PRIVATE_LIBS deskui_core_log deskui_core_async deskui_features_account_identity)

deskui_library(deskui_features_agent_settings_provider_pages
  SOURCES
    presentation/providers/provider_presentation.cpp
    presentation/providers/provider_presentation.h
    presentation/providers/provider_views.cpp presentation/providers/provider_views.h
    presentation/providers/provider_form_parts.cpp presentation/providers/provider_form_parts.h
    presentation/providers/provider_model_field.cpp presentation/providers/provider_model_field.h
    presentation/providers/provider_catalog_field.cpp presentation/providers/provider_catalog_field.h
    presentation/providers/model_provider_settings_page.cpp
    presentation/providers/model_provider_settings_page.h
    presentation/providers/add_provider_page.cpp presentation/providers/add_provider_page.h
    presentation/providers/edit_provider_dialog.cpp presentation/providers/edit_provider_dialog.h
  PUBLIC_LIBS deskui_features_agent_settings_provider_state deskui_features_agent_settings_provider_forms deskui_core_state
    deskui_core_i18n Qt6::Widgets QCoro6::Core
  PRIVATE_LIBS deskui_core_theme deskui_core_widgets deskui_core_debug
    deskui_core_feedback deskui_core_router deskui_core_async)

deskui_test(deskui_features_agent_settings_provider_test
  SOURCES
    presentation/providers/provider_endpoint_rules_test.cpp
    presentation/providers/testing/scripted_provider_gateway.h
    presentation/providers/provider_settings_state_test.cpp
    presentation/providers/provider_switches_test.cpp
  LIBS deskui_features_agent_settings_provider_forms deskui_features_agent_settings_provider_state deskui_features_account_auth
    deskui_core_connection_testing deskui_core_async)

deskui_test(deskui_features_agent_settings_provider_pages_test
  SOURCES
    presentation/providers/testing/scripted_provider_gateway.h
    presentation/providers/provider_pages_test.cpp
  LIBS deskui_features_agent_settings_provider_pages deskui_features_account_auth deskui_core_feedback deskui_core_debug
    deskui_core_async Qt6::Test)

deskui_test(deskui_features_agent_settings_provider_render_test
  SOURCES presentation/providers/provider_settings_render_test.cpp
  LIBS deskui_features_agent_settings_provider_pages deskui_features_agent_settings_mcp_pages deskui_features_agent_capability_data deskui_features_account_auth
    deskui_core_connection_testing deskui_core_async deskui_core_theme deskui_core_widgets deskui_core_debug
    deskui_testing_render)

target_compile_definitions(deskui_features_agent_settings_provider_render_test PRIVATE
  PROVIDER_SCENARIO_DIR="${CMAKE_SOURCE_DIR}/client/cmd/fake_node_agent/scenarios"
  PROVIDER_RENDER_DIR="${CMAKE_BINARY_DIR}/provider_settings_renders")

# The MCP centre: servers with their dialogs and the import of "mcpServers" documents, tools, the
# market and the review of an install plan.
deskui_library(deskui_features_agent_settings_mcp_pages
  SOURCES
    presentation/mcp/mcp_import.cpp presentation/mcp/mcp_import.h
    presentation/mcp/mcp_settings_page.cpp presentation/mcp/mcp_settings_page.h
    presentation/mcp/mcp_market_icons.cpp presentation/mcp/mcp_market_icons.h
    presentation/mcp/mcp_market_icon_fetcher.cpp presentation/mcp/mcp_market_icon_fetcher.h
    presentation/mcp/mcp_market_page.cpp presentation/mcp/mcp_market_page.h
    presentation/mcp/mcp_install_plan_dialog.cpp presentation/mcp/mcp_install_plan_dialog.h
  PUBLIC_LIBS deskui_features_agent_capabilities deskui_core_state Qt6::Widgets Qt6::Network QCoro6::Core
  PRIVATE_LIBS deskui_features_agent_settings_provider_pages deskui_core_i18n deskui_core_theme
    deskui_core_widgets deskui_core_debug deskui_core_feedback deskui_core_async deskui_core_services)

deskui_test(deskui_features_agent_settings_mcp_pages_test
  SOURCES
    ../domain/capabilities/testing/fake_capability_gateways.h
    presentation/mcp/mcp_pages_test.cpp
  LIBS deskui_features_agent_settings_mcp_pages deskui_core_feedback deskui_core_async deskui_core_debug)

deskui_test(deskui_features_agent_settings_mcp_install_plan_test
  SOURCES presentation/mcp/mcp_install_plan_test.cpp
  LIBS deskui_features_agent_settings_mcp_pages)

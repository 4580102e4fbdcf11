# The connector, lifecycle hook and remote-control settings pages.
deskui_library(deskui_features_agent_settings_capability_pages
  SOURCES
    presentation/connector_settings_page.cpp presentation/connector_settings_page.h
    presentation/lifecycle_hook_settings_page.cpp presentation/lifecycle_hook_settings_page.h
    presentation/remote_control_settings_page.cpp presentation/remote_control_settings_page.h
  PUBLIC_LIBS deskui_features_agent_capabilities deskui_core_state deskui_core_widgets Qt6::Widgets QCoro6::Core
  PRIVATE_LIBS deskui_core_i18n deskui_core_theme deskui_core_debug deskui_core_feedback
    deskui_core_router deskui_core_services_failures deskui_core_async)

deskui_test(deskui_features_agent_settings_capability_pages_test
  SOURCES
    ../domain/capabilities/testing/fake_capability_gateways.h
    presentation/capability_pages_test.cpp
  LIBS deskui_features_agent_settings_capability_pages deskui_core_async deskui_core_debug deskui_core_widgets)

deskui_test(deskui_features_agent_settings_capability_render_test
  SOURCES presentation/capability_pages_render_test.cpp
  LIBS deskui_features_agent_settings_capability_pages deskui_features_agent_capability_data deskui_core_connection_testing
    deskui_core_async deskui_core_theme deskui_core_widgets deskui_testing_render)

target_compile_definitions(deskui_features_agent_settings_capability_render_test PRIVATE
  LLM_CAPABILITY_SCENARIO_DIR="${CMAKE_SOURCE_DIR}/client/cmd/fake_node_agent/scenarios"
  LLM_CAPABILITY_RENDER_DIR="${CMAKE_BINARY_DIR}/llm_capability_renders")

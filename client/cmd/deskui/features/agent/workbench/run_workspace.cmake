# The run workspace panel beside the conversation: its sections and tiles. What the panel decides
# from records alone (texts, approval rules, the few protocol messages it keeps as received) sits
# in its own library so that tests read it directly.
deskui_library(deskui_features_agent_run_workspace_model
  SOURCES
    data/run_workspace/run_workspace_wire.cpp data/run_workspace/run_workspace_wire.h
    presentation/run_workspace/run_workspace_texts.cpp presentation/run_workspace/run_workspace_texts.h
    presentation/run_workspace/run_approval_rules.cpp presentation/run_workspace/run_approval_rules.h
    presentation/run_workspace/run_workspace_services.cpp presentation/run_workspace/run_workspace_services.h
    presentation/run_workspace/run_workspace_openers.h
  PUBLIC_LIBS deskui_features_agent_session deskui_features_agent_capability_models deskui_core_i18n deskui_core_state
    Qt6::Core QCoro6::Core
  PRIVATE_LIBS deskui_features_agent_conversation_model deskui_features_agent_presentation_models deskui_core_config
    deskui_core_services_failures deskui_protocol_common corvane_proto)

deskui_library(deskui_features_agent_run_workspace
  SOURCES
    presentation/run_workspace/run_workspace_widgets.cpp presentation/run_workspace/run_workspace_widgets.h
    presentation/run_workspace/run_workspace_sections.cpp presentation/run_workspace/run_workspace_sections.h
    presentation/run_workspace/run_workspace_route_section.cpp
    presentation/run_workspace/run_workspace_approval_tile.cpp presentation/run_workspace/run_workspace_approval_tile.h
    presentation/run_workspace/run_workspace_sub_agent_tile.cpp presentation/run_workspace/run_workspace_sub_agent_tile.h
    presentation/run_workspace/run_workspace_connector_actions.cpp
    presentation/run_workspace/run_workspace_connector_actions.h
    presentation/run_workspace/project_memory_review_section.cpp
    presentation/run_workspace/project_memory_review_section.h
    presentation/run_workspace/run_workspace_panel.cpp presentation/run_workspace/run_workspace_panel.h
  PUBLIC_LIBS deskui_features_agent_run_workspace_model deskui_core_widgets deskui_core_theme deskui_core_state Qt6::Widgets
    QCoro6::Core
  PRIVATE_LIBS deskui_core_i18n deskui_core_feedback deskui_core_debug deskui_core_async deskui_core_services_failures
    deskui_features_agent_run_workspace_data deskui_features_agent_conversation_data deskui_core_paging_text)

target_link_libraries(deskui_features_agent_workbench PUBLIC deskui_features_agent_run_workspace)

deskui_test(deskui_features_agent_run_workspace_test
  SOURCES
    presentation/run_workspace/testing/run_workspace_fixture.h
    presentation/run_workspace/testing/run_workspace_demo.cpp presentation/run_workspace/testing/run_workspace_demo.h
    presentation/run_workspace/run_workspace_texts_test.cpp
    presentation/run_workspace/run_approval_rules_test.cpp
    presentation/run_workspace/run_workspace_tiles_test.cpp
    presentation/run_workspace/run_workspace_demo_scenario_test.cpp
    presentation/run_workspace/run_workspace_sections_test.cpp
    presentation/run_workspace/run_workspace_watch_test.cpp
  LIBS deskui_features_agent_run_workspace deskui_features_agent_run_workspace_data deskui_features_agent_session_data
    deskui_features_agent_capability_data deskui_features_agent_data deskui_core_async corvane_proto deskui_protocol_common
    deskui_core_connection_testing)

target_compile_definitions(deskui_features_agent_run_workspace_test PRIVATE
  RUN_WORKSPACE_DEMO_FRAGMENT="${CMAKE_SOURCE_DIR}/client/cmd/fake_node_agent/scenarios/demo.d/run_workspace.json")

deskui_test(deskui_features_agent_run_workspace_render_test
  SOURCES
    presentation/run_workspace/testing/run_workspace_fixture.h
    presentation/run_workspace/testing/run_workspace_demo.cpp presentation/run_workspace/testing/run_workspace_demo.h
    presentation/run_workspace/run_workspace_render_test.cpp
  LIBS deskui_testing_render deskui_features_agent_run_workspace deskui_features_agent_run_workspace_data deskui_features_agent_session_data
    deskui_features_agent_capability_data deskui_core_async deskui_core_theme deskui_core_i18n corvane_proto
    deskui_protocol_common)

target_compile_definitions(deskui_features_agent_run_workspace_render_test PRIVATE
  RUN_WORKSPACE_RENDER_DIR="${CMAKE_BINARY_DIR}/run_workspace_renders")

# The process-wide sub-agent control, memory review and address opener.
deskui_library(deskui_features_agent_run_workspace_data
  SOURCES data/run_workspace/run_workspace_services_grpc.cpp
  PUBLIC_LIBS deskui_features_agent_run_workspace_model
  PRIVATE_LIBS deskui_features_agent_data deskui_core_file)

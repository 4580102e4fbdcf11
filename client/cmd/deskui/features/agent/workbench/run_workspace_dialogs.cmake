# The dialogs around a run: the goal editor and completion dialogs with the composer's goal
# control, run guidance, the plan's revision history, thread checkpoints and the collaboration
# between the threads of a project with its activity section.
deskui_library(deskui_features_agent_goal_dialogs
  SOURCES
    presentation/run_workspace/goal_editor_dialog.cpp presentation/run_workspace/goal_editor_dialog.h
    presentation/run_workspace/goal_completion_dialog.cpp presentation/run_workspace/goal_completion_dialog.h
  PUBLIC_LIBS deskui_features_agent_domain deskui_core_widgets Qt6::Widgets QCoro6::Core
  PRIVATE_LIBS deskui_core_i18n deskui_core_theme deskui_core_debug
    deskui_core_async deskui_core_utils)

# The composer's context bar places the goal control, which opens these dialogs.
target_link_libraries(deskui_features_agent_composer PUBLIC deskui_features_agent_goal_dialogs)

deskui_library(deskui_features_agent_run_workspace_dialogs
  SOURCES
    presentation/run_workspace/run_guidance_dialog.cpp presentation/run_workspace/run_guidance_dialog.h
    presentation/run_workspace/plan_revision_dialog.cpp presentation/run_workspace/plan_revision_dialog.h
    presentation/run_workspace/thread_checkpoint_services.cpp presentation/run_workspace/thread_checkpoint_services.h
    presentation/run_workspace/thread_checkpoint_dialog.cpp presentation/run_workspace/thread_checkpoint_dialog.h
    presentation/run_workspace/thread_collaboration_services.cpp presentation/run_workspace/thread_collaboration_services.h
    presentation/run_workspace/thread_collaboration_activity.cpp
    presentation/run_workspace/thread_collaboration_activity.h
    presentation/run_workspace/thread_collaboration_dialog.cpp
    presentation/run_workspace/thread_collaboration_dialog.h
  PUBLIC_LIBS deskui_features_agent_composer deskui_features_agent_goal_dialogs deskui_features_agent_session
    deskui_core_state deskui_core_widgets deskui_core_paging Qt6::Widgets QCoro6::Core
  PRIVATE_LIBS deskui_core_i18n deskui_core_theme deskui_core_debug
    deskui_core_feedback deskui_core_layout deskui_core_async deskui_core_utils deskui_core_paging_text)

target_link_libraries(deskui_features_agent_run_workspace_dialogs PUBLIC deskui_features_agent_run_workspace_dialogs_data)

deskui_test(deskui_features_agent_run_workspace_dialogs_test
  SOURCES
    presentation/run_workspace/testing/run_workspace_dialogs_fixture.h
    presentation/run_workspace/goal_dialogs_test.cpp
    presentation/run_workspace/goal_composer_control_test.cpp
    presentation/run_workspace/run_guidance_dialog_test.cpp
    presentation/run_workspace/plan_revision_dialog_test.cpp
    presentation/run_workspace/thread_checkpoint_dialog_test.cpp
    presentation/run_workspace/thread_collaboration_dialog_test.cpp
  LIBS deskui_features_agent_run_workspace_dialogs deskui_features_agent_composer_data deskui_features_agent_session_data
    deskui_features_agent_capability_data deskui_core_async)

deskui_test(deskui_features_agent_run_workspace_dialogs_render_test
  SOURCES
    presentation/run_workspace/testing/run_workspace_dialogs_fixture.h
    presentation/run_workspace/run_workspace_dialogs_render_test.cpp
  LIBS deskui_testing_render deskui_features_agent_run_workspace_dialogs deskui_features_agent_composer_data deskui_features_agent_session_data
    deskui_features_agent_capability_data deskui_core_async deskui_core_theme deskui_core_i18n)

target_compile_definitions(deskui_features_agent_run_workspace_dialogs_render_test PRIVATE
  RUN_WORKSPACE_DIALOG_RENDER_DIR="${CMAKE_BINARY_DIR}/run_workspace_dialog_renders")

# Their node-agent services over the agent runtime's thread and collaboration gateways.
deskui_library(deskui_features_agent_run_workspace_dialogs_data
  SOURCES
    data/run_workspace/thread_checkpoint_grpc_services.cpp
    data/run_workspace/thread_collaboration_grpc_services.cpp
  PUBLIC_LIBS deskui_features_agent_run_workspace_dialogs
  PRIVATE_LIBS deskui_features_agent_data deskui_features_agent_session_data corvane_proto)

deskui_test(deskui_features_agent_run_workspace_dialogs_data_test
  SOURCES
    ../data/services/runtime/llm_test_support.h
    data/run_workspace/run_workspace_dialog_services_test.cpp
  LIBS deskui_features_agent_run_workspace_dialogs deskui_features_agent_data deskui_features_agent_composer_data
    deskui_features_agent_session_data deskui_features_agent_capability_data deskui_core_connection_testing)

# The task sidebar: the project list with its rows, keyboard walk and task tree, the task and
# project rename flows, project deletion and the AI workspace button, and the thread lifecycle
# dialogs with the reconciliation banner.
deskui_library(deskui_features_agent_project_list
  SOURCES
    presentation/project_list/sidebar_rules.cpp presentation/project_list/sidebar_rules.h
    presentation/project_list/sidebar_rows.cpp presentation/project_list/sidebar_rows.h
    presentation/project_list/sidebar_dialog_frame.cpp presentation/project_list/sidebar_dialog_frame.h
    presentation/project_list/sidebar_task_actions.cpp presentation/project_list/sidebar_task_actions.h
    presentation/project_list/project_deletion_dialogs.cpp presentation/project_list/project_deletion_dialogs.h
    presentation/project_list/project_list.cpp presentation/project_list/project_list.h
    presentation/project_list/workspace_settings_button.cpp presentation/project_list/workspace_settings_button.h
    presentation/thread_lifecycle/thread_lifecycle_gateway.cpp presentation/thread_lifecycle/thread_lifecycle_gateway.h
    presentation/thread_lifecycle/thread_lifecycle_reconciliation_banner.cpp
    presentation/thread_lifecycle/thread_lifecycle_reconciliation_banner.h
    presentation/thread_lifecycle/thread_lifecycle_dialog.cpp presentation/thread_lifecycle/thread_lifecycle_dialog.h
  PUBLIC_LIBS deskui_features_agent_session deskui_core_state deskui_core_widgets Qt6::Widgets QCoro6::Core
  PRIVATE_LIBS deskui_core_i18n deskui_core_theme deskui_core_debug deskui_core_feedback deskui_core_async
    deskui_core_file deskui_core_services_settings deskui_core_services_failures deskui_core_log)

# The lifecycle gateway over the agent runtime gateway.
deskui_library(deskui_features_agent_project_list_data
  SOURCES data/thread_lifecycle/thread_lifecycle_grpc_gateway.cpp
  PUBLIC_LIBS deskui_features_agent_project_list
  PRIVATE_LIBS deskui_features_agent_data deskui_features_agent_session_data corvane_proto)

target_link_libraries(deskui_features_agent_project_list PUBLIC deskui_features_agent_project_list_data
  deskui_features_agent_session_data)

deskui_test(deskui_features_agent_project_list_test
  SOURCES
    presentation/project_list/testing/sidebar_fixture.h
    presentation/project_list/sidebar_rules_test.cpp
    presentation/project_list/project_list_test.cpp
    presentation/thread_lifecycle/thread_lifecycle_test.cpp
    presentation/project_list/workspace_settings_button_test.cpp
  LIBS deskui_features_agent_project_list deskui_features_agent_session_data deskui_features_agent_capability_data
    deskui_core_async deskui_core_feedback deskui_core_i18n deskui_core_services_failures)

deskui_test(deskui_features_agent_project_list_render_test
  SOURCES
    presentation/project_list/testing/sidebar_fixture.h
    presentation/project_list/project_list_render_test.cpp
  LIBS deskui_testing_render deskui_features_agent_project_list deskui_features_agent_session_data deskui_features_agent_capability_data
    deskui_core_async deskui_core_theme deskui_core_i18n)

target_compile_definitions(deskui_features_agent_project_list_render_test PRIVATE
  PROJECT_LIST_RENDER_DIR="${CMAKE_BINARY_DIR}/project_list_renders")

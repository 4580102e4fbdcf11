# The chat toolbar with its provider choice and overflow menu, the chat dialogs it opens
# (diagnostic export, chat settings with the approval reviewer), the thread breadcrumb and the
# session files panel.
deskui_library(deskui_features_agent_chat_toolbar
  SOURCES
    presentation/toolbar/chat_toolbar_services.cpp presentation/toolbar/chat_toolbar_services.h
    presentation/toolbar/chat_toolbar_rules.cpp presentation/toolbar/chat_toolbar_rules.h
    presentation/toolbar/llm_chat_toolbar.cpp presentation/toolbar/llm_chat_toolbar.h
    presentation/toolbar/chat_toolbar_part.cpp presentation/toolbar/chat_toolbar_part.h
    presentation/chat_dialogs/diagnostic_export_dialog.cpp presentation/chat_dialogs/diagnostic_export_dialog.h
    presentation/chat_dialogs/chat_settings_dialog.cpp presentation/chat_dialogs/chat_settings_dialog.h
    presentation/chat_dialogs/thread_breadcrumb.cpp presentation/chat_dialogs/thread_breadcrumb.h
    presentation/chat_dialogs/project_memory_history_dialog.cpp presentation/chat_dialogs/project_memory_history_dialog.h
    presentation/chat_dialogs/project_inbox_dialog.cpp presentation/chat_dialogs/project_inbox_dialog.h
    presentation/project_files/chat_project_files.cpp presentation/project_files/chat_project_files.h
  PUBLIC_LIBS deskui_features_agent_composer deskui_features_agent_conversation deskui_features_agent_session
    deskui_features_agent_capabilities deskui_core_state deskui_core_widgets deskui_core_paging Qt6::Widgets QCoro6::Core
  PRIVATE_LIBS deskui_features_agent_project_list deskui_core_i18n deskui_core_theme deskui_core_debug
    deskui_core_feedback deskui_core_file deskui_core_async deskui_core_paging_text)

target_link_libraries(deskui_features_agent_chat_toolbar PUBLIC deskui_features_agent_chat_toolbar_data)

deskui_test(deskui_features_agent_chat_toolbar_test
  SOURCES
    presentation/toolbar/testing/toolbar_fixture.h
    presentation/toolbar/chat_toolbar_rules_test.cpp
    presentation/toolbar/chat_toolbar_test.cpp
    presentation/chat_dialogs/project_inbox_dialog_test.cpp
    presentation/project_files/chat_project_files_test.cpp
    presentation/composer/testing/composer_fixture.h
    presentation/llm_lifetime_test.cpp
  LIBS deskui_features_agent_chat_toolbar deskui_features_agent_session_data deskui_features_agent_capability_data
    deskui_core_async)

deskui_test(deskui_features_agent_chat_toolbar_render_test
  SOURCES
    presentation/toolbar/testing/toolbar_fixture.h
    presentation/toolbar/chat_toolbar_render_test.cpp
  LIBS deskui_testing_render deskui_features_agent_chat_toolbar deskui_features_agent_session_data deskui_features_agent_capability_data
    deskui_core_async deskui_core_theme deskui_core_i18n)

target_compile_definitions(deskui_features_agent_chat_toolbar_render_test PRIVATE
  CHAT_TOOLBAR_RENDER_DIR="${CMAKE_BINARY_DIR}/chat_toolbar_renders")

# The toolbar's node-agent services over the agent runtime gateway.
deskui_library(deskui_features_agent_chat_toolbar_data
  SOURCES data/toolbar/chat_toolbar_grpc_services.cpp
  PUBLIC_LIBS deskui_features_agent_chat_toolbar
  PRIVATE_LIBS deskui_features_agent_data deskui_features_agent_session_data deskui_core_services_failures corvane_proto)

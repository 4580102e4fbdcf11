# The chat page around the conversation: its size rules, the views it places through the factories
# it is made with (with plain defaults), the drawer, the side panel and the run workspace sheet.
target_sources(deskui_features_agent_workbench PRIVATE
  presentation/chat_page/chat_page_layout.cpp presentation/chat_page/chat_page_layout.h
  presentation/chat_page_parts.cpp presentation/chat_page_parts.h
  presentation/chat_page_factory.cpp presentation/chat_page_factory.h)

target_link_libraries(deskui_features_agent_workbench
  PUBLIC deskui_features_agent_session deskui_features_agent_conversation deskui_features_agent_composer
    deskui_features_agent_run_workspace deskui_features_agent_run_workspace_dialogs deskui_core_access
    deskui_core_connection_node_agent deskui_core_state
  PRIVATE deskui_core_access_view deskui_core_layout deskui_core_debug deskui_core_router deskui_features_agent_capabilities)

deskui_test(deskui_features_agent_chat_page_test
  SOURCES
    presentation/chat_page/testing/chat_page_fixture.cpp presentation/chat_page/testing/chat_page_fixture.h
    presentation/run_workspace/testing/run_workspace_demo.cpp presentation/run_workspace/testing/run_workspace_demo.h
    presentation/chat_page/chat_page_layout_test.cpp
    presentation/chat_page/chat_page_test.cpp
  LIBS deskui_features_agent_workbench deskui_features_agent_chat_toolbar deskui_features_agent_run_workspace_data deskui_features_agent_session_data
    deskui_features_agent_capability_data deskui_features_agent_composer_data deskui_core_async deskui_core_theme
    deskui_core_i18n deskui_core_access_view deskui_core_debug)

deskui_test(deskui_features_agent_chat_page_render_test
  SOURCES
    presentation/chat_page/testing/chat_page_fixture.cpp presentation/chat_page/testing/chat_page_fixture.h
    presentation/run_workspace/testing/run_workspace_demo.cpp presentation/run_workspace/testing/run_workspace_demo.h
    presentation/chat_page/chat_page_render_test.cpp
    presentation/conversation/testing/demo_thread.cpp presentation/conversation/testing/demo_thread.h
  LIBS deskui_testing_render deskui_features_agent_workbench deskui_features_agent_run_workspace_data deskui_features_agent_session_data
    deskui_features_agent_capability_data deskui_features_agent_composer_data deskui_core_async deskui_core_theme
    deskui_core_i18n)

target_compile_definitions(deskui_features_agent_chat_page_render_test PRIVATE
  CHAT_PAGE_RENDER_DIR="${CMAKE_BINARY_DIR}/chat_page_renders")

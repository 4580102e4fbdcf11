# The chat composer: draft, attachments and the submit rules, its context bar and toggles, the
# knowledge-base and skill pickers, the skill secret and dependency dialogs, and the least goal
# control that they open.
deskui_library(deskui_features_agent_composer
  SOURCES
    presentation/composer/chat_attachments.cpp presentation/composer/chat_attachments.h
    presentation/composer/composer_services.cpp presentation/composer/composer_services.h
    presentation/composer/chat_input_state.cpp presentation/composer/chat_input_state.h
    presentation/composer/chat_attachment_panel.cpp presentation/composer/chat_attachment_panel.h
    presentation/composer/composer_context_bar.cpp presentation/composer/composer_context_bar.h
    presentation/composer/chat_input.cpp presentation/composer/chat_input.h
    presentation/composer/knowledge_base_picker.cpp presentation/composer/knowledge_base_picker.h
    presentation/skills/skill_secret_input_dialog.cpp presentation/skills/skill_secret_input_dialog.h
    presentation/skills/skill_picker_rules.cpp presentation/skills/skill_picker_rules.h
    presentation/skills/skill_dependency_badge.cpp presentation/skills/skill_dependency_badge.h
    presentation/skills/skill_picker_dialog.cpp presentation/skills/skill_picker_dialog.h
    presentation/run_workspace/goal_composer_control.cpp presentation/run_workspace/goal_composer_control.h
    presentation/voice/global_speech_wake_machine.cpp presentation/voice/global_speech_wake_machine.h
    presentation/voice/app_wake_speech_port.cpp
    presentation/voice/speech_input_controls.cpp presentation/voice/speech_input_controls.h
    presentation/voice/system_tts_button.cpp presentation/voice/system_tts_button.h
    presentation/voice/voice_assistant_tts_readiness.cpp presentation/voice/voice_assistant_tts_readiness.h
    presentation/voice/voice_assistant_input_settings_dialog.cpp presentation/voice/voice_assistant_input_settings_dialog.h
  PUBLIC_LIBS deskui_features_agent_session deskui_features_agent_capabilities
    deskui_features_knowledge_bases_list deskui_features_voice deskui_features_account_auth deskui_core_state deskui_core_paging deskui_core_widgets
    Qt6::Widgets QCoro6::Core
  PRIVATE_LIBS deskui_core_i18n deskui_core_theme deskui_core_debug deskui_core_feedback deskui_core_log
    deskui_core_async deskui_features_notification deskui_core_file deskui_core_paging_text
    deskui_core_connection_node_agent)

# The composer reaches its services and the chat session's bindings through providers whose
# defaults live in the data libraries: static libraries that name each other.
target_link_libraries(deskui_features_agent_composer PUBLIC deskui_features_agent_composer_data
  deskui_features_agent_session_data)

target_link_libraries(deskui_features_agent_workbench PUBLIC deskui_features_agent_composer_data
  PRIVATE deskui_core_i18n deskui_core_theme deskui_core_log)

deskui_test(deskui_features_agent_composer_test
  SOURCES
    presentation/composer/testing/composer_fixture.h
    presentation/composer/chat_input_state_test.cpp
    presentation/composer/chat_input_test.cpp
    presentation/composer/knowledge_base_picker_test.cpp
    presentation/skills/skill_dialogs_test.cpp
    presentation/voice/global_speech_wake_machine_test.cpp
    presentation/voice/voice_settings_test.cpp
  LIBS deskui_features_agent_composer deskui_features_agent_composer_data deskui_features_agent_session_data
    deskui_features_agent_capability_data deskui_core_async corvane_proto)

deskui_test(deskui_features_agent_composer_render_test
  SOURCES
    presentation/composer/testing/composer_fixture.h
    presentation/composer/composer_render_test.cpp
  LIBS deskui_testing_render deskui_features_agent_composer deskui_features_agent_composer_data deskui_features_agent_session_data
    deskui_features_agent_capability_data deskui_core_async deskui_core_theme deskui_core_i18n corvane_proto)

target_compile_definitions(deskui_features_agent_composer_render_test PRIVATE
  COMPOSER_RENDER_DIR="${CMAKE_BINARY_DIR}/composer_renders")

deskui_test(deskui_features_agent_voice_render_test
  SOURCES presentation/voice/voice_settings_render_test.cpp
  LIBS deskui_testing_render deskui_features_agent_composer deskui_features_agent_session_data deskui_core_async deskui_core_theme
    deskui_core_i18n)

target_compile_definitions(deskui_features_agent_voice_render_test PRIVATE
  VOICE_RENDER_DIR="${CMAKE_BINARY_DIR}/voice_settings_renders")

# The composer's node-agent services over the agent runtime wrappers.
deskui_library(deskui_features_agent_composer_data
  SOURCES data/composer/composer_grpc_services.cpp
  PUBLIC_LIBS deskui_features_agent_composer
  PRIVATE_LIBS deskui_features_agent_data deskui_core_connection_node_agent deskui_core_services_failures corvane_proto)

# The conversation view: the message timeline, its bubbles and blocks (failure texts, actions,
# web results, knowledge references with peer downloads, file changes with their review, document
# previews). Rules without widgets sit in their own library so that tests and the benchmark read
# them directly.
deskui_library(deskui_features_agent_conversation_model
  SOURCES
    presentation/conversation/failure_texts.cpp presentation/conversation/failure_texts.h
    presentation/conversation/web_link.cpp presentation/conversation/web_link.h
    presentation/conversation/file_changes/file_change_model.cpp
    presentation/conversation/file_changes/file_change_model.h
    presentation/conversation/file_changes/changeset_decision.cpp
    presentation/conversation/file_changes/changeset_decision.h
    presentation/conversation/artifacts/artifact_paths.cpp presentation/conversation/artifacts/artifact_paths.h
    presentation/conversation/timeline/timeline_follow.cpp presentation/conversation/timeline/timeline_follow.h
    presentation/conversation/markdown/markdown_segments.cpp presentation/conversation/markdown/markdown_segments.h
    presentation/conversation/references/reference_download.cpp
    presentation/conversation/references/reference_download.h
    domain/gateways/run_approval_resolution_provider.cpp domain/gateways/run_approval_resolution_provider.h
    domain/gateways/reference_download_gateway.cpp domain/gateways/reference_download_gateway.h
  PUBLIC_LIBS deskui_features_agent_session deskui_core_i18n deskui_core_state deskui_core_file Qt6::Core QCoro6::Core
  PRIVATE_LIBS deskui_core_services_failures)
# A downloaded file's look-alikes are found by ICU's case-folded compatibility form.
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(deskui_features_agent_conversation_model PRIVATE PkgConfig::ICU_UC)

deskui_test(deskui_features_agent_conversation_model_test
  SOURCES
    presentation/conversation/testing/fake_approval_resolver.h
    presentation/conversation/failure_texts_test.cpp
    presentation/conversation/web_link_test.cpp
    presentation/conversation/file_changes/file_change_model_test.cpp
    presentation/conversation/file_changes/changeset_decision_test.cpp
    presentation/conversation/artifacts/artifact_paths_test.cpp
    presentation/conversation/timeline/timeline_follow_test.cpp
    presentation/conversation/markdown/markdown_segments_test.cpp
    presentation/conversation/references/reference_download_test.cpp
  LIBS deskui_features_agent_conversation_model deskui_features_agent_conversation_data deskui_features_agent_session_data)
# Its look-alike table asks ICU which characters are default-ignorable.
target_link_libraries(deskui_features_agent_conversation_model_test PRIVATE PkgConfig::ICU_UC)

deskui_library(deskui_features_agent_conversation
  SOURCES
    presentation/conversation/conversation_ui.cpp presentation/conversation/conversation_ui.h
    presentation/conversation/markdown/chat_markdown_style.cpp presentation/conversation/markdown/chat_markdown_style.h
    presentation/conversation/markdown/markdown_view.cpp presentation/conversation/markdown/markdown_view.h
    presentation/conversation/bubble/message_blocks.cpp presentation/conversation/bubble/message_blocks.h
    presentation/conversation/bubble/chat_message_bubble.cpp presentation/conversation/bubble/chat_message_bubble.h
    presentation/conversation/bubble/message_action_row.cpp presentation/conversation/bubble/message_action_row.h
    presentation/conversation/thread_branch_actions.cpp presentation/conversation/thread_branch_actions.h
    presentation/conversation/file_changes/diff_views.cpp presentation/conversation/file_changes/diff_views.h
    presentation/conversation/file_changes/file_changes_review_dialog.cpp
    presentation/conversation/file_changes/file_changes_review_dialog.h
    presentation/conversation/file_changes/file_review_list.cpp
    presentation/conversation/file_changes/file_review_list.h
    presentation/conversation/file_changes/file_changes_section.cpp
    presentation/conversation/file_changes/file_changes_section.h
    presentation/conversation/timeline/chat_timeline_view.cpp presentation/conversation/timeline/chat_timeline_view.h
    presentation/conversation/timeline/chat_message_list.cpp presentation/conversation/timeline/chat_message_list.h
    presentation/conversation/references/transfer_dialogs.cpp presentation/conversation/references/transfer_dialogs.h
    presentation/conversation/references/reference_file_action.cpp
    presentation/conversation/references/reference_file_action.h
    presentation/conversation/artifacts/document_preview_page.cpp
    presentation/conversation/artifacts/document_preview_page.h
  PUBLIC_LIBS deskui_features_agent_conversation_model deskui_core_widgets deskui_core_theme deskui_core_feedback
    deskui_core_i18n deskui_core_state deskui_core_async Qt6::Widgets QCoro6::Core
  PRIVATE_LIBS deskui_features_tools_convert_domain deskui_core_debug deskui_core_file deskui_core_layout deskui_core_services_failures
    deskui_features_agent_presentation_models deskui_features_support_file_report deskui_features_agent_conversation_data
    deskui_core_paging_text)

deskui_test(deskui_features_agent_conversation_test
  SOURCES
    presentation/conversation/testing/conversation_fixture.h
    presentation/conversation/testing/demo_thread.cpp presentation/conversation/testing/demo_thread.h
    presentation/conversation/bubble/chat_message_bubble_test.cpp
    presentation/conversation/markdown/markdown_view_test.cpp
    presentation/conversation/timeline/chat_timeline_view_test.cpp
    presentation/conversation/timeline/chat_message_list_test.cpp
    presentation/conversation/file_changes/file_changes_review_test.cpp
    presentation/conversation/artifacts/document_preview_page_test.cpp
    presentation/conversation/thread_branch_actions_test.cpp
  LIBS deskui_features_agent_conversation deskui_features_agent_session_data deskui_features_agent_capability_data)

deskui_test(deskui_features_agent_conversation_render_test
  SOURCES
    presentation/conversation/testing/conversation_fixture.h
    presentation/conversation/testing/demo_thread.cpp presentation/conversation/testing/demo_thread.h
    presentation/conversation/conversation_render_test.cpp
  LIBS deskui_features_agent_conversation deskui_features_agent_session_data deskui_features_agent_capability_data
    deskui_testing_render)

target_compile_definitions(deskui_features_agent_conversation_render_test PRIVATE
  CONVERSATION_RENDER_DIR="${CMAKE_BINARY_DIR}/conversation_renders")

# Readers of answers under a bounded fuzz run (the corpus is testing/fuzz_corpus).
deskui_test(deskui_features_agent_fuzz_test
  SOURCES presentation/conversation/markdown/markdown_fuzz_test.cpp
  LIBS deskui_features_agent_conversation deskui_features_agent_session_data deskui_features_agent_capability_data
    corvane_fuzz_harness)

# The process-wide approval resolver over the agent runtime gateway.
deskui_library(deskui_features_agent_conversation_data
  SOURCES data/conversation/run_approval_resolution.cpp data/conversation/reference_download_gateway.cpp
  PUBLIC_LIBS deskui_features_agent_conversation_model
  PRIVATE_LIBS deskui_features_agent_data)

deskui_test(deskui_features_agent_conversation_data_test
  SOURCES data/conversation/conversation_demo_scenario_test.cpp
  LIBS deskui_features_agent_conversation_data deskui_features_agent_session_data)

target_compile_definitions(deskui_features_agent_conversation_data_test PRIVATE
  CONVERSATION_DEMO_FRAGMENT="${CMAKE_SOURCE_DIR}/client/cmd/fake_node_agent/scenarios/demo.d/conversation.json")

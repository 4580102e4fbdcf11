# The sources of the plugin settings pages: the frame and what the local plugins' pages share, then
# one file per group of plugins. Each group adds its pages and tests here, its records to
# PLUGINS_DOMAIN_SOURCES and its wire mappings to PLUGINS_DATA_SOURCES (tests PLUGINS_DATA_TEST_SOURCES).
set(PLUGIN_SETTINGS_PAGES_DIR presentation/pages/settings)
set(PLUGIN_SETTINGS_PAGES_SOURCES
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_settings_frame.cpp ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_settings_frame.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_operation_providers.cpp ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_operation_providers.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_settings_pages.cpp ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_settings_pages.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_refusal.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/asr/asr_plugin_settings_page.cpp ${PLUGIN_SETTINGS_PAGES_DIR}/asr/asr_plugin_settings_page.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/tts_plugin_settings_page.cpp ${PLUGIN_SETTINGS_PAGES_DIR}/tts/tts_plugin_settings_page.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/diarization/diarization_plugin_settings_page.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/diarization/diarization_plugin_settings_page.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/image_embedding/image_embedding_plugin_settings_page.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/image_embedding/image_embedding_plugin_settings_page.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/text_embedding/text_embedding_plugin_settings_page.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/text_embedding/text_embedding_plugin_settings_page.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/rerank/rerank_plugin_settings_page.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/rerank/rerank_plugin_settings_page.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/translation_plugin_settings_page.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/translation_plugin_settings_page.h
)

list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
  ${PLUGIN_SETTINGS_PAGES_DIR}/widgets/plugin_form_widgets.cpp ${PLUGIN_SETTINGS_PAGES_DIR}/widgets/plugin_form_widgets.h
  data/local_plugin_call.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_client_providers.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/local_plugin_tabs/plugin_tab_parts.cpp ${PLUGIN_SETTINGS_PAGES_DIR}/local_plugin_tabs/plugin_tab_parts.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/local_plugin_tabs/local_plugin_instance_tab.cpp ${PLUGIN_SETTINGS_PAGES_DIR}/local_plugin_tabs/local_plugin_instance_tab.h
)

# Tests of the frame and the pages; added by the including CMakeLists once the library exists.
set(PLUGIN_SETTINGS_PAGES_TEST_SOURCES
  testing/plugin_settings_test_scope.h
  testing/held_call_server.cpp testing/held_call_server.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_settings_frame_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_services_wire_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_debug_models_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_tabs_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_config_tabs_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_lifetime_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_demo_world_test.cpp
)

include(${PLUGIN_SETTINGS_PAGES_DIR}/ocr/ocr_pages.cmake)
include(${PLUGIN_SETTINGS_PAGES_DIR}/analysis/analysis_pages.cmake)
include(${PLUGIN_SETTINGS_PAGES_DIR}/speech_pages.cmake)
include(${PLUGIN_SETTINGS_PAGES_DIR}/embedding_pages.cmake)

# What these pages link beyond the frame's libraries: the node agent's runtime model list, the
# managed media recognition and audio playback.
set(PLUGIN_SETTINGS_PAGES_LIBS deskui_features_agent_capability_data deskui_features_voice deskui_core_audio)

# The speech plugins' pages (recognition, synthesis, diarization): their service clients, providers and
# what their tabs compute on the client.
list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
  ${PLUGIN_SETTINGS_PAGES_DIR}/asr/asr_tabs.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/asr/asr_tabs.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/debug_tab/tts_debug_models.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/debug_tab/tts_debug_models.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/debug_tab/tts_debug_components.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/debug_tab/tts_debug_components.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/debug_tab/tts_batch_editors.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/debug_tab/tts_batch_editors.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/debug_tab/tts_debug_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/debug_tab/tts_debug_tab.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/config_tab/tts_config_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/config_tab/tts_config_tab.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/instance_tab/tts_instance_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/tts/instance_tab/tts_instance_tab.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/diarization/debug_tab/diarization_debug_models.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/diarization/debug_tab/diarization_debug_models.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/diarization/debug_tab/diarization_debug_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/diarization/debug_tab/diarization_debug_tab.h
)
foreach(plugin asr tts diarization)
  list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
    ${PLUGIN_SETTINGS_PAGES_DIR}/${plugin}/providers/${plugin}_client_providers.cpp
    ${PLUGIN_SETTINGS_PAGES_DIR}/${plugin}/providers/${plugin}_client_providers.h)
endforeach()

# The speech workers' models, their clients over them and the mappings to and from their messages.
list(APPEND PLUGINS_DOMAIN_SOURCES domain/speech_plugins/tts_models.h domain/speech_plugins/diarization_models.h
  domain/speech_plugins/asr_models.h)
list(APPEND PLUGINS_DATA_SOURCES
  data/speech_plugins/tts_client.cpp data/speech_plugins/tts_client.h
  data/speech_plugins/tts_wire.cpp data/speech_plugins/tts_wire.h
  data/speech_plugins/diarization_client.cpp data/speech_plugins/diarization_client.h
  data/speech_plugins/diarization_wire.cpp data/speech_plugins/diarization_wire.h
  data/speech_plugins/asr_client.cpp data/speech_plugins/asr_client.h
  data/speech_plugins/asr_wire.cpp data/speech_plugins/asr_wire.h)
list(APPEND PLUGINS_DATA_TEST_SOURCES data/speech_plugins/tts_wire_test.cpp data/speech_plugins/diarization_wire_test.cpp
  data/speech_plugins/asr_wire_test.cpp)

# The embedding, rerank and translation plugins' pages: their service clients, providers and what
# their tabs compute on the client.
list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
  ${PLUGIN_SETTINGS_PAGES_DIR}/embedding_common/embedding_formats.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/embedding_common/embedding_formats.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/embedding_common/embedding_tabs.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/embedding_common/embedding_tabs.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/image_embedding/image_embedding_tabs.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/image_embedding/image_embedding_tabs.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/text_embedding/text_embedding_tabs.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/text_embedding/text_embedding_tabs.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/rerank/debug_tab/rerank_debug_models.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/rerank/debug_tab/rerank_debug_models.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/rerank/debug_tab/rerank_debug_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/rerank/debug_tab/rerank_debug_tab.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/rerank/config_tab/rerank_config_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/rerank/config_tab/rerank_config_tab.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/debug_tab/translation_debug_models.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/debug_tab/translation_debug_models.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/debug_tab/translation_debug_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/debug_tab/translation_debug_tab.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/config_tab/translation_config_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/config_tab/translation_config_tab.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/instance_tab/translation_instance_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/translation/instance_tab/translation_instance_tab.h
)
foreach(plugin image_embedding text_embedding rerank translation)
  list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
    ${PLUGIN_SETTINGS_PAGES_DIR}/${plugin}/providers/${plugin}_client_providers.cpp
    ${PLUGIN_SETTINGS_PAGES_DIR}/${plugin}/providers/${plugin}_client_providers.h)
endforeach()

# Their records, and the wire mappings of their service clients.
list(APPEND PLUGINS_DOMAIN_SOURCES
  domain/embedding_plugins/translation_models.h
  domain/embedding_plugins/embedding_models.h
  domain/embedding_plugins/rerank_models.cpp
  domain/embedding_plugins/rerank_models.h
)
list(APPEND PLUGINS_DATA_SOURCES
  data/embedding_plugins/translation_client.cpp
  data/embedding_plugins/translation_client.h
  data/embedding_plugins/translation_wire.h
  data/embedding_plugins/rerank_client.cpp
  data/embedding_plugins/rerank_client.h
  data/embedding_plugins/rerank_wire.h
  data/embedding_plugins/text_embedding_client.cpp
  data/embedding_plugins/text_embedding_client.h
  data/embedding_plugins/text_embedding_wire.h
  data/embedding_plugins/image_embedding_client.cpp
  data/embedding_plugins/image_embedding_client.h
  data/embedding_plugins/image_embedding_wire.h
  data/embedding_plugins/embedding_wire_common.h
)
list(APPEND PLUGINS_DATA_TEST_SOURCES
  data/embedding_plugins/translation_wire_test.cpp
  data/embedding_plugins/rerank_wire_test.cpp
  data/embedding_plugins/text_embedding_wire_test.cpp
  data/embedding_plugins/image_embedding_wire_test.cpp
)
# The local model list the text embedding page offers, asked of the agent's model service.
list(APPEND PLUGINS_DATA_SOURCES
  data/embedding_plugins/text_embedding_runtime_models.cpp data/embedding_plugins/text_embedding_runtime_models.h)

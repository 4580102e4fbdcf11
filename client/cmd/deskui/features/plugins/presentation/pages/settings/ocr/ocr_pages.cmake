# The image OCR page.
set(PLUGIN_SETTINGS_OCR_DIR ${PLUGIN_SETTINGS_PAGES_DIR}/ocr)
set(PLUGIN_SETTINGS_OCR_DEBUG_DIR ${PLUGIN_SETTINGS_OCR_DIR}/debug_tab)
list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
  ${PLUGIN_SETTINGS_OCR_DIR}/image_plugin_settings_page.cpp ${PLUGIN_SETTINGS_OCR_DIR}/image_plugin_settings_page.h
  ${PLUGIN_SETTINGS_OCR_DIR}/providers/image_providers.cpp ${PLUGIN_SETTINGS_OCR_DIR}/providers/image_providers.h
  ${PLUGIN_SETTINGS_OCR_DIR}/utils/image_utils.cpp ${PLUGIN_SETTINGS_OCR_DIR}/utils/image_utils.h
  ${PLUGIN_SETTINGS_OCR_DIR}/config_tab/providers/config_providers.cpp
  ${PLUGIN_SETTINGS_OCR_DIR}/config_tab/providers/config_providers.h
  ${PLUGIN_SETTINGS_OCR_DIR}/config_tab/engine_config_card.cpp ${PLUGIN_SETTINGS_OCR_DIR}/config_tab/engine_config_card.h
  ${PLUGIN_SETTINGS_OCR_DIR}/config_tab/queue_config_card.cpp ${PLUGIN_SETTINGS_OCR_DIR}/config_tab/queue_config_card.h
  ${PLUGIN_SETTINGS_OCR_DIR}/config_tab/config_tab.cpp ${PLUGIN_SETTINGS_OCR_DIR}/config_tab/config_tab.h
  ${PLUGIN_SETTINGS_OCR_DIR}/instance_tab/providers/instance_providers.cpp
  ${PLUGIN_SETTINGS_OCR_DIR}/instance_tab/providers/instance_providers.h
  ${PLUGIN_SETTINGS_OCR_DIR}/instance_tab/instance_formats.cpp ${PLUGIN_SETTINGS_OCR_DIR}/instance_tab/instance_formats.h
  ${PLUGIN_SETTINGS_OCR_DIR}/instance_tab/instance_cards.cpp ${PLUGIN_SETTINGS_OCR_DIR}/instance_tab/instance_cards.h
  ${PLUGIN_SETTINGS_OCR_DIR}/instance_tab/instance_tab.cpp ${PLUGIN_SETTINGS_OCR_DIR}/instance_tab/instance_tab.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/models/image_item.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/providers/debug_providers.cpp
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/providers/debug_providers.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/providers/recognition_service.cpp
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/providers/recognition_service.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/widgets/ocr_result_texts.cpp ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/widgets/ocr_result_texts.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/widgets/ocr_result_display.cpp
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/widgets/ocr_result_display.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/widgets/image_grid_view.cpp ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/widgets/image_grid_view.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/widgets/ocr_drop_zone.cpp ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/widgets/ocr_drop_zone.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/debug_options_panel.cpp ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/debug_options_panel.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/unified_recognition_page.cpp
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/unified_recognition_actions.cpp
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/unified_recognition_page.h
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/debug_tab_page.cpp ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/debug_tab_page.h
)

list(APPEND PLUGIN_SETTINGS_PAGES_TEST_SOURCES
  ${PLUGIN_SETTINGS_OCR_DIR}/image_ocr_wire_test.cpp
  ${PLUGIN_SETTINGS_OCR_DIR}/image_ocr_views_test.cpp
)
list(APPEND PLUGINS_DOMAIN_SOURCES
  domain/image_ocr/ocr_config_models.h domain/image_ocr/ocr_instance_models.h
  domain/image_ocr/ocr_records.cpp domain/image_ocr/ocr_records.h domain/image_ocr/ocr_recognition_models.h)
list(APPEND PLUGINS_DATA_SOURCES
  data/image_ocr/image_ocr_client_base.h data/image_ocr/image_ocr_call.h
  data/image_ocr/image_ocr_clients.cpp data/image_ocr/image_ocr_clients.h
  data/image_ocr/ocr_config_mapping.cpp data/image_ocr/ocr_config_mapping.h
  data/image_ocr/ocr_config_clients.cpp data/image_ocr/ocr_config_clients.h
  data/image_ocr/ocr_instance_mapping.cpp data/image_ocr/ocr_instance_mapping.h
  data/image_ocr/ocr_instance_clients.cpp data/image_ocr/ocr_instance_clients.h
  data/image_ocr/ocr_recognition_mapping.cpp data/image_ocr/ocr_recognition_mapping.h)
list(APPEND PLUGINS_DATA_TEST_SOURCES
  data/image_ocr/ocr_config_mapping_test.cpp data/image_ocr/ocr_instance_mapping_test.cpp
  data/image_ocr/ocr_recognition_mapping_test.cpp)

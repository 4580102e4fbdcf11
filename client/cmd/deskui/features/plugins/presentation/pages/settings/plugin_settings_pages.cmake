# The sources of the plugin settings pages: the frame, then one block per plugin page.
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
)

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
  ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/providers/ocr_records.cpp ${PLUGIN_SETTINGS_OCR_DEBUG_DIR}/providers/ocr_records.h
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

# Tests of the frame and the pages; added by the including CMakeLists once the library exists.
set(PLUGIN_SETTINGS_PAGES_TEST_SOURCES
  testing/plugin_settings_test_scope.h
  testing/held_call_server.cpp testing/held_call_server.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_settings_frame_test.cpp
)
list(APPEND PLUGIN_SETTINGS_PAGES_TEST_SOURCES
  ${PLUGIN_SETTINGS_OCR_DIR}/image_ocr_wire_test.cpp
  ${PLUGIN_SETTINGS_OCR_DIR}/image_ocr_views_test.cpp
)

# The text analysis page: its channel's stubs, the Config and Instance tabs, the dictionaries.
set(PLUGIN_SETTINGS_ANALYSIS_DIR ${PLUGIN_SETTINGS_PAGES_DIR}/analysis)
set(PLUGIN_SETTINGS_ANALYSIS_DICT_DIR ${PLUGIN_SETTINGS_ANALYSIS_DIR}/dictionary_management_tab)
list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
  data/analysis/analysis_clients.cpp data/analysis/analysis_clients.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/providers/analysis_client_providers.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/providers/analysis_client_providers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/providers/analysis_records.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/providers/analysis_records.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/analysis_rule_form.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/analysis_rule_form.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/client_helpers.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/client_helpers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/query_providers.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/query_providers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_models.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_models.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_operation_notifier.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_operation_notifier.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/operations/dictionary_text_parsing.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/operations/dictionary_text_parsing.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/operations/dictionary_import_export.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/import_template.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/import_template.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/rule_form_fields_view.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/rule_form_fields_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/dictionary_view_kit.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/dictionary_view_kit.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/import_template_view.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/import_template_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/custom_dictionary_view.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/custom_dictionary_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/stopwords_view.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/stopwords_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/synonyms_view.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/synonyms_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/analysis_assets_view.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/analysis_assets_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_management_tab.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_management_tab.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_operation_feedback.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_operation_feedback.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_field_rules.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_field_rules.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_tab_state.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_tab_state.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_fields.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_fields.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_cards.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_cards.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_tab.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_tab.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/instance_tab/analysis_instance_providers.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/instance_tab/analysis_instance_providers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/instance_tab/instance_management_tab.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/instance_tab/instance_management_tab.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/debug_tab_page.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/debug_tab_page.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/providers/debug_providers.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/providers/debug_providers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/common/debug_utils.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/common/debug_utils.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/common/debug_widgets.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/common/debug_widgets.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/tokenize/tokenize_card.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/tokenize/tokenize_card.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/tokenize/tokenize_result_views.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/chunk/chunk_split_card.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/chunk/chunk_split_card.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/language/language_detection_card.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/language/language_detection_card.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/spacy/spacy_extraction_card.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/spacy/spacy_extraction_card.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/analysis_plugin_settings_page.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/analysis_plugin_settings_page.h
)
list(APPEND PLUGIN_SETTINGS_PAGES_TEST_SOURCES
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/analysis_wire_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_field_rules_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_fields_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/analysis_rule_form_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_wire_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_views_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/operations/dictionary_text_fuzz_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/analysis_debug_test.cpp
)
# The speech, embedding, rerank and translation pages: the plugins' service clients, their
# providers and what their tabs compute on the client.
set(PLUGIN_SETTINGS_DATA_DIR data)
list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
  ${PLUGIN_SETTINGS_DATA_DIR}/local_plugin_call.h
  ${PLUGIN_SETTINGS_DATA_DIR}/speech_plugins/asr_client.h
  ${PLUGIN_SETTINGS_DATA_DIR}/speech_plugins/tts_client.h
  ${PLUGIN_SETTINGS_DATA_DIR}/speech_plugins/diarization_client.h
  ${PLUGIN_SETTINGS_DATA_DIR}/embedding_plugins/image_embedding_client.h
  ${PLUGIN_SETTINGS_DATA_DIR}/embedding_plugins/text_embedding_client.h
  ${PLUGIN_SETTINGS_DATA_DIR}/embedding_plugins/rerank_client.h
  ${PLUGIN_SETTINGS_DATA_DIR}/embedding_plugins/translation_client.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_client_providers.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/embedding_common/embedding_formats.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/embedding_common/embedding_formats.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/local_plugin_tabs/plugin_tab_parts.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/local_plugin_tabs/plugin_tab_parts.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/local_plugin_tabs/local_plugin_instance_tab.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/local_plugin_tabs/local_plugin_instance_tab.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/embedding_common/embedding_tabs.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/embedding_common/embedding_tabs.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/image_embedding/image_embedding_tabs.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/image_embedding/image_embedding_tabs.h
  ${PLUGIN_SETTINGS_PAGES_DIR}/text_embedding/text_embedding_tabs.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/text_embedding/text_embedding_tabs.h
)
foreach(plugin asr tts diarization image_embedding text_embedding rerank translation)
  list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
    ${PLUGIN_SETTINGS_PAGES_DIR}/${plugin}/providers/${plugin}_client_providers.cpp
    ${PLUGIN_SETTINGS_PAGES_DIR}/${plugin}/providers/${plugin}_client_providers.h)
endforeach()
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
list(APPEND PLUGIN_SETTINGS_PAGES_TEST_SOURCES
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_services_wire_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_debug_models_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_tabs_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_config_tabs_test.cpp
  ${PLUGIN_SETTINGS_PAGES_DIR}/plugin_lifetime_test.cpp
)

# What these pages link beyond the frame's libraries: the node agent's runtime model list, the
# managed media recognition and audio playback.
set(PLUGIN_SETTINGS_PAGES_LIBS deskui_features_agent_capability_data deskui_features_voice deskui_core_audio)
